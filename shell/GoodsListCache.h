#pragma once
// The goods list's rows of one goods group (CGoodsListCache): the display texts and the two status values
// of at most `capacity` goods, by list position, so that the list reads from the store only the rows it
// is about to show, in one call per range, and keeps the texts formatted once per load.
//
// The rows by position are a position cache (common/PositionCache.h), as the trade list's: at most
// `capacity` of them, the least recently used going first, and a window inside which a hint reads nothing.
// The group's length is not known: the window of a range that reaches past the group's end stops where
// its rows stop.
//
// The group tree makes one cache per group item and owns it; the list borrows the cache of the group it
// shows. UI thread only; the group is not owned and must outlive the cache. Store failures raise
// CXException from the group's reads.

#include "common/PositionCache.h"
#include "shell/GoodsListTexts.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class IGoodsGroup;

// One cached goods row.
struct SGoodsListCacheRow {
    GoodsListTexts Texts;
    int32_t SyncStatus = 0;
    int32_t UploadStatus = 0;
};

class CGoodsListCache {
public:
    CGoodsListCache(IGoodsGroup* group, int32_t capacity);
    ~CGoodsListCache();
    CGoodsListCache(const CGoodsListCache&) = delete;
    CGoodsListCache& operator=(const CGoodsListCache&) = delete;

    IGoodsGroup* GetGroup() const { return m_group; }
    int32_t GetCapacity() const { return m_rows.GetCapacity(); }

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
    // The row of a position when it is cached, without reading the store or changing the order of use;
    // null otherwise. For a list that may not read while a job writes the store.
    const SGoodsListCacheRow* FindCached(int32_t position) { return m_rows.Find(position); }

    // Reads the cached ones of the positions again (texts and both status values).
    void Refresh(const std::vector<int32_t>& positions);
    // Sets SyncStatus of the cached entries of the positions.
    void SetSyncStatus(const std::vector<int32_t>& positions, int32_t value);
    // Sets SyncStatus 0 in every cached entry.
    void ClearSyncStatus();
    // Deletes every entry and empties the window.
    void Clear();

    // ---- for tests and measurements ----
    int32_t GetEntryCount() const { return m_rows.GetEntryCount(); }
    bool IsCached(int32_t position) const { return m_rows.IsCached(position); }
    int32_t GetWindowFirst() const { return m_rows.GetWindowFirst(); }
    int32_t GetWindowSize() const { return m_rows.GetWindowSize(); }
    // The cached positions, least recently used first.
    std::vector<int32_t> GetUseOrder() const { return m_rows.GetUseOrder(); }
    // How many times the group was asked for rows.
    int32_t GetReadCount() const { return m_rows.GetReadCount(); }

private:
    // Reads the positions (ascending) from the group into rows.
    void Load(const std::vector<int32_t>& positions, std::vector<SGoodsListCacheRow>& rows);

    IGoodsGroup* m_group;
    TPositionCache<SGoodsListCacheRow> m_rows;
};
