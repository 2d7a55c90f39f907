/*
 * Supplies a simple set of main window panes made of bare Qt views and a detail view, and hands it
 * out behind the panes interface. Two requests do real work: the tree repaint, and the rebuilding
 * of the shop category groups, which goes straight to the logged-in user and needs no view.
 */
#include "app/shell/MainFramePanes.h"

#include "app/core/UserCenter.h"
#include "app/shell/GoodsDetailFrameView.h"

#include <QPointer>
#include <QTableView>
#include <QTreeView>

namespace {

// The group tree and the goods list as plain views until their own windows take their places; the
// requests they cannot serve yet do nothing.
class CPlaceholderPanes : public IMainFramePanes {
public:
    // The widgets start without a parent and are not deleted by this class, so the window that
    // takes them from the getters has to own them.
    CPlaceholderPanes() : m_tree(new QTreeView), m_list(new QTableView), m_detail(new CGoodsDetailFrameView) {}

    QWidget* GetGroupTreeWidget() override { return m_tree; }
    QWidget* GetGoodsListWidget() override { return m_list; }
    CGoodsDetailFrameView* GetDetailView() override { return m_detail; }

    void FillGroupTree(ILoginedUser*) override {}
    void ClearGroupTree() override {}
    void ClearTreeCaches() override {}
    void RepaintGroupTree() override {
        // An item view paints its items on the viewport, so that is the widget to update.
        if (m_tree)
            m_tree->viewport()->update();
    }
    void RefreshBuiltInGroup(int, int) override {}
    QString RebuildShopCategoryGroups() override {
        ILoginedUser* user = GetUserCenter() ? GetUserCenter()->GetLoginedUser() : nullptr;
        // An empty text is the answer while nobody is logged in.
        return user ? user->BuildShopCategoryGroups() : QString();
    }
    IGoodsGroup* GetSelectedGroup() override { return nullptr; }
    void SelectStockGroup() override {}

    IGoodsGroup* GetCurrentGroup() override { return nullptr; }
    void SetGoodsListBusy(bool) override {}
    void ResetGoodsCount() override {}
    void SetCheckOfSelected(int) override {}
    void ToggleCheckOfSelected() override {}
    void ClearAllChecks() override {}
    void PreviewSelected() override {}
    void NewGoodsFromTemplate(int64_t) override {}
    bool RunListCommand(int) override { return false; }
    void RefreshColumnTexts() override {}

    void ApplyDetailLanguage() override {}
    void RefreshPostageTemplates() override {}
    void DropCachedList() override {}

private:
    // A QPointer turns null when the widget is destroyed, so the getters then return null and not
    // a dangling pointer.
    QPointer<QTreeView> m_tree;
    QPointer<QTableView> m_list;
    QPointer<CGoodsDetailFrameView> m_detail;
};

}  // namespace

std::unique_ptr<IMainFramePanes> CreateMainFramePanes() { return std::make_unique<CPlaceholderPanes>(); }
