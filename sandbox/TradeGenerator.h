#pragma once
// Sold trades made up from a seed file, so that a shop can hold many trades without the data file
// spelling each one out. The same seed file gives the same trades on every machine and every run: the
// numbers come from a small generator of our own, not from the standard library's distributions.
//
// The seed file names the seed, how many trades, the first trade id and modification time, and the
// material: buyers' surnames and given names, places and streets, goods (with their SKUs), statuses,
// post fees and buyer messages. A shop asks for it with "trade_seed": "<file beside the data file>".

#include "sandbox/Marketplace.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace zvsandbox {

// The trades of a parsed seed file; throws DataError naming `where` when the seed file is wrong. The seed
// may fix the number of order lines of every trade with "orders_per_trade" (1 to the number of goods);
// without it each trade has one to three.
nlohmann::json GenerateTrades(const nlohmann::json& seed, const std::string& where);

// The parsed seed file the member's shop names with "trade_seed", or null when it names none. Throws
// DataError.
nlohmann::json LoadTradeSeed(const Member& member, const std::filesystem::path& folder, const std::string& where);

// Moves every time of the trades (created, paid, consigned, ended, modified) by the distance from
// `writtenFor` (a time text) to the stand-in's clock, so that data written once stays recent: what was
// written just before `writtenFor` happened just before now. Nothing moves when writtenFor is empty.
// Throws DataError naming `where` when it is not a time text.
void DateTradesForClock(nlohmann::json& trades, const std::string& writtenFor, const std::string& where);

// Appends the trades of the member's seed file (when its shop names one) to the shop's "trades".
// Throws DataError.
void AddSeededTrades(Member& member, const std::filesystem::path& folder, const std::string& where);

}  // namespace zvsandbox
