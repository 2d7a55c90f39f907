// The handlers of the messages that reach the main window through the application's notifier.

#include "shell/MainFrame.h"

#include "Network/AutoLoginTicket.h"
#include "app/widgets/XStatusBar.h"
#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/PumpStep.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "shell/ExternalPrograms.h"
#include "shell/MainFrameIds.h"
#include "shell/MainFramePanes.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QMenu>

using namespace mainframe;

// The menu lives on the stack, so the chosen action has to be read before this returns. Template
// items carry command ids too, which is why one RunCommand call serves them and the blank template
// (35000). A dismissed menu gives null and runs nothing.
void CMainFrame::OnNewGoodsMenu() {
    QMenu menu(this);
    AddCommandItem(&menu, kBlankTemplateCmd, QStringLiteral("空白模板(&B)"));
    FillTemplateMenu(menu);
    if (QAction* chosen = RunPopup(menu, kNewGoodsButton))
        RunCommand(GetControlId(chosen));
}

void CMainFrame::OnPreviewGoods() { m_panes->PreviewSelected(); }

// Two cases end without an upload: with no upload feature set the press is ignored silently, while
// a false from the feature brings up the message to select goods.
void CMainFrame::OnUploadGoods() {
    if (!m_features.uploadGoods)
        return;
    if (!m_features.uploadGoods())
        ShowMessageBox(this, GetMainLanguage()->Messages.SelectGoods, QString(), EMsgButtons::Ok,
                       EMsgIcon::Information);
}

void CMainFrame::OnDownloadGoods() {
    if (m_features.downloadGoods)
        m_features.downloadGoods();
}

void CMainFrame::OnUpdateDataMenu() {
    const auto catalogue = GetMainLanguage();
    QMenu menu(this);
    // Both items ask IsCommandEnabled as the menu is built, so they show the state at the moment
    // of the press.
    AddCommandItem(&menu, kUpdateDataCmd, catalogue->Strings.UpdateData)->setEnabled(IsCommandEnabled(kUpdateDataCmd));
    AddCommandItem(&menu, kForceUpdateCmd, catalogue->Strings.ForceUpdate)
        ->setEnabled(IsCommandEnabled(kForceUpdateCmd));
    if (QAction* chosen = RunPopup(menu, kUpdateDataButton))
        RunCommand(GetControlId(chosen));
}

// The list gets its own command id, 32845, and not the button's id, 32884. The result is ignored,
// so a list that doesn't handle it leaves the press without effect.
void CMainFrame::OnDeleteGoods() { m_panes->RunListCommand(kDeleteGoodsCmd); }

void CMainFrame::OnStartImClient() {
    if (!StartImClient(m_setup.programFolder, GetCommonConfigHolder().Get()->Murmel.Program))
        ShowMessageBox(this, GetMainLanguage()->Messages.StartMMFailed, AppName(), EMsgButtons::Ok, EMsgIcon::None);
}

void CMainFrame::OnFindGoods() {
    if (m_features.findGoods)
        m_features.findGoods();
}

void CMainFrame::OnReloadGroupView() {
    // A failed rebuild is reported; the list lets go of its cached rows all the same.
    QString notice;
    // The step writes into the local notice by reference, so the text is read only after Run has
    // returned.
    CPumpStep::Run([this, &notice] {
        notice = m_panes->RebuildShopCategoryGroups();
        return true;
    });
    m_panes->DropCachedList();
    if (!notice.isEmpty())
        ShowMessageBox(this, notice, QString(), EMsgButtons::Ok, EMsgIcon::Information);
}

void CMainFrame::OnUpdateGroupTree(EGoodsPosition position, int64_t shopCategory) {
    m_panes->RefreshBuiltInGroup(position, shopCategory);
}

void CMainFrame::OnRefreshDetail() { m_panes->RefreshPostageTemplates(); }

void CMainFrame::OnGoodsListBusy(bool busy) { m_panes->SetGoodsListBusy(busy); }

void CMainFrame::OnPictureMove() { RunPictureMove(); }

void CMainFrame::OnWebEntryMenu() {
    if (!m_webEntryMenu)
        return;
    QMenu menu(this);
    const QList<QAction*> items = m_webEntryMenu->actions();
    // Ids follow the item's place in m_webEntryMenu: the third item, i = 2, becomes 34002. The
    // order here must therefore match the one RunCommand expects. Only the texts are taken over;
    // the actions themselves stay with the original menu.
    for (int i = 0; i < items.size(); ++i)
        AddCommandItem(&menu, kFirstWebEntryCmd + i, items[i]->text());
    if (QAction* chosen = RunPopup(menu, kWebEntryButton))
        RunCommand(GetControlId(chosen));
}

void CMainFrame::OnOpenNewProductPage() {
    AutoLoginTicket ticket;
    ticket.OpenUrlInBrowser(GetMainLanguage()->Strings.SelectCategoryAfterUploadNewProductSite);
}

void CMainFrame::OnSearchDiagnosis() {
    if (m_features.searchDiagnosis)
        m_features.searchDiagnosis();
}

void CMainFrame::OnOpenTradeManager() {
    if (m_features.tradeManager)
        m_features.tradeManager();
}

// Text that arrives while there is no status bar is dropped, not kept for later.
void CMainFrame::OnSetStatusText(const QString& text) {
    if (m_statusBar)
        m_statusBar->SetPaneText(kNoticePane, text);
}
