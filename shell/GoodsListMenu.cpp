/*
 * Builds the goods list's context menu and decides which of its commands are enabled. The view
 * collects the facts about selection, group and member in an SGoodsListMenuState, and the
 * functions here work from that alone. BuildGoodsListMenu first adds the items, then applies the
 * texts of the current language and grays what the state rules out. Batch and attribute commands
 * have one shared rule, IsGoodsBatchCommandEnabled, which the view also asks before it runs such a
 * command, so menu and shortcuts agree.
 */
#include "shell/GoodsListMenu.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"
#include "shell/GoodsListCommandIds.h"
#include "shell/MainMenu.h"

#include <QMenu>

namespace goodslist {

const SBatchEditCommand* FindBatchEditCommand(int id) {
    // The result points into the command table itself and is not to be freed; null tells the
    // caller that the id is no batch command.
    for (const SBatchEditCommand& command : kBatchEditCommands) {
        if (command.Id == id)
            return &command;
    }
    return nullptr;
}

const SAttributeCommand* FindAttributeCommand(int id) {
    for (const SAttributeCommand& command : kAttributeCommands) {
        if (command.Id == id)
            return &command;
    }
    return nullptr;
}

}  // namespace goodslist

namespace {

using namespace goodslist;
using namespace goodsgroup;

void Gray(QMenu* menu, int commandId) {
    // An id that is not in the menu is skipped. This only ever disables, so several rules can name
    // the same item and their order does not matter.
    if (QAction* item = FindCommandAction(menu, commandId))
        item->setEnabled(false);
}

}  // namespace

bool IsGoodsBatchCommandEnabled(int commandId, const SGoodsListMenuState& state) {
    const SBatchEditCommand* batch = FindBatchEditCommand(commandId);
    // Commands outside the two tables are not judged here and count as enabled.
    if (!batch && !FindAttributeCommand(commandId))
        return true;
    // Ticked goods can replace a selection, but a batch command also needs its page bit. With
    // BatchEditPages 8, page 3 passes, while page 2 fails because 8 & 4 is 0.
    if ((state.Selected < 1 && !state.Ticked) || (batch && !(state.BatchEditPages & (1u << batch->Page))))
        return false;
    switch (commandId) {
    case kRebateBatchCmd:
        return state.RebateAllowed;
    case kFastDeliverOnCmd:
        return state.LoggedIn && state.FastDeliver;
    // Switching off has one condition more than switching on: the group must not carry kNotSummed.
    case kFastDeliverOffCmd:
        return state.LoggedIn && state.FastDeliver && !(state.Flags & kNotSummed);
    default:
        return true;
    }
}

void AddBatchEditItems(QMenu* popup) {
    for (const SBatchEditCommand& command : kBatchEditCommands)
        AddCommandItem(popup, command.Id, QString::fromUtf16(command.Caption));
    popup->addSeparator();
    QMenu* other = popup->addMenu(QString::fromUtf16(kOtherAttributesCaption));
    for (const SAttributeCommand& command : kAttributeCommands) {
        // Attributes without a caption get no item, but FindAttributeCommand still finds them by
        // id.
        if (command.Caption)
            AddCommandItem(other, command.Id, QString::fromUtf16(command.Caption));
    }
}

void UpdateBatchEditMenu(QMenu* popup, const SGoodsListMenuState& state) {
    for (QAction* item : popup->actions()) {
        // Submenus are updated by recursion, which reaches the attribute items. Actions without a
        // positive id keep their state.
        if (QMenu* sub = item->menu())
            UpdateBatchEditMenu(sub, state);
        else if (const int id = GetControlId(item); id > 0)
            item->setEnabled(IsGoodsBatchCommandEnabled(id, state));
    }
}

std::unique_ptr<QMenu> BuildGoodsListMenu(const SGoodsListMenuState& state, QWidget* parent, QMenu** newGoodsPopup) {
    // The caller owns the menu although it also has a parent widget, so it must destroy the menu
    // before that parent goes.
    auto menu = std::make_unique<QMenu>(parent);
    QMenu* newGoods = menu->addMenu(QStringLiteral("新建宝贝(&N)"));
    AddCommandItem(newGoods, kBlankTemplateCmd, QStringLiteral("空白模板(B)"));
    menu->addSeparator();
    AddCommandItem(menu.get(), kCopyCmd, QStringLiteral("复制宝贝(&C)\tCtrl+C"));
    AddCommandItem(menu.get(), kCutCmd, QStringLiteral("剪切宝贝(&T)\tCtrl+X"));
    AddCommandItem(menu.get(), kPasteCmd, QStringLiteral("粘贴宝贝(&P)\tCtrl+V"));
    AddCommandItem(menu.get(), kDeleteCmd, QStringLiteral("删除宝贝(&D)\tDelete"));
    menu->addSeparator();
    AddCommandItem(menu.get(), kSelectAllCmd, QStringLiteral("全选(&A)\tCtrl+A"));
    menu->addSeparator();
    AddCommandItem(menu.get(), kCheckCmd, QStringLiteral("勾选(&O)\tCtrl+O"));
    AddCommandItem(menu.get(), kUncheckCmd, QStringLiteral("取消勾选(&U)\tCtrl+U"));
    AddCommandItem(menu.get(), kToggleCheckCmd, QStringLiteral("切换勾选(&S)\tSpace"));
    AddCommandItem(menu.get(), kClearChecksCmd, QStringLiteral("取消所有的勾选(&I)\tCtrl+I"));
    menu->addSeparator();
    AddCommandItem(menu.get(), kOpenItemPageCmd, QStringLiteral("打开宝贝页面(&B)\tCtrl+B"));
    AddCommandItem(menu.get(), kCopyItemLinkCmd, QStringLiteral("复制宝贝链接(&L)\tCtrl+L"));
    menu->addSeparator();
    AddCommandItem(menu.get(), kImportDatabaseCmd, QStringLiteral("导入数据库(&H)"));
    AddCommandItem(menu.get(), kExportCsvCmd, QStringLiteral("导出到CSV文件"));
    AddCommandItem(menu.get(), kImportCsvCmd, QStringLiteral("从CSV文件导入(增加为新宝贝)"));
    AddCommandItem(menu.get(), kImportCsvOverCmd, QStringLiteral("从CSV文件导入(覆盖原有宝贝)"));
    AddCommandItem(menu.get(), kUpdateSelectedCmd, QStringLiteral("更新选择的宝贝(覆盖原有宝贝)"));
    // The texts are applied once the items exist, as the call works on the finished menu; the
    // captions above are the built-in ones.
    ApplyMenuTexts(menu.get(), GetMainLanguage()->ListViewMenu);

    QMenu* raw = menu.get();
    const int32_t flags = state.Flags;
    const bool results = flags & kUserStore;
    if (state.Selected == 0) {
        for (int id :
             {kCopyCmd, kCutCmd, kDeleteCmd, kExportCsvCmd, kOpenItemPageCmd, kCopyItemLinkCmd, kUpdateSelectedCmd})
            Gray(raw, id);
    }
    // The marketplace page is that of one goods the marketplace knows.
    if (state.Selected != 1 || !state.ItemKnown) {
        Gray(raw, kOpenItemPageCmd);
        Gray(raw, kCopyItemLinkCmd);
    }
    // A group of the marketplace's goods takes no new goods, but the item stays: chosen there, it says why
    // (CGoodsListView::ImportCsvAsNewGoods).
    if (flags & kUserStore)
        Gray(raw, kImportCsvCmd);
    if (flags & (kStockFamily | kTemplateFamily)) {
        for (int id : {kImportCsvOverCmd, kCopyItemLinkCmd, kOpenItemPageCmd, kUpdateSelectedCmd})
            Gray(raw, id);
    }
    if (state.ClipboardEmpty)
        Gray(raw, kPasteCmd);
    if (flags & kDustbinFamily) {
        Gray(raw, kImportCsvCmd);
        Gray(raw, kImportCsvOverCmd);
    }
    const bool takesNewGoods = TakesNewGoods(flags);
    // A submenu is grayed through the action that opens it.
    newGoods->menuAction()->setEnabled(takesNewGoods);
    if (!takesNewGoods)
        Gray(raw, kPasteCmd);
    // Null tells the caller that there is no open submenu to fill with templates.
    if (newGoodsPopup)
        *newGoodsPopup = takesNewGoods ? newGoods : nullptr;
    if (results) {
        for (int id : {kCutCmd, kPasteCmd, kExportCsvCmd, kImportCsvCmd, kImportCsvOverCmd})
            Gray(raw, id);
    }
    // Importing a database needs all three: a stock group, no search results and an import feature
    // that is present.
    if (results || !(flags & kStockFamily) || !state.ImportDatabase)
        Gray(raw, kImportDatabaseCmd);
    if (flags & kDustbinFamily) {
        for (int id : {kUncheckCmd, kToggleCheckCmd, kCheckCmd, kOpenItemPageCmd, kCopyItemLinkCmd})
            Gray(raw, id);
    }
    if (!state.UpdateGoods)
        Gray(raw, kUpdateSelectedCmd);

    // Added only for selected rows, so ticks alone do not bring up this submenu. Its items are
    // also those of the main menu, hence the texts from that catalogue, and their state comes from
    // the shared rule instead of Gray.
    if (state.Selected >= 1) {
        QMenu* batch = raw->addMenu(QString::fromUtf16(kBatchEditPopupCaption));
        AddBatchEditItems(batch);
        ApplyMenuTexts(batch, GetMainLanguage()->MainMenu);
        UpdateBatchEditMenu(batch, state);
    }
    return menu;
}
