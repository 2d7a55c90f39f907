/*
 * Keeps the push log in one shared pointer, which opening, closing and writing reach under the
 * same mutex.
 */
#include "Network/ZopNotifyLog.h"

#include "common/MsgLog.h"
#include "common/NetworkCfg.h"

#include <memory>
#include <mutex>

namespace {

std::mutex g_lock;
std::shared_ptr<CMsgLog> g_log;

}  // namespace

bool OpenZopNotifyLog() {
    if (!IsZopNotifyLogOn(*GetNetworkCfg()))
        return false;
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_log)
        return false;
    g_log = std::make_shared<CMsgLog>(QStringLiteral("ZopNotifyLog.log"));
    return true;
}

void CloseZopNotifyLog() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_log.reset();
}

void WriteZopNotifyLog(const QString& line) {
    std::shared_ptr<CMsgLog> log;
    {
        // The lock covers just the copy of the pointer; that copy keeps the log alive through the
        // write even if it is closed meanwhile.
        std::lock_guard<std::mutex> guard(g_lock);
        log = g_log;
    }
    if (log)
        log->Write(line);
}
