#pragma once
// The trade list's rows (CTradeListCache): the row keys of the whole list in list order, and the 18 cell
// texts of at most `capacity` of them, by list position, so that the list reads from the trade store only
// the rows it is about to show, in one call per range, and formats each row's texts once.
//
// The rows by position are a position cache (common/PositionCache.h), as the goods list's: at most
// `capacity` of them, the least recently used going first, and a window inside which a hint reads nothing.
//
// Each trade list owns one. UI thread only. Store failures raise CXException from the reads.

#include "TradeManager/TradeListColumns.h"
#include "common/PositionCache.h"
#include "database/TradeDBRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class CTradeDB;

class CTradeListCache {
public:
    // Reads the list rows of row keys, one row per key in key order.
    using RowSource = std::function<void(const std::vector<int64_t>& rowIds, std::vector<STradeListRow>& rows)>;

    // Rows from the store, texts in the installed catalogue's formats.
    CTradeListCache(CTradeDB& store, int32_t capacity);
    CTradeListCache(RowSource source, int32_t capacity);
    ~CTradeListCache();
    CTradeListCache(const CTradeListCache&) = delete;
    CTradeListCache& operator=(const CTradeListCache&) = delete;

    int32_t GetCapacity() const { return m_rows.GetCapacity(); }

    // The list's keys in list order; empties the cache.
    void SetRowIds(std::vector<int64_t> rowIds);
    const std::vector<int64_t>& GetRowIds() const { return m_rowIds; }
    int32_t GetRowCount() const { return int32_t(m_rowIds.size()); }
    // The key at a position, or -1 outside the list.
    int64_t GetRowId(int32_t position) const;
    // The position of a key, or -1 when the list does not hold it.
    int32_t FindPosition(int64_t rowId) const;

    // Makes the positions first..last available: a range longer than the capacity is cut to its first
    // `capacity` positions; nothing happens when it lies inside the window. Otherwise the cached positions
    // of the range become the most recently used, the least recently used entries go as far as the missing
    // ones would pass the capacity, and the missing ones are read in one call.
    void Hint(int32_t first, int32_t last);
    // The text of a cell after a hint of that one position (empty outside 0..17 and outside the list);
    // the entry becomes the most recently used.
    QString GetText(int32_t position, int32_t cell);

    // The list rows of the keys, read now (not cached).
    std::vector<STradeListRow> FetchRowsByIds(const std::vector<int64_t>& rowIds);

    // Deletes every entry and empties the window; the keys stay.
    void Clear();

    // ---- for tests and measurements ----
    int32_t GetEntryCount() const { return m_rows.GetEntryCount(); }
    bool IsCached(int32_t position) const { return m_rows.IsCached(position); }
    // The cached positions, least recently used first.
    std::vector<int32_t> GetUseOrder() const { return m_rows.GetUseOrder(); }
    // How many times rows were read.
    int32_t GetReadCount() const { return m_rows.GetReadCount(); }

private:
    // The rows of the positions, read in one call and formatted in the installed catalogue's formats.
    void Load(const std::vector<int32_t>& positions, std::vector<TradeListCells>& cells);

    RowSource m_source;
    std::vector<int64_t> m_rowIds;
    // Made at the first look-up: most queries are never asked for a key's place.
    mutable std::unordered_map<int64_t, int32_t> m_positions;
    mutable bool m_positionsBuilt = false;
    TPositionCache<TradeListCells> m_rows;
};
