// The batch description change in the real batch edit dialog over a real member's stock group: the match
// column and the grown window, the four tabs, Save storing the changed descriptions while every goods the
// change left alone keeps its stored bytes, Redo, and the first goods' category template showing the
// template buttons only for a plain relative path.

#include "batchedit/widgets/DescripBatchOperation.h"
#include "batchedit/widgets/DescripPages.h"
#include "tests/batchedit_widgets/BatchEditFixture.h"

#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using batchedit::EOperation;
using test::BatchEditTest;

// Stored differently from how the editor writes it (upper-case tags, unquoted attribute, CRLF), and
// without the text the tests search: Save must give it back byte for byte.
const QString kOddlyWritten =
    QStringLiteral("<P ALIGN=center>竹木<BR>茶盘</P>\r\n<TABLE><TR><TD>尺寸</TD></TR></TABLE>");

class DescripBatchTest : public BatchEditTest {
protected:
    // Three goods: two with the editor's description, the third written oddly; in the category given.
    std::vector<QString> StoreThree(int64_t category = 0) {
        std::vector<QString> ids;
        for (int n = 1; n <= 3; ++n)
            ids.push_back(StoreGoods(n, [&](SGoodsRecord& goods) {
                goods.Title = n < 3 ? QStringLiteral("青瓷茶杯%1").arg(n) : QStringLiteral("竹木茶盘");
                if (n == 3)
                    goods.Description = kOddlyWritten;
                if (category > 0)
                    goods.CategoryId = category;
            }));
        return ids;
    }

    static CDescripSearchReplacePage* SearchPage(const CBatEditMainDlg& dialog) {
        return static_cast<CDescripSearchReplacePage*>(dialog.Pages()[0]);
    }
    static CDescripUseNewContentPage* NewContentPage(const CBatEditMainDlg& dialog) {
        return static_cast<CDescripUseNewContentPage*>(dialog.Pages()[3]);
    }
};

TEST_F(DescripBatchTest, TheDialogShowsTheMatchColumnFourTabsAndAGrownWindow) {
    StoreThree();
    auto dialog = Batch(EOperation::Description, {0, 1, 2});
    ASSERT_TRUE(dialog->IsOperationBuilt());
    QTableWidget* list = dialog->GoodsList();
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), QStringLiteral("匹配情况"));
    EXPECT_EQ(list->columnWidth(1), 300);
    EXPECT_EQ(list->columnWidth(2), 200);
    EXPECT_EQ(Cell(*dialog, 2, 1), QStringLiteral("竹木茶盘"));
    ASSERT_EQ(dialog->Tabs()->count(), 4);
    EXPECT_EQ(dialog->Tabs()->tabText(0), QStringLiteral("查找并替换"));
    EXPECT_EQ(dialog->Tabs()->tabText(3), QStringLiteral("使用新内容"));
    EXPECT_EQ(FirstPage(*dialog)->ChangedColumns(), QStringList{QStringLiteral("Description")});
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // A third and two fifths more than the dialog of any other operation.
    const QSize other = Batch(EOperation::Title, {0})->size();
    EXPECT_EQ(dialog->size(), GrownDescriptionDialogSize(other));
    EXPECT_GT(dialog->width(), other.width());
    EXPECT_EQ(GrownDescriptionDialogSize(QSize(600, 450)), QSize(800, 630));

    // the add and new-content pages have no match column; back on the search page it returns
    dialog->Tabs()->setCurrentIndex(2);
    EXPECT_EQ(list->columnCount(), 2);
    dialog->Tabs()->setCurrentIndex(3);
    EXPECT_EQ(list->columnCount(), 2);
    dialog->Tabs()->setCurrentIndex(1);
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), QStringLiteral("匹配情况"));
}

TEST_F(DescripBatchTest, SaveStoresTheReplacementsAndLeavesUnmatchedGoodsByteForByte) {
    const std::vector<QString> ids = StoreThree();
    auto dialog = Batch(EOperation::Description, {0, 1, 2});
    CDescripSearchReplacePage* page = SearchPage(*dialog);
    page->SearchEdit()->setPlainText(QStringLiteral("面料舒适"));
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    page->ReplaceEdit()->setPlainText(QStringLiteral("<b>面料柔软</b>"));
    page->ShowMatches();
    EXPECT_EQ(Cell(*dialog, 0, 2), QStringLiteral("查找到 1 个"));
    EXPECT_EQ(Cell(*dialog, 2, 2), QStringLiteral("查找到 0 个"));
    ASSERT_TRUE(dialog->Save());
    EXPECT_EQ(Stored(ids[0]).Description, QStringLiteral("<p>纯棉短袖 T恤，<b>面料柔软</b>，做工精细</p>"));
    EXPECT_EQ(Stored(ids[1]).Description, QStringLiteral("<p>纯棉短袖 T恤，<b>面料柔软</b>，做工精细</p>"));
    const SGoodsRecord odd = Stored(ids[2]);
    EXPECT_EQ(odd.Description.toStdU16String(), kOddlyWritten.toStdU16String());
    for (const QString& id : ids)
        EXPECT_EQ(Stored(id).UploadStatus, 200);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST_F(DescripBatchTest, ASourceCopiedFromTheEditorFindsAnOddlyWrittenDescription) {
    const std::vector<QString> ids = StoreThree();
    auto dialog = Batch(EOperation::Description, {0, 1, 2});
    dialog->Tabs()->setCurrentIndex(1);
    auto* page = static_cast<CDescripDeletePartPage*>(dialog->Pages()[1]);
    // the source view writes the table with its tbody and lower-case tags
    page->FoundEdit()->setPlainText(QStringLiteral("<table><tbody><tr><td>尺寸"));
    page->TailRadio()->click();
    page->ShowMatches();
    EXPECT_EQ(Cell(*dialog, 2, 2), QStringLiteral("查找到 1 个"));
    EXPECT_EQ(Cell(*dialog, 0, 2), QStringLiteral("查找到 0 个"));
    ASSERT_TRUE(dialog->Save());
    EXPECT_EQ(Stored(ids[2]).Description,
              QStringLiteral("<p align=\"center\">竹木<br>茶盘</p>\r\n<table><tbody><tr><td>尺寸"));
    EXPECT_EQ(Stored(ids[0]).Description, QStringLiteral("<p>纯棉短袖 T恤，面料舒适，做工精细</p>"));
}

TEST_F(DescripBatchTest, RedoAndCancelLeaveTheStoredDescriptions) {
    const std::vector<QString> ids = StoreThree();
    auto dialog = Batch(EOperation::Description, {0, 1, 2});
    dialog->Tabs()->setCurrentIndex(2);
    auto* page = static_cast<CDescripAddHeadTailPage*>(dialog->Pages()[2]);
    page->HeadEdit()->setPlainText(QStringLiteral("<p>店庆</p>"));
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    dialog->Redo();
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
    EXPECT_TRUE(page->HeadEdit()->toPlainText().isEmpty());
    dialog->reject();
    EXPECT_EQ(Stored(ids[2]).Description, kOddlyWritten);
}

TEST_F(DescripBatchTest, TheFirstGoodsCategoryTemplateShowsTheButtonsOnlyForARelativePath) {
    CUserDB& store = *user->GetUserDB();
    const CategoryRecord withTemplate{1603, QStringLiteral("茶具"), 0, 1,
                                      QStringLiteral("desc_guide_c:desc/utf8bom.html")};
    const CategoryRecord hostile{1604, QStringLiteral("茶盘"), 0, 2, QStringLiteral("desc_guide_c:../../secret.html")};
    for (const CategoryRecord& category : {withTemplate, hostile}) {
        store.UpdateOrInsertCategory(category);
        store.UpdateFeatures(category);
    }
    user->ReloadCategories();
    StoreThree(1603);
    {
        auto dialog = Batch(EOperation::Description, {0, 1, 2});
        dialog->show();
        dialog->Tabs()->setCurrentIndex(3);
        EXPECT_EQ(NewContentPage(*dialog)->TemplatePath(), QStringLiteral("desc/utf8bom.html"));
        EXPECT_TRUE(NewContentPage(*dialog)->TemplateButtonsVisible());
    }
    for (int n = 4; n <= 6; ++n)
        StoreGoods(n, [](SGoodsRecord& goods) { goods.CategoryId = 1604; });
    auto dialog = Batch(EOperation::Description, {3, 4, 5});
    dialog->show();
    dialog->Tabs()->setCurrentIndex(3);
    EXPECT_FALSE(NewContentPage(*dialog)->TemplateButtonsVisible());
}

}  // namespace
