#include "printing/PageTradesReader.h"

#include "database/StoreTransaction.h"
#include "database/TradeDB.h"

#include <algorithm>

CPageTradesReader::CPageTradesReader(CTradeDB* store, const PrintGroups& groups) : m_store(store), m_groups(groups) {}

const std::vector<CTradeInfo>& CPageTradesReader::Page(size_t page) {
    if (!m_store || page >= m_groups.size())
        return m_empty;
    if (page < m_first || page >= m_first + m_pages.size()) {
        // A page before the run held last is mostly the one before its first: the run read then ends there.
        const bool backwards = !m_pages.empty() && page < m_first;
        ReadRun(backwards ? page + 1 - std::min(page + 1, kRunPages) : page);
    }
    return m_pages[page - m_first];
}

void CPageTradesReader::ReadRun(size_t first) {
    m_pages.clear();
    const size_t end = std::min(m_groups.size(), first + kRunPages);
    std::vector<int64_t> rowIds;
    for (size_t i = first; i < end; ++i)
        rowIds.insert(rowIds.end(), m_groups[i].begin(), m_groups[i].end());
    std::vector<CTradeInfo> trades;
    {
        // Each statement on its own would lock the store and check its journal for every trade.
        CStoreTransaction read(m_store->GetConnection());
        m_store->GetTradesDetails(rowIds, trades);
        read.Commit();
    }
    // One entry per row id, in order.
    std::vector<std::vector<CTradeInfo>> pages(end - first);
    size_t next = 0;
    for (size_t i = first; i < end; ++i)
        for (size_t k = 0; k < m_groups[i].size() && next < trades.size(); ++k)
            pages[i - first].push_back(std::move(trades[next++]));
    m_first = first;
    m_pages = std::move(pages);
}
