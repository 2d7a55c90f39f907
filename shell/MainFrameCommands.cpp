// The main window's menu commands: which are enabled, and what each does.

#include "shell/MainFrame.h"

#include "Network/AutoLoginTicket.h"
#include "Network/InternetSession.h"
#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/CommonConfiguration.h"
#include "common/DebugLog.h"
#include "common/LanguageList.h"
#include "common/MainLanguage.h"
#include "common/RegionTableHook.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "shell/ExternalPrograms.h"
#include "shell/GoodsListCommandIds.h"
#include "shell/LoginState.h"
#include "shell/MainFrameIds.h"
#include "shell/MainFramePanes.h"
#include "shell/MainMenu.h"
#include "shell/StoreOpenFailure.h"
#include "shell/ToolDlg.h"
#include "shell/ToolbarFrameView.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>

#include <map>

namespace {

using namespace mainframe;

// The group flag that allows the picture move.
constexpr int32_t kGroupPictureMoveFlag = 0x10;
constexpr uint32_t kHelpRepeatMs = 500;

ILoginedUser* CurrentUser() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

// Commands the frame never disables: the templates, the store repair, the clipboard and undo commands
// and those of the description editor.
bool IsAlwaysEnabled(int id) {
    // Both ends of each range count. IsCommandEnabled lets these ids through before its feature
    // test, so a missing feature does not disable them.
    return (id >= kBlankTemplateCmd && id <= kLastTemplateCmd) || id == kRepairDatabaseCmd ||
           (id >= kEditCopyCmd && id <= kEditRedoCmd) || (id >= kFirstDescEditorCmd && id <= kLastDescEditorCmd) ||
           (id >= kFirstDescEditorStyleCmd && id <= kLastDescEditorStyleCmd) || id == kDescWordCountCmd ||
           id == kDescInsertSpacePictureCmd || id == kDescInsertFlashCmd;
}

// A setting handed to the browser: only an http or https address; anything else is refused and logged.
bool OpenSettingAddress(const QString& address, const char* settingName) {
    if (!IsBrowsableUrl(address)) {
        CDebugLog::instance().Error(QStringLiteral("The setting %s is not an http or https address: not opened"),
                                    {QString::fromLatin1(settingName)});
        return false;
    }
    return OpenUrlInBrowser(address);
}

// Menu texts treat '&' as the accelerator mark; a goods title shows it as it is.
QString MenuText(const QString& title) {
    // A title such as "Salt & Pepper" becomes "Salt && Pepper", which the menu shows with a single
    // '&'.
    QString text = title;
    return text.replace(u'&', QStringLiteral("&&"));
}

}  // namespace

CMainFrame::SRunState& CMainFrame::RunState() {
    static SRunState state;
    return state;
}

void CMainFrame::ResetRunState() {
    RunState() = SRunState();
    ResetUpdaterRunState();
}

QAction* CMainFrame::FindCommand(int commandId) const { return FindCommandAction(menuBar(), commandId); }

bool CMainFrame::IsCommandEnabled(int id) {
    // Each test settles its own ids before the next is asked: the goods list's commands never
    // reach the feature test, and the picture move has to pass both the feature test and the group
    // test. An id that no test objects to is enabled.
    if (IsAlwaysEnabled(id))
        return true;
    // The batch-edit popup's commands follow the goods list's selection and the member's shop.
    if (goodslist::FindBatchEditCommand(id) || goodslist::FindAttributeCommand(id))
        return m_panes && m_panes->IsListCommandEnabled(id);
    if (!HasCommandFeature(m_features, id))
        return false;
    if (id == kPictureMoveCmd)
        return IsPictureMoveAllowed();
    return true;
}

bool CMainFrame::IsToolButtonEnabled(int buttonId) {
    switch (buttonId) {
    case kUpdateDataButton:
        return IsCommandEnabled(kUpdateDataCmd) || IsCommandEnabled(kForceUpdateCmd);
    case kUploadGoodsButton:
        return IsCommandEnabled(kUploadGoodsCmd);
    case kDownloadGoodsButton:
        return IsCommandEnabled(kDownloadGoodsCmd);
    case kPictureMoveButton:
        // This is the menu command's full rule, so the button follows the current group as well as
        // the feature. The window's goodsChanged handler has the states read again when the group
        // changes.
        return IsCommandEnabled(kPictureMoveCmd);
    case kFindGoodsButton:
        return bool(m_features.findGoods);
    case kTradeManagerButton:
        return bool(m_features.tradeManager);
    case kSearchDiagnosisButton:
        return bool(m_features.searchDiagnosis);
    default:
        return true;
    }
}

void CMainFrame::UpdateCommandStates(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (const int id = GetControlId(action); id > 0)
            action->setEnabled(IsCommandEnabled(id));
    }
}

// True means that the command was taken up, not that it succeeded: an updater that cannot start
// still gives true. The id ranges are tested before the switch, and what neither knows goes to the
// goods list, whose own answer is returned.
bool CMainFrame::RunCommand(int id) {
    // Tested here again because a shortcut or a button can start a command without a menu having
    // opened to refresh its state.
    if (!IsCommandEnabled(id))
        return false;
    if (id >= kBlankTemplateCmd && id <= kLastTemplateCmd) {
        RunTemplateCommand(id);
        return true;
    }
    if (id >= kFirstWebEntryCmd && id <= kLastWebEntryCmd) {
        OpenWebEntry(id);
        return true;
    }
    if (id >= kFirstLanguageCmd && id <= kLastLanguageCmd) {
        // The index is the id's distance from the first language id, as BuildLanguageMenu numbered
        // them: the first id plus 2 picks packs[2].
        ChooseLanguage(id - kFirstLanguageCmd);
        return true;
    }
    switch (id) {
    case kReloginCmd:
        Relogin();
        return true;
    case kExitCmd:
        close();
        return true;
    case kUpdateDataCmd:
        RunUpdateData(false, false);
        return true;
    case kForceUpdateCmd:
        RunUpdateData(true, true);
        return true;
    case kDownloadGoodsCmd:
        OnDownloadGoods();
        return true;
    case kUploadGoodsCmd:
        OnUploadGoods();
        return true;
    case kCheckCmd:
        m_panes->SetCheckOfSelected(1);
        return true;
    case kUncheckCmd:
        m_panes->SetCheckOfSelected(0);
        return true;
    case kToggleCheckCmd:
        m_panes->ToggleCheckOfSelected();
        return true;
    case kClearChecksCmd:
        m_panes->ClearAllChecks();
        return true;
    case kStatusBarCmd:
        // isHidden is the bar's own setting. isVisible would also be false while the window itself
        // is not shown, and a toggle would then go the wrong way.
        statusBar()->setHidden(!statusBar()->isHidden());
        if (QAction* item = FindCommand(kStatusBarCmd))
            item->setChecked(!statusBar()->isHidden());
        return true;
    case kToolBarCmd:
        return true;
    case kLanguageAutoSelectCmd:
        ToggleLanguageAutoSelect();
        return true;
    case kBackupDatabaseCmd:
        m_features.userDataInOut(2);
        return true;
    case kImportDatabaseCmd:
        if (m_features.userDataInOut(0) == 2)
            CheckDataUpgrade();
        return true;
    case kCompressDataCmd:
        if (ShowMessageBox(this, GetMainLanguage()->Messages.CompressDBOk, AppName(), EMsgButtons::YesNo,
                           EMsgIcon::Question) == EMsgAnswer::Yes)
            m_features.compressData();
        return true;
    case kRepairDatabaseCmd:
        if (!StartMendora(m_setup.programFolder))
            ShowMessageBox(this, GetMainLanguage()->Messages.MendoraNotFound, AppName(), EMsgButtons::Ok,
                           EMsgIcon::Information);
        return true;
    case kPictureMoveCmd:
        RunPictureMove();
        return true;
    case kRunUpdaterCmd:
        RunUpdater();
        return true;
    case kHelpCmd:
    case kHelpKeyCmd:
        OpenHelp();
        return true;
    case kAboutCmd:
        m_features.aboutBox();
        return true;
    default:
        // The edit and batch-edit commands belong to the goods list.
        return m_panes->RunListCommand(id);
    }
}

void CMainFrame::RunUpdateData(bool forced, bool ask) {
    if (!m_features.updateData)
        return;
    // The goods list must not read the store while the update rewrites it.
    OnGoodsListBusy(true);
    // Ends the busy state on every way out, also when updateData throws; otherwise the list would
    // stay busy.
    struct SBusyEnd {
        CMainFrame* frame;
        ~SBusyEnd() { frame->OnGoodsListBusy(false); }
    } busyEnd{this};
    m_features.updateData(forced, ask);
}

void CMainFrame::RunUpdater() {
    const auto catalogue = GetMainLanguage();
    switch (StartUpdater(m_setup.programFolder, {})) {
    case EUpdaterStart::AlreadyRunning:
        ShowMessageBox(this, catalogue->Messages.RunUpdaterIsExist, AppName(), EMsgButtons::Ok, EMsgIcon::None);
        break;
    case EUpdaterStart::Failed:
        ShowMessageBox(this, catalogue->Messages.RunUpdaterFailedMsg, AppName(), EMsgButtons::Ok, EMsgIcon::None);
        break;
    case EUpdaterStart::Started:
        break;
    }
}

void CMainFrame::OpenHelp() {
    const uint32_t now = m_setup.tickCount();
    SRunState& state = RunState();
    // The unsigned difference stays right when the tick count wraps: opened at 0xFFFFFF00 and
    // asked again at 0x64, it is 0x164, or 356 ms, which is under 500, so the request is dropped.
    // A dropped request leaves the stamp alone, so a held help key opens at most one page per 500
    // ms.
    if (uint32_t(now - state.helpTick) < kHelpRepeatMs)
        return;
    OpenSettingAddress(GetCommonConfigHolder().Get()->HelpInfor.Url, "HelpInfor/Url");
    state.helpTick = now;
}

void CMainFrame::OpenWebEntry(int commandId) {
    QAction* item = m_webEntryMenu ? FindCommandAction(m_webEntryMenu, commandId) : nullptr;
    if (!item)
        return;
    QString address;
    // The address is looked up by the item's text, which RebuildWebEntryMenu used as the key. The
    // first item has a fallback for when its text is not in the map, as when the catalogue brought
    // no list; another item without an address does nothing.
    if (const auto entry = m_webEntries.find(item->text()); entry != m_webEntries.end())
        address = entry->second;
    else if (commandId == kFirstWebEntryCmd)
        address = GetMainLanguage()->Strings.ZanVelSite;
    if (address.isEmpty())
        return;
    // Entries come from language packs: the ticket goes only to the marketplace's own hosts, and the
    // opener refuses anything but http and https.
    AutoLoginTicket ticket;
    ticket.OpenUrlInBrowser(address);
}

bool CMainFrame::IsPictureMoveAllowed() {
    IGoodsGroup* group = m_panes->GetCurrentGroup();
    // Either mark is enough. Flags of 0x12 contain 0x10 and pass; 0x0F does not, and then only the
    // translation key can allow the move. Without a current group the answer is no.
    return group &&
           ((group->GetFlags() & kGroupPictureMoveFlag) || group->GetTranslationKey() == u"OnlineStorageGroup");
}

void CMainFrame::RunPictureMove() {
    if (!m_features.pictureMove)
        return;
    const auto catalogue = GetMainLanguage();
    if (!IsPictureMoveAllowed()) {
        ShowMessageBox(this, catalogue->Messages.PicMoveErrorMsg, AppName(), EMsgButtons::Ok, EMsgIcon::Information);
        return;
    }
    const bool marked = m_features.pictureMove([this] {
        m_panes->ClearTreeCaches();
        m_panes->ResetGoodsCount();
    });
    if (!marked)
        ShowMessageBox(this, catalogue->Messages.PicMoveSelectMsg, AppName(), EMsgButtons::Ok, EMsgIcon::Information);
}

void CMainFrame::FillTemplateMenu(QMenu& menu) {
    // The numbers of the menu built before are void from here on, also when there is no member or
    // no template group: a template command then finds nothing in the map.
    m_templates.clear();
    ILoginedUser* user = CurrentUser();
    IGoodsGroup* templates = user ? user->GetTemplateGroup() : nullptr;
    if (!templates)
        return;
    // Counting starts at 1 because kBlankTemplateCmd itself, at distance 0, means blank goods. All
    // levels share the counter and its limit, so a number occurs once in the whole menu.
    int counter = 1;
    std::function<void(QMenu&, IGoodsGroup*)> fill = [&](QMenu& into, IGoodsGroup* group) {
        std::vector<IGoodsGroup*> children;
        group->GetChildren(children);
        // Subgroups are filled to the bottom before the group's own goods: with two goods in a
        // subgroup and one beside it, the subgroup's get 1 and 2 and the other gets 3. Subgroups
        // without goods get no submenu.
        for (IGoodsGroup* child : children) {
            if (child->GetTotalGoodsCount() != 0)
                fill(*into.addMenu(MenuText(child->GetName())), child);
        }
        std::map<int64_t, QString> titles;
        group->GetAllGoodsTitles(titles);
        for (const auto& [rowId, title] : titles) {
            if (counter > kMaxTemplateItems)
                break;
            AddCommandItem(&into, kBlankTemplateCmd + counter, MenuText(title));
            m_templates[uint16_t(counter)] = rowId;
            ++counter;
        }
    };
    fill(menu, templates);
}

void CMainFrame::RunTemplateCommand(int commandId) {
    int64_t rowId = 0;
    if (commandId != kBlankTemplateCmd) {
        const auto found = m_templates.find(uint16_t(commandId - kBlankTemplateCmd));
        if (found == m_templates.end())
            return;
        rowId = found->second;
    }
    IGoodsGroup* selected = m_panes->GetSelectedGroup();
    const int32_t flags = selected ? selected->GetFlags() : 0;
    // Without a selected group, or with one that takes no new goods, the stock group is selected
    // before the goods are made.
    if (!selected || !goodsgroup::TakesNewGoods(flags))
        m_panes->SelectStockGroup();
    m_panes->NewGoodsFromTemplate(rowId);
}

QAction* CMainFrame::RunPopup(QMenu& menu, int buttonId) {
    QPoint at = mapToGlobal(QPoint(0, 0));
    if (QWidget* button = m_toolbarView->GetToolDlg()->GetButton(buttonId))
        at = button->mapToGlobal(QPoint(0, button->height()));
    return m_setup.runPopupMenu(menu, at);
}

void CMainFrame::Relogin() {
    SLoginState& state = GetLoginState();
    state.ReloginRequested = true;
    // Kept for two uses: the same pointer after the dialog means the same member again, with
    // nothing to reload, and a different one means that this member has to be logged out below.
    ILoginedUser* previous = CurrentUser();
    // The login steps start from no cookie, also when the member logs in again as itself: the cookies of
    // its login before would answer for it (the member keeps its session, which needs none of them).
    CInternetProtocols::instance()->ClearCookies();
    if (!m_setup.runLoginDialog(GetCommonConfigHolder().Get()->Login.LastLoginUser))
        return;
    ILoginedUser* user = CurrentUser();
    if (!user || user == previous)
        return;
    GetCommonConfigHolder().SaveToFile(GetCommonIniPath());
    try {
        // The new member's data are opened while the one before is still logged in. If that
        // throws, whatever the type, the failure is told and the window closes instead of going on
        // with a member whose data are not open.
        user->OpenUserData();
    } catch (...) {
        TellStoreOpenFailure(this, std::current_exception(), QString(), m_setup.programFolder);
        close();
        return;
    }
    // The tree was filled from the previous member, so it is emptied before that member logs out;
    // ApplyTextsAndLoadUser fills it from the new one.
    m_panes->ClearGroupTree();
    if (previous)
        previous->Logout();
    // The member before is closed: another instance may log it in now.
    state.PreviousMemberLock.Release();
    AdjustToolPanel(user->GetUserInfo().UserType);
    ApplyTextsAndLoadUser();
    StartDataCheckTimer();
}

void CMainFrame::AdjustToolPanel(int32_t userType) {
    m_toolbarView->GetToolDlg()->ShowNewProductButton(userType == 1);
    // The button states and the layout follow the change of the new-product button, so that both
    // reckon with the buttons now shown.
    m_toolbarView->GetToolDlg()->UpdateButtonStates();
    m_toolbarView->LayoutPane();
}

void CMainFrame::BuildLanguageMenu() {
    if (!m_languageMenu)
        return;
    const auto settings = GetCommonConfigHolder().Get();
    if (QAction* autoSelect = FindCommandAction(m_languageMenu, kLanguageAutoSelectCmd))
        autoSelect->setChecked(settings->Language.AutoSelect);
    // The loop runs over a copy of the action list, so items can be removed and deleted inside it.
    // Items outside the language ids stay.
    for (QAction* action : m_languageMenu->actions()) {
        const int id = GetControlId(action);
        if (id >= kFirstLanguageCmd && id <= kLastLanguageCmd) {
            m_languageMenu->removeAction(action);
            delete action;
        }
    }
    // The group is reused on a rebuild, and a deleted action leaves it by itself. Being exclusive
    // by default, it lets only one language carry the mark.
    auto* group = m_languageMenu->findChild<QActionGroup*>();
    if (!group)
        group = new QActionGroup(m_languageMenu);
    const std::vector<SLanguagePack>& packs = CLanguageList::instance().GetPacks();
    for (size_t i = 0; i < packs.size() && kFirstLanguageCmd + int(i) <= kLastLanguageCmd; ++i) {
        QAction* item = AddCommandItem(m_languageMenu, kFirstLanguageCmd + int(i), packs[i].LangName);
        item->setCheckable(true);
        group->addAction(item);
    }
    UpdateLanguageMarks();
}

void CMainFrame::UpdateLanguageMarks() {
    // The settings are read before any window opens; should they be missing, no language is marked.
    const auto settings = GetCommonConfigHolder().Get();
    const int32_t languageId = settings ? settings->Language.LanguageID.load() : -1;
    const std::vector<SLanguagePack>& packs = CLanguageList::instance().GetPacks();
    for (size_t i = 0; i < packs.size(); ++i) {
        // Matched by language id, not by place in the list; a pack that has no menu item is
        // skipped.
        if (QAction* item = FindCommandAction(m_languageMenu, kFirstLanguageCmd + int(i)))
            item->setChecked(packs[i].LangId == languageId);
    }
}

void CMainFrame::ToggleLanguageAutoSelect() {
    const auto settings = GetCommonConfigHolder().Get();
    settings->Language.AutoSelect = !settings->Language.AutoSelect;
    if (QAction* item = FindCommandAction(m_languageMenu, kLanguageAutoSelectCmd))
        item->setChecked(settings->Language.AutoSelect);
    // Switching the automatic choice off keeps the present language; only switching it on selects
    // one and applies it.
    if (!settings->Language.AutoSelect)
        return;
    CLanguageList::instance().SelectSystemDefault();
    UpdateLanguageMarks();
    ApplyLanguage();
}

void CMainFrame::ChooseLanguage(int index) {
    // While the language is chosen automatically a click changes nothing, but Qt has already put
    // the mark on the clicked item, so the marks are set back to the language in use.
    if (GetCommonConfigHolder().Get()->Language.AutoSelect) {
        UpdateLanguageMarks();
        return;
    }
    // The choice comes first, as the region table and the texts below are read from the catalogue
    // it makes current.
    CLanguageList::instance().SelectByIndex(index);
    BuildRegionTable(*GetMainLanguage());
    UpdateLanguageMarks();
    ApplyLanguage();
}

void CMainFrame::ApplyLanguage() {
    // The caller must have selected the language already, as the texts are read anew here. The
    // tree's caches are cleared before the final repaint, so that it draws nothing cached under
    // the language before.
    ApplyTextsAndLoadUser();
    m_panes->ClearTreeCaches();
    m_panes->RefreshColumnTexts();
    m_panes->ApplyDetailLanguage();
    m_toolbarView->ApplyLanguage();
    m_panes->RepaintGroupTree();
}
