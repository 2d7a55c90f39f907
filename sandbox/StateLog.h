#pragma once
// The log of changes beside the stand-in's state file (StateFile.h): between two whole writes of the state,
// each change is one record of what it changed (a shop's item, trade or other entry, a picture, the next
// picture id), appended and synced before the change is answered, so that a change costs what it changed
// rather than the whole state. The next start reads the state file, then its log over it, and the first
// change of that run writes the state whole again and starts a new log.
//
// A log belongs to one write of the state file: both carry the same generation, a number drawn anew at each
// whole write, and a log of another generation is not read. Each record carries its length and its digest: a
// record a kill or a power cut cut short ends the log there (it was never answered). Used by Marketplace under
// its save lock; nothing here is thread-safe on its own.

#include "sandbox/Marketplace.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zvsandbox {

// The kept part of the state as the disk holds it (state file and log together), to tell what a change changed.
struct KeptCopy {
    std::map<std::string, nlohmann::json> shops;  // by member nick
    std::map<std::string, Picture> pictures;      // by path
    int64_t nextPictureId = 0;
};

KeptCopy CopyKept(const MarketState& state);

// What changed in `state` since `kept`, as one record; null when nothing did. `kept` is brought up to `state`.
// A shop's list (its items, trades, pictures...) is compared entry by entry, and only the entries that differ
// go into the record.
nlohmann::json TakeChanges(const MarketState& state, KeptCopy& kept);

// Applies one record, as TakeChanges made it, to the state. Raises nlohmann::json::exception for a record of
// another shape.
void ApplyChanges(const nlohmann::json& record, MarketState& state);

// A new generation number for a whole write of the state and its log.
uint64_t NewGeneration();

struct StateLogRead {
    bool found = false;     // a log of the generation asked for is there
    bool cutShort = false;  // it ends in a record not written whole
    std::vector<nlohmann::json> records;
};

// Reads the records of the log at `path` when it belongs to `generation`.
StateLogRead ReadStateLog(const std::string& path, uint64_t generation);

class StateLog {
public:
    StateLog() = default;
    StateLog(const StateLog&) = delete;
    StateLog& operator=(const StateLog&) = delete;
    ~StateLog();

    // Starts the log at `path` afresh for the state file of `generation` (what was there goes: the state file
    // written before holds it), its head synced and the folder synced. False with why when a step fails.
    bool Start(const std::string& path, uint64_t generation, std::string& error);
    // Appends one record and syncs it. False with why; the log is then closed (a record may stand half
    // written at its end, which reading drops), and the next change writes the state whole.
    bool Append(const nlohmann::json& record, std::string& error);
    bool IsOpen() const { return m_fd >= 0; }
    // The bytes written to the log so far.
    int64_t Size() const { return m_size; }
    void Close();

private:
    bool Write(const std::string& bytes, std::string& error);

    std::string m_path;
    int m_fd = -1;
    int64_t m_size = 0;
};

}  // namespace zvsandbox
