#pragma once
// What a power cut may not do, checked on what the next start finds (StoreDump.h) and on the requests the
// stand-in received (its request log):
//  - every store file passes its integrity check and can be read;
//  - every row stored and synced before the job is there, and the batch save's transaction is all there
//    or not at all;
//  - no request that changes the marketplace left without its row: each one the stand-in carried out is
//    either stored as an outcome (the goods names the item, the picture or video is stored as sent, the
//    trade is stored as consigned) or has its open intent row, which the next run looks up;
//  - after the job ran again from the cut image, nothing reached the marketplace twice.
// An item update is the one change that may be sent again (it sets the item to the goods as it is), so it
// needs only the goods that names its item. Pure functions, any thread.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace powercut {

struct SCutEvidence {
    std::string job;         // upload, download, batch or consign
    nlohmann::json setup;    // the stores after the setup (DumpStores)
    nlohmann::json after;    // the stores as the next start finds them
    nlohmann::json sent;     // the stand-in's log of the cut run
    nlohmann::json resumed;  // its log of the cut run and of the job run again; null when not run again
};

struct SCutFindings {
    std::vector<std::string> damaged;       // a store file that fails its check or cannot be read
    std::vector<std::string> lost;          // a row of the setup gone, or a transaction half there
    std::vector<std::string> unjournalled;  // a change that left without its row or its stored outcome
    std::vector<std::string> twice;         // a change the marketplace got twice once the job ran again
    int requestsLeft = 0;                   // changes the stand-in carried out in the cut run
    int openRowsOfSentRequests = 0;         // of those, the ones whose open row the image held

    bool Holds() const { return damaged.empty() && lost.empty() && unjournalled.empty() && twice.empty(); }
    std::vector<std::string> All() const;
};

SCutFindings Examine(const SCutEvidence& evidence);

// The changes the stand-in carried out, oldest first: gateway requests of a changing method that it
// answered without an error.
std::vector<nlohmann::json> CarriedOutChanges(const nlohmann::json& log);

}  // namespace powercut
