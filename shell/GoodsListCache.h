#pragma once
// The goods list's rows of one goods group (CGoodsListCache): the display texts and the two status values
// of at most `capacity` goods, by list position, so that the list reads from the store only the rows it
// is about to show, in one call per range, and keeps the texts formatted once per load.
//
// The entries live in a map by position and in a use list, least recently used first; a hint evicts the
// entries used longest ago when the new rows would pass the capacity. The window is the range of the last
// hint that loaded anything: a hint inside it reads nothing.
//
// The group tree makes one cache per group item and owns it; the list borrows the cache of the group it
// shows. UI thread only; the group is not owned and must outlive the cache. Store failures raise
// CXException from the group's reads.

#include "shell/GoodsListTexts.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

class IGoodsGroup;

// One cached goods row.
struct SGoodsListCacheEntry {
    GoodsListTexts Texts;
    int32_t SyncStatus = 0;
    int32_t UploadStatus = 0;
    int32_t Position = 0;
    std::list<SGoodsListCacheEntry*>::iterator Use;  // its place in the use list
};

class CGoodsListCache {
public:
    CGoodsListCache(IGoodsGroup* group, int32_t capacity);
    ~CGoodsListCache();
    CGoodsListCache(const CGoodsListCache&) = delete;
    CGoodsListCache& operator=(const CGoodsListCache&) = delete;

    IGoodsGroup* GetGroup() const { return m_group; }
    int32_t GetCapacity() const { return m_capacity; }

    // Makes the positions first..last available: a range longer than the capacity is cut to its first
    // `capacity` positions; nothing happens when it lies inside the window. Otherwise the cached positions
    // of the range become the most recently used, the least recently used entries go as far as the missing
    // ones would pass the capacity, and the missing ones are read in one call of the group.
    void Hint(int32_t first, int32_t last);

    // The text of a slot (empty outside 0..24 and for a position the group does not have), after a hint
    // of that one position; the entry becomes the most recently used.
    QString GetText(int32_t position, int32_t slot);
    // The same text in the ANSI code page, made when asked.
    QByteArray GetTextA(int32_t position, int32_t slot);
    int32_t GetSyncStatus(int32_t position);
    int32_t GetUploadStatus(int32_t position);

    // Reads the cached ones of the positions again (texts and both status values).
    void Refresh(const std::vector<int32_t>& positions);
    // Sets SyncStatus of the cached entries of the positions.
    void SetSyncStatus(const std::vector<int32_t>& positions, int32_t value);
    // Sets SyncStatus 0 in every cached entry.
    void ClearSyncStatus();
    // Deletes every entry and empties the window.
    void Clear();

    // ---- for tests and measurements ----
    int32_t GetEntryCount() const { return int32_t(m_entries.size()); }
    bool IsCached(int32_t position) const { return m_entries.count(position) != 0; }
    int32_t GetWindowFirst() const { return m_windowFirst; }
    int32_t GetWindowSize() const { return int32_t(m_window.size()); }
    // The cached positions, least recently used first.
    std::vector<int32_t> GetUseOrder() const;
    // How many times the group was asked for rows.
    int32_t GetReadCount() const { return m_reads; }

private:
    // The entry of the position after a one-position hint; null when the group has no such row.
    SGoodsListCacheEntry* Touch(int32_t position);
    void MarkUsed(SGoodsListCacheEntry& entry);
    void Evict(std::size_t count);
    // Reads the positions (ascending) from the group into new entries at the most recently used end.
    void Load(const std::vector<int32_t>& positions);

    IGoodsGroup* m_group;
    int32_t m_capacity;
    std::map<int32_t, std::unique_ptr<SGoodsListCacheEntry>> m_entries;
    std::list<SGoodsListCacheEntry*> m_use;  // least recently used first
    std::vector<SGoodsListCacheEntry*> m_window;
    int32_t m_windowFirst = 0;
    int32_t m_reads = 0;
};
