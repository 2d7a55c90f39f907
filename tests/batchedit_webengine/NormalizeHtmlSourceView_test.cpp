// The batch editor's normalised descriptions beside what the goods editor's source view shows, in the
// real embedded browser offscreen: each description of a small corpus is loaded into the editor's design
// tab, the source tab is entered, and its text must be the normalised form, so that a piece of source the
// seller copies from there is found. And the batch preview shows a description without running its script.

#include "app/widgets/DescWebViews.h"
#include "app/widgets/GoodsDescPreviewPage.h"
#include "batchedit/NormalizeHtml.h"
#include "batchedit/widgets/DescripBatPreview.h"
#include "batchedit/widgets/DescripPages.h"
#include "goodseditor/widgets/EditGoodsDescPage.h"
#include "tests/batchedit_widgets/BatchEditFixture.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(NormalizeHtmlSourceView, TheNormalisedFormIsWhatTheBrowserWrites) {
    const QString corpus[] = {
        QStringLiteral("<p>纯棉短袖 T恤，面料舒适，做工精细</p>"),
        QStringLiteral("<P ALIGN=center><FONT color=#ff0000 size=4>新品上市</FONT></P>"),
        QStringLiteral("<IMG SRC='https://img.zanvel.example/a.jpg' border=0 align=absMiddle><BR/>第二行"),
        QStringLiteral("<table border=1 cellpadding=2><tr><td nowrap>尺码</td><td>M&nbsp;L</td></tr>\n"
                       "<tr><td>颜色</td><td>白</td></tr></table>"),
        QStringLiteral("a &amp; b &lt; c &gt; d &quot;e&quot; &#x4E2D;&#25991;"),
        QStringLiteral("<div style=\"background-image:url('https://img.zanvel.example/bg.png')\">"
                       "<span title=\"a&nbsp;b\">说明</span></div>"),
        QStringLiteral("<!-- 模板开始 --><ul><li>一<li>二</ul><hr>"),
        QStringLiteral("<p>第一段</p>\r\n<p>第二段</p>\r\n"),
        QStringLiteral("<a href=\"https://shop.zanvel.example/?a=1&b=2\" target=_blank>店铺</a>"),
    };
    QWidget window;
    window.resize(900, 650);
    auto* layout = new QVBoxLayout(&window);
    CDescriptionText text(&window);
    auto* design = new CEditGoodsDescPage(text, &window);
    auto* source = new CHtmlSrcPage(text, &window);
    layout->addWidget(design);
    layout->addWidget(source);
    window.show();
    for (const QString& description : corpus) {
        SEditorGoods goods;
        goods.Records.emplace_back();
        goods.Records.back().Description = description;
        design->LoadGoods(goods);
        source->LoadGoods(goods);
        design->PageEntered();
        ASSERT_NE(design->View(), nullptr);
        // The browser's writing of the body, which the source view shows once the seller changed the design
        // (left unchanged, the design view keeps the text as it was).
        QString shown;
        ASSERT_EQ(design->View()->ReadBodyHtml(shown), EDescBodyRead::Whole);
        design->PageLeft();
        // The source view's edit keeps lines as QPlainTextEdit does: compare with CR LF as LF.
        QString normalized = batchedit::NormalizedHtml(description);
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString expected = shown;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(normalized.toStdString(), expected.toStdString()) << description.toStdString();
    }
}

TEST(NormalizeHtmlSourceView, TheBatchPreviewShowsEachGoodsWithoutRunningItsScript) {
    QWidget owner;
    CDescripBatPreview preview(&owner);
    preview.Fill(
        {QStringLiteral("青瓷茶杯"), QStringLiteral("竹木茶盘")},
        {QStringLiteral("<p id=\"t\">茶杯</p><script>document.getElementById('t').textContent='脚本'</script>"),
         QStringLiteral("<p>茶盘</p>")});
    preview.show();
    EXPECT_EQ(preview.GoodsList()->count(), 2);
    EXPECT_EQ(preview.GoodsList()->item(1)->text(), QStringLiteral("2  竹木茶盘"));
    IDescPreviewView* view = preview.PreviewPage()->View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->WaitLoaded(20000));
    EXPECT_EQ(view->BodyText().trimmed(), QStringLiteral("茶杯"));
    preview.GoodsList()->setCurrentRow(1);
    ASSERT_TRUE(view->WaitLoaded(20000));
    EXPECT_EQ(preview.ShownText(), QStringLiteral("<p>茶盘</p>"));
    EXPECT_EQ(view->BodyText().trimmed(), QStringLiteral("茶盘"));
}

class BatchPreviewTest : public test::BatchEditTest {};

TEST_F(BatchPreviewTest, PreviewShowsTheWorkingDescriptionsOfTheShownTab) {
    StoreGoods(1, [](SGoodsRecord& goods) { goods.Title = QStringLiteral("青瓷茶杯"); });
    StoreGoods(2, [](SGoodsRecord& goods) { goods.Title = QStringLiteral("竹木茶盘"); });
    auto dialog = Batch(batchedit::EOperation::Description, {0, 1});
    dialog->Tabs()->setCurrentIndex(2);
    auto* add = static_cast<CDescripAddHeadTailPage*>(dialog->Pages()[2]);
    add->HeadEdit()->setPlainText(QStringLiteral("<p>店庆</p>"));
    QStringList entries;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<CDescripBatPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        for (int i = 0; i < preview->GoodsList()->count(); ++i)
            entries << preview->GoodsList()->item(i)->text();
        shown = preview->ShownText();
        preview->reject();
    });
    dialog->Preview();
    EXPECT_EQ(entries, QStringList({QStringLiteral("1  青瓷茶杯"), QStringLiteral("2  竹木茶盘")}));
    EXPECT_EQ(shown, QStringLiteral("<p>店庆</p><p>纯棉短袖 T恤，面料舒适，做工精细</p>"));
    // a preview stores nothing
    EXPECT_EQ(Stored(dialog->WorkingGoods()[0].ClientId).Description,
              QStringLiteral("<p>纯棉短袖 T恤，面料舒适，做工精细</p>"));
}

}  // namespace
