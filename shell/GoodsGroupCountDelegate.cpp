/*
 * Draws an item in two passes, the standard one and then the counts text beside the name.
 * CountsPosition repeats the style's text layout to find where the name ends, and sizeHint
 * reserves the width that paint will use.
 */
#include "shell/GoodsGroupCountDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

CGoodsGroupCountDelegate::CGoodsGroupCountDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QPoint CGoodsGroupCountDelegate::CountsPosition(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    // Item views pad the text by this margin on both sides. With the text area at 40, a name 50
    // wide and a margin of 3, the counts start at 40 + 56 + 6 = 102.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int textWidth = item.fontMetrics.horizontalAdvance(item.text) + 2 * margin;
    return QPoint(textRect.left() + textWidth + kCountsGap, option.rect.top() + kCountsDrop);
}

void CGoodsGroupCountDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString counts = index.data(kCountsRole).toString();
    if (counts.isEmpty())
        return;
    const QPoint at = CountsPosition(option, index);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    // drawText clips to this area, so it is at least one font height tall even in a low row.
    const QRect area(at.x(), at.y(), option.fontMetrics.horizontalAdvance(counts) + 2,
                     std::max(option.rect.bottom() - at.y() + 1, option.fontMetrics.height()));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, counts);
    painter->restore();
}

QSize CGoodsGroupCountDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString counts = index.data(kCountsRole).toString();
    if (!counts.isEmpty())
        size.rwidth() += kCountsGap + option.fontMetrics.horizontalAdvance(counts) + 4;
    return size;
}
