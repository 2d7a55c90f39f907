#pragma once
// The stand-in's state kept across runs (--state-file; `make run` keeps it beside its port file): what sellers
// change on the marketplace, each member's shop (its items, trades, categories and templates) and the pictures
// of the picture host with the next picture id. It is written whole and durably at the first change of a run;
// each later change goes into the log beside it (StateLog.h), synced before the change is answered, and the
// next start takes the file with its log again. Sessions, login cookies,
// check codes and faults are not kept: a program logs in again after a restart, as after a server's.
//
// The state names the data file it grew from by a digest of the file and of the seed files its members name:
// a state kept from another data file is not taken, and the run starts from the data file.

#include "sandbox/Marketplace.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zvsandbox {

// The digest of the data file and of the seed files its members' shops name, as read now; empty when one of
// them cannot be read.
std::string DataDigest(const std::string& dataPath, const MarketData& data);

// The kept part of the state, as the state file holds it (CBOR), with the generation its log will carry.
std::string EncodeState(const MarketState& state, const std::string& dataDigest, uint64_t generation);

enum class StateLoad {
    Missing,     // no state file yet: the state is the data file's
    Taken,       // the kept state replaced the data file's shops and pictures
    OtherData,   // the state was kept from another data file: the data file's state stays
    Unreadable,  // the file is no state file of this stand-in: the data file's state stays
};

// Reads the state file into `state` over what the data file gave, and the generation of its log (0 for a file
// written before logs were kept, which has none). `why` says what was wrong with a file that was not taken.
StateLoad LoadStateFile(const std::string& path, const std::string& dataDigest, MarketState& state,
                        uint64_t& generation, std::string& why);

// Writes `bytes` to `path` whole or not at all, and so that a power cut keeps it: a file beside it, synced,
// renamed over it, and the folder synced. False with why (the system's message) when any step fails; the file
// at `path` is then as it was.
bool WriteFileDurably(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace zvsandbox
