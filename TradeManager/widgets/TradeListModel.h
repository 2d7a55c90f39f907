#pragma once
// The rows of one status tab of the trade manager as a Qt table model: the row keys of the tab's query,
// the texts through the row cache (TradeManager/TradeListCache.h), a check mark per row in the first
// shown column (Qt::CheckStateRole), the merged rows of the clicked trade highlighted, and the sort of the
// tab's column table, which the trade list settings keep. A cell read that finds the store busy shows empty
// and holds further reads (readBusy tells the view) until the rows or texts are read anew (LoadRows,
// Refresh): every repaint asking a busy store again would wait and tell again. UI thread only; other store
// failures raise CXException.

#include "TradeManager/TradeListCache.h"
#include "TradeManager/TradeListColumns.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

class CTradeDB;

// The colour of the rows merged with the clicked one.
inline const QColor kMergedRowColor(255, 100, 205);

class CTradeListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    CTradeListModel(CTradeDB& store, int tab, QObject* parent = nullptr);
    ~CTradeListModel() override;

    int GetTab() const { return m_tab; }
    CTradeDB& GetStore() { return m_store; }
    CTradeListCache& GetCache() { return *m_cache; }

    // Builds the tab's column table from the GUI settings, the catalogue and the trade list settings; the
    // sort column and direction come from the settings.
    void BuildColumns();
    void SetColumns(TradeListColumnTable table);
    const TradeListColumnTable& GetColumnTable() const { return m_table; }
    // The table positions of the shown columns, in display order.
    const std::vector<int>& GetShownColumns() const { return m_shown; }
    // Display column -> table position, or -1.
    int TableIndexOf(int column) const;
    int GetSortEntry() const { return m_sortEntry; }
    bool IsAscending() const { return m_ascending; }

    // Runs the tab's query; every row unchecked. The row count.
    int LoadRows(const QString& keyword, const QString& timeText);
    // A click on a column's header: the same column turns its direction, another becomes the sort column
    // with the direction as it is. Both are kept in the settings. Queries again with the kept filters.
    void SortByColumn(int column);
    // The texts are read anew (also after a busy read); the rows stay.
    void Refresh();
    bool AreReadsHeld() const { return m_readsHeld; }

    std::vector<int64_t> GetCheckedRowIds() const;
    bool IsChecked(int64_t rowId) const;
    void SetChecked(const std::vector<int64_t>& rowIds, bool checked);
    // Every row gets the opposite of the flag, then the listed rows the list holds get the flag.
    void SetChecks(const std::vector<int64_t>& rowIds, bool checked);
    void SetMergedRows(const std::vector<int64_t>& rowIds);
    const std::set<int64_t>& GetMergedRows() const { return m_merged; }

    // The row key at a row, or -1.
    int64_t RowIdAt(int row) const { return m_cache->GetRowId(row); }
    int RowOf(int64_t rowId) const { return m_cache->FindPosition(rowId); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A cell's read found the store busy; emitted once, after the call that met it.
    void readBusy();

private:
    void Query();

    CTradeDB& m_store;
    int m_tab;
    std::unique_ptr<CTradeListCache> m_cache;
    TradeListColumnTable m_table;
    std::vector<int> m_shown;
    int m_sortEntry = 0;
    bool m_ascending = true;
    QString m_keyword;
    QString m_timeText;
    // Only the checked keys: a query of tens of thousands of rows starts with none, at no cost.
    std::unordered_set<int64_t> m_checked;
    std::set<int64_t> m_merged;
    mutable bool m_readsHeld = false;
};
