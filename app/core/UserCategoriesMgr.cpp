/*
 * Keeps one member's category ids in memory, filled from the goods store on demand and tied to the
 * member name that store reported. Reading and adding both go through EnsureLoaded, so a change of
 * member is noticed at the next call. A newly picked category is appended and then handed to the
 * installed callback, which has a lock of its own, apart from the manager's.
 */
#include "app/core/UserCategoriesMgr.h"

#include "app/core/MemberGoodsStore.h"
#include "database/UserDB.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

std::mutex& ManagerLock() {
    static std::mutex lock;
    return lock;
}

// Callers hold ManagerLock: the static's construction is thread-safe by itself, but testing,
// replacing or resetting the pointer is not.
std::unique_ptr<CUserCategoriesMgr>& Manager() {
    static std::unique_ptr<CUserCategoriesMgr> manager;
    return manager;
}

std::mutex& DownloaderLock() {
    static std::mutex lock;
    return lock;
}

CUserCategoriesMgr::CategoryDownloader& Downloader() {
    static CUserCategoriesMgr::CategoryDownloader downloader;
    return downloader;
}

}  // namespace

void CUserCategoriesMgr::InstallCategoryDownloader(CategoryDownloader downloader) {
    std::lock_guard<std::mutex> guard(DownloaderLock());
    Downloader() = std::move(downloader);
}

void CUserCategoriesMgr::EnsureLoaded() {
    CUserDB& store = GetMemberGoodsStore();
    if (m_loaded && m_memberName == store.GetMemberName())
        return;
    // Whatever was held belongs to nobody now, also when the read below fails.
    m_loaded = false;
    m_categoryIds.clear();
    std::vector<int64_t> ids;
    store.GetGoodsCategoryIds(ids);
    // Drops each 0 and keeps the order of the rest: {0, 5, 7} becomes {5, 7}.
    ids.erase(std::remove(ids.begin(), ids.end(), int64_t(0)), ids.end());
    m_categoryIds = std::move(ids);
    m_memberName = store.GetMemberName();
    m_loaded = true;
}

const std::vector<int64_t>& CUserCategoriesMgr::GetCategoryIds() {
    EnsureLoaded();
    return m_categoryIds;
}

void CUserCategoriesMgr::AddCategory(int64_t categoryId) {
    EnsureLoaded();
    if (std::find(m_categoryIds.begin(), m_categoryIds.end(), categoryId) != m_categoryIds.end())
        return;
    m_categoryIds.push_back(categoryId);
    CategoryDownloader downloader;
    {
        // Copied under the lock but called after its release, so a long download does not hold up
        // InstallCategoryDownloader, and the callback may call that itself without deadlock.
        std::lock_guard<std::mutex> guard(DownloaderLock());
        downloader = Downloader();
    }
    if (downloader)
        downloader(categoryId);
}

CUserCategoriesMgr* GetUserCategoriesMgr() {
    std::lock_guard<std::mutex> guard(ManagerLock());
    if (!Manager())
        Manager() = std::make_unique<CUserCategoriesMgr>();
    return Manager().get();
}

void DestroyUserCategoriesMgr() {
    std::lock_guard<std::mutex> guard(ManagerLock());
    Manager().reset();
}
