#pragma once
// The trade list of one status tab: a table view over CTradeListModel with a check box per row, the sort
// arrow on the sort column's header, the rows merged with the clicked one highlighted, Space flipping the
// checks of the selected rows, Ctrl+A selecting all rows without announcing a selected trade, the print
// marks set from the context menu, and the batch commands handed to the manager. UI thread only.

#include "TradeManager/widgets/TradeListModel.h"

#include <QTableView>

#include <functional>

class QMenu;

// The context menu's commands.
namespace trade_list_command {
inline constexpr int kSelectAll = 33094;
inline constexpr int kCheck = 33097;
inline constexpr int kUncheck = 33099;
inline constexpr int kInvoicePrinted = 33170;
inline constexpr int kExpressPrinted = 33171;
inline constexpr int kExpressNotPrinted = 33172;
inline constexpr int kInvoiceNotPrinted = 33173;
inline constexpr int kPrintExpress = 33104;
inline constexpr int kPrintInvoice = 33105;
inline constexpr int kBatchConsign = 33106;
inline constexpr int kBatchRate = 33107;
inline constexpr int kBatchEdit = 1595;
}  // namespace trade_list_command

class CTradeListView : public QTableView {
    Q_OBJECT

public:
    static constexpr int kListId = 1104;

    CTradeListView(CTradeDB& store, int tab, QWidget* parent = nullptr);

    CTradeListModel& Model() { return *m_model; }
    // Whether the manager offers a batch command (print, consign, rate, edit); without it the menu's entry
    // stays disabled.
    void SetCommandAvailable(std::function<bool(int command)> available) { m_available = std::move(available); }

    // Builds the column table and puts it on the header.
    void ApplyColumns();
    int LoadRows(const QString& keyword, const QString& timeText);
    void Refresh() { m_model->Refresh(); }
    std::vector<int64_t> GetSelectedRowIds() const;
    int64_t GetFirstSelectedRowId() const;
    // The column table with the header's current places and widths, as the settings keep it at close.
    TradeListColumnTable CollectColumnState() const;

    // The context menu as it would open now (for the keyboard's menu key, a right click and tests).
    std::unique_ptr<QMenu> BuildContextMenu();
    // Runs a command of the context menu.
    void RunCommand(int command);
    void SelectAllRows();
    void ToggleSelectedChecks();
    // A click on a column's header: sorts by it and selects the selected trade again wherever it lands.
    void OnHeaderClicked(int section);

signals:
    // The selected trade when exactly one row is selected, else -1.
    void tradeSelected(qint64 rowId);
    // A batch command of the context menu.
    void commandRequested(int command);
    // A click on the one trade already selected (the details may show it again if they could not before).
    void selectedTradeClicked(qint64 rowId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void ShowSortIndicator();
    void SetPrintState(bool express, bool printed);
    bool BatchConsignEnabled();

    CTradeListModel* m_model;
    std::function<bool(int)> m_available;
    bool m_ignoreSelection = false;
};
