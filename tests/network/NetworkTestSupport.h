#pragma once
// Shared by the transport tests: network settings changed for one test, and the retry pauses recorded
// instead of waited out.

#include "Network/HttpOp.h"

#include "common/NetworkCfg.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace nettest {

// Installs the built-in network settings changed by `change`.
inline void SetNetworkCfg(const std::function<void(CNetworkCfg&)>& change) {
    auto* cfg = new CNetworkCfg();
    change(*cfg);
    CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);
}

inline std::mutex g_pauseLock;
inline std::vector<uint32_t> g_pauses;

inline void RecordPause(uint32_t milliseconds) {
    std::lock_guard<std::mutex> guard(g_pauseLock);
    g_pauses.push_back(milliseconds);
}

// From now on the retry pauses of this process are recorded, not slept.
inline void RecordPauses() {
    {
        std::lock_guard<std::mutex> guard(g_pauseLock);
        g_pauses.clear();
    }
    SetHttpRetryPause(&RecordPause);
}

inline std::vector<uint32_t> Pauses() {
    std::lock_guard<std::mutex> guard(g_pauseLock);
    return g_pauses;
}

}  // namespace nettest
