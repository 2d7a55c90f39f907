/*
 * Creates the group tree, the goods list and the detail pane, ties them together and hands the
 * window's requests to the one concerned. The constructor does all the wiring: tree and list know
 * each other, the detail pane's editor reads the list's selection, and the list asks the detail
 * pane before it leaves its goods. The widgets can be deleted before the object that points at
 * them, so each request first checks its pane and otherwise does nothing or gives an empty answer.
 */
#include "shell/MainFramePanes.h"

#include "app/core/AppNotifier.h"
#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "shell/GoodsDetailFrameView.h"
#include "shell/GoodsGroupTreeView.h"
#include "shell/GoodsListView.h"
#include "shell/GoodsPreviewWindow.h"
#include "shell/QueryDlg.h"

#include <QPointer>

namespace {

// The program's panes: the member's group tree, the goods list of the selected group and the detail pane.
// The tree tells the list which group to show; the list's preview shows the first selected goods.
class CWorkspacePanes : public IMainFramePanes {
public:
    // The widgets start without a parent; whoever takes them from the getters has to place them in
    // a window.
    CWorkspacePanes()
        : m_tree(new CGoodsGroupTreeView), m_list(new CGoodsListView), m_detail(new CGoodsDetailFrameView) {
        m_tree->SetGoodsListView(m_list);
        m_list->SetGroupTreeView(m_tree);
        // The tree's find command searches the chosen group and the groups below it.
        QObject::connect(m_tree, &CGoodsGroupTreeView::findGoodsRequested, m_tree, [tree = m_tree](IGoodsGroup* group) {
            // The user is looked up when the command runs, not when the panes are made, so a later
            // login is seen.
            IUserCenter* center = GetUserCenter();
            ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
            if (user && tree)
                ShowFindGoodsInGroup(*user, *tree, group, tree->window());
        });
        // The embedded editor shows the list's selection; a Save there redraws the goods in the list.
        SGoodsEditorSource source;
        // These callbacks capture copies of the QPointers instead of `this`. They can outlive the
        // panes object, and they notice when the list has been deleted.
        source.group = [list = m_list]() -> IGoodsGroup* { return list ? list->GetCurrentGroup() : nullptr; };
        source.positions = [list = m_list] {
            std::vector<int32_t> positions;
            if (list)
                list->GetSelectedPositions(positions);
            return positions;
        };
        source.saved = [list = m_list](int32_t position) {
            if (list)
                list->GoodsSavedInEditor({position});
        };
        m_detail->SetEditorSource(source);
        // What the seller typed into the detail pane goes with its goods only when he agrees.
        m_list->SetLeaveCheck([detail = m_detail] { return !detail || detail->MayDropEdits(); });
        // The list's goods or selection changed: every open editor reloads.
        QObject::connect(m_list, &CGoodsListView::goodsChanged, m_list, [] { NotifyAllGoodsChanged(nullptr); });
        // Only the first position is read: for 4, 7 and 9 the goods at 4 is previewed. If the
        // group yields no record for it, no preview opens.
        m_list->SetPreviewHandler([list = m_list](IGoodsGroup* group, const std::vector<int32_t>& positions) {
            if (!group || positions.empty())
                return;
            std::vector<SGoodsRecord> records;
            group->GetGoodsRecord({positions.front()}, records);
            if (!records.empty())
                PreviewGoods(records.front(), list ? list->window() : nullptr);
        });
    }

    QWidget* GetGroupTreeWidget() override { return m_tree; }
    QWidget* GetGoodsListWidget() override { return m_list; }
    CGoodsDetailFrameView* GetDetailView() override { return m_detail; }

    // A null user is allowed and is handed to LoadUserGroups as ClearGroupTree does. Index 1
    // exists only with two or more top-level items; with fewer, the selection stays as the load
    // left it.
    void FillGroupTree(ILoginedUser* user) override {
        if (!m_tree)
            return;
        m_tree->LoadUserGroups(user);
        // The second item at the top level (the stock group after the templates) is what the seller sees
        // first.
        if (m_tree->topLevelItemCount() > 1)
            m_tree->setCurrentItem(m_tree->topLevelItem(1));
    }
    void ClearGroupTree() override {
        if (m_tree)
            m_tree->LoadUserGroups(nullptr);
    }
    void ClearTreeCaches() override {
        if (m_tree)
            m_tree->ClearAllCaches();
    }
    void RepaintGroupTree() override {
        // The rows are painted on the viewport, so that is what must be updated. This only
        // schedules a paint and reloads nothing.
        if (m_tree)
            m_tree->viewport()->update();
    }
    void RefreshBuiltInGroup(EGoodsPosition position, int64_t shopCategory) override {
        if (m_tree)
            m_tree->RefreshOnlineGroup(position, shopCategory);
    }
    // A missing tree gives an empty text, which CMainFrame::OnReloadGroupView takes as nothing to
    // report.
    QString RebuildShopCategoryGroups() override { return m_tree ? m_tree->RebuildShopCategoryGroups() : QString(); }
    // This asks the tree for its current item, while GetCurrentGroup asks the list what it shows.
    IGoodsGroup* GetSelectedGroup() override {
        return m_tree ? CGoodsGroupTreeView::GroupOfItem(m_tree->currentItem()) : nullptr;
    }
    void SelectStockGroup() override {
        ILoginedUser* user = GetUserCenter() ? GetUserCenter()->GetLoginedUser() : nullptr;
        if (!m_tree || !user)
            return;
        // When the stock group has no item in the tree, the current selection is left alone.
        if (QTreeWidgetItem* item = m_tree->FindItemOfGroup(user->GetStockGroup()))
            m_tree->setCurrentItem(item);
    }

    IGoodsGroup* GetCurrentGroup() override { return m_list ? m_list->GetCurrentGroup() : nullptr; }
    std::vector<int32_t> GetSelectedPositions() override {
        std::vector<int32_t> positions;
        if (m_list)
            m_list->GetSelectedPositions(positions);
        return positions;
    }
    void SetGoodsListBusy(bool busy) override {
        if (m_list)
            m_list->SetLocked(busy);
    }
    void ResetGoodsCount() override {
        if (m_list)
            m_list->ResetItemCount();
    }
    void SetCheckOfSelected(int check) override {
        // Only 1 checks the rows; 0 or any other value unchecks them.
        if (m_list)
            m_list->SetCheckMarks(check == 1);
    }
    void ToggleCheckOfSelected() override {
        if (m_list)
            m_list->ToggleCheckMarks();
    }
    void ClearAllChecks() override {
        if (m_list)
            m_list->ClearAllCheckMarks();
    }
    void PreviewSelected() override {
        if (m_list)
            m_list->PreviewGoods();
    }
    void NewGoodsFromTemplate(int64_t templateRowId) override {
        if (m_list)
            m_list->NewGoodsFromTemplate(templateRowId);
    }
    // With the list gone this gives false, the same answer as for a command the list doesn't
    // handle.
    bool RunListCommand(int commandId) override { return m_list && m_list->RunCommand(commandId); }
    bool IsListCommandEnabled(int commandId) override { return m_list && m_list->IsCommandEnabled(commandId); }
    void SetListServices(const SGoodsListServices& services) override {
        if (m_list)
            m_list->SetServices(services);
    }
    void RefreshColumnTexts() override {
        if (m_list)
            m_list->RefreshColumns();
    }

    void ApplyDetailLanguage() override {
        if (m_detail)
            m_detail->ApplyLanguage();
    }
    void RefreshPostageTemplates() override {
        if (m_detail)
            m_detail->RefreshPostageTemplates();
    }
    void DropCachedList() override {}

private:
    // Deleting this object leaves the widgets alone, as a QPointer doesn't own what it points at.
    QPointer<CGoodsGroupTreeView> m_tree;
    QPointer<CGoodsListView> m_list;
    QPointer<CGoodsDetailFrameView> m_detail;
};

}  // namespace

// Each call makes a new set of widgets, so the QApplication must already exist.
std::unique_ptr<IMainFramePanes> CreateMainFramePanes() { return std::make_unique<CWorkspacePanes>(); }
