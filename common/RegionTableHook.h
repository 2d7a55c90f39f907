#pragma once
// The region table (provinces, cities and districts) belongs to trade management, a higher layer, but
// is first built while the foundation starts, from the UI text catalogue. The trade layer installs its
// builder here before InitFoundation runs; the foundation hands it the catalogue's three region maps.

#include "common/SettingsBinding.h"

#include <functional>

class CMainLanguage;

// Receives the sections "ADDRSTATE", "ADDRPROVINCE" and "ADDRCITY", in this order.
using RegionTableBuilder = std::function<void(const TextMap& states, const TextMap& provinces, const TextMap& cities)>;

// Installs the builder; an empty one removes it.
void InstallRegionTableBuilder(RegionTableBuilder builder);

// Hands the catalogue's three region maps to the installed builder; false when none is installed.
bool BuildRegionTable(const CMainLanguage& catalogue);
