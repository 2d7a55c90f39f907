#pragma once
// The item categories the logged-in member's goods use, for the editor's category list: read from the
// member's goods store on first use (ascending, without 0), then kept; categories the seller picks later
// are added at the end.
//
// One process-wide object, made on first request and destroyed with the main window; both under one
// lock. Its list always belongs to the member logged in now: when another member has logged in since
// it was read, the next call reads it again from that member's store. The other operations run on the
// UI thread.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CUserCategoriesMgr {
public:
    // Downloads the properties of a category the seller just picked (the goods synchronisation's update
    // dialog, without its question). Installed by the application; without one nothing is downloaded.
    using CategoryDownloader = std::function<void(int64_t categoryId)>;
    static void InstallCategoryDownloader(CategoryDownloader downloader);

    // The list, read first when needed. A store failure raises CXException and leaves the list unread,
    // so the next call tries again; without a logged-in member it raises APPERR_NO_GOODS_STORE.
    const std::vector<int64_t>& GetCategoryIds();
    void EnsureLoaded();
    // Adds a category that is not in the list yet, at the end, and has its properties downloaded; one
    // already listed changes nothing and downloads nothing.
    void AddCategory(int64_t categoryId);

private:
    bool m_loaded = false;
    QString m_memberName;  // whose goods the list was read from
    std::vector<int64_t> m_categoryIds;
};

// The process-wide object, made on first use.
CUserCategoriesMgr* GetUserCategoriesMgr();
// Destroys it; the next GetUserCategoriesMgr makes a new one.
void DestroyUserCategoriesMgr();
