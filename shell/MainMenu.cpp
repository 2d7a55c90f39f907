/*
 * Builds the menu bar with its built-in texts, reads the catalogue's list of web entries and finds
 * an item again by its command id. Each command item gets its id from one helper as it is
 * appended, and the lookup later goes by that id and not by the text, so a text can be replaced
 * without losing its item. No state is kept here between calls.
 */
#include "shell/MainMenu.h"

#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowHelpers.h"
#include "shell/GoodsListCommandIds.h"
#include "shell/GoodsListMenu.h"
#include "shell/MainFrameIds.h"

#include <QMenu>
#include <QMenuBar>

// For "Ab(&A)u1 Cd(&C)u2" the first pass finds the ")" at 5 and the blank at 8, which gives
// "Ab(&A)" and "u1"; the second starts at 9 and runs to the text's size, 17. Empty text or a limit
// of zero gives an empty list.
std::vector<SWebEntry> ParseWebSiteEntries(const QString& text, int maxEntries) {
    std::vector<SWebEntry> entries;
    qsizetype start = 0;
    while (start < text.size() && int(entries.size()) < maxEntries) {
        const qsizetype close = text.indexOf(u')', start);
        if (close < 0)
            break;
        // The blank is looked for only after the ")", so a blank inside the menu text does not
        // split the entry.
        qsizetype end = text.indexOf(u' ', close + 1);
        if (end < 0)
            end = text.size();
        entries.push_back({text.mid(start, close + 1 - start), text.mid(close + 1, end - close - 1)});
        // After the last entry this is one past the text's size, which ends the loop.
        start = end + 1;
    }
    return entries;
}

// The id must be set here because FindCommandAction searches by it. The action is returned so that
// callers can go on to make it checkable.
QAction* AddCommandItem(QMenu* menu, int commandId, const QString& text, const QKeySequence& shortcut) {
    QAction* action = menu->addAction(text);
    SetControlId(action, commandId);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction* FindCommandAction(QWidget* menu, int commandId) {
    int position = -1;
    QWidget* holder = FindMenuItem(menu, commandId, &position);
    // The position is an index into the holder's own actions, which may be a submenu's; without a
    // match there is nothing to index.
    if (!holder || position < 0)
        return nullptr;
    const QList<QAction*> actions = holder->actions();
    return position < actions.size() ? actions[position] : nullptr;
}

// Menus are appended in call order, so a new menu put in before the batch-edit or web menu would
// shift the places that others count on.
void BuildMainMenu(QMenuBar* bar) {
    using namespace mainframe;
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    AddCommandItem(file, kReloginCmd, QStringLiteral("重新登录(&R)"));
    file->addSeparator();
    AddCommandItem(file, kBackupDatabaseCmd, QStringLiteral("备份数据库(&B)"));
    AddCommandItem(file, kImportDatabaseCmd, QStringLiteral("导入数据库(&R)"));
    AddCommandItem(file, kCompressDataCmd, QStringLiteral("压缩数据(&P)"));
    AddCommandItem(file, kRepairDatabaseCmd, QStringLiteral("数据库文件修复(&D)"));
    file->addSeparator();
    AddCommandItem(file, kExitCmd, QStringLiteral("退出(&X)"));

    QMenu* edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    // The key after the tab is only shown beside the text; no shortcut is passed, so the action
    // itself does not react to it.
    AddCommandItem(edit, kEditCutCmd, QStringLiteral("剪切(&T)\tCtrl+X"));
    AddCommandItem(edit, kEditCopyCmd, QStringLiteral("复制(&C)\tCtrl+C"));
    AddCommandItem(edit, kEditPasteCmd, QStringLiteral("粘贴(&P)\tCtrl+V"));
    AddCommandItem(edit, kEditClearCmd, QStringLiteral("删除(&D)\tDel"));
    edit->addSeparator();
    AddCommandItem(edit, kEditSelectAllCmd, QStringLiteral("全选(&A)\tCtrl+A"));
    edit->addSeparator();
    AddCommandItem(edit, kCheckCmd, QStringLiteral("勾选(&O)"));
    AddCommandItem(edit, kUncheckCmd, QStringLiteral("取消勾选(&U)"));
    AddCommandItem(edit, kToggleCheckCmd, QStringLiteral("切换勾选(&S)"));
    AddCommandItem(edit, kClearChecksCmd, QStringLiteral("取消所有的勾选(&I)"));

    QMenu* view = bar->addMenu(QStringLiteral("查看(&V)"));
    QAction* statusBar = AddCommandItem(view, kStatusBarCmd, QStringLiteral("状态栏(&S)"));
    statusBar->setCheckable(true);
    statusBar->setChecked(true);
    QMenu* language = view->addMenu(QStringLiteral("语言(&L)"));
    AddCommandItem(language, kLanguageAutoSelectCmd, QStringLiteral("自动选择"))->setCheckable(true);
    language->addSeparator();

    QMenu* goods = bar->addMenu(QStringLiteral("宝贝(&G)"));
    AddCommandItem(goods, kDownloadGoodsCmd, QStringLiteral("下载宝贝(&D)"));
    AddCommandItem(goods, kUploadGoodsCmd, QStringLiteral("上传宝贝(&L)"));
    goods->addSeparator();
    AddCommandItem(goods, kPictureMoveCmd, QStringLiteral("图片搬家(&M)"));

    // The goods list handles these; its context menu shows the same popup. It is the fifth menu and the
    // web entries the sixth: the language packs name the pop-ups by their places.
    QMenu* batch = bar->addMenu(QString::fromUtf16(goodslist::kBatchEditMenuCaption));
    AddBatchEditItems(batch);

    QMenu* web = bar->addMenu(QStringLiteral("网站入口(&W)"));
    AddCommandItem(web, kFirstWebEntryCmd, QStringLiteral("Zanvel网首页(&T)"));

    QMenu* tools = bar->addMenu(QStringLiteral("工具(&T)"));
    AddCommandItem(tools, kUpdateDataCmd, QStringLiteral("更新数据(&U)"));
    AddCommandItem(tools, kForceUpdateCmd, QStringLiteral("强制更新(&R)"));
    tools->addSeparator();
    AddCommandItem(tools, kRunUpdaterCmd, QStringLiteral("升级Quillmate(&U)"));

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    AddCommandItem(help, kHelpCmd, QStringLiteral("帮助主题(&H)"));
    help->addSeparator();
    AddCommandItem(help, kAboutCmd, QStringLiteral("关于ZanvelQuillmate(&A)..."));
}
