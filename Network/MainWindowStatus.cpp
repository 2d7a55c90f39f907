#include "Network/MainWindowStatus.h"

#include <mutex>
#include <optional>

namespace {

struct SStatusSink {
    std::mutex lock;
    StatusTextSink sink;
    std::optional<QString> kept;  // sent while there was no sink
};

SStatusSink& Status() {
    static SStatusSink status;
    return status;
}

}  // namespace

void InstallMainWindowStatusSink(StatusTextSink sink) {
    SStatusSink& status = Status();
    std::optional<QString> kept;
    {
        std::lock_guard<std::mutex> guard(status.lock);
        status.sink = sink;
        if (sink)
            kept.swap(status.kept);
    }
    // Outside the lock: the sink may wait for the UI thread, which may be sending a text itself.
    if (sink && kept)
        sink(*kept);
}

bool SendMainWindowStatusText(const QString& text) {
    SStatusSink& status = Status();
    StatusTextSink sink;
    {
        std::lock_guard<std::mutex> guard(status.lock);
        if (!status.sink) {
            status.kept = text;
            return false;
        }
        sink = status.sink;
    }
    sink(text);
    return true;
}
