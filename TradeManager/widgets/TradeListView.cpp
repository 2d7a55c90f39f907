/*
 * Shows one tab's trades in a table and turns clicks, keys and the context menu into model
 * changes, store writes or signals. Selection changes report the single selected trade, or -1,
 * through tradeSelected; a click then looks up its merged trades and has the model highlight them.
 * Menu commands the view can carry out itself run in RunCommand, and the rest go out as
 * commandRequested. Selections are carried as row keys, because row numbers can change with a sort
 * or a query.
 */
#include "TradeManager/widgets/TradeListView.h"

#include "TradeManager/widgets/TradeStoreBusy.h"
#include "common/ExactlyTime.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <set>

namespace {

// Trades of these kinds are consigned by the marketplace or the buyer's payment, not by a batch.
bool IsConsignedElsewhere(const QString& type) {
    return type == QStringLiteral("distribution") || type == QStringLiteral("cod") ||
           type == QStringLiteral("auto_delivery");
}

}  // namespace

CTradeListView::CTradeListView(CTradeDB& store, int tab, QWidget* parent)
    : QTableView(parent), m_model(new CTradeListModel(store, tab, this)) {
    SetControlId(this, kListId);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    // A column may be pulled nearly shut; the settings give it a usable width again at the next opening.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CTradeListView::OnHeaderClicked);
    // The cells stay empty until the seller acts on the list again (a click, a query, a refresh).
    connect(m_model, &CTradeListModel::readBusy, this, [this] { ShowTradeStoreBusy(this); });
}

void CTradeListView::ApplyColumns() {
    m_model->BuildColumns();
    const TradeListColumnTable& table = m_model->GetColumnTable();
    // The widths come after BuildColumns because it resets the model and settles which columns
    // exist. They are stored per table entry, hence the step from display column to table
    // position.
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnWidth(column, table[size_t(m_model->TableIndexOf(column))].Width);
    ShowSortIndicator();
}

void CTradeListView::ShowSortIndicator() {
    const std::vector<int>& shown = m_model->GetShownColumns();
    // The sort entry is a table position while the header wants a model column: with shown columns
    // {2, 3, 0} and sort entry 0, the arrow goes on section 2. A hidden sort column gets no arrow.
    const auto found = std::find(shown.begin(), shown.end(), m_model->GetSortEntry());
    if (found == shown.end()) {
        horizontalHeader()->setSortIndicatorShown(false);
        return;
    }
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(int(found - shown.begin()),
                                         m_model->IsAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int CTradeListView::LoadRows(const QString& keyword, const QString& timeText) {
    const int count = m_model->LoadRows(keyword, timeText);
    // The highlight belongs to a click on the earlier rows, so a new query drops it.
    m_model->SetMergedRows({});
    return count;
}

void CTradeListView::OnHeaderClicked(int section) {
    // Taken before the sort, because the model reset in it clears the selection.
    const std::vector<int64_t> selected = GetSelectedRowIds();
    // A busy store leaves the list in its order.
    if (!RunTradeStoreStep(this, [&] { m_model->SortByColumn(section); }))
        return;
    ShowSortIndicator();
    // The selection follows the trades, not the places they had.
    QItemSelection reselected;
    for (int64_t rowId : selected) {
        // The sort queries the store anew, so a trade selected before may no longer be in the
        // list.
        const int row = m_model->RowOf(rowId);
        if (row >= 0)
            reselected.select(m_model->index(row, 0), m_model->index(row, std::max(0, m_model->columnCount() - 1)));
    }
    if (reselected.isEmpty() && m_model->rowCount() > 0)
        reselected.select(m_model->index(0, 0), m_model->index(0, std::max(0, m_model->columnCount() - 1)));
    selectionModel()->select(reselected, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The current cell, where keyboard movement starts, follows as well; NoUpdate keeps this from
    // changing the selection just made.
    if (!reselected.isEmpty())
        selectionModel()->setCurrentIndex(reselected.indexes().front(), QItemSelectionModel::NoUpdate);
}

std::vector<int64_t> CTradeListView::GetSelectedRowIds() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows promises no order; once sorted, the keys come in list order and front() is the
    // topmost selected trade.
    std::sort(rows.begin(), rows.end());
    std::vector<int64_t> rowIds;
    for (int row : rows)
        rowIds.push_back(m_model->RowIdAt(row));
    return rowIds;
}

int64_t CTradeListView::GetFirstSelectedRowId() const {
    const std::vector<int64_t> rowIds = GetSelectedRowIds();
    return rowIds.empty() ? -1 : rowIds.front();
}

TradeListColumnTable CTradeListView::CollectColumnState() const {
    // Starts from a copy of the whole table so that hidden columns keep their entries, then
    // overwrites the shown ones. A column dragged from first to third place gets Position 2, the
    // value by which SetColumns orders the columns.
    TradeListColumnTable table = m_model->GetColumnTable();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        STradeListColumn& entry = table[size_t(m_model->TableIndexOf(column))];
        entry.Position = horizontalHeader()->visualIndex(column);
        entry.Width = columnWidth(column);
        entry.Shown = 1;
    }
    return table;
}

void CTradeListView::SelectAllRows() {
    // Selecting every row names no single trade: the details are not asked for.
    m_ignoreSelection = true;
    // selectAll calls selectionChanged before it returns, so the flag needs to be up just for this
    // call.
    selectAll();
    m_ignoreSelection = false;
}

void CTradeListView::ToggleSelectedChecks() {
    // Each row flips on its own: a checked and an unchecked row swap states rather than becoming
    // alike.
    for (int64_t rowId : GetSelectedRowIds())
        m_model->SetChecked({rowId}, !m_model->IsChecked(rowId));
}

void CTradeListView::keyPressEvent(QKeyEvent* event) {
    // Caught here because the base class would call selectAll without the flag that silences
    // tradeSelected.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        SelectAllRows();
        return;
    }
    if (event->key() == Qt::Key_Space && !GetSelectedRowIds().empty()) {
        ToggleSelectedChecks();
        return;
    }
    if (event->key() == Qt::Key_Menu) {
        const std::unique_ptr<QMenu> menu = BuildContextMenu();
        // A key press has no mouse position, so the menu opens at the top left of the cells. exec
        // returns after the menu closes, and the menu is then destroyed with the pointer.
        menu->exec(viewport()->mapToGlobal(QPoint(0, 0)));
        return;
    }
    QTableView::keyPressEvent(event);
}

void CTradeListView::mousePressEvent(QMouseEvent* event) {
    // Cells a busy store left empty are read again at the seller's next click.
    if (m_model->AreReadsHeld())
        m_model->Refresh();
    // The selection before the press is compared below with the one after it. The base call may
    // already have emitted tradeSelected through selectionChanged, and the counter shows whether
    // that met a busy store.
    const std::vector<int64_t> before = GetSelectedRowIds();
    const int busyBefore = TradeStoreBusyCount();
    QTableView::mousePressEvent(event);
    const std::vector<int64_t> selected = GetSelectedRowIds();
    // One click waits for a busy store once and shows one message: the details' read of a new selection
    // may have met it already.
    if (selected.size() != 1 || TradeStoreBusyCount() != busyBefore)
        return;
    // An unchanged selection raises no selectionChanged, so a repeated click on the same trade is
    // reported by its own signal.
    if (selected == before)
        emit selectedTradeClicked(selected.front());
    // A slot of selectedTradeClicked may have met the busy store too, so the counter is checked
    // again before the next read.
    if (TradeStoreBusyCount() != busyBefore)
        return;
    std::vector<int64_t> merged;
    if (RunTradeStoreStep(this, [&] { m_model->GetStore().GetMergedRowIds(selected.front(), merged); }))
        m_model->SetMergedRows(merged);
}

void CTradeListView::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu = BuildContextMenu();
    menu->exec(event->globalPos());
}

void CTradeListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    if (m_ignoreSelection)
        return;
    const std::vector<int64_t> rowIds = GetSelectedRowIds();
    // No selection and several rows both give -1, as neither names one trade.
    emit tradeSelected(rowIds.size() == 1 ? rowIds.front() : -1);
}

bool CTradeListView::BatchConsignEnabled() {
    if (m_model->GetTab() != TradeTabToBeShipped)
        return false;
    const std::vector<int64_t> checked = m_model->GetCheckedRowIds();
    std::vector<STradeListRow> rows;
    // A busy store offers no consign this time.
    if (!checked.empty() && !RunTradeStoreStep(this, [&] { rows = m_model->GetCache().FetchRowsByIds(checked); }))
        return false;
    // One trade of another kind is enough: "cod" with "distribution" gives false, and adding one
    // of a kind not listed above gives true. With nothing checked, rows is empty and the result is
    // false.
    return std::any_of(rows.begin(), rows.end(),
                       [](const STradeListRow& row) { return !IsConsignedElsewhere(row.type); });
}

std::unique_ptr<QMenu> CTradeListView::BuildContextMenu() {
    using namespace trade_list_command;
    // Built anew for each opening, so the enabled states follow the checks, the selection and the
    // tab of that moment.
    auto menu = std::make_unique<QMenu>(this);
    const auto add = [this](QMenu* into, int command, const QString& text, bool enabled) {
        QAction* action = into->addAction(text, this, [this, command] { RunCommand(command); });
        SetControlId(action, command);
        action->setEnabled(enabled);
    };
    // Without an availability callback, or when it says no, these commands are shown but disabled.
    const auto offered = [this](int command) { return m_available && m_available(command); };
    add(menu.get(), kSelectAll, QStringLiteral("全选(&A)"), true);
    add(menu.get(), kCheck, QStringLiteral("勾选(&O)"), true);
    add(menu.get(), kUncheck, QStringLiteral("取消勾选(&U)"), true);
    menu->addSeparator();
    QMenu* print = menu->addMenu(QStringLiteral("设置定单打印状态"));
    add(print, kExpressPrinted, QStringLiteral("快递单已打印"), true);
    add(print, kInvoicePrinted, QStringLiteral("发货单已打印"), true);
    add(print, kExpressNotPrinted, QStringLiteral("快递单未打印"), true);
    add(print, kInvoiceNotPrinted, QStringLiteral("发货单未打印"), true);
    menu->addSeparator();
    add(menu.get(), kPrintExpress, QStringLiteral("打印快递单(&E)"), offered(kPrintExpress));
    add(menu.get(), kPrintInvoice, QStringLiteral("打印发货单(&P)"), offered(kPrintInvoice));
    // offered comes first, so the store is read for the checked rows only when the command can be
    // used at all.
    add(menu.get(), kBatchConsign, QStringLiteral("批量发货(&D)"), offered(kBatchConsign) && BatchConsignEnabled());
    add(menu.get(), kBatchRate, QStringLiteral("批量好评(&R)"),
        offered(kBatchRate) && m_model->GetTab() == TradeTabToBeRated);
    QMenu* edit = menu->addMenu(QStringLiteral("批量编辑交易"));
    // It works on the checked rows, or on the selected ones when none is checked.
    add(edit, kBatchEdit, QStringLiteral("物流公司和运单号"),
        offered(kBatchEdit) && !(GetSelectedRowIds().empty() && m_model->GetCheckedRowIds().empty()));
    return menu;
}

void CTradeListView::RunCommand(int command) {
    using namespace trade_list_command;
    switch (command) {
    case kSelectAll:
        SelectAllRows();
        break;
    case kCheck:
    case kUncheck:
        m_model->SetChecked(GetSelectedRowIds(), command == kCheck);
        break;
    case kExpressPrinted:
    case kExpressNotPrinted:
        SetPrintState(true, command == kExpressPrinted);
        break;
    case kInvoicePrinted:
    case kInvoiceNotPrinted:
        SetPrintState(false, command == kInvoicePrinted);
        break;
    // Commands without a case here, such as printing or batch editing, are left to whoever is
    // connected to the signal.
    default:
        emit commandRequested(command);
        break;
    }
}

void CTradeListView::SetPrintState(bool express, bool printed) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    CTradeInfo marks;
    QString status = printed ? catalogue->Strings.OneTradeYesPrint : catalogue->Strings.OneTradeNoPrint;
    QString time;
    // For a not-printed mark the time stays empty, and it is written along with the status.
    if (printed)
        CExactlyTime::instance()->GetTimeText(time);
    (express ? marks.express_print_status : marks.invoice_print_status) = status;
    (express ? marks.express_last_print_time : marks.invoice_last_print_time) = time;
    // The columns must name the same two fields as the marks set above, for the same document.
    const QStringList columns =
        express ? QStringList{QStringLiteral("express_print_status"), QStringLiteral("express_last_print_time")}
                : QStringList{QStringLiteral("invoice_print_status"), QStringLiteral("invoice_last_print_time")};
    // The marks of all the selected trades in one commit: a busy store leaves every one as it was.
    RunTradeStoreStep(this, [&] {
        CStoreTransaction transaction(m_model->GetStore().GetConnection());
        for (int64_t rowId : GetSelectedRowIds())
            m_model->GetStore().UpdateTradeFields(rowId, marks, columns);
        transaction.Commit();
    });
    // The texts in the cache predate the write, so they are dropped for the list to show the new
    // marks.
    m_model->Refresh();
}
