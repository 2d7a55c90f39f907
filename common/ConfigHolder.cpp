/*
 * Keeps a process-wide atomic counter that starts at 1 and grows with each ForgetLoadedSettings
 * call.
 */
#include "common/ConfigHolder.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_settingsGeneration{1};

}  // namespace

void ForgetLoadedSettings() { g_settingsGeneration.fetch_add(1, std::memory_order_acq_rel); }

uint64_t ProcessSettingsGeneration() { return g_settingsGeneration.load(std::memory_order_acquire); }
