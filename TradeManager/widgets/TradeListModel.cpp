/*
 * Serves one tab's trades to a table view, reading cell texts through a row cache as they are
 * asked for. SetColumns derives the shown columns and the sort from the column table and the
 * settings; LoadRows and SortByColumn run Query, which puts the row keys into the cache. Three
 * numberings meet here: display column, position in the column table, and row key. Checks and
 * merge highlights are held by row key, so they follow a trade when the order changes. A busy
 * store sets m_readsHeld, which blanks further cells until a reload or refresh.
 */
#include "TradeManager/widgets/TradeListModel.h"

#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/XException.h"
#include "database/TradeDB.h"
#include "dbcommon/Sqlite3Database.h"

#include <algorithm>

namespace {

CAutoLoadConfigIni<CTradeListCtrlConfig>& TradeListSettings() {
    return CAutoLoadConfigIni<CTradeListCtrlConfig>::instance();
}

}  // namespace

// m_tab indexes the per-tab sort settings, so it is clamped: -1, for example, becomes 0.
CTradeListModel::CTradeListModel(CTradeDB& store, int tab, QObject* parent)
    : QAbstractTableModel(parent), m_store(store), m_tab(std::clamp(tab, 0, kTradeTabCount - 1)) {
    m_cache = std::make_unique<CTradeListCache>(store, GetGuiConfig()->TradeList.ListCacheSize);
}

CTradeListModel::~CTradeListModel() = default;

void CTradeListModel::BuildColumns() {
    const auto gui = GetGuiConfig();
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    // An installation whose settings list no columns or headings shows the whole vocabulary's.
    const TextIntMap& cells = gui->TradeListColunms.empty() ? BuiltInTradeListCells() : gui->TradeListColunms;
    const TextMap& headings =
        catalogue->TradeListColumns.empty() ? BuiltInTradeListHeadings() : catalogue->TradeListColumns;
    SetColumns(BuildTradeListColumnTable(*TradeListSettings().Get(), m_tab, cells, headings,
                                         gui->TradeList.DefaultColumnWidth));
}

void CTradeListModel::SetColumns(TradeListColumnTable table) {
    beginResetModel();
    m_table = std::move(table);
    // Entries with Shown 1, 0, 1, 1 and Position 2, 0, 0, 1 give m_shown = {2, 3, 0}: display
    // column 0 is table entry 2. Entries with equal Position keep their table order.
    m_shown.clear();
    for (size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].Shown != 0)
            m_shown.push_back(int(i));
    std::stable_sort(m_shown.begin(), m_shown.end(),
                     [this](int a, int b) { return m_table[size_t(a)].Position < m_table[size_t(b)].Position; });
    const ref_ptr<CTradeListCtrlConfig> settings = TradeListSettings().Get();
    m_sortEntry = settings->SortIndex[size_t(m_tab)];
    m_ascending = settings->SortAscending[size_t(m_tab)] != 0;
    endResetModel();
}

int CTradeListModel::TableIndexOf(int column) const {
    return column >= 0 && size_t(column) < m_shown.size() ? m_shown[size_t(column)] : -1;
}

int CTradeListModel::LoadRows(const QString& keyword, const QString& timeText) {
    // Kept so that SortByColumn can repeat the query with the same filters.
    m_keyword = keyword;
    m_timeText = timeText;
    beginResetModel();
    m_readsHeld = false;
    m_checked.clear();
    Query();
    endResetModel();
    return m_cache->GetRowCount();
}

void CTradeListModel::Query() {
    QStringList expressions;
    if (m_sortEntry >= 0 && size_t(m_sortEntry) < m_table.size()) {
        const QString& name = m_table[size_t(m_sortEntry)].Name;
        // The collation is registered on the store before the query that sorts by this column
        // runs.
        if (name == QStringLiteral("BuyerNick"))
            RegisterMultiOrderCollation(m_store);
        expressions = TradeListSortExpressionsOf(name, m_ascending);
    }
    std::vector<int64_t> rowIds;
    m_store.GetTradesRowIds(m_keyword, m_tab, m_timeText, expressions, m_ascending, rowIds);
    m_cache->SetRowIds(std::move(rowIds));
}

void CTradeListModel::SortByColumn(int column) {
    const int entry = TableIndexOf(column);
    if (entry < 0)
        return;
    if (entry == m_sortEntry)
        m_ascending = !m_ascending;
    m_sortEntry = entry;
    // The shared settings object is not changed in place: a copy gets this tab's sort and then
    // replaces it through Reset.
    auto* settings = new CTradeListCtrlConfig(*TradeListSettings().Get());
    settings->SortIndex[size_t(m_tab)] = m_sortEntry;
    settings->SortAscending[size_t(m_tab)] = m_ascending ? 1 : 0;
    TradeListSettings().Reset(settings);
    // The same rows in the new order; the checks stay with their trades.
    beginResetModel();
    Query();
    endResetModel();
}

void CTradeListModel::Refresh() {
    m_readsHeld = false;
    m_cache->Clear();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

std::vector<int64_t> CTradeListModel::GetCheckedRowIds() const {
    std::vector<int64_t> rowIds;
    // Walks the list's keys rather than m_checked, which has no order: the result comes in list
    // order and leaves out checked keys that are no longer in the list.
    for (int64_t rowId : m_cache->GetRowIds())
        if (IsChecked(rowId))
            rowIds.push_back(rowId);
    return rowIds;
}

bool CTradeListModel::IsChecked(int64_t rowId) const { return m_checked.count(rowId) != 0; }

void CTradeListModel::SetChecked(const std::vector<int64_t>& rowIds, bool checked) {
    for (int64_t rowId : rowIds) {
        const int row = RowOf(rowId);
        if (row < 0)
            continue;
        if (checked)
            m_checked.insert(rowId);
        else
            m_checked.erase(rowId);
        if (row >= 0 && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    }
}

void CTradeListModel::SetChecks(const std::vector<int64_t>& rowIds, bool checked) {
    m_checked.clear();
    // With rows 1, 2, 3 and the list {2}, a true flag leaves {2} checked and a false one leaves
    // {1, 3}.
    if (!checked)
        m_checked.insert(m_cache->GetRowIds().begin(), m_cache->GetRowIds().end());
    for (int64_t rowId : rowIds) {
        if (RowOf(rowId) < 0)
            continue;
        if (checked)
            m_checked.insert(rowId);
        else
            m_checked.erase(rowId);
    }
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void CTradeListModel::SetMergedRows(const std::vector<int64_t>& rowIds) {
    m_merged = std::set<int64_t>(rowIds.begin(), rowIds.end());
    // The whole table is announced, not just the new rows, because rows highlighted before have to
    // lose their colour.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

// Qt may ask for the children of a cell too; a flat table has to answer 0 for a valid parent.
int CTradeListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_cache->GetRowCount(); }

int CTradeListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

QVariant CTradeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    const int entry = TableIndexOf(index.column());
    const int64_t rowId = RowIdAt(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        // While reads are held, cells return here without touching the cache, which also keeps
        // readBusy from being queued again.
        if (entry < 0 || m_readsHeld)
            return QString();
        try {
            return m_cache->GetText(index.row(), m_table[size_t(entry)].Cell);
        } catch (const CXException& failure) {
            if (!sqlite3xx::IsBusyFailure(failure))
                throw;
        }
        // A busy store is not asked again for every other cell of this paint (each ask waits): the reads
        // stop until the seller has read why, and the view is told once, after the paint.
        m_readsHeld = true;
        // data() is const while the signal is not, hence the cast. The queued connection delays
        // the signal until the event loop runs, so a slot that opens a message box does not do so
        // inside the paint.
        auto* self = const_cast<CTradeListModel*>(this);
        QMetaObject::invokeMethod(
            self, [self] { emit self->readBusy(); }, Qt::QueuedConnection);
        return QString();
    }
    case Qt::CheckStateRole:
        // Column 0 is the first by model number; dragging header sections changes only their
        // visual places, so the check mark moves with that column.
        if (index.column() == 0)
            return IsChecked(rowId) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::BackgroundRole:
        if (m_merged.count(rowId) != 0)
            return kMergedRowColor;
        return QVariant();
    default:
        return QVariant();
    }
}

bool CTradeListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0)
        return false;
    // SetChecked emits the dataChanged that setData owes the view; a partly checked value counts
    // as unchecked.
    SetChecked({RowIdAt(index.row())}, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CTradeListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant CTradeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int entry = TableIndexOf(section);
    return entry >= 0 ? m_table[size_t(entry)].Heading : QString();
}
