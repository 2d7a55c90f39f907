// The goods editor dialog over a real member and its stock group: captions, several goods with their
// differing controls, Save's one report box and what Save writes (the first goods only, differing
// fields kept, nothing on No), the editors telling each other of a Save, and the embedded mode.

#include "goodseditor/widgets/EditGoodsDlg.h"

#include "app/core/AppNotifier.h"
#include "app/widgets/MoneyEdit.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "tests/goodseditor_widgets/EditorWindowFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using test::EditorWindowTest;

// Ids of controls on the basic page, looked up with Control(). The tests of this group check the
// pointer first only where several controls are taken at once.
constexpr int kTitle = 1010;
constexpr int kQuantity = 1034;
constexpr int kPrice = 1029;
constexpr int kInvoice = 1056;

// The caption depends on the number of positions given. With none, the editor still opens, but
// both buttons are off and Save returns false without showing a box.
TEST_F(EditorWindowTest, CaptionNamesOneGoodsOrHowManyAndStaysWithNone) {
    StoreGoods(1);
    StoreGoods(2);
    EXPECT_EQ(Editor({0})->windowTitle(), QStringLiteral("编辑单个宝贝"));
    EXPECT_EQ(Editor({0, 1})->windowTitle(), QStringLiteral("编辑2个宝贝"));
    auto none = Editor({});
    EXPECT_EQ(none->windowTitle(), QStringLiteral("编辑宝贝"));
    EXPECT_FALSE(none->GetSaveButton()->isEnabled());
    EXPECT_FALSE(none->GetCancelButton()->isEnabled());
    EXPECT_FALSE(none->Save());
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

// The two goods differ in title and quantity by their seeds, while the prices are set 0.004 apart,
// less than a cent, so both read 12.00 and count as equal.
TEST_F(EditorWindowTest, TwoGoodsShowWhatTheyShareAndMarkTheRestDifferingInColourAndItalics) {
    StoreGoods(1, [](SGoodsRecord& g) { g.Price = 12.0; });
    StoreGoods(2, [](SGoodsRecord& g) { g.Price = 12.004; });
    auto editor = Editor({0, 1});
    CEditGoodsBasicPage* page = editor->GetBasicPage();
    auto* title = Control<QComboBox>(page, kTitle);
    auto* quantity = Control<QLineEdit>(page, kQuantity);
    auto* price = Control<CMoneyEdit>(page, kPrice);
    auto* invoice = Control<QCheckBox>(page, kInvoice);
    ASSERT_TRUE(title && quantity && price && invoice);

    const QColor differing = QColorFromColorref(GetGuiConfig()->GoodsEditDlg.DiffBkColor);
    // A differing control is marked in three ways that must agree: the page's own flag, the
    // configured background and the italic font. Its text is empty as well, so neither goods'
    // value is taken for the other's.
    for (QWidget* control : std::initializer_list<QWidget*>{title, quantity}) {
        EXPECT_TRUE(page->IsDiffering(control)) << GetControlId(control);
        EXPECT_EQ(control->palette().color(QPalette::Base), differing) << GetControlId(control);
        EXPECT_TRUE(control->font().italic()) << GetControlId(control);
    }
    EXPECT_TRUE(title->currentText().isEmpty());
    EXPECT_TRUE(quantity->text().isEmpty());
    // Within a cent the prices are one.
    EXPECT_FALSE(page->IsDiffering(price));
    EXPECT_FALSE(price->font().italic());
    EXPECT_EQ(price->text(), QStringLiteral("12.00"));
    EXPECT_FALSE(page->IsDiffering(invoice));
    EXPECT_EQ(invoice->checkState(), Qt::Checked);
}

// Edits one shared field while title and quantity differ. The first goods takes the price and
// keeps its own title and quantity although their controls are empty; the second goods must not
// change at all, its price included.
TEST_F(EditorWindowTest, SaveOfTwoGoodsWritesTheFirstKeepsItsDifferingFieldsAndLeavesTheSecond) {
    const QString first = StoreGoods(1);
    const QString second = StoreGoods(2);
    const SGoodsRecord firstBefore = Stored(first);
    const SGoodsRecord secondBefore = Stored(second);
    auto editor = Editor({0, 1});
    auto* price = Control<CMoneyEdit>(editor->GetBasicPage(), kPrice);
    price->setText(QStringLiteral("45.60"));

    ASSERT_TRUE(editor->Save());
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    const SGoodsRecord firstAfter = Stored(first);
    EXPECT_DOUBLE_EQ(firstAfter.Price, 45.6);
    EXPECT_EQ(firstAfter.Title, firstBefore.Title);
    EXPECT_EQ(firstAfter.Quantity, firstBefore.Quantity);
    EXPECT_EQ(firstAfter.Description, firstBefore.Description);
    EXPECT_EQ(firstAfter.ServerId, firstBefore.ServerId);
    EXPECT_EQ(firstAfter.NumberId, firstBefore.NumberId);
    // Writing the goods also sets its UploadStatus to 200, while the second goods keeps the status
    // it had.
    EXPECT_EQ(firstAfter.UploadStatus, 200);
    const SGoodsRecord secondAfter = Stored(second);
    EXPECT_EQ(secondAfter.Title, secondBefore.Title);
    EXPECT_DOUBLE_EQ(secondAfter.Price, secondBefore.Price);
    EXPECT_EQ(secondAfter.UploadStatus, secondBefore.UploadStatus);
    // The positions reported as saved hold just 0, the one goods that was written, although the
    // editor was opened on two.
    EXPECT_EQ(savedPositions, std::vector<int32_t>{0});
    EXPECT_TRUE(editor->IsSaved());
}

// The goods lacks a province and has quantity 0, two problems that must come numbered in a single
// box. No is answered first and Yes second on the same editor, which shows that Yes stores even an
// incomplete goods.
TEST_F(EditorWindowTest, SaveListsEveryProblemInOneYesNoBoxAndNoWritesNothingAndTellsNobody) {
    const QString id = StoreGoods(1, [](SGoodsRecord& g) {
        g.Prov.clear();
        g.Quantity = 0;
    });
    const SGoodsRecord before = Stored(id);
    auto editor = Editor({0});
    auto other = Editor({0});
    int reloads = 0;
    // The second editor is the connection's context, so the connection ends with it. The counter
    // tells whether a Save announced itself: 0 after No, 1 after Yes.
    QObject::connect(&CAppNotifier::Instance(), &CAppNotifier::goodsChanged, other.get(), [&] { ++reloads; });
    Control<QComboBox>(editor->GetBasicPage(), kTitle)->setEditText(QStringLiteral("改过的标题"));

    ui.messageBoxAnswers = {EMsgAnswer::No};
    EXPECT_FALSE(editor->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    const SMessageBox& box = ui.messageBoxes.front();
    EXPECT_EQ(box.buttons, EMsgButtons::YesNo);
    EXPECT_TRUE(box.text.startsWith(CMainLanguage::BuiltIn().Messages.GoodInforHalfbaked));
    EXPECT_TRUE(box.text.contains(QStringLiteral("(1): 您没有选择宝贝所在地；")));
    EXPECT_TRUE(box.text.contains(QStringLiteral("(2): 请填写合适的宝贝数量；")));
    EXPECT_EQ(Stored(id).Title, before.Title);
    EXPECT_EQ(Stored(id).UploadStatus, before.UploadStatus);
    EXPECT_FALSE(editor->IsSaved());
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(savedPositions.empty());
    // The seller's edit is still there to be mended.
    EXPECT_EQ(Control<QComboBox>(editor->GetBasicPage(), kTitle)->currentText(), QStringLiteral("改过的标题"));

    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    EXPECT_TRUE(editor->Save());
    EXPECT_EQ(Stored(id).Title, QStringLiteral("改过的标题"));
    EXPECT_EQ(reloads, 1);
}

// Both editors hold the same goods and the title is typed with blanks around it. Save stores it
// trimmed, so the blanks reveal who reloaded: the embedded editor shows the trimmed text, the
// saver still what was typed.
TEST_F(EditorWindowTest, OtherEditorsReloadWhenOneSavesButTheSaverDoesNot) {
    const QString id = StoreGoods(1);
    QWidget pane;
    auto embedded = Editor({0});
    embedded->EmbedIn(&pane);
    auto saver = Editor({0});
    Control<QComboBox>(saver->GetBasicPage(), kTitle)->setEditText(QStringLiteral("  两端有空白的标题  "));

    ASSERT_TRUE(saver->Save());
    EXPECT_EQ(Stored(id).Title, QStringLiteral("两端有空白的标题"));
    EXPECT_EQ(Control<QComboBox>(embedded->GetBasicPage(), kTitle)->currentText(), QStringLiteral("两端有空白的标题"));
    // A reload would have shown the stored, trimmed title.
    EXPECT_EQ(Control<QComboBox>(saver->GetBasicPage(), kTitle)->currentText(), QStringLiteral("  两端有空白的标题  "));
    embedded.release();  // the pane owns it now
}

// Takes the same two actions through both modes. Embedded, the editor fills its pane and stays
// visible after Cancel and after Save; opened as a dialog, Cancel hides it.
TEST_F(EditorWindowTest, CancelClosesAModalEditorAndDoesNothingEmbedded) {
    StoreGoods(1);
    QWidget pane;
    pane.resize(900, 500);
    pane.show();
    // The unique_ptr gives the editor up at once because the pane takes it over in EmbedIn and
    // deletes it as its child; two owners would delete it twice.
    auto* embedded = Editor({0}).release();
    embedded->EmbedIn(&pane);
    EXPECT_EQ(embedded->geometry(), pane.rect());
    embedded->GetCancelButton()->click();
    EXPECT_TRUE(embedded->isVisible());
    // Zero is also the value of QDialog::Rejected, so this check alone would not tell a closed
    // dialog from an open one. The visibility check before it does.
    EXPECT_EQ(embedded->result(), 0);
    ASSERT_TRUE(embedded->Save());
    EXPECT_TRUE(embedded->isVisible());

    auto modal = Editor({0});
    modal->show();
    modal->GetCancelButton()->click();
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(modal->result(), QDialog::Rejected);
}

// The static entry returns false at once for a null group and for an empty selection, so neither
// call leaves a dialog waiting for an answer.
TEST_F(EditorWindowTest, EditGoodsOpensNothingWithoutAGroupOrASelection) {
    StoreGoods(1);
    EXPECT_FALSE(CEditGoodsDlg::EditGoods(nullptr, {0}, nullptr));
    EXPECT_FALSE(CEditGoodsDlg::EditGoods(stock, {}, nullptr));
}

// The first two goods carry the fixture's message, so it is shared and shown. The third has
// another one, and a selection with different messages shows an empty line.
TEST_F(EditorWindowTest, StatusLineShowsTheSharedUploadMessageOnly) {
    StoreGoods(1);
    StoreGoods(2);
    StoreGoods(3, [](SGoodsRecord& g) { g.UploadFailedMsg = QStringLiteral("另一个错误"); });
    EXPECT_EQ(Editor({0, 1})->GetStatusEdit()->text(), QStringLiteral("上传失败：图片太大"));
    EXPECT_TRUE(Editor({0, 2})->GetStatusEdit()->text().isEmpty());
    EXPECT_FALSE(Editor({})->GetStatusEdit()->isEnabled());
}

TEST_F(EditorWindowTest, TheBasicPageIsTheFirstTabAndScrollsWhenTheEditorIsSmall) {
    StoreGoods(1);
    auto editor = Editor({0});
    editor->resize(800, 400);
    editor->show();
    QTabWidget* tabs = editor->GetTabs();
    ASSERT_GE(tabs->count(), 1);
    EXPECT_EQ(tabs->widget(CEditGoodsDlg::kBasicTab), editor->GetBasicPage());
    EXPECT_EQ(tabs->tabText(CEditGoodsDlg::kBasicTab), QStringLiteral("编辑基本信息"));
    EXPECT_EQ(editor->GetBasicPage()->GetDesignSize(),
              QSize(CEditGoodsBasicPage::kDesignWidth, CEditGoodsBasicPage::kDesignHeight));
    // The page keeps its design size as a separate value, while the height it really gets in a
    // window 400 high is smaller; that gap is what calls for scrolling.
    EXPECT_LT(editor->GetBasicPage()->height(), CEditGoodsBasicPage::kDesignHeight);
}

TEST_F(EditorWindowTest, ThePreviewTabRefusesADescriptionThatShowsNothingSaysWhyAndTheSellerStaysOnHisTab) {
    // The rows tell apart markup that draws something from markup that does not. Text, a picture
    // with a source, a coloured block and a bordered table open the preview; blanks, empty
    // paragraphs, a zero-width character and an image without a source do not.
    const struct {
        const char* description;
        int expected;
    } cases[] = {
        {"", CEditGoodsDlg::kSourceTab},
        {"   ", CEditGoodsDlg::kSourceTab},
        {"<p></p>", CEditGoodsDlg::kSourceTab},
        {"<P>&nbsp;</P><br>", CEditGoodsDlg::kSourceTab},
        {"<p>纯棉短袖 T恤</p>", CEditGoodsDlg::kPreviewTab},
        {"<p><img src=\"http://img.zanvel.example/t.jpg\"></p>", CEditGoodsDlg::kPreviewTab},
        {"<p>&ZeroWidthSpace;</p>", CEditGoodsDlg::kSourceTab},
        {"<p><img></p>", CEditGoodsDlg::kSourceTab},
        {"<div style=\"background:#e33;height:60px\"></div>", CEditGoodsDlg::kPreviewTab},
        {"<table border=\"1\" width=\"300\"><tr><td></td><td></td></tr></table>", CEditGoodsDlg::kPreviewTab},
    };
    int seed = 1;
    for (const auto& c : cases) {
        StoreGoods(seed++, [&](SGoodsRecord& g) { g.Description = QString::fromUtf8(c.description); });
        auto editor = Editor({0});
        editor->show();
        QTabWidget* tabs = editor->GetTabs();
        // The source tab is made current first, because a refused change must lead back to the tab
        // the seller was on. Boxes are cleared after this step so that only the change to the
        // preview is judged.
        tabs->setCurrentIndex(CEditGoodsDlg::kSourceTab);
        ui.messageBoxes.clear();
        tabs->setCurrentIndex(CEditGoodsDlg::kPreviewTab);
        EXPECT_EQ(tabs->currentIndex(), c.expected) << c.description;
        // A refused tab says why; an opened one asks nothing.
        if (c.expected == CEditGoodsDlg::kSourceTab) {
            ASSERT_EQ(ui.messageBoxes.size(), 1) << c.description;
            EXPECT_EQ(ui.messageBoxes.front().text, CMainLanguage::BuiltIn().Messages.DescPreviewShowsNothing)
                << c.description;
        } else {
            EXPECT_TRUE(ui.messageBoxes.isEmpty()) << c.description;
        }
        // The editor goes before its goods is deleted, and the deletion lets the next case's goods
        // again be the one at position 0.
        editor.reset();
        stock->DeleteGoods({0});
    }
}

// The goods vanishes between opening and saving. The box then has just OK, since there is nothing
// to decide, and neither the saved positions nor the change signal may report a Save.
TEST_F(EditorWindowTest, AGoodsDeletedWhileItWasEditedIsNamedAndNothingIsWrittenOrTold) {
    StoreGoods(1);
    auto editor = Editor({0});
    int reloads = 0;
    auto other = Editor({});
    QObject::connect(&CAppNotifier::Instance(), &CAppNotifier::goodsChanged, other.get(), [&] { ++reloads; });
    stock->DeleteGoods({0});
    EXPECT_FALSE(editor->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes.front().buttons, EMsgButtons::Ok);
    EXPECT_TRUE(ui.messageBoxes.front().text.contains(QStringLiteral("已经被删除")))
        << ui.messageBoxes.front().text.toStdString();
    EXPECT_FALSE(editor->IsSaved());
    EXPECT_TRUE(savedPositions.empty());
    EXPECT_EQ(reloads, 0);
}

}  // namespace
