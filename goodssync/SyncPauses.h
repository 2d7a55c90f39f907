#pragma once
// The fixed pauses of the synchronisation runs towards the marketplace, kept in one place: the download
// waits before it asks for the third goods list and after the last list was fetched, and the
// reference-data update spaces its calls. Tests and benchmarks set the pauses to 0 or record them
// instead of waiting.
//
// Process-wide; set them before a run starts (any thread may read them while it runs).

#include <cstdint>
#include <functional>

struct SSyncPauses {
    uint32_t BeforeThirdListMs = 2000;  // before the list of the goods held for the seller's action
    uint32_t AfterListsMs = 1000;       // after the last list of a download run
};

SSyncPauses GetSyncPauses();
void SetSyncPauses(const SSyncPauses& pauses);

// How a run waits: null sleeps on the calling thread. Tests install a recorder.
using SyncSleeper = std::function<void(uint32_t milliseconds)>;
void SetSyncSleeper(SyncSleeper sleeper);

// Waits that long through the installed sleeper; 0 does not wait (and is not recorded).
void SyncSleep(uint32_t milliseconds);
