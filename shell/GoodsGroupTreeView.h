#pragma once
// The left pane of the main window (CGoodsGroupTreeView): the logged-in member's goods groups as a tree,
// each item with its group's name (the catalogue's name of a built-in group), its icon and, painted
// beside the name, its goods counts. Each item owns the goods list's cache of its group; selecting an
// item shows its group in the goods list, once the list's leave check agreed when the seller chose it
// (CGoodsListView::SetLeaveCheck; refused, the item shown stays current). The seller adds, renames, deletes (into the
// Dustbin) and empties groups from the context menu; renaming edits the label in place, and the group model refuses a
// name a sibling has. The main window calls RefreshOnlineGroup and RebuildShopCategoryGroups from its updateGroupTree
// and reloadGroupView handlers.
//
// Questions and notices go through the desktop's UI services. UI thread only. The groups belong to the
// member's group model: LoadUserGroups must run again after the model was rebuilt.

#include "app/core/GoodsPosition.h"
#include "shell/MouseDragTracker.h"

#include <QPointer>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CGoodsListCache;
class CGoodsListView;
class IGoodsGroup;
class ILoginedUser;
class QMenu;
class QTimer;

class CGoodsGroupTreeView : public QTreeWidget {
    Q_OBJECT

public:
    // The commands of the context menu.
    static constexpr int kAddGroup = 32776;
    static constexpr int kDeleteGroup = 32777;
    static constexpr int kRenameGroup = 32778;
    static constexpr int kClearGroup = 32779;
    static constexpr int kFindGoods = 33058;

    // The icons: the program's for ordinary first-level groups, and one per built-in group.
    static constexpr int kProgramIcon = 128;
    static constexpr int kTemplateIcon = 226;
    static constexpr int kStockIcon = 235;
    static constexpr int kOnlineSellingIcon = 229;
    static constexpr int kOnlineStorageIcon = 237;
    static constexpr int kContrabandIcon = 230;
    static constexpr int kQueryItemIcon = 228;
    static constexpr int kDustbinIcon = 234;

    // Item roles: the group (IGoodsGroup*), the icon's number.
    static constexpr int kGroupRole = Qt::UserRole + 1;
    static constexpr int kIconRole = Qt::UserRole + 3;

    explicit CGoodsGroupTreeView(QWidget* parent = nullptr);
    ~CGoodsGroupTreeView() override;

    // The list that shows the selected group; it empties every cache when its sort changes.
    void SetGoodsListView(CGoodsListView* list);

    // The width that shows every item whole with its counts and the vertical scroll bar beside them, at most
    // kMostFittedWidth (a longer name scrolls): the tree's least width, set once its items are known and
    // again when a count grows, so a count never ends under the scroll bar.
    static constexpr int kMostFittedWidth = 360;
    int FittedWidth() const;
    void FitToItems();

    // Builds the whole tree of the member's groups (the root gets no item), breadth first.
    void LoadUserGroups(ILoginedUser* member);
    // Inserts an item for the group as the last child of `parent` (null: the top level).
    QTreeWidgetItem* InsertGroupItem(QTreeWidgetItem* parent, IGoodsGroup* group);
    // The same, scrolling the new item into view when asked.
    QTreeWidgetItem* InsertGroupItemVisible(QTreeWidgetItem* parent, IGoodsGroup* group, bool makeVisible);
    QTreeWidgetItem* FindItemOfGroup(IGoodsGroup* group) const;
    // Deletes the item with its subtree and their caches; the list moves off a group that goes.
    void DeleteGroupItem(QTreeWidgetItem* item) { DeleteItem(item); }
    static IGoodsGroup* GroupOfItem(const QTreeWidgetItem* item);
    // The cache of the group's item; null when it has none.
    CGoodsListCache* GetGroupCache(IGoodsGroup* group) const;
    // Empties the group's cache; false when the group has no item.
    bool ClearGroupCache(IGoodsGroup* group);
    void ClearAllCaches();
    void ClearAllSyncMarks();
    // The drop-highlighted item, else the selected one: what the context menu works on.
    QTreeWidgetItem* GetTargetItem() const;
    void SetDropTarget(QTreeWidgetItem* item) { m_dropTarget = item; }
    // Marks the item goods dragged from the list would drop into (framed), or none.
    void SetDropHighlight(QTreeWidgetItem* item);

    // Empties the caches of the built-in group of a position: with kWholeGroupTree the group's and its
    // children's, with a shop category OnlineSelling's. Then the list reloads its count.
    void RefreshOnlineGroup(EGoodsPosition position, int64_t shopCategory);
    // Builds the shop-category groups under OnlineSelling anew and their items with them; the text to show
    // the seller (empty: nothing to say). A failed rebuild leaves the model with its groups read afresh:
    // the tree is loaded from them again before the failure goes on to the caller.
    QString RebuildShopCategoryGroups();

    // The context menu of the target item, its commands enabled as the group allows.
    std::unique_ptr<QMenu> BuildContextMenu();
    // Runs a command of the context menu on the target item (what choosing it does).
    void RunCommand(int command);
    bool IsCommandEnabled(int command) const;

    void OnAddGroup();
    void OnDeleteGroup();
    void OnRenameGroup();
    void OnClearGroup();

    // ---- dragging a group onto another (shell/GoodsGroupTreeDrag.cpp) ----
    // The clock of the drag delay (milliseconds); tests set their own.
    void SetTickSource(std::function<uint32_t()> ticks) { m_drag.SetTickSource(std::move(ticks)); }

    bool IsDraggingGroup() const { return m_drag.IsDragging(); }
    QTreeWidgetItem* GetDraggedItem() const { return m_draggedItem; }
    QTreeWidgetItem* GetDropHighlight() const { return m_dropTarget; }
    // One step of the scrolling while a group is dragged near the top or bottom edge.
    void OnDragScrollTimer();

signals:
    // The seller asked to search the goods of the group.
    void findGoodsRequested(IGoodsGroup* group);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct SItemData;
    // Shows the group of the item in the list; a move of the seller's that the list's leave check refuses
    // is taken back instead (KeepItem).
    void OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // Makes the item current again without showing its group anew.
    void KeepItem(QTreeWidgetItem* item);
    // Inserts items for the children of the group under `item`, breadth first through the subtree.
    void InsertChildrenOf(IGoodsGroup* group, QTreeWidgetItem* item);
    // Deletes the item with its subtree, dropping their caches.
    void DeleteItem(QTreeWidgetItem* item);
    void ForgetSubtree(QTreeWidgetItem* item);
    // Moves the item with its subtree under `parent`: flags and icons follow the new parent.
    void MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* parent);
    void SetItemIcon(QTreeWidgetItem* item, int icon);
    // The item's icon: its group's own, else the parent's, else the program's.
    int IconFor(IGoodsGroup* group, QTreeWidgetItem* parent) const;
    QTreeWidgetItem* DustbinItem() const;
    // Whether the list shows a group of the item's subtree (which is about to go).
    bool ListShowsSubtreeOf(QTreeWidgetItem* item) const;
    void ResetListCount();
    // Whether the item may take the dragged group: a template, Dustbin or stock family group that is
    // neither the dragged group nor below it.
    bool AcceptsDraggedGroup(QTreeWidgetItem* item) const;
    bool BeginGroupDrag(QTreeWidgetItem* item);
    void TrackGroupDrag(const QPoint& position);
    void EndGroupDrag(bool drop);
    void SetUpGroupDrag();
    void DropGroup(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

    std::map<IGoodsGroup*, std::unique_ptr<SItemData>> m_items;
    std::map<QString, int> m_builtinIcons;  // group Id to icon
    // The list may go first when the main window closes: its splitter is destroyed before the tree's.
    QPointer<CGoodsListView> m_list;
    QTreeWidgetItem* m_dropTarget = nullptr;
    // While a press or key of the seller's is handled: a change of the current group is his.
    bool m_sellerInput = false;
    bool m_keepingItem = false;
    // The item kept during the press or key being handled: either selects what it made current after the
    // current item changed, so it is kept once more when it is done.
    QTreeWidgetItem* m_keptItem = nullptr;
    bool m_fitPending = false;
    CMouseDragTracker m_drag;
    QTreeWidgetItem* m_draggedItem = nullptr;
    QTimer* m_dragScrollTimer = nullptr;
    int m_iconWidth = 16;
    int m_iconHeight = 16;
};
