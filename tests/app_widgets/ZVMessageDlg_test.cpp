/*
 * Checks the message dialog's text box, its caption and button texts, and its modal Show call. The
 * layout tests show the dialog without blocking and pump the event loop, because scroll ranges
 * mean something only after layout. The catalogue test swaps the process-wide language object and
 * has to put a fresh one back.
 */
#include "app/widgets/ZVMessageDlg.h"

#include "common/ConfigHolder.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Mixes long lines that must wrap with many short paragraphs, so both the width and the height of
// the box are put to work.
QString LongChineseReport() {
    QString text =
        QStringLiteral("错误代码：DB_WRITE_FAILED\n描述：写入商品数据库失败，磁盘空间不足或文件被其他程序占用。\n");
    for (int line = 1; line <= 12; ++line)
        text +=
            QStringLiteral("第 %1 件宝贝“夏季新款纯棉短袖T恤男士宽松圆领半袖体恤衫”未能保存，请稍后重试。\n").arg(line);
    text += QStringLiteral("源文件：database/UserDB.cpp，行 412");
    return text;
}

TEST(ZVMessageDlg, ShowsItsTextWholeInABoxTheUserCanSelectButNotChange) {
    const QString report = LongChineseReport();
    CZVMessageDlg dialog(report);
    // Looks the box up by its control id; the cast gives null if the id is missing or belongs to
    // another kind of widget.
    auto* edit = qobject_cast<QTextEdit*>(GetDlgItem(&dialog, CZVMessageDlg::kTextId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), report);
    EXPECT_EQ(dialog.GetText(), report);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(edit->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(edit->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_FALSE(edit->textInteractionFlags() & Qt::TextEditable);

    dialog.show();
    QApplication::processEvents();
    // Long lines wrap, and the box grew with the text: neither scroll bar is needed to read it.
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A maximum of 0 means the whole document fits the viewport, so there is nothing to scroll.
    EXPECT_EQ(edit->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ZanvelQuillmate"));
    // The built-in texts are Chinese: so is the button's without a language pack.
    EXPECT_EQ(dialog.GetOkButton()->text(), QStringLiteral("确定"));
    dialog.hide();
}

TEST(ZVMessageDlg, ATextLongerThanTheScreenScrollsInsteadOfBeingCut) {
    QString text;
    // 400 lines are taller than an ordinary screen, so the box cannot grow with the text and has
    // to scroll.
    for (int line = 0; line < 400; ++line)
        text += QStringLiteral("第 %1 行\n").arg(line);
    CZVMessageDlg dialog(text);
    dialog.show();
    QApplication::processEvents();
    EXPECT_GT(dialog.GetTextEdit()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(dialog.GetTextEdit()->toPlainText(), text);
    dialog.hide();
}

TEST(ZVMessageDlg, TakesCaptionAndButtonTextFromTheCatalogue) {
    CMainLanguage* catalogue = CreateMainLanguage();
    catalogue->ZVMessageDlg[QStringLiteral("Title")] = QStringLiteral("赞维助手");
    catalogue->ZVMessageDlg[QStringLiteral("IDC_1")] = QStringLiteral("知道了");
    // The catalogue must be in place before the dialog is built, since the caption and button text
    // are checked right after construction.
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);
    CZVMessageDlg dialog(QStringLiteral("保存完成"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("赞维助手"));
    EXPECT_EQ(dialog.GetOkButton()->text(), QStringLiteral("知道了"));
    // The holder is a singleton; without this reset, later tests in the process would see the
    // changed caption and button text.
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
}

TEST(ZVMessageDlg, ShowReturnsOnceTheUserClosedTheDialog) {
    QString shown;
    // Show blocks in its own event loop, so the click is queued beforehand. The zero timer fires
    // once that loop runs, when the dialog is the active modal widget, and the captured local is
    // still alive because Show has not returned.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CZVMessageDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->GetText();
        dialog->GetOkButton()->click();
    });
    CZVMessageDlg::Show(QStringLiteral("导出完成"));
    EXPECT_EQ(shown, QStringLiteral("导出完成"));
}

}  // namespace
