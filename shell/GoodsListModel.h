#pragma once
// The table behind the goods list (CGoodsListModel): one row per goods of the group shown, one column per
// column definition (the logical column is the definition's index), and every cell answered from the
// group's item cache. It holds no goods itself: the view hints the range it is about to paint, and the
// cache reads those rows in one store call.
//
// While the list is locked (a worker is changing the group's goods) every cell is empty and uncoloured
// and hints are ignored, so nothing reads half-written rows. UI thread only; the group and the cache are
// borrowed (the cache belongs to the group's item of the group tree).

#include "shell/GoodsListColumns.h"

#include <QAbstractTableModel>
#include <QColor>

#include <cstdint>
#include <vector>

class CGoodsListCache;
class IGoodsGroup;

class CGoodsListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The colours of a row: upload failed, changed locally, any other; even rows, odd rows.
    static QColor FailedTextColor() { return QColor(255, 0, 0); }
    static QColor ChangedTextColor() { return QColor(0, 0, 255); }
    static QColor PlainTextColor() { return QColor(0, 0, 0); }
    static QColor EvenRowColor() { return QColor(218, 248, 219); }
    static QColor OddRowColor() { return QColor(255, 255, 255); }

    explicit CGoodsListModel(QObject* parent = nullptr);

    // Shows the group through its cache (both null: nothing), with the group's goods count as rows.
    void SetGroup(IGoodsGroup* group, CGoodsListCache* cache);
    IGoodsGroup* GetGroup() const { return m_group; }
    CGoodsListCache* GetCache() const { return m_cache; }
    // Empties the cache and takes the group's goods count again.
    void ResetItemCount();

    void SetColumns(std::vector<SGoodsListColumn> columns);
    const std::vector<SGoodsListColumn>& GetColumns() const { return m_columns; }
    std::vector<SGoodsListColumn>& Columns() { return m_columns; }
    // Takes the captions of the catalogue again.
    void SetCaptions(const TextMap& captions);

    // The column that carries the row's upload mark.
    void SetCheckColumn(int column) { m_checkColumn = column; }

    void SetLocked(bool locked);
    bool IsLocked() const { return m_locked; }

    // Has the cache load rows first..last (clamped to the rows), unless locked.
    void Hint(int first, int last);

    // Repaints the rows (their cached values are the cache's business).
    void RowsChanged(int first, int last);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // What a cell shows while the list is locked: only what the cache holds already.
    QVariant LockedData(const QModelIndex& index, int role) const;

    IGoodsGroup* m_group = nullptr;
    CGoodsListCache* m_cache = nullptr;
    int m_rows = 0;
    std::vector<SGoodsListColumn> m_columns;
    int m_checkColumn = 0;
    bool m_locked = false;
};
