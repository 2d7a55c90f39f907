// The description pages of the batch editor offscreen, over their operation: which inputs enable Save and
// the match buttons, the match counts the goods list is given, the changes each page makes to the batch's
// descriptions, the tab changes, and the template path that shows the template buttons.

#include "batchedit/widgets/DescripPages.h"
#include "batchedit/widgets/DescripOperation.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the batch editor's description pages through one operation object and checks what comes
// out of it. Input goes into a page's edits, boxes or radios; the operation answers with signals,
// which the fixture stores, and with its working descriptions, which the tests compare with the
// stored ones. Results are computed by pressing a page's match button or by Apply, which works for
// the active page, so a test of another page than the search page selects it first. Working
// descriptions are derived afresh from the stored texts, not from the previous result.
const QStringList kStored = {QStringLiteral("<P>新品<B>上市</B></P>"), QStringLiteral("<p>新品 上市</p>"),
                             QStringLiteral("<p>旧款</p>")};
const QStringList kTitles = {QStringLiteral("青瓷茶杯"), QStringLiteral("白瓷茶杯"), QStringLiteral("竹木茶盘")};

class DescripPagesTest : public testing::Test {
protected:
    void SetUp() override {
        dialog = std::make_unique<QWidget>();
        operation = new CDescripOperation(dialog.get(), kStored, kTitles);
        // Connected after the operation is built, so a signal sent during its construction would
        // not be recorded.
        QObject::connect(operation, &CDescripOperation::matchCountsShown,
                         [this](const QStringList& texts) { counts = texts; });
        QObject::connect(operation, &CDescripOperation::matchColumnCleared, [this] { counts.clear(); });
        QObject::connect(operation, &CDescripOperation::saveEnabled, [this](bool enabled) { saveEnabled = enabled; });
    }

    std::unique_ptr<QWidget> dialog;
    CDescripOperation* operation = nullptr;
    // The latest match texts, one per goods in the order of kStored. Empty means either never
    // shown or cleared again, so a test of clearing first makes sure there were texts.
    QStringList counts;
    // The last state signalled; it is also false before any signal has come.
    bool saveEnabled = false;
};

TEST_F(DescripPagesTest, ThePagesComeInTabOrderAndTheFirstWritesTheDescription) {
    const auto& pages = operation->Pages();
    EXPECT_EQ(pages[0]->GetIDD(), 1583);
    EXPECT_EQ(pages[1]->GetIDD(), 1584);
    EXPECT_EQ(pages[2]->GetIDD(), 1585);
    EXPECT_EQ(pages[3]->GetIDD(), 1586);
    EXPECT_EQ(pages[0]->ChangedColumns(), QStringList{QStringLiteral("Description")});
    const QStringList captions = {QStringLiteral("查找并替换"), QStringLiteral("去除首尾内容"),
                                  QStringLiteral("首尾添加新内容"), QStringLiteral("使用新内容")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[i]->Caption(), captions[i]);
        EXPECT_TRUE(pages[i]->IsSetValueMode());
        // The dialog is never shown here, so isVisible() would be false for any page.
        // isVisibleTo() asks whether the page would appear if the dialog did, which proves that
        // the page itself is hidden.
        EXPECT_FALSE(pages[i]->isVisibleTo(dialog.get()));
    }
    EXPECT_TRUE(CDescripOperation::HasMatchColumn(0) && CDescripOperation::HasMatchColumn(1));
    EXPECT_FALSE(CDescripOperation::HasMatchColumn(2) || CDescripOperation::HasMatchColumn(3));
}

TEST_F(DescripPagesTest, TheSearchPageFindsReplacesAndShowsTheCountsOfEveryGoods) {
    CDescripSearchReplacePage* page = operation->SearchPage();
    // the page starts with case and spaces ignored, width and line breaks not
    EXPECT_TRUE(page->OptionBoxes().ignoreCase->isChecked());
    EXPECT_FALSE(page->OptionBoxes().ignoreWidth->isChecked());
    EXPECT_TRUE(page->OptionBoxes().ignoreSpaces->isChecked());
    EXPECT_FALSE(page->OptionBoxes().ignoreLineBreaks->isChecked());
    EXPECT_FALSE(page->ShowMatchesButton()->isEnabled());

    // The lower-case tag finds the stored <B>, and the result comes back with its tags in lower
    // case. The match ends before the closing tag, so </b> is left over after the replacement. The
    // second goods has a space there but no tag, so it counts 0.
    page->SearchEdit()->setPlainText(QStringLiteral("新品<b>上市"));
    EXPECT_TRUE(page->ShowMatchesButton()->isEnabled());
    EXPECT_TRUE(saveEnabled);
    page->ReplaceEdit()->setPlainText(QStringLiteral("热卖"));
    page->ShowMatches();
    EXPECT_EQ(counts, (QStringList{QStringLiteral("查找到 1 个"), QStringLiteral("查找到 0 个"),
                                   QStringLiteral("查找到 0 个")}));
    EXPECT_EQ(operation->WorkingDescriptions()[0], QStringLiteral("<p>热卖</b></p>"));
    EXPECT_EQ(operation->WorkingDescriptions()[1], kStored[1]);

    // pressed again without a change: the same counts, the replacements stay
    page->ShowMatches();
    // The replaced text no longer holds the search text, so a search over the working descriptions
    // would count 0 here. The 1 shows that it was not searched again.
    EXPECT_EQ(counts[0], QStringLiteral("查找到 1 个"));
    EXPECT_EQ(operation->WorkingDescriptions()[0], QStringLiteral("<p>热卖</b></p>"));

    // an option change makes the results stale and empties the column; the save runs the search again
    page->OptionBoxes().ignoreSpaces->setChecked(false);
    EXPECT_FALSE(page->ResultsCurrent());
    EXPECT_TRUE(counts.isEmpty());
    page->SearchEdit()->setPlainText(QStringLiteral("新品 上市"));
    // Now the second goods matches exactly, space included, and the replacement typed earlier
    // still applies. The first has a tag between the words and no match, so it returns to its
    // stored form, capital tags included.
    operation->Apply(false);
    EXPECT_EQ(operation->WorkingDescriptions()[1], QStringLiteral("<p>热卖</p>"));
    EXPECT_EQ(operation->WorkingDescriptions()[0], kStored[0]);

    // an empty search restores the stored descriptions and disables Save
    page->SearchEdit()->clear();
    EXPECT_FALSE(saveEnabled);
    EXPECT_FALSE(page->ShowMatchesButton()->isEnabled());
    operation->Apply(false);
    EXPECT_EQ(operation->WorkingDescriptions(), kStored);

    page->SearchEdit()->setPlainText(QStringLiteral("旧款"));
    page->ResetControls();
    EXPECT_TRUE(page->SearchText().isEmpty());
    EXPECT_FALSE(saveEnabled);
    EXPECT_EQ(operation->WorkingDescriptions(), kStored);
}

// The found text itself is kept in either direction. With <b> in the first goods, mode 1 (head)
// drops what stands before it and leaves <b>上市</b></p>; mode 0 (tail) drops what stands after it
// and leaves <p>新品<b>. A goods without the text stays as stored.
TEST_F(DescripPagesTest, TheDeletePageCutsAtTheFoundSourceInTheChosenDirection) {
    operation->SetActivePage(CDescripOperation::kDeletePart);
    CDescripDeletePartPage* page = operation->DeletePage();
    EXPECT_EQ(page->Mode(), 1);
    EXPECT_TRUE(page->HeadRadio()->isChecked());
    EXPECT_FALSE(page->ShowMatchesButton()->isEnabled());
    EXPECT_FALSE(saveEnabled);

    page->FoundEdit()->setPlainText(QStringLiteral("<b>"));
    EXPECT_TRUE(saveEnabled);
    EXPECT_TRUE(page->ShowMatchesButton()->isEnabled());
    page->ShowMatches();
    EXPECT_EQ(counts[0], QStringLiteral("查找到 1 个"));
    EXPECT_EQ(operation->WorkingDescriptions()[0], QStringLiteral("<b>上市</b></p>"));
    EXPECT_EQ(operation->WorkingDescriptions()[2], kStored[2]);

    page->TailRadio()->click();
    EXPECT_EQ(page->Mode(), 0);
    EXPECT_FALSE(page->ResultsCurrent());
    // choosing the mode restores the descriptions until the next search
    EXPECT_EQ(operation->WorkingDescriptions(), kStored);
    // The change of mode made the results stale, so Apply has to search again before it can cut.
    operation->Apply(false);
    EXPECT_EQ(operation->WorkingDescriptions()[0], QStringLiteral("<p>新品<b>"));

    page->FoundEdit()->clear();
    EXPECT_FALSE(saveEnabled);
    operation->Apply(false);
    EXPECT_EQ(operation->WorkingDescriptions(), kStored);
}

TEST_F(DescripPagesTest, TheAddPageWrapsEveryDescriptionAndNeedsOneOfItsTexts) {
    operation->SetActivePage(CDescripOperation::kAddHeadTail);
    CDescripAddHeadTailPage* page = operation->AddPage();
    EXPECT_FALSE(page->HasInput());
    // One of the two texts is enough to enable Save.
    page->TailEdit()->setPlainText(QStringLiteral("<p>包邮</p>"));
    EXPECT_TRUE(saveEnabled);
    page->HeadEdit()->setPlainText(QStringLiteral("<p>新年</p>"));
    // The stored text goes between the two unchanged: the third goods becomes
    // <p>新年</p><p>旧款</p><p>包邮</p>, and the first keeps its capital tags.
    operation->Apply(false);
    for (int i = 0; i < kStored.size(); ++i)
        EXPECT_EQ(operation->WorkingDescriptions()[i],
                  QStringLiteral("<p>新年</p>") + kStored[i] + QStringLiteral("<p>包邮</p>"));
    page->HeadEdit()->clear();
    page->TailEdit()->clear();
    EXPECT_FALSE(saveEnabled);
    // With both texts empty the earlier wrapping is taken off again, not kept or added to.
    operation->Apply(false);
    EXPECT_EQ(operation->WorkingDescriptions(), kStored);
}

TEST_F(DescripPagesTest, TheNewContentPageReplacesEveryDescriptionOnlyWithContent) {
    operation->SetActivePage(CDescripOperation::kUseNewContent);
    CDescripUseNewContentPage* page = operation->NewContentPage();
    // Applying with an empty edit must not blank the descriptions.
    operation->Apply(false);
    EXPECT_EQ(operation->WorkingDescriptions(), kStored);
    page->ContentEdit()->setPlainText(QStringLiteral("<p>全新描述</p>"));
    EXPECT_TRUE(saveEnabled);
    operation->Apply(false);
    EXPECT_EQ(operation->WorkingDescriptions(), QStringList(kStored.size(), QStringLiteral("<p>全新描述</p>")));
}

TEST_F(DescripPagesTest, ATabChangeEmptiesTheMatchColumnAndEnablesSaveByTheNewPagesText) {
    operation->SearchPage()->SearchEdit()->setPlainText(QStringLiteral("新品"));
    operation->SearchPage()->ShowMatches();
    ASSERT_FALSE(counts.isEmpty());
    operation->SetActivePage(CDescripOperation::kAddHeadTail);
    EXPECT_TRUE(counts.isEmpty());
    EXPECT_FALSE(saveEnabled);
    // The search text outlives the change of tab, so coming back enables Save without new typing.
    operation->SetActivePage(CDescripOperation::kSearchReplace);
    EXPECT_TRUE(saveEnabled);
    // the search results went stale with the change of tab: the next apply searches again
    EXPECT_FALSE(operation->SearchPage()->ResultsCurrent());
    operation->Apply(false);
    EXPECT_TRUE(operation->SearchPage()->ResultsCurrent());
}

TEST_F(DescripPagesTest, OnlyAPathOfPlainRelativeSegmentsShowsTheTemplateButtons) {
    CDescripUseNewContentPage* page = operation->NewContentPage();
    // Pages start hidden, and a Qt child is visible only when its ancestors are shown, so both are
    // shown before the buttons are asked about.
    dialog->show();
    page->show();
    const std::pair<QString, bool> cases[] = {
        {QString(), false},
        {QStringLiteral("desc/utf8bom.html"), true},
        {QStringLiteral("模板/茶叶.html"), true},
        {QStringLiteral("../desc/utf8bom.html"), false},
        {QStringLiteral("desc/../../x.html"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("https://evil.example/t.html"), false},
        {QStringLiteral("//evil.example/t.html"), false},
        {QStringLiteral("desc\\t.html"), false},
        {QStringLiteral("desc/t.html?x=1"), false},
        {QStringLiteral("desc//t.html"), false},
    };
    for (const auto& [path, visible] : cases) {
        // The same page takes each path in turn, so a refused one must also remove the accepted
        // one before it: after 模板/茶叶.html, the path ../desc/utf8bom.html has to leave the stored
        // path empty.
        page->SetTemplatePath(path);
        EXPECT_EQ(page->TemplateButtonsVisible(), visible) << path.toStdString();
        EXPECT_EQ(page->TemplatePath().isEmpty(), !visible) << path.toStdString();
    }
    // with no path the buttons do nothing (no file dialog, no download)
    page->SetTemplatePath(QStringLiteral("../x.html"));
    page->OnInsertTemplate();
    page->OnDownloadTemplate();
    EXPECT_TRUE(page->ContentEdit()->toPlainText().isEmpty());
}

// Tests the limit at its edge: exactly 102400 characters are accepted whole, and two more leave
// the size at 102400.
TEST_F(DescripPagesTest, TheEditsTakeAtMostTheConfiguredLength) {
    QPlainTextEdit* edit = operation->NewContentPage()->ContentEdit();
    edit->setPlainText(QString(102400, u'x'));
    EXPECT_EQ(edit->toPlainText().size(), 102400);
    // setPlainText leaves the cursor at the start; moving it makes the insertion an append to a
    // full edit.
    edit->moveCursor(QTextCursor::End);
    edit->insertPlainText(QStringLiteral("yz"));
    EXPECT_EQ(edit->toPlainText().size(), 102400);
}

}  // namespace
