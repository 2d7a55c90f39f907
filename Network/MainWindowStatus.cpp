#include "Network/MainWindowStatus.h"

#include <mutex>

namespace {

std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}

StatusTextSink& Sink() {
    static StatusTextSink sink;
    return sink;
}

}  // namespace

void InstallMainWindowStatusSink(StatusTextSink sink) {
    std::lock_guard<std::mutex> guard(SinkLock());
    Sink() = std::move(sink);
}

bool SendMainWindowStatusText(const QString& text) {
    StatusTextSink sink;
    {
        std::lock_guard<std::mutex> guard(SinkLock());
        sink = Sink();
    }
    if (!sink)
        return false;
    sink(text);
    return true;
}
