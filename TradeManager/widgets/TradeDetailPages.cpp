#include "TradeManager/widgets/TradeDetailPages.h"

#include "TradeManager/widgets/TradeOrderPage.h"
#include "TradeManager/widgets/TradeShippingPage.h"
#include "app/core/RegionTable.h"
#include "common/widgets/ControlIds.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"

#include <vector>

CTradeDetailPages::CTradeDetailPages(CTradeDB& store, QWidget* parent) : QTabWidget(parent), m_store(store) {
    SetControlId(this, kControlId);
    m_orderPage = new CTradeOrderPage(store, this);
    addTab(m_orderPage, m_orderPage->windowTitle());
    m_shippingPage = new CTradeShippingPage(store, CRegionTable::Instance(), this);
    addTab(m_shippingPage, m_shippingPage->windowTitle());
    connect(m_shippingPage, &CTradeShippingPage::tradeSaved, this, &CTradeDetailPages::tradeChanged);
    connect(m_shippingPage, &CTradeShippingPage::tradeReloaded, this, &CTradeDetailPages::tradeChanged);
    connect(m_shippingPage, &CTradeShippingPage::statusText, this, &CTradeDetailPages::statusText);
}

void CTradeDetailPages::ShowTrade(qint64 rowId) {
    std::vector<CTradeInfo> trades;
    if (rowId >= 0)
        m_store.GetTradesDetails({rowId}, trades);
    if (trades.empty() || trades.front().tid.isEmpty()) {
        m_orderPage->Clear();
        m_shippingPage->ClearFields();
        return;
    }
    m_orderPage->ShowTrade(rowId, trades.front());
    m_shippingPage->ShowTrade(rowId, trades.front());
}
