#pragma once
// The trades of the pages of a print job or a print preview, read from the member's trade store a run of
// pages at a time: one read of many pages costs little more than one of a page, whose read transaction
// locks the store and checks its journal anew. A run is read in one read transaction, so its pages agree
// with each other; the run read last is kept, so a preview paging back and forth reads each run once.
//
// The pages come as the store held them when their run was read: the print job reads its pages as it
// draws them, and nothing writes the trades while the modal preview is open. UI thread, on the store's
// connection of the calling thread.

#include "printing/PrintEngine.h"

#include "database/TradeInfo.h"

#include <cstddef>
#include <vector>

class CTradeDB;

class CPageTradesReader {
public:
    // A null store reads no trades: every page comes empty.
    CPageTradesReader(CTradeDB* store, const PrintGroups& groups);

    // The trades of page `page` (from 0), one per row id of its group, in the group's order: read with the
    // pages after it, or with those before it when the reader pages backwards, unless the run read last
    // holds it. A read that fails raises the store's exception and keeps nothing.
    const std::vector<CTradeInfo>& Page(size_t page);

private:
    static constexpr size_t kRunPages = 64;

    void ReadRun(size_t first);

    CTradeDB* m_store;
    const PrintGroups& m_groups;
    size_t m_first = 0;
    std::vector<std::vector<CTradeInfo>> m_pages;
    std::vector<CTradeInfo> m_empty;
};
