/*
 * Keeps a check state in each item's data and shows it as an icon drawn with the widget's style,
 * instead of using Qt's own item check boxes. Clicks arrive through itemClicked in ClickItem(),
 * which passes a top-level state down to the children or works a parent's state out from them.
 * SetState() and InsertItem() touch one item only, so code that fills the tree must set matching
 * parent states or call DeriveState().
 */
#include "app/widgets/ShopCategoryTreeCtrl.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>

namespace {

constexpr int kStateRole = Qt::UserRole + 1;
constexpr int kStateImageSize = 13;

QIcon StateImage(QWidget* widget, QStyle::State checkState) {
    QPixmap pixmap(kStateImageSize, kStateImageSize);
    // A new pixmap has undefined content, and the style need not paint every pixel of it.
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    QStyleOptionButton option;
    // initFrom() also sets the rectangle and state from the widget, so both are overwritten after
    // it, not before.
    option.initFrom(widget);
    option.rect = QRect(0, 0, kStateImageSize, kStateImageSize);
    option.state = QStyle::State_Enabled | checkState;
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

CShopCategoryTreeCtrl::CShopCategoryTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(kStateImageSize, kStateImageSize));
    // The State values serve as indexes into this array, so a further state needs a larger array
    // and its own image.
    m_stateIcons[kUnchecked] = StateImage(this, QStyle::State_Off);
    m_stateIcons[kChecked] = StateImage(this, QStyle::State_On);
    m_stateIcons[kPartlyChecked] = StateImage(this, QStyle::State_NoChange);
    // A left click on the icon or the label; the expand arrow does not count as a click on the item.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ClickItem(item); });
}

QTreeWidgetItem* CShopCategoryTreeCtrl::InsertItem(const QString& text, QTreeWidgetItem* parent, State state) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent, QStringList{text})
                                   : new QTreeWidgetItem(this, QStringList{text});
    SetState(item, state);
    return item;
}

// A null item, or one with no stored state, reads as unchecked, because an empty QVariant converts
// to 0.
CShopCategoryTreeCtrl::State CShopCategoryTreeCtrl::GetState(const QTreeWidgetItem* item) const {
    return item != nullptr ? State(item->data(0, kStateRole).toInt()) : kUnchecked;
}

void CShopCategoryTreeCtrl::SetState(QTreeWidgetItem* item, State state) {
    item->setData(0, kStateRole, int(state));
    item->setIcon(0, m_stateIcons[state]);
}

void CShopCategoryTreeCtrl::DeriveState(QTreeWidgetItem* topItem) {
    const int count = topItem->childCount();
    if (count == 0)
        return;
    int checked = 0;
    for (int i = 0; i < count; ++i)
        if (GetState(topItem->child(i)) == kChecked)
            ++checked;
    // With three children of which two are checked, the count is neither 0 nor 3, so the parent
    // becomes partly checked.
    SetState(topItem, checked == 0 ? kUnchecked : checked == count ? kChecked : kPartlyChecked);
}

void CShopCategoryTreeCtrl::ClickItem(QTreeWidgetItem* item) {
    if (item == nullptr)
        return;
    QTreeWidgetItem* parent = item->parent();
    if (parent == nullptr) {
        item->setExpanded(true);
        const State state = GetState(item) == kUnchecked ? kChecked
                            : GetState(item) == kChecked ? kUnchecked
                                                         : kChecked;
        SetState(item, state);
        // Only direct children are set, which suffices for two levels; a third level would keep
        // its old states.
        for (int i = 0; i < item->childCount(); ++i)
            SetState(item->child(i), state);
        return;
    }
    SetState(item, GetState(item) == kChecked ? kUnchecked : kChecked);
    DeriveState(parent);
}
