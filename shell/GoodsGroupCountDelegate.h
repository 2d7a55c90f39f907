#pragma once
// Paints a goods-group item of the group tree and, right after its name, the group's goods counts as
// "[own/total]" (CGoodsGroupCountDelegate). The counts are read from the group at every paint, so they
// follow moves and downloads without the tree being rebuilt; an item whose counts role is empty (a
// shop-category view) shows none. UI thread only.

#include <QStyledItemDelegate>

class CGoodsGroupCountDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The item role that gives the counts text.
    static constexpr int kCountsRole = Qt::UserRole + 2;
    // Gap between the name and the counts, and how far the counts sit below the item's top.
    static constexpr int kCountsGap = 6;
    static constexpr int kCountsDrop = 2;

    explicit CGoodsGroupCountDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the counts text of the item is drawn (its left edge and top).
    QPoint CountsPosition(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
