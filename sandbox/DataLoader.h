#pragma once
// Reads the marketplace's starting state from a JSON data file (sandbox/data/demo.json is the demo
// shop). Pictures named by the file are read from files beside it.

#include "sandbox/Marketplace.h"
#include "sandbox/Settings.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace zvsandbox {

// A data file that cannot be used; the message names the file and what is wrong.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws DataError. When settings is given it receives the file's "settings" object (or an empty one).
MarketData LoadMarketData(const std::string& path, nlohmann::json* settings);

// Takes the settings a data file gives over the ones already there; throws DataError on a wrong type.
void ApplyDataSettings(const nlohmann::json& fileSettings, SandboxSettings& settings);

}  // namespace zvsandbox
