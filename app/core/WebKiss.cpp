/*
 * Publishes one data service through an atomic pointer that owns nothing; each face getter
 * converts that pointer to one of its base classes, and null stays null.
 */
#include "app/core/WebKiss.h"

#include <atomic>

namespace {

std::atomic<IWebKiss*> g_webKiss{nullptr};

}  // namespace

IWebKiss* GetWebKiss() { return g_webKiss.load(); }

IWebKissSession* GetWebKissSession() { return GetWebKiss(); }

IWebKissGoods* GetWebKissGoods() { return GetWebKiss(); }

IWebKissPictures* GetWebKissPictures() { return GetWebKiss(); }

IWebKissReference* GetWebKissReference() { return GetWebKiss(); }

IWebKissTrades* GetWebKissTrades() { return GetWebKiss(); }

void InstallWebKiss(IWebKiss* webKiss) {
    g_webKiss.store(webKiss);
    InstallDataServiceHooks(webKiss);
}
