#include "app/core/WebKiss.h"

#include <atomic>

namespace {

std::atomic<IWebKiss*> g_webKiss{nullptr};

}  // namespace

IWebKiss* GetWebKiss() { return g_webKiss.load(); }

void InstallWebKiss(IWebKiss* webKiss) {
    g_webKiss.store(webKiss);
    InstallDataServiceHooks(webKiss);
}
