// The batch edit dialog over a real member's stock group: the list it loads, Save as one transaction over
// every goods (all rows marked for upload, nothing written when the store fails on the last row), the
// open editors told of one saved goods and not of two, Redo, and the operations that are not built.

#include "app/core/AppNotifier.h"
#include "batchedit/widgets/BatEditLikeStringPage.h"
#include "batchedit/widgets/BatchOperationRegistry.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "tests/batchedit_widgets/BatchEditFixture.h"
#include "tests/database/DamagedStorePages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using batchedit::EOperation;
using test::BatchEditTest;

// Types a prefix into the title page.
void AddTitlePrefix(CBatEditMainDlg& dialog, const QString& prefix) {
    QWidget* page = dialog.Pages().front();
    test::FindControl<QCheckBox>(page, CBatEditLikeStringPage::kPrefixCheckId)->setChecked(true);
    QLineEdit* edit = test::FindControl<QLineEdit>(page, CBatEditLikeStringPage::kPrefixEditId);
    edit->setText(prefix);
    emit edit->textEdited(prefix);
}

TEST_F(BatchEditTest, ListsTheSelectedGoodsWithTheirValueAndCountsThem) {
    StoreTitled(3);
    auto dialog = Batch(EOperation::Title, {0, 2});
    ASSERT_TRUE(dialog->IsOperationBuilt());
    ASSERT_EQ(dialog->GoodsList()->rowCount(), 2);
    // Rows are numbered as the seller counts them, from 1.
    EXPECT_EQ(Cell(*dialog, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(*dialog, 1, 0), QStringLiteral("2"));
    EXPECT_EQ(Cell(*dialog, 1, 1), QStringLiteral("纯棉短袖T恤3"));
    EXPECT_EQ(Cell(*dialog, 1, 2), QStringLiteral("纯棉短袖T恤3"));
    EXPECT_EQ(Cell(*dialog, 1, 3), QString());
    EXPECT_EQ(dialog->findChild<QLabel*>()->text(), QStringLiteral("您当前将批量编辑2个宝贝"));
    EXPECT_EQ(dialog->Tabs()->count(), 1);
    EXPECT_EQ(dialog->Tabs()->tabText(0), QStringLiteral("名称"));
    EXPECT_EQ(FirstPage(*dialog)->ChangedColumns(), QStringList{QStringLiteral("Title")});
    EXPECT_EQ(dialog->PreviewButton()->text(), QStringLiteral("预览(&P)"));
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
    AddTitlePrefix(*dialog, QStringLiteral("新款"));
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
}

// The list reads the descriptions only for an operation whose save writes them; the others' working goods
// carry the mark that keeps the store from writing their empty descriptions, and a save of them leaves
// every description as stored.
TEST_F(BatchEditTest, TheGoodsAreReadWithTheirDescriptionsOnlyForAnOperationThatWritesThem) {
    const std::vector<QString> ids = StoreTitled(2);
    const QString stored = Stored(ids[0]).Description;
    ASSERT_FALSE(stored.isEmpty());
    int withDescriptions = 0;
    for (const batchedit::SBatchOperation& entry : batchedit::BatchOperations()) {
        auto dialog = Batch(entry.Operation, {0, 1});
        if (!dialog->IsOperationBuilt())
            continue;
        const bool writes =
            std::find(entry.Columns.begin(), entry.Columns.end(), u"Description") != entry.Columns.end();
        withDescriptions += writes ? 1 : 0;
        for (const SGoodsRecord& goods : dialog->BaseGoods()) {
            EXPECT_EQ(goods.DescriptionLeftOut, !writes) << int(entry.Operation);
            EXPECT_EQ(goods.Description, writes ? stored : QString()) << int(entry.Operation);
        }
    }
    EXPECT_EQ(withDescriptions, 2);  // the properties and the description

    auto dialog = Batch(EOperation::Title, {0, 1});
    AddTitlePrefix(*dialog, QStringLiteral("新款"));
    ASSERT_TRUE(dialog->Save());
    for (const QString& id : ids) {
        EXPECT_TRUE(Stored(id).Title.startsWith(QStringLiteral("新款")));
        EXPECT_EQ(Stored(id).Description, stored);
    }
}

TEST_F(BatchEditTest, SaveWritesEveryGoodsMarksItForUploadAndReloadsTheList) {
    const std::vector<QString> ids = StoreTitled(3);
    auto dialog = Batch(EOperation::Title, {0, 1, 2});
    AddTitlePrefix(*dialog, QStringLiteral("新款"));
    dialog->Preview();
    EXPECT_EQ(Cell(*dialog, 2, 3), QStringLiteral("新款纯棉短袖T恤3"));
    EXPECT_EQ(Stored(ids[2]).Title, QStringLiteral("纯棉短袖T恤3")) << "Preview stores nothing";
    ASSERT_TRUE(dialog->Save());
    for (int n = 0; n < 3; ++n) {
        const SGoodsRecord stored = Stored(ids[size_t(n)]);
        EXPECT_EQ(stored.Title, QStringLiteral("新款纯棉短袖T恤%1").arg(n + 1));
        EXPECT_EQ(stored.UploadStatus, 200);
    }
    EXPECT_EQ(listReloads, 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST_F(BatchEditTest, AStoreFailureOnTheLastGoodsLeavesEveryRowAsItWasAndKeepsTheDialogOpen) {
    const std::vector<QString> ids = StoreTitled(3);
    const SGoodsRecord before = Stored(ids[0]);
    // The store refuses the third row's new title, after the first two were written.
    user->GetUserDB()->GetThreadConnection().Exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse_third BEFORE UPDATE ON Goods WHEN NEW.Title LIKE '%T恤3' "
                       "BEGIN SELECT RAISE(ABORT, 'disk refused'); END"));
    auto dialog = Batch(EOperation::Title, {0, 1, 2});
    AddTitlePrefix(*dialog, QStringLiteral("新款"));
    EXPECT_FALSE(dialog->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_TRUE(ui.messageBoxes[0].text.startsWith(QStringLiteral("宝贝没有保存")))
        << ui.messageBoxes[0].text.toStdString();
    for (const QString& id : ids) {
        const SGoodsRecord stored = Stored(id);
        EXPECT_FALSE(stored.Title.startsWith(QStringLiteral("新款")));
        EXPECT_EQ(stored.UploadStatus, before.UploadStatus);
    }
    EXPECT_EQ(listReloads, 0);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

// The title index's page holding the goods fails its checksum: the save cannot write the new titles, writes
// nothing, and the seller reads the damaged store's words, which name the repair, never the store's
// developer description.
TEST_F(BatchEditTest, ASaveThatMeetsADamagedPageNamesTheDamagedStoreAndWritesNothing) {
    const std::vector<QString> ids = StoreTitled(3);
    CUserDB& store = *user->GetUserDB();
    const QString path = store.GetDatabasePath();
    const std::vector<int64_t> leaves =
        test::StorePagesOf(store, QStringLiteral("Goods_Title_Index"), QStringLiteral("leaf"));
    ASSERT_EQ(leaves.size(), 1u) << "the titles fill more than one page";
    const int64_t pageSize = test::StorePageBytes(store);
    user->CloseUserData();
    test::FlipBitInStorePage(leaves.front(), pageSize, path);
    ASSERT_GE(user->OpenUserData(), 0);
    stock = user->GetStockGroup();
    ASSERT_NE(stock, nullptr);
    const QByteArray fileBefore = test::ReadBytes(path);

    auto dialog = Batch(EOperation::Title, {0, 1, 2});
    AddTitlePrefix(*dialog, QStringLiteral("新款"));
    EXPECT_FALSE(dialog->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text,
              FormatMessageText(&SMessageTexts::EditSaveStoreFailed, {QString::fromUtf16(kDamagedStoreText)}));
    EXPECT_EQ(listReloads, 0);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(test::ReadBytes(path), fileBefore) << "the save wrote into the damaged store";
    for (const QString& id : ids)
        EXPECT_FALSE(Stored(id).Title.startsWith(QStringLiteral("新款")));
}

TEST_F(BatchEditTest, SavingOneGoodsReloadsOpenEditorsAndSavingTwoDoesNot) {
    StoreTitled(2);
    int heard = 0;
    QObject listener;
    QObject::connect(&CAppNotifier::Instance(), &CAppNotifier::goodsChanged, &listener, [&] { ++heard; });
    const struct {
        std::vector<int32_t> positions;
        int told;
    } cases[] = {{{0}, 1}, {{0, 1}, 0}};
    for (const auto& c : cases) {
        heard = 0;
        auto dialog = Batch(EOperation::Title, c.positions);
        AddTitlePrefix(*dialog, QStringLiteral("A"));
        ASSERT_TRUE(dialog->Save()) << (ui.messageBoxes.isEmpty() ? "" : ui.messageBoxes.back().text.toStdString());
        EXPECT_EQ(heard, c.told) << c.positions.size() << " goods";
    }
}

TEST_F(BatchEditTest, RedoReturnsToTheLoadedGoodsAndTheStartInputsAndDisablesSave) {
    StoreTitled(2);
    auto dialog = Batch(EOperation::Title, {0, 1});
    AddTitlePrefix(*dialog, QStringLiteral("新款"));
    dialog->Preview();
    ASSERT_EQ(dialog->WorkingGoods()[0].Title, QStringLiteral("新款纯棉短袖T恤1"));
    dialog->Redo();
    EXPECT_EQ(dialog->WorkingGoods()[0].Title, QStringLiteral("纯棉短袖T恤1"));
    EXPECT_EQ(Cell(*dialog, 0, 3), QString());
    EXPECT_FALSE(test::FindControl<QCheckBox>(FirstPage(*dialog), CBatEditLikeStringPage::kPrefixCheckId)->isChecked());
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
}

TEST_F(BatchEditTest, EveryTabOfEveryOperationHasACaption) {
    StoreTitled(1);
    // The pages whose caption is their own rather than the operation's; the others are checked non-empty.
    const std::map<EOperation, QString> own = {{EOperation::ShopCategories, QStringLiteral("店铺内类目")},
                                               {EOperation::PostageTemplate, QStringLiteral("邮费模版")}};
    for (int index = 0; index < batchedit::kOperationCount; ++index) {
        const auto operation = EOperation(index);
        if (!IsBatchOperationBuilt(operation))
            continue;
        auto dialog = Batch(operation, {0});
        ASSERT_GE(dialog->Tabs()->count(), 1) << index;
        for (int tab = 0; tab < dialog->Tabs()->count(); ++tab)
            EXPECT_FALSE(dialog->Tabs()->tabText(tab).trimmed().isEmpty()) << index << " tab " << tab;
        if (const auto found = own.find(operation); found != own.end()) {
            EXPECT_EQ(dialog->Tabs()->tabText(0), found->second) << index;
        }
    }
}

TEST_F(BatchEditTest, AnOperationNotBuiltOpensNoPageAndSavesNothing) {
    StoreTitled(1);
    for (int index = 0; index < batchedit::kOperationCount; ++index) {
        const auto operation = EOperation(index);
        if (IsBatchOperationBuilt(operation))
            continue;
        auto dialog = Batch(operation, {0});
        EXPECT_FALSE(dialog->IsOperationBuilt());
        EXPECT_EQ(dialog->Tabs()->count(), 0);
        EXPECT_FALSE(dialog->Save());
    }
}

}  // namespace
