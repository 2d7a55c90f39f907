/*
 * Shows the member's goods groups as a tree and keeps the goods list on the current one. Loading
 * walks the group model and gives each inserted group an item and a goods cache, both found
 * through m_items. A change of the current item lends group and cache to the list, so code that
 * removes items first makes the list let go of them. Commands from menu and keys meet in
 * RunCommand; moves ask the group model first, because it may refuse, and only then touch items
 * and caches. m_dropTarget serves both a drag and an open context menu.
 */
#include "shell/GoodsGroupTreeView.h"

#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/core/groups/GoodsGroupNames.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "database/DatabaseCfg.h"
#include "shell/GoodsGroupCountDelegate.h"
#include "shell/GoodsListCache.h"
#include "shell/GoodsListView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

using namespace goodsgroup;

// The value kept for each group in m_items. The tree owns Item, this entry owns Cache, so erasing
// the entry destroys the cache while the item lives on until it is deleted.
struct CGoodsGroupTreeView::SItemData {
    QTreeWidgetItem* Item = nullptr;
    std::unique_ptr<CGoodsListCache> Cache;
};

namespace {

// A tree item that reads its counts from its group when painted and lets the group model decide on a
// new name.
class CGoodsGroupTreeItem : public QTreeWidgetItem {
public:
    explicit CGoodsGroupTreeItem(IGoodsGroup* group) : m_group(group) {}

    IGoodsGroup* Group() const { return m_group; }
    // The search's own group holds no goods: its results are in the mirrors of the groups searched under it,
    // so its first count is all of them, never the 0 of its own goods.
    void CountResultsBelow() { m_resultsBelow = true; }
    // Lets go of a group that is gone: the item then reads nothing until it is removed.
    void Detach() { m_group = nullptr; }

    QVariant data(int column, int role) const override {
        // The pointer travels as void* made from IGoodsGroup*, and GroupOfItem must cast it back
        // to exactly that type.
        if (role == CGoodsGroupTreeView::kGroupRole)
            return QVariant::fromValue(static_cast<void*>(m_group));
        if (role == CGoodsGroupCountDelegate::kCountsRole) {
            if (!m_group)
                return QVariant();
            const int32_t flags = m_group->GetFlags();
            // Shop-category views share OnlineSelling's goods: their counts would say nothing.
            if (!(flags & kProtected) && (flags & kNotSummed))
                return QVariant();
            const int32_t total = m_group->GetTotalGoodsCount();
            // Three own goods out of five in the subtree give "[3/5]"; after CountResultsBelow the
            // same group would give "[5/5]".
            return QStringLiteral("[%1/%2]").arg(m_resultsBelow ? total : m_group->GetGoodsCount()).arg(total);
        }
        return QTreeWidgetItem::data(column, role);
    }

    // A name typed in the item editor arrives under EditRole and is offered to the group first.
    // Returning early stores nothing, so the old label stays. Other roles, and any value set while
    // m_loading is on, go straight to the base class.
    void setData(int column, int role, const QVariant& value) override {
        if (role == Qt::EditRole && m_group && !m_loading) {
            const QString name = value.toString();
            if (name == text(0))
                return;
            // The label changes only when the model took the name (a sibling may have it already).
            if (!m_group->SetName(name))
                return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

    // Sets the label without asking the model (the group's own name or the catalogue's).
    void SetLabel(const QString& label) {
        m_loading = true;
        setText(0, label);
        m_loading = false;
    }

private:
    // Not owned. It is null after Detach, and data() and setData() check for that before they use
    // the group.
    IGoodsGroup* m_group;
    bool m_loading = false;
    bool m_resultsBelow = false;
};

// The cast is unchecked: it holds only while the tree's items all come from InsertGroupItem.
CGoodsGroupTreeItem* GroupItem(QTreeWidgetItem* item) { return static_cast<CGoodsGroupTreeItem*>(item); }

// kProgramIcon has no case of its own and ends in the default, the home icon.
QStyle::StandardPixmap PixmapOfIcon(int icon) {
    switch (icon) {
    case CGoodsGroupTreeView::kTemplateIcon:
        return QStyle::SP_FileDialogDetailedView;
    case CGoodsGroupTreeView::kStockIcon:
        return QStyle::SP_DirIcon;
    case CGoodsGroupTreeView::kOnlineSellingIcon:
        return QStyle::SP_DriveNetIcon;
    case CGoodsGroupTreeView::kOnlineStorageIcon:
        return QStyle::SP_DriveHDIcon;
    case CGoodsGroupTreeView::kContrabandIcon:
        return QStyle::SP_MessageBoxWarning;
    case CGoodsGroupTreeView::kQueryItemIcon:
        return QStyle::SP_FileDialogContentsView;
    case CGoodsGroupTreeView::kDustbinIcon:
        return QStyle::SP_TrashIcon;
    default:
        return QStyle::SP_DirHomeIcon;
    }
}

// Null both without a user center and while it has no logged-in user, so callers need a single
// check.
ILoginedUser* LoggedInMember() {
    IUserCenter* users = GetUserCenter();
    return users ? users->GetLoginedUser() : nullptr;
}

}  // namespace

CGoodsGroupTreeView::CGoodsGroupTreeView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Mouse clicks start no renaming. F2 is taken by keyPressEvent before the base class sees it,
    // so that key passes the checks of RunCommand.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setUniformRowHeights(true);
    setItemDelegate(new CGoodsGroupCountDelegate(this));
    header()->setStretchLastSection(false);
    // The section follows its contents instead of the view's width, which lets FittedWidth read
    // the needed width from it.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    const ref_ptr<CGuiConfig> gui = GetGuiConfig();
    m_iconWidth = int(gui->GoodsGroupTree.IconWidth);
    m_iconHeight = int(gui->GoodsGroupTree.IconHeight);
    SetUpGroupDrag();
    setIconSize(QSize(m_iconWidth, m_iconHeight));
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { OnCurrentItemChanged(current, previous); });
}

// The body runs before the members are destroyed, so the caches in m_items still exist while the
// list lets go of its one.
CGoodsGroupTreeView::~CGoodsGroupTreeView() {
    // The list must not keep a cache that goes with this view.
    if (m_list && m_list->GetModel()->GetCache() && !m_items.empty())
        m_list->GetModel()->SetGroup(nullptr, nullptr);
}

void CGoodsGroupTreeView::SetGoodsListView(CGoodsListView* list) {
    m_list = list;
    // Goods cached in the old sort order are of no use in the new one, in the groups not shown as
    // well, so a sort change empties every cache.
    if (m_list)
        connect(m_list, &CGoodsListView::goodsSortChanged, this, &CGoodsGroupTreeView::ClearAllCaches);
}

// ---- building ---------------------------------------------------------------------------------------

void CGoodsGroupTreeView::LoadUserGroups(ILoginedUser* member) {
    // The order matters here: the list gives up its cache before m_items frees it, and the drag
    // and drop target are dropped before clear() deletes the items they point to.
    if (m_list && !m_items.empty() && m_list->GetModel()->GetCache())
        m_list->GetModel()->SetGroup(nullptr, nullptr);
    m_drag.Cancel();
    m_dropTarget = nullptr;
    {
        // clear() also resets the current item, and without the blocker OnCurrentItemChanged would
        // run in the middle of the teardown.
        const QSignalBlocker quiet(this);
        clear();
    }
    m_items.clear();
    m_builtinIcons.clear();
    // A null member leaves the tree empty, with the old items and caches already gone.
    if (!member)
        return;
    const std::pair<IGoodsGroup*, int> builtins[] = {
        {member->GetTemplateGroup(), kTemplateIcon},
        {member->GetStockGroup(), kStockIcon},
        {member->GetOnlineSellingGroup(), kOnlineSellingIcon},
        {member->GetOnlineStorageGroup(), kOnlineStorageIcon},
        {member->GetContrabandGroup(), kContrabandIcon},
        {member->GetQueryItemGroup(), kQueryItemIcon},
        {member->GetDustbinGroup(), kDustbinIcon},
    };
    // The ids must be in place before the first insertion, because IconFor and InsertGroupItem
    // look them up to tell built-in groups from the rest.
    for (const auto& [group, icon] : builtins) {
        if (group)
            m_builtinIcons[group->GetId()] = icon;
    }
    // The root group gets no item; the null parent makes its children the top-level items.
    if (IGoodsGroup* root = member->GetRootGroup())
        InsertChildrenOf(root, nullptr);
    show();
    FitToItems();
}

// Goes breadth first with a queue instead of recursion. A parent's item is complete before its
// children are inserted, which IconFor needs, since they take their icon from it. Siblings keep
// the order of the model.
void CGoodsGroupTreeView::InsertChildrenOf(IGoodsGroup* group, QTreeWidgetItem* item) {
    std::deque<std::pair<IGoodsGroup*, QTreeWidgetItem*>> pending{{group, item}};
    while (!pending.empty()) {
        const auto [parentGroup, parentItem] = pending.front();
        pending.pop_front();
        for (IGoodsGroup* child = parentGroup->GetFirstChild(); child; child = child->GetNextSibling()) {
            QTreeWidgetItem* childItem = InsertGroupItem(parentItem, child);
            if (child->GetChildCount() > 0)
                pending.emplace_back(child, childItem);
        }
    }
}

// A built-in icon wins over the parent's. A group under the stock group thus gets kStockIcon,
// stores it under kIconRole and passes it on to its own children; a top-level group that is not
// built in gets kProgramIcon.
int CGoodsGroupTreeView::IconFor(IGoodsGroup* group, QTreeWidgetItem* parent) const {
    const auto builtin = m_builtinIcons.find(group->GetId());
    if (builtin != m_builtinIcons.end())
        return builtin->second;
    if (parent)
        return parent->data(0, kIconRole).toInt();
    return kProgramIcon;
}

void CGoodsGroupTreeView::SetItemIcon(QTreeWidgetItem* item, int icon) {
    const QIcon picture = style()->standardIcon(PixmapOfIcon(icon), nullptr, this);
    item->setIcon(0, QIcon(picture.pixmap(m_iconWidth, m_iconHeight)));
    // The number is stored beside the picture because IconFor reads it from the parent when a
    // child is inserted or moved.
    item->setData(0, kIconRole, icon);
}

// Creates the item and its cache as a pair. An item without an entry in m_items could be selected,
// but OnCurrentItemChanged would find no cache and leave the list as it was.
QTreeWidgetItem* CGoodsGroupTreeView::InsertGroupItem(QTreeWidgetItem* parent, IGoodsGroup* group) {
    if (!group)
        return nullptr;
    auto* item = new CGoodsGroupTreeItem(group);
    item->SetLabel(GetGoodsGroupDisplayName(*group));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The same two flags block renaming in IsCommandEnabled and OnRenameGroup; the three places
    // have to agree.
    if (!(group->GetFlags() & (kProtectedToo | kKeepsUploadState)))
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    const auto builtin = m_builtinIcons.find(group->GetId());
    // The query group is recognised by the icon registered for its id, so changing that icon in
    // LoadUserGroups would also change how its counts are shown.
    if (builtin != m_builtinIcons.end() && builtin->second == kQueryItemIcon)
        item->CountResultsBelow();
    SetItemIcon(item, IconFor(group, parent));
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    auto data = std::make_unique<SItemData>();
    data->Item = item;
    data->Cache = std::make_unique<CGoodsListCache>(group, GetGuiConfig()->GoodsList.ListCacheSize);
    // If the group already had an entry, the assignment destroys the old one together with its
    // cache, which the list must not be using then.
    m_items[group] = std::move(data);
    return item;
}

QTreeWidgetItem* CGoodsGroupTreeView::InsertGroupItemVisible(QTreeWidgetItem* parent, IGoodsGroup* group,
                                                             bool makeVisible) {
    QTreeWidgetItem* item = InsertGroupItem(parent, group);
    if (item && makeVisible)
        scrollToItem(item);
    return item;
}

QTreeWidgetItem* CGoodsGroupTreeView::FindItemOfGroup(IGoodsGroup* group) const {
    const auto found = m_items.find(group);
    return found == m_items.end() ? nullptr : found->second->Item;
}

// Null for a null item and for one whose group was detached, so callers can pass the result of a
// failed lookup straight in.
IGoodsGroup* CGoodsGroupTreeView::GroupOfItem(const QTreeWidgetItem* item) {
    return item ? static_cast<IGoodsGroup*>(item->data(0, kGroupRole).value<void*>()) : nullptr;
}

CGoodsListCache* CGoodsGroupTreeView::GetGroupCache(IGoodsGroup* group) const {
    const auto found = m_items.find(group);
    return found == m_items.end() ? nullptr : found->second->Cache.get();
}

// A null or unknown group is simply not found and gives false, so callers need not check the group
// first.
bool CGoodsGroupTreeView::ClearGroupCache(IGoodsGroup* group) {
    CGoodsListCache* cache = GetGroupCache(group);
    if (!cache)
        return false;
    cache->Clear();
    return true;
}

void CGoodsGroupTreeView::ClearAllCaches() {
    for (auto& [group, data] : m_items)
        data->Cache->Clear();
}

void CGoodsGroupTreeView::ClearAllSyncMarks() {
    for (auto& [group, data] : m_items)
        data->Cache->ClearSyncStatus();
}

// A drop target goes before the current item: while the context menu is open on another item,
// commands and their enabled state refer to that item.
QTreeWidgetItem* CGoodsGroupTreeView::GetTargetItem() const { return m_dropTarget ? m_dropTarget : currentItem(); }

// Removes what refers to the subtree, children first, but not the items themselves. It has to run
// before the item is deleted, since it reads the children and the group through it.
void CGoodsGroupTreeView::ForgetSubtree(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        ForgetSubtree(item->child(i));
    // Cancelled while the item still exists, so that the drag does not end with a pointer to a
    // deleted one.
    if (item == m_draggedItem)
        m_drag.Cancel();
    if (item == m_dropTarget)
        m_dropTarget = nullptr;
    m_items.erase(GroupOfItem(item));
}

// Climbs from the item of the shown group towards the root. If the list shows a grandchild of the
// item, the third comparison matches; if it shows a group without an item, the answer is false.
bool CGoodsGroupTreeView::ListShowsSubtreeOf(QTreeWidgetItem* item) const {
    if (!m_list || !m_list->GetCurrentGroup())
        return false;
    QTreeWidgetItem* shown = FindItemOfGroup(m_list->GetCurrentGroup());
    for (; shown; shown = shown->parent()) {
        if (shown == item)
            return true;
    }
    return false;
}

// Takes away the item and its caches but leaves the group itself alone; callers that want it gone
// delete it in the model.
void CGoodsGroupTreeView::DeleteItem(QTreeWidgetItem* item) {
    // The list must not go on reading a cache (or group) that goes with the item.
    if (ListShowsSubtreeOf(item)) {
        QTreeWidgetItem* next = item->parent();
        if (next)
            setCurrentItem(next);
        // Asked again because selecting the parent may not have moved the list: the item may be
        // top-level, or the parent may have been current already, in which case no change is
        // signalled.
        if (ListShowsSubtreeOf(item))
            m_list->GetModel()->SetGroup(nullptr, nullptr);
    }
    ForgetSubtree(item);
    delete item;
}

// The counts in the tree are read at paint time, so a repaint is enough to renew them; the list
// has to be told.
void CGoodsGroupTreeView::ResetListCount() {
    viewport()->update();
    if (m_list)
        m_list->ResetItemCount();
}

// ---- selection --------------------------------------------------------------------------------------

void CGoodsGroupTreeView::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // KeepItem is putting the old item back. The list never left that group, so there is nothing
    // to load.
    if (m_keepingItem)
        return;
    IGoodsGroup* group = GroupOfItem(current);
    CGoodsListCache* cache = GetGroupCache(group);
    // Also covers a null current item, for which GroupOfItem gives null: the list then keeps what
    // it shows.
    if (!group || !cache || !m_list)
        return;
    // The detail pane may hold what the seller typed for the goods it shows: he decides whether it goes.
    if (m_sellerInput && previous && !m_list->MayLeaveShownGoods()) {
        // Remembered for the mouse or key handler that is still running: the base class may go on
        // to select the refused item, and the handler then calls KeepItem once more.
        m_keptItem = previous;
        KeepItem(previous);
        return;
    }
    m_list->SetLastFocusedItem(0);
    // Search results change with every search: they are read afresh each time they are shown.
    if (group->GetFlags() & kUserStore)
        cache->Clear();
    // The list only borrows the cache, which stays in m_items; DeleteItem and LoadUserGroups
    // therefore take it from the list before they free it.
    m_list->SetGroup(group, cache);
}

// Moves the selection back without reloading the list or asking about edits again, because
// m_keepingItem makes OnCurrentItemChanged return at once. The rollback restores the flag on every
// way out.
void CGoodsGroupTreeView::KeepItem(QTreeWidgetItem* item) {
    const QScopedValueRollback keeping(m_keepingItem, true);
    setCurrentItem(item);
}

// ---- the online groups ------------------------------------------------------------------------------

void CGoodsGroupTreeView::RefreshOnlineGroup(EGoodsPosition position, int64_t shopCategory) {
    ILoginedUser* member = LoggedInMember();
    if (!member)
        return;
    IGoodsGroup* group = nullptr;
    switch (position) {
    case GoodsPositionSelling:
        group = member->GetOnlineSellingGroup();
        break;
    case GoodsPositionStorage:
        group = member->GetOnlineStorageGroup();
        break;
    case GoodsPositionHeld:
        group = member->GetContrabandGroup();
        break;
    // This position names no single group, so nothing is cleared and the list is not reset.
    case GoodsPositionAll:
        return;
    }
    if (!group)
        return;
    if (shopCategory == kWholeGroupTree) {
        ClearGroupCache(group);
        // The children have caches of their own, which clearing the parent's does not touch.
        std::vector<IGoodsGroup*> children;
        group->GetChildren(children);
        for (IGoodsGroup* child : children)
            ClearGroupCache(child);
    } else {
        ClearGroupCache(member->GetOnlineSellingGroup());
    }
    ResetListCount();
}

// Replaces the items under OnlineSelling with those of newly built groups and returns the text the
// model gives. It returns an empty string if nobody is logged in or OnlineSelling has no item, and
// passes on an exception from the model after reloading the tree.
QString CGoodsGroupTreeView::RebuildShopCategoryGroups() {
    ILoginedUser* member = LoggedInMember();
    IGoodsGroup* onlineSelling = member ? member->GetOnlineSellingGroup() : nullptr;
    QTreeWidgetItem* item = FindItemOfGroup(onlineSelling);
    if (!item)
        return QString();
    // The groups under OnlineSelling are made anew: the list must not keep reading one that goes.
    if (ListShowsSubtreeOf(item) && m_list->GetCurrentGroup() != onlineSelling) {
        setCurrentItem(item);
        // If OnlineSelling was already the current item, setCurrentItem signals nothing and the
        // list would stay on the old group, so it is emptied by hand.
        if (m_list->GetCurrentGroup() != onlineSelling)
            m_list->GetModel()->SetGroup(nullptr, nullptr);
    }
    // The items go before the model rebuilds the groups they point to. DeleteItem shortens the
    // child list, hence the loop on the count.
    while (item->childCount() > 0)
        DeleteItem(item->child(item->childCount() - 1));
    QString text;
    try {
        text = member->BuildShopCategoryGroups();
    } catch (...) {
        // A failed rebuild reads the member's groups afresh, as new objects: the items let go of the ones
        // that went before anything reads them, and the tree is loaded from the new ones. The rebuild's
        // failure is the one the caller reports.
        for (auto& entry : m_items)
            GroupItem(entry.second->Item)->Detach();
        try {
            LoadUserGroups(member);
        } catch (...) {
        }
        // The inner exception, if there was one, has been handled by now, so this rethrows the one
        // from BuildShopCategoryGroups.
        throw;
    }
    InsertChildrenOf(onlineSelling, item);
    viewport()->update();
    return text;
}

// ---- the context menu -------------------------------------------------------------------------------

bool CGoodsGroupTreeView::IsCommandEnabled(int command) const {
    // Judges the target item, not always the current one. The menu uses the answer to grey out
    // entries, and RunCommand asks again before it acts.
    IGoodsGroup* group = GroupOfItem(GetTargetItem());
    if (!group)
        return false;
    const int32_t flags = group->GetFlags();
    switch (command) {
    case kAddGroup:
        // A new group needs a parent of the template or stock family, and kNotInherited rules the
        // parent out even then.
        return (flags & (kTemplateFamily | kStockFamily)) && !(flags & kNotInherited);
    case kDeleteGroup:
    case kRenameGroup:
        return !(flags & (kProtectedToo | kKeepsUploadState));
    case kClearGroup:
    case kFindGoods:
        return !(flags & kUserStore);
    default:
        return false;
    }
}

std::unique_ptr<QMenu> CGoodsGroupTreeView::BuildContextMenu() {
    const std::pair<int, const char16_t*> entries[] = {
        {kAddGroup, u"添加分组"},  {kDeleteGroup, u"删除分组"}, {kRenameGroup, u"重命名分组"},
        {kFindGoods, u"查询宝贝"}, {kClearGroup, u"清空分组"},
    };
    auto menu = std::make_unique<QMenu>(this);
    for (const auto& [command, text] : entries) {
        QAction* action = menu->addAction(QString::fromUtf16(text));
        SetControlId(action, command);
        action->setEnabled(IsCommandEnabled(command));
        // The command is copied into the lambda, as the action outlives this loop.
        connect(action, &QAction::triggered, this, [this, command = command] { RunCommand(command); });
    }
    return menu;
}

void CGoodsGroupTreeView::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse request means the item under the cursor, and none on empty space; a keyboard request
    // means the target item.
    QTreeWidgetItem* item = event->reason() == QContextMenuEvent::Mouse ? itemAt(event->pos()) : GetTargetItem();
    if (!item)
        return;
    IGoodsGroup* group = GroupOfItem(item);
    // Groups with kUserStore get no menu; the click only selects them.
    if (group && (group->GetFlags() & kUserStore)) {
        setCurrentItem(item);
        return;
    }
    // Marks the clicked item as the target without making it current: paintEvent outlines it,
    // GetTargetItem returns it, and the list keeps its group while the menu is open.
    m_dropTarget = item == currentItem() ? nullptr : item;
    scrollToItem(item);
    const std::unique_ptr<QMenu> menu = BuildContextMenu();
    QPoint at = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse)
        at = viewport()->mapToGlobal(visualItemRect(item).bottomRight());
    // exec() returns only after the menu has closed, so a chosen command runs while the target is
    // still set. The reset below is for a menu closed without a choice.
    menu->exec(at);
    m_dropTarget = nullptr;
}

void CGoodsGroupTreeView::RunCommand(int command) {
    // The target is read before m_dropTarget is reset. Once it is current, GetTargetItem in the
    // command handlers gives the same item again.
    QTreeWidgetItem* target = GetTargetItem();
    if (!target || !IsCommandEnabled(command))
        return;
    m_dropTarget = nullptr;
    setCurrentItem(target);
    switch (command) {
    case kAddGroup:
        OnAddGroup();
        break;
    case kDeleteGroup:
        OnDeleteGroup();
        break;
    case kRenameGroup:
        OnRenameGroup();
        break;
    case kClearGroup:
        OnClearGroup();
        break;
    case kFindGoods:
        emit findGoodsRequested(GroupOfItem(target));
        break;
    default:
        break;
    }
}

void CGoodsGroupTreeView::keyPressEvent(QKeyEvent* event) {
    // Any key ends a drag without dropping.
    if (IsDraggingGroup()) {
        // The key is used up by the cancel and does nothing else, not even F2 or the menu key.
        m_drag.Cancel();
        return;
    }
    if (event->key() == Qt::Key_F2) {
        RunCommand(kRenameGroup);
        return;
    }
    if (event->key() == Qt::Key_Menu) {
        QTreeWidgetItem* item = GetTargetItem();
        if (item) {
            const QPoint at = visualItemRect(item).bottomRight();
            // The base class is not asked for a menu on this key; a keyboard event is made up
            // instead, so that contextMenuEvent opens the menu at the item's corner and not at the
            // cursor.
            QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
            contextMenuEvent(&menuEvent);
        }
        return;
    }
    m_keptItem = nullptr;
    {
        // Only changes made within the base call count as the seller's own and may be refused over
        // unsaved edits; a setCurrentItem from other code is not asked about.
        const QScopedValueRollback sellerInput(m_sellerInput, true);
        QTreeWidget::keyPressEvent(event);
    }
    // A group change the seller refused: the key went on to select the item it had made current.
    if (QTreeWidgetItem* kept = std::exchange(m_keptItem, nullptr))
        KeepItem(kept);
}

void CGoodsGroupTreeView::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    viewport()->update();
}

void CGoodsGroupTreeView::SetDropHighlight(QTreeWidgetItem* item) {
    m_dropTarget = item;
    // Repaints the whole viewport, since the outline of the old target has to vanish as well as
    // the new one appear.
    viewport()->update();
}

// With items 200 wide, a scroll bar of 16 and a frame of 1 the result is 200 + 16 + 2 = 218,
// unless kMostFittedWidth is less.
int CGoodsGroupTreeView::FittedWidth() const {
    const int items = std::max(header()->sectionSize(0), sizeHintForColumn(0));
    // The vertical scroll bar counts whether it shows or not: a tree that gains a group does not lose the
    // end of its counts under a bar that appears.
    return std::min(items + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), kMostFittedWidth);
}

void CGoodsGroupTreeView::FitToItems() {
    // Reset first, so that a later paint can ask for another fit.
    m_fitPending = false;
    // FittedWidth reads the section size, so the column has to be resized before it.
    resizeColumnToContents(0);
    const int width = FittedWidth();
    if (minimumWidth() != width)
        setMinimumWidth(width);
}

void CGoodsGroupTreeView::paintEvent(QPaintEvent* event) {
    // The counts are read from the groups as they are painted, so they grow without the items changing (a
    // download's goods): the tree widens to them once the painting is done, never under its scroll bar.
    if (!m_fitPending && sizeHintForColumn(0) > header()->sectionSize(0)) {
        // Paints that come before the timer fires see the flag and queue no second fit.
        m_fitPending = true;
        QTimer::singleShot(0, this, &CGoodsGroupTreeView::FitToItems);
    }
    QTreeWidget::paintEvent(event);
    if (!m_dropTarget)
        return;
    // Painted after the base class so that the outline lies over the items. The rectangle is drawn
    // in by one pixel because the pen, two wide, is centred on it.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(visualItemRect(m_dropTarget).adjusted(1, 1, -1, -1));
}

// ---- the commands -----------------------------------------------------------------------------------

void CGoodsGroupTreeView::OnAddGroup() {
    QTreeWidgetItem* target = GetTargetItem();
    IGoodsGroup* group = GroupOfItem(target);
    if (!group || (group->GetFlags() & kNotInherited))
        return;
    IGoodsGroup* child = group->AddChildGroup(GetMainLanguage()->Misc.GoodsGroupBaseName, QString());
    if (!child)
        return;
    // Selecting the new item shows its group in the list, and the parent is expanded first so that
    // the name editor opens on a visible row.
    QTreeWidgetItem* item = InsertGroupItem(target, child);
    target->setExpanded(true);
    setCurrentItem(item);
    editItem(item);
}

void CGoodsGroupTreeView::OnRenameGroup() {
    QTreeWidgetItem* target = GetTargetItem();
    IGoodsGroup* group = GroupOfItem(target);
    if (group && !(group->GetFlags() & (kProtectedToo | kKeepsUploadState)))
        editItem(target);
}

// Only the top level is searched, so groups that were moved into the Dustbin are not taken for it,
// although they carry the same family flag.
QTreeWidgetItem* CGoodsGroupTreeView::DustbinItem() const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        IGoodsGroup* group = GroupOfItem(topLevelItem(i));
        if (group && (group->GetFlags() & kDustbinFamily))
            return topLevelItem(i);
    }
    return nullptr;
}

// Deleting has two stages: a group outside the Dustbin is moved into it with its subtree, and one
// already inside is destroyed. Top-level groups are left alone.
void CGoodsGroupTreeView::OnDeleteGroup() {
    QTreeWidgetItem* target = GetTargetItem();
    IGoodsGroup* group = GroupOfItem(target);
    if (!group || !target->parent())
        return;
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    if (ShowMessageBox(this, catalogue->Messages.DeleteGroupMsg, catalogue->Strings.TxtDescr_MainPage_MainAppName,
                       EMsgButtons::YesNo, EMsgIcon::Question) != EMsgAnswer::Yes)
        return;
    if (group->GetFlags() & kDustbinFamily) {
        // The items go first: the model destroys the groups they point to.
        DeleteItem(target);
        group->DeleteGroupTree();
        return;
    }
    QTreeWidgetItem* dustbin = DustbinItem();
    if (!dustbin)
        return;
    // The model may refuse the move; at this point neither goods nor items have been changed, so a
    // message is all that is needed.
    if (!group->SetParent(GroupOfItem(dustbin))) {
        ShowMessageBox(this, catalogue->Messages.FailedMoveToDustbinBySameName,
                       catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok, EMsgIcon::Information);
        return;
    }
    // The steps DropGroup takes for a drop on the Dustbin: the sync status is set to 0, the
    // group's cached goods are dropped and the server ids emptied.
    group->SetAllGoodsSyncStatus(0);
    ClearGroupCache(group);
    group->SetAllGoodsServerId(QString(), 0);
    viewport()->update();
    // Comes after SetParent has succeeded, so the tree never shows a move the model did not make.
    MoveItem(target, dustbin);
}

// In the Dustbin family this destroys the goods and the groups below; elsewhere the goods are
// moved to the Dustbin.
void CGoodsGroupTreeView::OnClearGroup() {
    QTreeWidgetItem* target = GetTargetItem();
    IGoodsGroup* group = GroupOfItem(target);
    if (!group)
        return;
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    if (ShowMessageBox(this, catalogue->Messages.CleanGroupMsg, catalogue->Strings.TxtDescr_MainPage_MainAppName,
                       EMsgButtons::YesNo, EMsgIcon::Question) != EMsgAnswer::Yes)
        return;
    const int32_t flags = group->GetFlags();
    if (flags & kDustbinFamily) {
        group->DeleteOwnGoods();
        while (target->childCount() > 0) {
            QTreeWidgetItem* child = target->child(target->childCount() - 1);
            // Fetched before DeleteItem, because the item that holds the pointer is gone
            // afterwards while the group still has to be deleted.
            IGoodsGroup* childGroup = GroupOfItem(child);
            DeleteItem(child);
            childGroup->DeleteGroupTree();
        }
    } else if (!(flags & kUserStore)) {
        QTreeWidgetItem* dustbin = DustbinItem();
        if (IGoodsGroup* dustbinGroup = GroupOfItem(dustbin)) {
            group->MoveAllGoodsTo(dustbinGroup, true);
            // The Dustbin has gained goods, so its cache is out of date as well as that of the
            // emptied group.
            ClearGroupCache(dustbinGroup);
        }
    }
    ClearGroupCache(group);
    ResetListCount();
}

// Moves only the item; the caller has already given the group its new parent. Caches stay valid,
// as m_items is keyed by group and the item is the same object.
void CGoodsGroupTreeView::MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* parent) {
    IGoodsGroup* parentGroup = GroupOfItem(parent);
    const bool wasCurrent = currentItem() == item;
    {
        // Taking the item out would make another one current: the list keeps its group.
        const QSignalBlocker quiet(this);
        QTreeWidgetItem* oldParent = item->parent();
        if (oldParent)
            oldParent->removeChild(item);
        else
            takeTopLevelItem(indexOfTopLevelItem(item));
        parent->addChild(item);
        // Done while signals are still blocked, so the moved item becomes current again without
        // the list reloading its group.
        if (wasCurrent)
            setCurrentItem(item);
    }
    // Flags and icons follow the new parent down the moved subtree.
    std::deque<std::pair<QTreeWidgetItem*, IGoodsGroup*>> pending{{item, parentGroup}};
    while (!pending.empty()) {
        auto [moved, newParent] = pending.front();
        pending.pop_front();
        IGoodsGroup* movedGroup = GroupOfItem(moved);
        // The three masked flags stay with the parent. From one with kStockFamily and kProtected
        // the moved group takes kStockFamily alone, and its children then take theirs from it.
        movedGroup->SetFlags(newParent->GetFlags() & ~(kProtected | kProtectedToo | kNotInherited));
        SetItemIcon(moved, IconFor(movedGroup, moved->parent()));
        for (int i = 0; i < moved->childCount(); ++i)
            pending.emplace_back(moved->child(i), movedGroup);
    }
}
