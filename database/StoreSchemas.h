#pragma once
// The layout of each database file as texts of the configuration: what a new file is built from, in the
// order the stores build it, and the statements of the schema upgrade steps of the goods and trade
// stores. The stores run these lists (each statement on its own, one the file cannot take logged to
// dblog.log with the list's log format and skipped; a damaged file or a full disk stops the list,
// CStoreTransaction::RunSchemaStatement); the lists themselves are data.

#include "database/DatabaseCfg.h"

#include <vector>

// The schema version a goods store of this layout stores under the key "version" of KeyValues, written
// by UpdateVersion of KeyValuesSqls.
inline constexpr char16_t kGoodsSchemaVersion[] = u"5.1";

struct SSchemaStatements {
    const char16_t* Name;       // the step's name, e.g. "DB4_1ToDB4_2"; "BuildDatabase" for a new file
    const char16_t* LogFormat;  // the dblog.log entry of a failing statement; %s is its text
    std::vector<EDbText> Texts;
};

// The statements that build a new file of the store, in order. For the goods store they include
// UpdateVersion, which writes the version row; the trade and picture stores and the common user
// database keep no version.
const SSchemaStatements& StoreBuildStatements(EDbStore store);

// The eleven upgrade steps of the goods store in version order (index 0 is step 1, DB4_1ToDB4_2). Each
// step is followed by UpdateVersion, which is not in its list.
const std::vector<SSchemaStatements>& GoodsUpgradeSteps();

// The five upgrade steps of the trade store, in the order they run.
const std::vector<SSchemaStatements>& TradeUpgradeSteps();
