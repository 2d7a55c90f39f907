#include "TradeManager/TradeListCache.h"

#include "common/MainLanguage.h"
#include "database/TradeDB.h"

#include <algorithm>

CTradeListCache::CTradeListCache(CTradeDB& store, int32_t capacity)
    : CTradeListCache([&store](const std::vector<int64_t>& rowIds,
                               std::vector<STradeListRow>& rows) { store.GetTMListHeaders(rowIds, rows); },
                      capacity) {}

CTradeListCache::CTradeListCache(RowSource source, int32_t capacity)
    : m_source(std::move(source)), m_capacity(std::max(capacity, 1)) {}

CTradeListCache::~CTradeListCache() = default;

void CTradeListCache::SetRowIds(std::vector<int64_t> rowIds) {
    Clear();
    m_rowIds = std::move(rowIds);
    m_positions.clear();
    m_positionsBuilt = false;
}

int64_t CTradeListCache::GetRowId(int32_t position) const {
    return position >= 0 && size_t(position) < m_rowIds.size() ? m_rowIds[size_t(position)] : -1;
}

int32_t CTradeListCache::FindPosition(int64_t rowId) const {
    if (!m_positionsBuilt) {
        m_positions.reserve(m_rowIds.size());
        for (size_t i = 0; i < m_rowIds.size(); ++i)
            m_positions.emplace(m_rowIds[i], int32_t(i));
        m_positionsBuilt = true;
    }
    const auto found = m_positions.find(rowId);
    return found != m_positions.end() ? found->second : -1;
}

void CTradeListCache::Hint(int32_t first, int32_t last) {
    if (first < 0 || last < first)
        return;
    if (int64_t(last) - first + 1 > m_capacity)
        last = first + m_capacity - 1;
    const int32_t windowLast = m_windowFirst + int32_t(m_window.size()) - 1;
    if (!m_window.empty() && first >= m_windowFirst && last <= windowLast)
        return;

    m_window.clear();
    std::vector<int32_t> missing;
    for (int32_t position = first; position <= last; ++position) {
        const auto found = m_entries.find(position);
        if (found != m_entries.end())
            MarkUsed(*found->second);
        else if (size_t(position) < m_rowIds.size())
            missing.push_back(position);
    }
    const size_t wanted = m_entries.size() + missing.size();
    if (wanted > size_t(m_capacity))
        Evict(wanted - size_t(m_capacity));
    if (!missing.empty())
        Load(missing);
    for (int32_t position = first; position <= last; ++position) {
        const auto found = m_entries.find(position);
        m_window.push_back(found != m_entries.end() ? found->second.get() : nullptr);
    }
    m_windowFirst = first;
}

QString CTradeListCache::GetText(int32_t position, int32_t cell) {
    if (cell < 0 || cell >= kTradeListCellCount)
        return QString();
    Hint(position, position);
    const auto found = m_entries.find(position);
    if (found == m_entries.end())
        return QString();
    MarkUsed(*found->second);
    return found->second->Cells[size_t(cell)];
}

std::vector<STradeListRow> CTradeListCache::FetchRowsByIds(const std::vector<int64_t>& rowIds) {
    std::vector<STradeListRow> rows;
    if (!rowIds.empty())
        m_source(rowIds, rows);
    return rows;
}

void CTradeListCache::Clear() {
    m_window.clear();
    m_windowFirst = 0;
    m_use.clear();
    m_entries.clear();
}

std::vector<int32_t> CTradeListCache::GetUseOrder() const {
    std::vector<int32_t> order;
    order.reserve(m_use.size());
    for (const STradeListCacheEntry* entry : m_use)
        order.push_back(entry->Position);
    return order;
}

void CTradeListCache::MarkUsed(STradeListCacheEntry& entry) { m_use.splice(m_use.end(), m_use, entry.Use); }

void CTradeListCache::Evict(size_t count) {
    // An evicted entry may still stand in the window, which is rebuilt by the hint that evicts.
    while (count-- > 0 && !m_use.empty()) {
        const int32_t position = m_use.front()->Position;
        m_use.pop_front();
        m_entries.erase(position);
    }
}

void CTradeListCache::Load(const std::vector<int32_t>& positions) {
    std::vector<int64_t> rowIds;
    rowIds.reserve(positions.size());
    for (int32_t position : positions)
        rowIds.push_back(m_rowIds[size_t(position)]);
    std::vector<STradeListRow> rows;
    ++m_reads;
    m_source(rowIds, rows);
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    for (size_t i = 0; i < positions.size() && i < rows.size(); ++i) {
        auto entry = std::make_unique<STradeListCacheEntry>();
        entry->Cells = BuildTradeListCells(rows[i], catalogue->Strings);
        entry->Position = positions[i];
        entry->Use = m_use.insert(m_use.end(), entry.get());
        m_entries[positions[i]] = std::move(entry);
    }
}
