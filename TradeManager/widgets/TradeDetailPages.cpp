#include "TradeManager/widgets/TradeDetailPages.h"

#include "TradeManager/widgets/TradeOrderPage.h"
#include "TradeManager/widgets/TradeShippingPage.h"
#include "TradeManager/widgets/TradeStoreBusy.h"
#include "app/core/RegionTable.h"
#include "common/widgets/ControlIds.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"

#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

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

QSize CTradeDetailPages::WholePagesSize() const {
    QSize pages;
    for (const CPropertyPageScrollable* page : {static_cast<const CPropertyPageScrollable*>(m_orderPage),
                                                static_cast<const CPropertyPageScrollable*>(m_shippingPage)})
        // Before the page was first shown its design size is the size it was made at.
        pages = pages.expandedTo(page->GetDesignSize().isEmpty() ? page->size() : page->GetDesignSize());
    // What the tab bar and the pane's frame take around the pages, as the style places the pages: any
    // pixel less puts a sideways scroll bar on a page at the window's least width.
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(), pages + QSize(100, 100) + option.tabBarSize);
    const QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    return pages + option.rect.size() - contents.size();
}

void CTradeDetailPages::ShowTrade(qint64 rowId) {
    std::vector<CTradeInfo> trades;
    // A store that stays busy leaves the pages empty and disabled: they never show, nor save to, a trade other
    // than the one the list has selected. A click on that trade tries again.
    if (rowId >= 0 && !RunTradeStoreStep(this, [&] { m_store.GetTradesDetails({rowId}, trades); }))
        trades.clear();
    if (trades.empty() || trades.front().tid.isEmpty()) {
        m_shownRowId = -1;
        m_orderPage->Clear();
        m_shippingPage->ClearTrade();
        return;
    }
    m_shownRowId = rowId;
    m_orderPage->ShowTrade(rowId, trades.front());
    m_shippingPage->ShowTrade(rowId, trades.front());
}
