// The goods list's commands: the dispatch of command ids, the goods clipboard, delete, move, ticks, the
// attribute commands, new goods from a template and the batch editor.

#include "shell/GoodsListView.h"

#include "app/core/AppNotifier.h"
#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/ProcessDlg.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "shell/GoodsGroupTreeView.h"
#include "shell/GoodsListCache.h"
#include "shell/GoodsListCommandIds.h"
#include "shell/GoodsListMenu.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

namespace {

using namespace goodslist;
using namespace goodsgroup;

// The shortcuts of the list's commands, as the main window's accelerators give them.
int CommandOfKey(const QKeyEvent& event) {
    // The mask drops every other modifier flag, such as the one Qt sets for the numeric keypad, so
    // Delete on the keypad still counts as a plain Delete.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event.key();
    // The modifiers must match exactly: Ctrl+Shift+C is neither Control nor Shift alone, ends in
    // the final return and stays an ordinary key.
    if (modifiers == Qt::ControlModifier) {
        static const std::map<int, int> control = {
            {Qt::Key_A, kSelectAllCmd},    {Qt::Key_C, kCopyCmd},        {Qt::Key_Insert, kCopyKeyCmd},
            {Qt::Key_X, kCutCmd},          {Qt::Key_V, kPasteCmd},       {Qt::Key_O, kCheckCmd},
            {Qt::Key_U, kUncheckCmd},      {Qt::Key_I, kClearChecksCmd}, {Qt::Key_B, kOpenItemPageCmd},
            {Qt::Key_L, kCopyItemLinkCmd},
        };
        const auto found = control.find(key);
        // 0 stands for "no command"; keyPressEvent then hands the key to the table view.
        return found == control.end() ? 0 : found->second;
    }
    if (modifiers == Qt::ShiftModifier) {
        if (key == Qt::Key_Delete)
            return kCutKeyCmd;
        if (key == Qt::Key_Insert)
            return kPasteKeyCmd;
        return 0;
    }
    if (modifiers == Qt::NoModifier) {
        if (key == Qt::Key_Delete)
            return kDeleteCmd;
        if (key == Qt::Key_Space)
            return kToggleCheckCmd;
    }
    return 0;
}

}  // namespace

QString CGoodsListView::AppName() { return GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName; }

// The result can be null, without a user center or when the center has no user to give, so callers
// test it before use.
ILoginedUser* CGoodsListView::Member() const {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

void CGoodsListView::SetGroupTreeView(CGoodsGroupTreeView* tree) { m_tree = tree; }

// Only schedules a repaint of the tree; cached group data is dropped separately through
// ClearGroupCache.
void CGoodsListView::RepaintTree() {
    if (m_tree)
        m_tree->viewport()->update();
}

// Call this after the group has been changed, since the list takes its new row count here.
void CGoodsListView::ReloadAfterChange() {
    ResetItemCount();
    RepaintTree();
}

// Called before goods are deleted or moved out of a group, because a later paste would try to move
// goods that may no longer be there. The whole cut is dropped, even if other goods were cut.
// Copied goods survive, as CopySelected stores no source.
void CGoodsListView::ForgetCutFrom(IGoodsGroup* group) {
    if (m_clipboardMode == kCut && m_clipboardSource == group) {
        m_clipboard.clear();
        m_clipboardSource = nullptr;
        m_clipboardMode = kEmpty;
    }
}

// ---- the dispatch ----------------------------------------------------------------------------------

bool CGoodsListView::RunCommand(int commandId) {
    // Both ends of the template range belong to it. The main frame handles these ids, and the
    // command counts as taken even when no frame hook is set.
    if (commandId >= kBlankTemplateCmd && commandId <= kLastTemplateCmd) {
        if (m_services.runFrameCommand)
            m_services.runFrameCommand(commandId);
        return true;
    }
    // The result says whether the id belongs to the list, not whether anything was done: a
    // disabled batch command also returns true. IsCommandEnabled accepts ticked goods without a
    // selection, and TellWhenOnlyTicked then stops that case with a message.
    if (const SBatchEditCommand* batch = FindBatchEditCommand(commandId)) {
        if (IsCommandEnabled(commandId) && TellWhenOnlyTicked())
            RunBatchEdit(batch->Page);
        return true;
    }
    if (const SAttributeCommand* attribute = FindAttributeCommand(commandId)) {
        if (IsCommandEnabled(commandId) && TellWhenOnlyTicked())
            SetAttributeOfSelected(*attribute);
        return true;
    }
    switch (commandId) {
    case kSelectAllCmd:
        selectAll();
        return true;
    case kCopyCmd:
    case kCopyKeyCmd:
        CopySelected();
        return true;
    case kCutCmd:
    case kCutKeyCmd:
        CutSelected();
        return true;
    case kPasteCmd:
    case kPasteKeyCmd:
        Paste();
        return true;
    case kDeleteCmd:
    case kEditClearCmd:
        DeleteSelected();
        return true;
    case kCheckCmd:
        SetCheckMarks(true);
        return true;
    case kUncheckCmd:
        SetCheckMarks(false);
        return true;
    case kToggleCheckCmd:
        ToggleCheckMarks();
        return true;
    case kClearChecksCmd:
        ClearAllCheckMarks();
        return true;
    case kOpenItemPageCmd:
        OpenSelectedItemPage();
        return true;
    case kCopyItemLinkCmd:
        CopySelectedItemLink();
        return true;
    case kImportDatabaseCmd:
        ImportDatabase();
        return true;
    case kExportCsvCmd:
        ExportSelectedToCsv();
        return true;
    case kImportCsvCmd:
        ImportCsvAsNewGoods();
        return true;
    case kImportCsvOverCmd:
        ImportCsv();
        return true;
    case kUpdateSelectedCmd:
        UpdateSelectedGoods();
        return true;
    case kPictureMoveCmd:
        emit CAppNotifier::Instance().pictureMove();
        return true;
    // An id the list does not know is left to the caller.
    default:
        return false;
    }
}

// Returns true when rows are selected and the command may go on. The message is reached with an
// empty selection only because the enabling check lets ticks stand in for selected rows.
bool CGoodsListView::TellWhenOnlyTicked() {
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    if (!positions.empty())
        return true;
    // The batch commands take the selected rows, not the ticks: the seller who ticked goods learns how to
    // choose them rather than finding the command grayed.
    ShowMessageBox(window(), GetMainLanguage()->Messages.BatchEditTakesSelection, AppName(), EMsgButtons::Ok,
                   EMsgIcon::Information);
    return false;
}

// Gathers what the enabling rules need, so that they can work without the view. ItemKnown is not
// filled here; BuildContextMenu adds it.
SGoodsListMenuState CGoodsListView::MenuState() const {
    SGoodsListMenuState state;
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    state.Selected = int(positions.size());
    IGoodsGroup* group = GetCurrentGroup();
    // Without a group no flag is set, so none of the family rules apply.
    state.Flags = group ? group->GetFlags() : 0;
    state.ClipboardEmpty = m_clipboardMode == kEmpty || m_clipboard.empty();
    if (ILoginedUser* member = Member()) {
        const SUserInfo& info = member->GetUserInfo();
        state.LoggedIn = true;
        // Ticks matter to the enabling check only when nothing is selected, so the store is not
        // asked otherwise.
        if (state.Selected == 0)
            state.Ticked = AnyGoodsTicked();
        state.FastDeliver = info.FastDeliver_;
        // Either condition is enough. The second tests one bit: 0x30 contains 0x10 and passes,
        // 0x0F does not.
        state.RebateAllowed = info.UserType == 1 || (info.Is_Service_W_Shop & 0x10);
    }
    if (m_services.features.batchEdit) {
        // Each offered page sets the bit of its number: pages 0 and 3 give 1 + 8 = 9. Without a
        // batchEditOffers hook every page in the table counts as offered. A page number has to
        // stay below the bit width of unsigned int.
        for (const goodslist::SBatchEditCommand& command : goodslist::kBatchEditCommands)
            if (!m_services.features.batchEditOffers || m_services.features.batchEditOffers(command.Page))
                state.BatchEditPages |= 1u << command.Page;
    }
    state.UpdateGoods = bool(m_services.features.updateGoods);
    state.ImportDatabase = bool(m_services.features.userDataInOut);
    return state;
}

bool CGoodsListView::AnyGoodsTicked() const {
    // The answer is kept after the first query, because enabling checks come often and each would
    // otherwise read the ticked goods from the store. It stays until m_anyTicked is emptied.
    if (!m_anyTicked) {
        ILoginedUser* member = Member();
        std::vector<int64_t> ticked;
        if (member)
            member->GetToUploadGoods(ticked);
        m_anyTicked = !ticked.empty();
    }
    return *m_anyTicked;
}

bool CGoodsListView::IsCommandEnabled(int commandId) const {
    // Only batch and attribute commands can be refused here. For other ids the answer is true, and
    // their own handlers check the group and the selection.
    return IsGoodsBatchCommandEnabled(commandId, MenuState());
}

std::unique_ptr<QMenu> CGoodsListView::BuildContextMenu() {
    SGoodsListMenuState state = MenuState();
    // Only the menu shows the page items; the main menu's many enabling checks need no store read.
    if (IGoodsGroup* group = GetCurrentGroup(); group && state.Selected == 1) {
        std::vector<int32_t> positions;
        GetSelectedPositions(positions);
        QString serverIds;
        std::vector<int64_t> numberIds;
        // One position was asked for, so the first number is that goods' id. Either kind of id is
        // enough; an empty string and a zero number both mean that none is set.
        group->GetGoodsServerIds(positions, serverIds, numberIds);
        state.ItemKnown = !serverIds.isEmpty() || (!numberIds.empty() && numberIds.front() != 0);
    }
    QMenu* newGoods = nullptr;
    std::unique_ptr<QMenu> menu = BuildGoodsListMenu(state, this, &newGoods);
    // newGoods stays null when the group takes no new goods, and then no templates are added.
    if (newGoods && m_services.fillTemplateMenu)
        m_services.fillTemplateMenu(*newGoods);
    return menu;
}

void CGoodsListView::contextMenuEvent(QContextMenuEvent* event) {
    // A right press can also begin a drag, so a pending one is ended before the menu takes the
    // mouse.
    m_drag.Cancel();
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    if (positions.empty())
        m_lastFocused = -1;
    const std::unique_ptr<QMenu> menu = BuildContextMenu();
    QPoint at = event->globalPos();
    // A menu opened from the keyboard has no useful pointer position and appears at the top left
    // corner of the rows.
    if (event->reason() != QContextMenuEvent::Mouse)
        at = viewport()->mapToGlobal(QPoint(0, 0));
    // The chosen command runs after the menu has gone.
    if (QAction* chosen = menu->exec(at); chosen && chosen->isEnabled()) {
        // Actions without a positive id are ignored. The others go through RunCommand, the same
        // way the shortcuts take.
        if (const int id = GetControlId(chosen); id > 0)
            RunCommand(id);
    }
}

void CGoodsListView::keyPressEvent(QKeyEvent* event) {
    // Any key ends a drag without moving.
    if (IsDragging()) {
        m_drag.Cancel();
        event->accept();
        return;
    }
    // Commands are looked up before the table sees the key, so that Ctrl+A, Ctrl+C or Space do not
    // get the table's own handling.
    if (const int command = CommandOfKey(*event)) {
        RunCommand(command);
        event->accept();
        return;
    }
    // Cleared first, so that only a refusal during this very key press is noticed below.
    m_leaveRefused = false;
    {
        // Marks row changes made by the table as the seller's own. The inner block restores the
        // old value, also on an exception, before KeepShownSelection runs.
        const QScopedValueRollback sellerInput(m_sellerInput, true);
        QTableView::keyPressEvent(event);
    }
    // A row change the seller refused: the key went on to select the row it had made current.
    if (std::exchange(m_leaveRefused, false))
        KeepShownSelection();
}

void CGoodsListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // Edits all selected goods, not only the row under the pointer.
    EditSelectedGoods();
}

// False covers a missing group, selection or editor as well as an editor closed without saving.
// NewGoodsFromTemplate relies on this to decide whether a new goods is kept.
bool CGoodsListView::EditSelectedGoods() {
    IGoodsGroup* group = GetCurrentGroup();
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    if (!group || positions.empty() || !m_services.features.editGoods)
        return false;
    const bool saved = m_services.features.editGoods(group, positions);
    if (saved) {
        GoodsSavedInEditor(positions);
        TellGoodsChanged();
    }
    return saved;
}

void CGoodsListView::GoodsSavedInEditor(const std::vector<int32_t>& positions) {
    RefreshItems(positions);
    // Search results share their goods with the group that was searched, so the cached rows of
    // that group would still show the values from before the edit.
    IGoodsGroup* target = m_tree ? CGoodsGroupTreeView::GroupOfItem(m_tree->GetTargetItem()) : nullptr;
    if (target && (target->GetFlags() & kUserStore)) {
        if (IGoodsGroup* searched = target->GetQueryRecord())
            m_tree->ClearGroupCache(searched);
    }
}

// ---- the goods clipboard -----------------------------------------------------------------------------

void CGoodsListView::CopySelected() {
    std::vector<int64_t> rowIds;
    GetSelectedGoodsRowIds(rowIds);
    // Copying with nothing selected leaves the earlier clipboard contents in place.
    if (rowIds.empty())
        return;
    m_clipboard = std::move(rowIds);
    // A copy is pasted from the row ids alone and needs no source group.
    m_clipboardSource = nullptr;
    m_clipboardMode = kCopied;
}

void CGoodsListView::CutSelected() {
    IGoodsGroup* group = GetCurrentGroup();
    // Search results cannot be the source of a cut. For other groups nothing moves yet: the goods
    // stay where they are until Paste.
    if (!group || (group->GetFlags() & kUserStore))
        return;
    std::vector<int64_t> rowIds;
    GetSelectedGoodsRowIds(rowIds);
    if (rowIds.empty())
        return;
    m_clipboard = std::move(rowIds);
    m_clipboardSource = group;
    m_clipboardMode = kCut;
}

void CGoodsListView::Paste() {
    IGoodsGroup* group = GetCurrentGroup();
    // Both paste paths rely on these checks: they get a group that takes new goods and a clipboard
    // that is not empty. Copied goods can be pasted repeatedly, cut goods only once.
    if (!group || m_clipboardMode == kEmpty || m_clipboard.empty() || !TakesNewGoods(group->GetFlags()))
        return;
    if (m_clipboardMode == kCopied)
        PasteCopied(group);
    else
        PasteCut(group);
}

void CGoodsListView::PasteCopied(IGoodsGroup* group) {
    ProcessDlg dialog(window());
    dialog.SetTitle(GetMainLanguage()->Strings.OnCopyGoods);
    // The worker reads this copy, so it does not depend on the clipboard member. As the lambda
    // holds the copy by reference, RunWorker must not return before the worker has ended.
    const std::vector<int64_t> rowIds = m_clipboard;
    // The worker changes the group's list: the list reads nothing of it meanwhile.
    SetLocked(true);
    // The worker pastes one goods at a time so the bar moves; it reaches the dialog only through progress.
    dialog.RunWorker([group, &rowIds](CWorkerProgress& progress) {
        const std::size_t count = rowIds.size();
        for (std::size_t k = 0; k < count; ++k) {
            group->PasteGoodsByRowIds({rowIds[k]});
            // Counts finished goods, rounded down: three goods give 33, 66 and 100.
            progress.SetPercent(int((100 * (k + 1)) / count));
        }
    });
    // Goods pasted into a template group are not for upload, also those pasted before a failure.
    if (group->GetFlags() & kTemplateFamily)
        group->SetAllGoodsSyncStatus(0);
    // The lock also covers the status change above, so the list reads the group again only when
    // both steps are done.
    SetLocked(false);
    RepaintTree();
}

void CGoodsListView::PasteCut(IGoodsGroup* group) {
    IGoodsGroup* source = m_clipboardSource;
    // The clipboard is emptied before anything moves, while these locals keep its contents.
    // Pasting into the group the goods were cut from therefore only ends the cut.
    const std::vector<int64_t> rowIds = m_clipboard;
    m_clipboard.clear();
    m_clipboardSource = nullptr;
    m_clipboardMode = kEmpty;
    if (!source || source == group)
        return;
    // Row ids are used rather than positions, because the list has changed to another group since
    // the cut. The marketplace ids are cleared, as in MoveSelectedToGroup.
    group->SetGoodsServerId(rowIds, QString(), 0);
    source->MoveGoodsTo(rowIds, group, false);
    // The source is not the group on display, so ReloadAfterChange does not refresh it and its
    // cache is cleared here.
    if (m_tree)
        m_tree->ClearGroupCache(source);
    ReloadAfterChange();
}

// ---- delete and move ---------------------------------------------------------------------------------

void CGoodsListView::DeleteSelected() {
    IGoodsGroup* group = GetCurrentGroup();
    ILoginedUser* member = Member();
    // Without a member or a dustbin nothing is deleted, not even goods already in the dustbin.
    IGoodsGroup* dustbin = member ? member->GetDustbinGroup() : nullptr;
    if (!dustbin)
        return;
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    if (!group || positions.empty())
        return;
    const auto catalogue = GetMainLanguage();
    const int32_t flags = group->GetFlags();
    // The two flags give three cases. The dustbin family alone means the dustbin's own goods,
    // which are deleted for good; together with kUserStore it means results of a search in the
    // dustbin; goods of other groups are only moved to the dustbin.
    if ((flags & kDustbinFamily) && !(flags & kUserStore)) {
        if (ShowMessageBox(window(), catalogue->Messages.DustbinDeleteMsg, catalogue->Messages.SureDeleteGoods,
                           EMsgButtons::YesNo, EMsgIcon::Question) != EMsgAnswer::Yes)
            return;
        DeleteForGood(group, positions);
        clearSelection();
    } else if ((flags & kDustbinFamily) && (flags & kUserStore)) {
        DeleteFromDustbinResults(group, positions);
    } else {
        if (ShowMessageBox(window(), catalogue->Messages.DeleteGoodsMsg, catalogue->Messages.SureDeleteGoods,
                           EMsgButtons::YesNo, EMsgIcon::Question) != EMsgAnswer::Yes)
            return;
        // The ticks go while the positions still point at these goods; the move makes the
        // positions stale.
        group->SetGoodsSyncStatusAtPositions(positions, 0);
        // MoveSelectedToGroup reads the selection itself, so the selection must still be there at
        // this point.
        MoveSelectedToGroup(dustbin);
        clearSelection();
        m_lastFocused = -1;
    }
}

void CGoodsListView::DeleteForGood(IGoodsGroup* group, const std::vector<int32_t>& positions) {
    ForgetCutFrom(group);
    group->DeleteGoods(positions);
    ReloadAfterChange();
}

void CGoodsListView::DeleteFromDustbinResults(IGoodsGroup* group, const std::vector<int32_t>& positions) {
    std::vector<int64_t> rowIds;
    // The row ids are fetched first: they are the only link between rows of the results and rows
    // of the searched group.
    group->GetRowIdsAtPositions(positions, rowIds);
    if (IGoodsGroup* searched = group->GetQueryRecord()) {
        // The searched group deletes the goods by its own positions, so its list and counts follow.
        const int32_t count = searched->GetGoodsCount();
        // A negative count would become a huge size when converted, so it is raised to 0 and the
        // list stays empty.
        std::vector<int32_t> all(std::size_t(std::max(count, 0)));
        for (int32_t i = 0; i < count; ++i)
            all[std::size_t(i)] = i;
        std::vector<int64_t> listed;
        searched->GetRowIdsAtPositions(all, listed);
        // A set keeps this to one pass over the searched group. With ids 70 and 90 to delete and
        // 50, 70, 80, 90 listed, positions 1 and 3 are collected, in ascending order.
        const std::unordered_set<int64_t> deleting(rowIds.begin(), rowIds.end());
        std::vector<int32_t> inSearched;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (deleting.count(listed[i]))
                inSearched.push_back(int32_t(i));
        }
        ForgetCutFrom(searched);
        searched->DeleteGoods(inSearched);
        if (m_tree)
            m_tree->ClearGroupCache(searched);
    }
    // The results have a list of their own, so the goods are taken out of it too, by their
    // positions there and without a target group.
    group->MoveGoodsFromPositions(positions, nullptr);
    clearSelection();
    ReloadAfterChange();
}

// Serves both a drop on the tree and DeleteSelected. The steps that work by position, ticks and
// marketplace ids, must come before the move, since afterwards the positions belong to other
// goods.
void CGoodsListView::MoveSelectedToGroup(IGoodsGroup* target) {
    IGoodsGroup* group = GetCurrentGroup();
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    if (!target || !group || target == group || positions.empty())
        return;
    ForgetCutFrom(group);
    if (target->GetFlags() & (kDustbinFamily | kTemplateFamily))
        group->SetGoodsSyncStatusAtPositions(positions, 0);
    // Goods that leave their group leave their marketplace item behind.
    group->SetGoodsServerIdAtPositions(positions, QString(), 0);
    group->MoveGoodsFromPositions(positions, target);
    if (m_tree) {
        // Goods moved out of search results also leave the searched group, whose cached rows are
        // then out of date.
        if (group->GetFlags() & kUserStore)
            m_tree->ClearGroupCache(group->GetQueryRecord());
        m_tree->ClearGroupCache(target);
    }
    clearSelection();
    ReloadAfterChange();
}

// ---- ticks -------------------------------------------------------------------------------------------

void CGoodsListView::SetCheckMarks(bool check) {
    IGoodsGroup* group = GetCurrentGroup();
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    // Goods in the dustbin take no ticks.
    if (!group || positions.empty() || (group->GetFlags() & kDustbinFamily))
        return;
    const int32_t status = check ? 1 : 0;
    group->SetGoodsSyncStatusAtPositions(positions, status);
    // The cache holds its own copy of the status; without this the rows would be repainted with
    // the old tick.
    if (CGoodsListCache* cache = m_model->GetCache())
        cache->SetSyncStatus(positions, status);
    // Taking the first and last entries as the range relies on GetSelectedPositions giving
    // ascending positions.
    m_model->RowsChanged(positions.front(), positions.back());
}

void CGoodsListView::ToggleCheckMarks(int32_t position) {
    IGoodsGroup* group = GetCurrentGroup();
    CGoodsListCache* cache = m_model->GetCache();
    if (!group || !cache || (group->GetFlags() & kDustbinFamily))
        return;
    std::vector<int32_t> positions;
    // A click on a tick box passes its row and changes that row alone, whatever is selected. A
    // negative position means the selected rows.
    if (position >= 0)
        positions.push_back(position);
    else
        GetSelectedPositions(positions);
    if (positions.empty())
        return;
    // The first row decides for all: ticks 1, 0, 1 all become 0, while 0, 1, 1 all become 1. Any
    // status other than 1 counts as not ticked.
    const int32_t status = cache->GetSyncStatus(positions.front()) == 1 ? 0 : 1;
    group->SetGoodsSyncStatusAtPositions(positions, status);
    cache->SetSyncStatus(positions, status);
    // A search result shares its goods with the searched group, whose list shows the ticks too.
    if ((group->GetFlags() & kUserStore) && m_tree)
        m_tree->ClearGroupCache(group->GetQueryRecord());
    m_model->RowsChanged(*std::min_element(positions.begin(), positions.end()),
                         *std::max_element(positions.begin(), positions.end()));
}

void CGoodsListView::ClearAllCheckMarks() {
    ILoginedUser* member = Member();
    if (!member)
        return;
    // Clears the ticks of the member's goods in all groups, not only in the one shown, which is
    // why the tree is asked to drop its marks as well.
    member->SetAllGoodsNoUpload();
    if (m_tree)
        m_tree->ClearAllSyncMarks();
    else if (CGoodsListCache* cache = m_model->GetCache())
        cache->ClearSyncStatus();
    m_model->RowsChanged(0, m_model->rowCount() - 1);
}

// ---- attributes, templates and the batch editor --------------------------------------------------------

void CGoodsListView::SetAttributeOfSelected(const SAttributeCommand& command) {
    IGoodsGroup* group = GetCurrentGroup();
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    if (!group || positions.empty())
        return;
    const QString column = QString::fromLatin1(command.Column);
    if (command.Id == kNotInShopWindowCmd) {
        // A mall seller's goods are always in the shop window.
        ILoginedUser* member = Member();
        if (member && member->GetUserInfo().UserType == 1) {
            ShowMessageBox(window(), GetMainLanguage()->Messages.ErrInShopWindow, AppName(), EMsgButtons::Ok,
                           EMsgIcon::Information);
            return;
        }
    }
    std::vector<SGoodsRecord> records;
    // The goods are read, changed in memory and written back by the same positions. The column
    // list limits the write to the attribute concerned.
    group->GetGoodsRecord(positions, records);
    QStringList columns{column};
    for (SGoodsRecord& record : records) {
        const int32_t value = int32_t(command.Value);
        if (column == u"HaveInvoice")
            record.HaveInvoice = value;
        else if (column == u"HaveGuarantee")
            record.HaveGuarantee = value;
        else if (column == u"HaveFastDeliver")
            record.HaveFastDeliver = value;
        else if (column == u"AutoRepost")
            record.AutoRepost = value;
        else if (column == u"InShopWindow")
            record.InShopWindow = value;
        else if (column == u"Rebate")
            record.Rebate = command.Value;
        else if (column == u"ApproveStatus") {
            record.ApproveStatus = value;
            // A new approve status also replaces any planned start time with this fixed past date.
            record.StartDate = QStringLiteral("1980-01-01 00:00:00");
        }
    }
    // The start date changed above is stored only if its column is named too.
    if (column == u"ApproveStatus")
        columns << QStringLiteral("StartDate");
    group->UpdateGoodsColumns(positions, records, columns);
    // The cached rows still hold the old attribute values, so they are dropped and read again.
    if (CGoodsListCache* cache = m_model->GetCache())
        cache->Clear();
    m_model->RowsChanged(0, m_model->rowCount() - 1);
    viewport()->update();
}

void CGoodsListView::NewGoodsFromTemplate(int64_t templateRowId) {
    IGoodsGroup* group = GetCurrentGroup();
    if (!group || (group->GetFlags() & kUserStore))
        return;
    SGoodsRecord record;
    if (!group->CopyGoods(templateRowId, record))
        return;
    ReloadAfterChange();
    clearSelection();
    // The copied goods is expected at the end of the group, so the last row is selected for the
    // editor.
    const int32_t last = m_model->rowCount() - 1;
    if (last < 0)
        return;
    selectRow(last);
    // This test must come before EditSelectedGoods, which also returns false without an editor;
    // the new goods would then be deleted as if the seller had declined it.
    if (!m_services.features.editGoods)
        return;
    // A new goods the seller did not save in the editor is not kept.
    if (!EditSelectedGoods()) {
        group->DeleteGoods({last});
        ReloadAfterChange();
    }
}

void CGoodsListView::RunBatchEdit(int page) {
    if (m_services.features.batchEdit)
        m_services.features.batchEdit(page);
}
