/*
 * Keeps the row keys of the whole list and leaves the formatted texts to a position cache, which
 * calls back into Load for the rows it lacks. Load turns positions into keys, reads them through
 * m_source and formats the result. A position has a meaning only for the current keys, so
 * SetRowIds resets the cached rows, the end and the look-up table together.
 */
#include "TradeManager/TradeListCache.h"

#include "common/MainLanguage.h"
#include "database/TradeDB.h"

#include <algorithm>

// The source holds a reference to the store, which must therefore outlive the cache.
CTradeListCache::CTradeListCache(CTradeDB& store, int32_t capacity)
    : CTradeListCache([&store](const std::vector<int64_t>& rowIds,
                               std::vector<STradeListRow>& rows) { store.GetTMListHeaders(rowIds, rows); },
                      capacity) {}

// The loader captures this, so the object has to stay at its address.
CTradeListCache::CTradeListCache(RowSource source, int32_t capacity)
    : m_source(std::move(source)),
      m_rows(
          [this](const std::vector<int32_t>& positions, std::vector<TradeListCells>& cells) { Load(positions, cells); },
          capacity) {
    m_rows.SetEnd(0);
}

CTradeListCache::~CTradeListCache() = default;

void CTradeListCache::SetRowIds(std::vector<int64_t> rowIds) {
    Clear();
    m_rowIds = std::move(rowIds);
    m_rows.SetEnd(int32_t(m_rowIds.size()));
    m_positions.clear();
    m_positionsBuilt = false;
}

int64_t CTradeListCache::GetRowId(int32_t position) const {
    return position >= 0 && size_t(position) < m_rowIds.size() ? m_rowIds[size_t(position)] : -1;
}

int32_t CTradeListCache::FindPosition(int64_t rowId) const {
    if (!m_positionsBuilt) {
        m_positions.reserve(m_rowIds.size());
        // emplace keeps the first position of a repeated key: with keys 7, 9, 7 the key 7 is found
        // at 0.
        for (size_t i = 0; i < m_rowIds.size(); ++i)
            m_positions.emplace(m_rowIds[i], int32_t(i));
        m_positionsBuilt = true;
    }
    const auto found = m_positions.find(rowId);
    return found != m_positions.end() ? found->second : -1;
}

void CTradeListCache::Hint(int32_t first, int32_t last) { m_rows.Hint(first, last); }

QString CTradeListCache::GetText(int32_t position, int32_t cell) {
    if (cell < 0 || cell >= kTradeListCellCount)
        return QString();
    const TradeListCells* cells = m_rows.Touch(position);
    return cells ? (*cells)[size_t(cell)] : QString();
}

std::vector<STradeListRow> CTradeListCache::FetchRowsByIds(const std::vector<int64_t>& rowIds) {
    std::vector<STradeListRow> rows;
    if (!rowIds.empty())
        m_source(rowIds, rows);
    return rows;
}

void CTradeListCache::Clear() { m_rows.Clear(); }

void CTradeListCache::Load(const std::vector<int32_t>& positions, std::vector<TradeListCells>& cells) {
    std::vector<int64_t> rowIds;
    rowIds.reserve(positions.size());
    // Positions are not checked here; they have to lie below the end that SetRowIds gave the
    // position cache.
    for (int32_t position : positions)
        rowIds.push_back(m_rowIds[size_t(position)]);
    std::vector<STradeListRow> rows;
    m_source(rowIds, rows);
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    cells.reserve(rows.size());
    for (const STradeListRow& row : rows)
        cells.push_back(BuildTradeListCells(row, catalogue->Strings));
}
