/*
 * Answers the goods table from a borrowed group and its item cache, keeping only a row count, the
 * column definitions and two display settings of its own. Each cell request finds its column by
 * logical index, and that column's TextIndex picks the text in the cached row. The row count is a
 * snapshot taken by SetGroup and ResetItemCount, so goods added or removed show up after one of
 * them runs. The lock switches data() from the ordinary cache getters to LockedData, which uses
 * rows already held.
 */
#include "shell/GoodsListModel.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "shell/GoodsListCache.h"

#include <algorithm>

CGoodsListModel::CGoodsListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CGoodsListModel::SetGroup(IGoodsGroup* group, CGoodsListCache* cache) {
    beginResetModel();
    m_group = group;
    m_cache = cache;
    // A negative count from the group becomes 0, so the clamps in Hint and RowsChanged can rely on
    // m_rows - 1 being a valid row once they have ruled out 0.
    m_rows = group ? std::max<int32_t>(group->GetGoodsCount(), 0) : 0;
    endResetModel();
}

void CGoodsListModel::ResetItemCount() {
    // The cache is emptied before the reset is announced, so a view that reads again on modelReset
    // does not meet rows of the old positions.
    if (m_cache)
        m_cache->Clear();
    beginResetModel();
    m_rows = m_group ? std::max<int32_t>(m_group->GetGoodsCount(), 0) : 0;
    endResetModel();
}

void CGoodsListModel::SetColumns(std::vector<SGoodsListColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void CGoodsListModel::SetCaptions(const TextMap& captions) {
    for (SGoodsListColumn& column : m_columns) {
        const auto found = captions.find(column.ColumnField);
        // A field the catalogue lacks gets an empty caption; the previous language's caption is
        // not kept.
        column.Caption = found == captions.end() ? QString() : found->second;
    }
    if (!m_columns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void CGoodsListModel::SetLocked(bool locked) {
    // Setting the same state again must not announce a change: the signal covers the whole table.
    if (m_locked == locked)
        return;
    m_locked = locked;
    if (m_rows > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

void CGoodsListModel::Hint(int first, int last) {
    if (m_locked || !m_cache || m_rows == 0)
        return;
    // The empty list was ruled out above, as std::clamp needs its lower bound not to exceed the
    // upper. Clamping last against the new first keeps the range ordered: with 10 rows, -1..40
    // becomes 0..9 and 5..2 becomes 5..5.
    first = std::clamp(first, 0, m_rows - 1);
    last = std::clamp(last, first, m_rows - 1);
    m_cache->Hint(first, last);
}

void CGoodsListModel::RowsChanged(int first, int last) {
    // Callers may pass 0 and rowCount() - 1 without checking: for an empty list that is 0..-1, and
    // it ends here.
    if (m_rows == 0 || m_columns.empty())
        return;
    first = std::clamp(first, 0, m_rows - 1);
    last = std::clamp(last, first, m_rows - 1);
    emit dataChanged(index(first, 0), index(last, int(m_columns.size()) - 1));
}

int CGoodsListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int CGoodsListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CGoodsListModel::data(const QModelIndex& index, int role) const {
    if (!m_cache || !index.isValid() || index.row() >= m_rows)
        return QVariant();
    if (m_locked)
        return LockedData(index, role);
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const std::size_t column = std::size_t(index.column());
        if (column >= m_columns.size())
            return QString();
        return m_cache->GetText(row, m_columns[column].TextIndex);
    }
    case Qt::CheckStateRole:
        // An invalid value means no box at all, which differs from Unchecked. A check column of -1
        // matches no cell, so no box is drawn.
        if (index.column() != m_checkColumn)
            return QVariant();
        return m_cache->GetSyncStatus(row) == 1 ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole: {
        const int32_t status = m_cache->GetUploadStatus(row);
        return status == 300 ? FailedTextColor() : status == 200 ? ChangedTextColor() : PlainTextColor();
    }
    case Qt::BackgroundRole:
        return row % 2 == 0 ? EvenRowColor() : OddRowColor();
    default:
        return QVariant();
    }
}

QVariant CGoodsListModel::LockedData(const QModelIndex& index, int role) const {
    // While a job writes the store the list reads nothing from it: the rows it holds stay as they were
    // drawn, and a row it does not hold shows empty until the job ends, never a blank list.
    const int row = index.row();
    // Null means the cache does not hold the row; every use below has to allow for it.
    const SGoodsListCacheRow* cached = m_cache->FindCached(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const std::size_t column = std::size_t(index.column());
        if (cached == nullptr || column >= m_columns.size())
            return QString();
        const int32_t slot = m_columns[column].TextIndex;
        // The slot indexes the array directly here, so it is checked first: a TextIndex of -1 or
        // 25 shows an empty text.
        return slot >= 0 && slot < kGoodsListTextSlots ? cached->Texts[std::size_t(slot)] : QString();
    }
    case Qt::CheckStateRole:
        if (index.column() != m_checkColumn || cached == nullptr)
            return QVariant();
        return cached->SyncStatus == 1 ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole: {
        const int32_t status = cached != nullptr ? cached->UploadStatus : 0;
        return status == 300 ? FailedTextColor() : status == 200 ? ChangedTextColor() : PlainTextColor();
    }
    case Qt::BackgroundRole:
        return row % 2 == 0 ? EvenRowColor() : OddRowColor();
    default:
        return QVariant();
    }
}

QVariant CGoodsListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and sections beyond the definitions get Qt's default answer.
    if (orientation != Qt::Horizontal || section < 0 || std::size_t(section) >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[std::size_t(section)].Caption;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags CGoodsListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsUserCheckable the box only displays the sync mark: a click does not toggle it.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
