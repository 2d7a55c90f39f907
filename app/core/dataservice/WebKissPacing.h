#pragma once
// The pacing of the data service's goods operations: a worker that loops over many goods keeps the
// marketplace's call rate down by giving each operation a least duration.

#include "common/TickCounter.h"

#include <cstdint>

// Sleeps the calling thread for what is left of `minimumMs` since the counter started.
void PaceSince(const CTickCounter& started, uint32_t minimumMs);

// Sleeps the calling thread.
void SleepMilliseconds(uint32_t milliseconds);
