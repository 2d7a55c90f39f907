#pragma once
// The detail area under the trade manager's lists: the pages of the one trade selected, loaded from the
// trade store whenever the selection changes, and emptied when no trade is selected, the trade is gone or
// the store stayed busy (the seller reads why). UI thread only; other store failures raise CXException from
// the handlers.

#include <QTabWidget>

#include <cstdint>

class CTradeDB;
class CTradeOrderPage;
class CTradeShippingPage;

class CTradeDetailPages : public QTabWidget {
    Q_OBJECT

public:
    static constexpr int kControlId = 1132;

    explicit CTradeDetailPages(CTradeDB& store, QWidget* parent = nullptr);

    CTradeOrderPage& OrderPage() { return *m_orderPage; }
    CTradeShippingPage& ShippingPage() { return *m_shippingPage; }
    // The trade the pages show, -1 when they are empty.
    qint64 ShownRowId() const { return m_shownRowId; }
    // The least size at which every page shows whole: the largest page's design size with the tab bar
    // and the frame around the pages.
    QSize WholePagesSize() const;

signals:
    // A page changed the stored trade: the list shows it anew.
    void tradeChanged();
    // A line for the manager's status line.
    void statusText(const QString& text);

public slots:
    // Shows the trade of the row key; -1 empties the pages.
    void ShowTrade(qint64 rowId);

private:
    CTradeDB& m_store;
    CTradeOrderPage* m_orderPage = nullptr;
    CTradeShippingPage* m_shippingPage = nullptr;
    qint64 m_shownRowId = -1;
};
