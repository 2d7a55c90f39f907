#pragma once
// The trade batch edit ("批量编辑订单"): many trades get one logistics company and a run of waybill numbers
// at once. The list shows each trade's current and, after a preview, its new company and number; the page
// (TradeBatEditExpressPage.h) holds the inputs; Save writes the trades and their merge groups in one
// transaction (TradeManager/TradeBatchEditSave.h). Virtual goods need no waybill and are left out; a trade
// that has gone from the store since it was chosen is left out too, and the seller is told before the
// dialog shows. Without a start number the trades keep their waybill numbers and only take the company.
// UI thread only; store failures raise CXException from the handlers.

#include "TradeManager/TradeBatchEditSave.h"
#include "database/TradeInfo.h"

#include <QDialog>
#include <QFont>

#include <optional>
#include <vector>

class CTradeBatEditExpressPage;
class CTradeDB;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class CTradeBatEditMainDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 1588;
    static constexpr int kListId = 1575;
    static constexpr int kTabId = 1576;
    static constexpr int kCountId = 1580;
    static constexpr int kPreviewButtonId = 1577;
    static constexpr int kResetButtonId = 1578;
    static constexpr int kSaveButtonId = 1;
    static constexpr int kCancelButtonId = 2;

    // The trades of the keys (the selected rows of the manager's current tab, in list order).
    CTradeBatEditMainDlg(CTradeDB& store, const std::vector<int64_t>& rowIds, QWidget* parent = nullptr);
    ~CTradeBatEditMainDlg() override;

    // Tells the seller of trades that have gone from the store, then runs the dialog.
    int exec() override;

    // The keys edited, after the virtual goods and the gone trades were left out, and their trades.
    const std::vector<int64_t>& RowIds() const { return m_rowIds; }
    const std::vector<CTradeInfo>& WorkingTrades() const { return m_working; }
    int32_t FilteredCount() const { return m_filtered; }
    int32_t GoneCount() const { return m_gone; }
    // The page of the current tab; the express page is the only one, from construction on.
    int CurrentPageIndex() const { return m_pageIndex; }
    CTradeBatEditExpressPage& ExpressPage() { return *m_page; }
    QTreeWidget& List() { return *m_list; }
    QString CountText() const;
    bool IsCountBlue() const;
    QPushButton* Button(int id) const;

public slots:
    // 预览: the new values into the working trades and the list.
    void OnPreview();
    // 重来: the current values back, the inputs emptied.
    void OnReset();
    // 保存: applies, writes, closes with Accepted.
    void OnSave();

private:
    void LoadTrades(const std::vector<int64_t>& rowIds);
    void FillList();
    void ShowCount();
    static void CopyExpressFields(const std::vector<CTradeInfo>& source, std::vector<CTradeInfo>& target);

    CTradeDB& m_store;
    int m_pageIndex = 0;
    std::vector<int64_t> m_rowIds;
    std::vector<CTradeInfo> m_working;
    std::vector<CTradeInfo> m_initial;
    int32_t m_filtered = 0;
    int32_t m_gone = 0;
    bool m_goneTold = false;
    CTradeBatEditExpressPage* m_page = nullptr;
    QTreeWidget* m_list = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_save = nullptr;
    std::optional<QFont> m_font;
};

// The list's text of a trade's logistics: company name with the waybill number in brackets.
QString TradeExpressValue(const CTradeInfo& trade);
