#include "TradeManager/widgets/TradeDetailPages.h"

#include "TradeManager/widgets/TradeOrderPage.h"
#include "common/widgets/ControlIds.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"

#include <vector>

CTradeDetailPages::CTradeDetailPages(CTradeDB& store, QWidget* parent) : QTabWidget(parent), m_store(store) {
    SetControlId(this, kControlId);
    m_orderPage = new CTradeOrderPage(store, this);
    addTab(m_orderPage, QStringLiteral("订单详细信息"));
}

void CTradeDetailPages::ShowTrade(qint64 rowId) {
    std::vector<CTradeInfo> trades;
    if (rowId >= 0)
        m_store.GetTradesDetails({rowId}, trades);
    if (trades.empty() || trades.front().tid.isEmpty()) {
        m_orderPage->Clear();
        return;
    }
    m_orderPage->ShowTrade(rowId, trades.front());
}
