#pragma once
// A two-level check-box tree for shop categories: each item has a state (0 unchecked, 1 checked, 2 partly
// checked) shown as its icon. A left click on a top-level item checks or clears it with all its children
// (a partly checked one becomes checked); a click on a child toggles the child and derives its parent's
// state from the children again. UI thread only.

#include <QIcon>
#include <QTreeWidget>

#include <array>

class CShopCategoryTreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    enum State { kUnchecked = 0, kChecked = 1, kPartlyChecked = 2 };

    explicit CShopCategoryTreeCtrl(QWidget* parent = nullptr);

    // Appends an item under the parent (the root level for null) in the state.
    QTreeWidgetItem* InsertItem(const QString& text, QTreeWidgetItem* parent, State state);
    State GetState(const QTreeWidgetItem* item) const;
    void SetState(QTreeWidgetItem* item, State state);
    // The state of a top-level item from its children: none checked 0, all checked 1, some checked 2. An
    // item without children keeps its own.
    void DeriveState(QTreeWidgetItem* topItem);
    // What a left click on the item does.
    void ClickItem(QTreeWidgetItem* item);

private:
    std::array<QIcon, 3> m_stateIcons;
};
