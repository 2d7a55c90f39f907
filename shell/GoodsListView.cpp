/*
 * Shows the goods of one group in a table and keeps the columns, sort order, selection and lock in
 * step with the rest of the window. Painting drives the reading: paintEvent hints the visible rows
 * to the model, which has the cache load them before the cells are drawn. Changes go to the group
 * first, then the cache is cleared or refreshed, then the rows are repainted. Two separate states,
 * m_busy and m_readFailed, can each lock the model. Focus and selection events meet in
 * NotifyFocusedGoods, which decides when goodsChanged is emitted and when the old selection is put
 * back.
 */
#include "shell/GoodsListView.h"

#include "app/core/AppNotifier.h"
#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/MainLanguage.h"
#include "common/PumpStep.h"
#include "shell/GoodsGroupTreeView.h"
#include "shell/GoodsListCache.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPaintEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <set>

CGoodsListView::CGoodsListView(QWidget* parent) : QTableView(parent), m_model(new CGoodsListModel(this)) {
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    setSortingEnabled(false);  // the store sorts: see SortByColumn
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    // All rows share one fixed height, the font height plus 6 pixels, so Qt need not measure
    // contents.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicatorShown(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::sectionClicked, this, &CGoodsListView::SortByColumn);
    connect(header, &QHeaderView::customContextMenuRequested, this, &CGoodsListView::OnHeaderMenu);
    // Dragging a section can put another column leftmost, and the leftmost shown column carries
    // the check box.
    connect(header, &QHeaderView::sectionMoved, this, [this] { UpdateCheckColumn(); });
    BuildColumns();
    SetUpDrag();
    // Ticks change with the rows the list shows, or with goods other windows changed: the menus read them
    // again after either.
    const auto forgetTicks = [this] { m_anyTicked.reset(); };
    connect(m_model, &QAbstractItemModel::modelReset, this, forgetTicks);
    connect(m_model, &QAbstractItemModel::dataChanged, this, forgetTicks);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, forgetTicks);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, forgetTicks);
    connect(&CAppNotifier::Instance(), &CAppNotifier::goodsChanged, this, forgetTicks);
}

CGoodsListView::~CGoodsListView() {
    // An exception leaving a destructor would end the program, so whatever SaveLayout throws stops
    // here. The header and the model still exist at this point, as child objects are destroyed
    // later by the base class.
    try {
        SaveLayout();
    } catch (...) {
        // A layout that cannot be written keeps the previous file.
    }
}

// ---- columns ---------------------------------------------------------------------------------------

void CGoodsListView::BuildColumns() {
    m_model->SetColumns(BuildGoodsListColumns(InstalledGoodsListColumnSources()));
    ApplyColumnLayout();
}

void CGoodsListView::ApplyColumnLayout() {
    // Each moveSection below emits sectionMoved, which calls UpdateCheckColumn; the flag makes
    // that return until the order is complete.
    m_applyingLayout = true;
    QHeaderView* header = horizontalHeader();
    const std::vector<SGoodsListColumn>& columns = m_model->GetColumns();
    // The shown columns in the order of their display positions (ties keep definition order).
    std::vector<int> shown;
    for (int i = 0; i < int(columns.size()); ++i) {
        header->setSectionHidden(i, columns[std::size_t(i)].Visible != 1);
        if (columns[std::size_t(i)].Visible == 1) {
            shown.push_back(i);
            header->resizeSection(i, std::max(columns[std::size_t(i)].Width, 0));
        }
    }
    std::stable_sort(shown.begin(), shown.end(), [&columns](int a, int b) {
        return columns[std::size_t(a)].Order < columns[std::size_t(b)].Order;
    });
    // Places are filled from the left, so a later move does not disturb an earlier one, and hidden
    // sections end up behind the shown ones. With sections 0, 1, 2 and a wanted order of 2, 0, the
    // first move gives 2, 0, 1 and the second changes nothing.
    for (int place = 0; place < int(shown.size()); ++place)
        header->moveSection(header->visualIndex(shown[std::size_t(place)]), place);
    // Cleared before the call to UpdateCheckColumn below, which would otherwise do nothing.
    m_applyingLayout = false;
    UpdateSortIndicator();
    UpdateCheckColumn();
}

void CGoodsListView::UpdateSortIndicator() {
    const ref_ptr<CListCtrlConfig> layout = ListCtrlConfigHolder().Get();
    QHeaderView* header = horizontalHeader();
    const int index = layout ? layout->Sort.Index : -1;
    // A missing layout counts as index -1. A stored index beyond the present columns is treated
    // the same way, and no arrow is shown.
    if (index < 0 || index >= m_model->columnCount()) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(index, layout->Sort.Asc != 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CGoodsListView::UpdateCheckColumn() {
    if (m_applyingLayout)
        return;
    QHeaderView* header = horizontalHeader();
    // Walks the sections in display order, not definition order, and takes the first that is not
    // hidden.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) {
            m_model->SetCheckColumn(logical);
            // SetCheckColumn emits no signal, so the view has to ask for the repaint itself.
            viewport()->update();
            return;
        }
    }
    m_model->SetCheckColumn(-1);
}

// Only the captions change, so widths, order and visibility survive a change of language.
void CGoodsListView::RefreshColumns() { m_model->SetCaptions(GetMainLanguage()->GoodsListColumns); }

std::unique_ptr<QMenu> CGoodsListView::BuildColumnMenu() {
    auto menu = std::make_unique<QMenu>(this);
    const std::vector<SGoodsListColumn>& columns = m_model->GetColumns();
    // Each entry's command is the base plus the definition index, which OnColumnCommand turns back
    // by subtraction. Columns whose number would reach kColumnCommandEnd get no entry, so they
    // cannot run into other commands.
    for (int i = 0; i < int(columns.size()) && kColumnCommandBase + i < kColumnCommandEnd; ++i) {
        QAction* action = menu->addAction(columns[std::size_t(i)].Caption);
        action->setData(kColumnCommandBase + i);
        action->setCheckable(true);
        action->setChecked(columns[std::size_t(i)].Visible == 1);
        // The first column always stays: the list would have nothing to click otherwise.
        action->setEnabled(i != 0);
        connect(action, &QAction::triggered, this, [this, i] { OnColumnCommand(kColumnCommandBase + i); });
    }
    return menu;
}

void CGoodsListView::OnHeaderMenu(const QPoint& position) {
    const std::unique_ptr<QMenu> menu = BuildColumnMenu();
    menu->exec(horizontalHeader()->mapToGlobal(position));
}

void CGoodsListView::OnColumnCommand(int command) {
    const int definition = command - kColumnCommandBase;
    std::vector<SGoodsListColumn>& columns = m_model->Columns();
    // The first column always stays: its chooser entry is disabled, and a command for it is refused too.
    if (definition <= 0 || definition >= int(columns.size()) || command >= kColumnCommandEnd)
        return;
    SGoodsListColumn& column = columns[std::size_t(definition)];
    QHeaderView* header = horizontalHeader();
    if (column.Visible == 1) {
        column.Visible = 0;
        header->setSectionHidden(definition, true);
    } else {
        column.Visible = 1;
        // A column shown again goes at the end, with its width.
        header->setSectionHidden(definition, false);
        header->resizeSection(definition, std::max(column.Width, 0));
        header->moveSection(header->visualIndex(definition), header->count() - 1);
    }
    // Hiding a column moves no section and so emits no sectionMoved; the check column has to be
    // found again here.
    UpdateCheckColumn();
}

void CGoodsListView::SaveLayout() {
    const ref_ptr<CListCtrlConfig> current = ListCtrlConfigHolder().Get();
    // Works on a copy of the installed layout, so settings not touched here, such as the sort
    // order, are carried over to the saved file.
    auto* layout = current ? new CListCtrlConfig(*current) : new CListCtrlConfig();
    std::vector<SGoodsListColumn>& columns = m_model->Columns();
    QHeaderView* header = horizontalHeader();
    // Display positions count the shown columns only.
    int place = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= int(columns.size()) || header->isSectionHidden(logical))
            continue;
        SGoodsListColumn& column = columns[std::size_t(logical)];
        // Hidden sections take no number: a shown, a hidden and a shown column are saved as places
        // 0 and 1 for the two shown ones.
        column.Order = place++;
        column.Width = header->sectionSize(logical);
        column.Visible = 1;
    }
    // The list is rebuilt from the definitions, so a hidden column is left out of the saved layout
    // altogether.
    layout->Columns.clear();
    for (const SGoodsListColumn& column : columns) {
        if (column.Visible == 1)
            layout->Columns.push_back(SListCtrlColumn{column.ColumnField, column.Order, column.Width, 1});
    }
    ListCtrlConfigHolder().Reset(layout);
    ListCtrlConfigHolder().SaveToFile(GetListCtrlIniPath());
}

// ---- sorting ---------------------------------------------------------------------------------------

void CGoodsListView::SortByColumn(int definition) {
    const std::vector<SGoodsListColumn>& columns = m_model->GetColumns();
    if (definition < 0 || definition >= int(columns.size()))
        return;
    const ref_ptr<CListCtrlConfig> current = ListCtrlConfigHolder().Get();
    auto* layout = current ? new CListCtrlConfig(*current) : new CListCtrlConfig();
    // Clicking the current sort column reverses it; another column takes over the present
    // direction. From column 3 ascending, a click on 3 gives 3 descending, and a click on 5 after
    // that gives 5 descending.
    if (layout->Sort.Index == definition)
        layout->Sort.Asc = layout->Sort.Asc != 0 ? 0 : 1;
    else
        layout->Sort.Index = definition;  // the direction stays
    const bool ascending = layout->Sort.Asc != 0;
    // Installed before the indicator is updated, because UpdateSortIndicator reads the layout from
    // the holder. The file itself is written later, by SaveLayout.
    ListCtrlConfigHolder().Reset(layout);
    UpdateSortIndicator();

    // The name was checked against the goods columns when the definitions were built.
    IUserCenter* users = GetUserCenter();
    if (ILoginedUser* member = users ? users->GetLoginedUser() : nullptr)
        member->SetGoodsSortOrder(columns[std::size_t(definition)].ColumnField, ascending);
    // The cache is addressed by position, and after a new order a position stands for other goods.
    if (CGoodsListCache* cache = m_model->GetCache())
        cache->Clear();
    emit goodsSortChanged();
    // A new order is a fresh chance after a failed read. The lock has to be lifted before the
    // repaint, or the emptied cache would show blank rows.
    RetryReads();
    m_model->RowsChanged(0, m_model->rowCount() - 1);
    viewport()->repaint();
}

// ---- the group shown -------------------------------------------------------------------------------

void CGoodsListView::SetGroup(IGoodsGroup* group, CGoodsListCache* cache) {
    // A read failure belongs to the group shown before and must not keep the new one locked.
    RetryReads();
    if (group && cache) {
        m_model->SetGroup(group, cache);
        clearSelection();
        if (m_model->rowCount() > 0)
            selectRow(0);
    } else {
        m_model->SetGroup(nullptr, nullptr);
        clearSelection();
        // With no group, the columns are built again from the installed sources, which also
        // applies the installed layout.
        BuildColumns();
    }
    // Needed even after selectRow(0): if row 0 was also the last focused row, NotifyFocusedGoods
    // sees no change and stays silent, though the group is another.
    TellGoodsChanged();
}

void CGoodsListView::ResetItemCount() {
    RetryReads();
    m_model->ResetItemCount();
    // After a recount the same row number may mean other goods, so the next focus has to count as
    // a change whatever its row.
    m_lastFocused = -1;
    TellGoodsChanged();
    viewport()->update();
}

void CGoodsListView::RefreshItems(const std::vector<int32_t>& positions) {
    if (positions.empty())
        return;
    if (CGoodsListCache* cache = m_model->GetCache())
        cache->Refresh(positions);
    // The positions must be in ascending order, as the first and last are taken as the range: 2,
    // 5, 9 repaints rows 2 to 9, but 9, 2 would repaint row 9 alone.
    m_model->RowsChanged(positions.front(), positions.back());
}

void CGoodsListView::UpdateGoodsInList(int32_t position, const SGoodsRecord& record) {
    IGoodsGroup* group = m_model->GetGroup();
    if (!group)
        return;
    // The group is updated before the refresh, so that the cache does not take the old values
    // again.
    group->UpdateGoods(record);
    RefreshItems({position});
}

void CGoodsListView::UpdateGoodsColumns(const SGoodsColumnUpdate& update) {
    IGoodsGroup* group = m_model->GetGroup();
    if (!group)
        return;
    group->UpdateGoodsColumns(update.Positions, update.Records, update.Columns);
    // Without Refresh the rows already cached keep their old texts until something else clears or
    // refreshes them.
    if (update.Refresh) {
        if (CGoodsListCache* cache = m_model->GetCache())
            cache->Clear();
        m_model->RowsChanged(0, m_model->rowCount() - 1);
    }
}

void CGoodsListView::UpdatePicUnitColumns(const SPicUnitColumnUpdate& update) {
    IGoodsGroup* group = m_model->GetGroup();
    if (!group)
        return;
    group->UpdatePicUnitColumns(update.Positions, update.Records, update.Changes);
    if (update.Refresh) {
        if (CGoodsListCache* cache = m_model->GetCache())
            cache->Clear();
        m_model->RowsChanged(0, m_model->rowCount() - 1);
    }
}

void CGoodsListView::GetSelectedPositions(std::vector<int32_t>& positions) const {
    positions.clear();
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    for (const QModelIndex& row : rows)
        positions.push_back(row.row());
    // Qt does not promise an order for selectedRows. Sorting makes the result independent of the
    // order of clicks, and fit for RefreshItems: rows 7 and 2 come out as 2, 7.
    std::sort(positions.begin(), positions.end());
}

void CGoodsListView::GetSelectedGoodsRowIds(std::vector<int64_t>& rowIds) const {
    rowIds.clear();
    IGoodsGroup* group = m_model->GetGroup();
    if (!group)
        return;
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    group->GetRowIdsAtPositions(positions, rowIds);
}

void CGoodsListView::PreviewGoods() {
    if (!m_preview)
        return;
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    // The callback is also run with a null group or no positions, so it must handle both.
    m_preview(m_model->GetGroup(), positions);
}

// ---- locking and painting --------------------------------------------------------------------------

void CGoodsListView::SetLocked(bool locked) {
    // The caller's lock is remembered apart from the read failure, so RetryReads can lift the
    // failure without unlocking a list whose job still runs.
    m_busy = locked;
    m_model->SetLocked(locked || m_readFailed);
    // When a failed read still holds the model locked, it is this call that frees it:
    // ResetItemCount runs RetryReads, which now finds m_busy false. It also takes the count again,
    // as the job may have added or removed goods.
    if (!locked)
        ResetItemCount();
    viewport()->update();
}

void CGoodsListView::RetryReads() {
    if (!m_readFailed)
        return;
    m_readFailed = false;
    m_model->SetLocked(m_busy);
}

void CGoodsListView::HintVisibleRows() {
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // rowAt gives -1 where there is no row. With 3 rows in a tall window the bottom edge is below
    // the last one, so last becomes 2 and the hint covers 0..2.
    int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = rows - 1;
    m_model->Hint(first, last);
}

void CGoodsListView::paintEvent(QPaintEvent* event) {
    // The rows are read here, before the table paints: a failure is reported once and goes no further into
    // the painting, and the cells then show empty instead of each cell reading (and failing) again.
    if (!m_readFailed && !CPumpStep::Run([this] {
            HintVisibleRows();
            return true;
        })) {
        // The flag stays set, and later paints skip the reading, until RetryReads runs on a new
        // group, a new sort order or a recount.
        m_readFailed = true;
        m_model->SetLocked(true);
    }
    QTableView::paintEvent(event);
}

void CGoodsListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base class handles the change first, so the view's own state is up to date when
    // listeners hear of it.
    QTableView::currentChanged(current, previous);
    NotifyFocusedGoods();
}

void CGoodsListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    NotifyFocusedGoods();
}

// A click or selectRow moves the focus before the selection: the editors that follow read the selection,
// so they are told only once it holds the focused goods (or nothing).
void CGoodsListView::NotifyFocusedGoods() {
    if (m_keepingSelection)
        return;
    const QModelIndex current = currentIndex();
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    // With several goods selected nothing is announced, and m_lastFocused keeps the row last told.
    if (!current.isValid() || current.row() == m_lastFocused || selected.size() > 1)
        return;
    // This is the middle of a click: with the focus on row 4 and row 2 still selected it returns,
    // and selectionChanged calls again once row 4 is selected.
    if (selected.size() == 1 && selected.front().row() != current.row())
        return;
    // The detail pane may hold what the seller typed for the goods it shows: he decides whether it goes.
    if (m_sellerInput && !MayLeaveShownGoods()) {
        m_leaveRefused = true;
        // Returning without updating m_lastFocused means that the next attempt to go to that row
        // asks the question again.
        KeepShownSelection();
        return;
    }
    m_lastFocused = current.row();
    TellGoodsChanged();
}

// With no callback installed, leaving is allowed.
bool CGoodsListView::MayLeaveShownGoods() { return !m_mayLeaveGoods || m_mayLeaveGoods(); }

void CGoodsListView::TellGoodsChanged() {
    if (selectionModel()) {
        // Remembered before the signal goes out: this is the state KeepShownSelection returns to
        // when the seller refuses to leave these goods.
        m_shownSelection = selectionModel()->selection();
        m_shownCurrent = currentIndex();
    }
    emit goodsChanged();
}

void CGoodsListView::KeepShownSelection() {
    if (!selectionModel())
        return;
    // Both calls below come back through selectionChanged and currentChanged into
    // NotifyFocusedGoods, which could ask the seller again. The flag silences it, and the rollback
    // resets it however the function ends.
    const QScopedValueRollback keeping(m_keepingSelection, true);
    selectionModel()->select(m_shownSelection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the focus alone; the selection restored above, possibly of several rows,
    // stays as it is.
    selectionModel()->setCurrentIndex(m_shownCurrent, QItemSelectionModel::NoUpdate);
}
