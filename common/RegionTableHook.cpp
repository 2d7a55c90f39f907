#include "common/RegionTableHook.h"

#include "common/MainLanguage.h"

#include <mutex>

namespace {

std::mutex& BuilderLock() {
    static std::mutex lock;
    return lock;
}

RegionTableBuilder& InstalledBuilder() {
    static RegionTableBuilder builder;
    return builder;
}

}  // namespace

void InstallRegionTableBuilder(RegionTableBuilder builder) {
    std::lock_guard<std::mutex> guard(BuilderLock());
    InstalledBuilder() = std::move(builder);
}

bool BuildRegionTable(const CMainLanguage& catalogue) {
    RegionTableBuilder builder;
    {
        std::lock_guard<std::mutex> guard(BuilderLock());
        builder = InstalledBuilder();
    }
    if (!builder)
        return false;
    // Called without the lock, so that a builder may itself install or look up what it needs.
    builder(catalogue.ADDRSTATE, catalogue.ADDRPROVINCE, catalogue.ADDRCITY);
    return true;
}
