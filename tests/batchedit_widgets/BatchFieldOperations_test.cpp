// The field operations in the real dialog over a real member: the money page's Calculate (two Previews of
// "+1" add one; ÷3 stored in cents), its refusals naming the goods with nothing stored, the seller code's
// comma, the title checked on every goods, the quantity and an option with its list.

#include "batchedit/BatchGoods.h"
#include "batchedit/widgets/BatEditFieldPages.h"
#include "batchedit/widgets/BatEditLikeStringPage.h"
#include "tests/batchedit_widgets/BatchEditFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <numeric>

#include <gtest/gtest.h>

namespace {

using batchedit::EOperation;
using test::BatchEditTest;
using test::FindControl;

// Qt emits textEdited only for what a user types, so setText alone would leave a page that listens
// to that signal unaware; the explicit emit stands in for the typing. The ASSERT returns from this
// helper alone: with a missing control the failure is recorded and the calling test goes on.
void Type(QWidget* page, int id, const QString& text) {
    QLineEdit* edit = FindControl<QLineEdit>(page, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
    emit edit->textEdited(text);
}

// The formula mode with an operator (its data) and operand.
void Formula(CBatEditMainDlg& dialog, int operatorData, const QString& operand) {
    QWidget* page = dialog.Pages().front();
    // The radio is switched before the operator and operand are entered, so the page is already in
    // formula mode when the operand's textEdited arrives.
    FindControl<QRadioButton>(page, CBatEditLikePricePage::kFormulaRadioId)->setChecked(true);
    auto* combo = FindControl<QComboBox>(page, CBatEditLikePricePage::kOperatorComboId);
    // The operator is found by its item data and not by its row, so the tests keep working if the
    // combo is reordered. An unknown value gives -1, which clears the selection.
    combo->setCurrentIndex(combo->findData(operatorData));
    Type(page, CBatEditLikePricePage::kOperandEditId, operand);
}

class BatchFieldTest : public BatchEditTest {
protected:
    // Seeds and titles count from 1 while the returned ids and stock positions count from 0: the
    // goods at ids[2] is titled 纯棉短袖T恤3. The goods share AuctionType "b", so they differ in price
    // and title.
    std::vector<QString> StorePriced(std::initializer_list<double> prices) {
        std::vector<QString> ids;
        int n = 0;
        for (const double price : prices) {
            ++n;
            ids.push_back(StoreGoods(n, [&](SGoodsRecord& goods) {
                goods.Title = QStringLiteral("纯棉短袖T恤%1").arg(n);
                goods.Price = price;
                goods.AuctionType = QStringLiteral("b");
            }));
        }
        return ids;
    }
};

// Calculate works from the loaded price and not from its last result: 10.00 + 1 gives 11.00 after
// two Previews, where a running sum would give 12.00. Column 2 goes on showing the loaded value,
// column 3 the new one.
TEST_F(BatchFieldTest, TwoCalculationsOfPlusOneAddOneAndSaveStoresCents) {
    const std::vector<QString> ids = StorePriced({10.0, 20.0});
    auto dialog = Batch(EOperation::Price, {0, 1});
    EXPECT_EQ(dialog->PreviewButton()->text(), QStringLiteral("计算(&C)"));
    Formula(*dialog, 1, QStringLiteral("1"));
    dialog->Preview();
    dialog->Preview();
    EXPECT_EQ(Cell(*dialog, 0, 3), QStringLiteral("11.00元"));
    EXPECT_EQ(Cell(*dialog, 1, 2), QStringLiteral("20.00元"));

    // Operator 4 divides, again from the loaded prices: 10.00 / 3 is 3.33, while the 11.00
    // previewed before would give 3.67. For the second goods 20.00 / 3 = 6.666… is stored as 6.67,
    // so the result is rounded and not cut off. Save after Preview does not divide a second time.
    Formula(*dialog, 4, QStringLiteral("3"));
    dialog->Preview();
    EXPECT_EQ(Cell(*dialog, 0, 3), QStringLiteral("3.33元"));
    ASSERT_TRUE(dialog->Save());
    EXPECT_DOUBLE_EQ(Stored(ids[0]).Price, 3.33);
    EXPECT_DOUBLE_EQ(Stored(ids[1]).Price, 6.67);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST_F(BatchFieldTest, RefusedMoneyInputShowsWhyNamesTheGoodsAndStoresNothing) {
    const struct {
        const char* name;
        int operatorData;  // 0: set a value
        QString text;
        QString message;
    } cases[] = {
        {"no number", 1, QStringLiteral("abc"), QStringLiteral("“abc”不是有效的数字，请输入数字。")},
        {"operand below a cent", 1, QStringLiteral("0.005"), QStringLiteral("无效的操作数")},
        {"price 0", 0, QStringLiteral("0"), QStringLiteral("无效的操作数")},
        {"price falls below a cent", 2, QStringLiteral("15"),
         QStringLiteral("宝贝的价格不能低于0.01元。\n宝贝：纯棉短袖T恤1")},
    };
    const std::vector<QString> ids = StorePriced({10.0, 20.0});
    // A new dialog for each case keeps one refused input from reaching the next. Save is called
    // without a Preview, so it has to make these checks itself. In the last case 10.00 - 15 falls
    // below 0.01 for the first goods; 20.00 - 15 = 5.00 would be valid, yet the second goods is
    // not stored either.
    for (const auto& c : cases) {
        ui.messageBoxes.clear();
        auto dialog = Batch(EOperation::Price, {0, 1});
        if (c.operatorData)
            Formula(*dialog, c.operatorData, c.text);
        else
            Type(dialog->Pages().front(), CBatEditLikePricePage::kValueEditId, c.text);
        EXPECT_FALSE(dialog->Save()) << c.name;
        ASSERT_EQ(ui.messageBoxes.size(), 1) << c.name;
        EXPECT_EQ(ui.messageBoxes[0].text, c.message) << c.name;
        EXPECT_DOUBLE_EQ(Stored(ids[0]).Price, 10.0) << c.name;
        EXPECT_DOUBLE_EQ(Stored(ids[1]).Price, 20.0) << c.name;
    }
}

TEST_F(BatchFieldTest, ATitleTooLongOnALaterGoodsRefusesSaveNamingIt) {
    // With two bytes to a Chinese character, 29 of them make 58; the prefix adds 2 + 1 and brings
    // this goods to 61. The first goods reaches only 5 bytes, so the refusal has to come from
    // checking beyond the first row.
    const QString twentyNine = QString(29, QChar(0x8863));
    const std::vector<QString> ids = {StoreGoods(1, [](SGoodsRecord& g) { g.Title = QStringLiteral("短"); }),
                                      StoreGoods(2, [&](SGoodsRecord& g) { g.Title = twentyNine; })};
    auto dialog = Batch(EOperation::Title, {0, 1});
    QWidget* page = dialog->Pages().front();
    FindControl<QCheckBox>(page, CBatEditLikeStringPage::kPrefixCheckId)->setChecked(true);
    Type(page, CBatEditLikeStringPage::kPrefixEditId, QStringLiteral("新a"));  // 61 bytes on the second
    EXPECT_FALSE(dialog->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    // The message names the goods by its loaded title, without the prefix, so the seller can find
    // it in the list.
    EXPECT_TRUE(ui.messageBoxes[0].text.endsWith(QStringLiteral("宝贝：") + twentyNine))
        << ui.messageBoxes[0].text.toStdString();
    EXPECT_EQ(Stored(ids[0]).Title, QStringLiteral("短"));
}

TEST_F(BatchFieldTest, SellerCodeCommaIsStoredFullWidthInEveryGoods) {
    const std::vector<QString> ids = StorePriced({1.0, 2.0});
    auto dialog = Batch(EOperation::SellerCode, {0, 1});
    EXPECT_EQ(dialog->Tabs()->tabText(0), QStringLiteral("商家编码"));
    QWidget* page = dialog->Pages().front();
    // Replace-all makes the typed text the whole new code, whatever each goods held before. That
    // is why one expected value fits both goods below.
    FindControl<QRadioButton>(page, CBatEditLikeStringPage::kReplaceAllRadioId)->setChecked(true);
    Type(page, CBatEditLikeStringPage::kNewTextEditId, QStringLiteral("AB,12"));
    ASSERT_TRUE(dialog->Save());
    for (const QString& id : ids)
        EXPECT_EQ(Stored(id).SellerCode, QStringLiteral("AB，12"));
}

// Two dialogs run one after the other over the same goods. The loop at the end also shows that
// saving the duration keeps the quantity written by the first dialog.
TEST_F(BatchFieldTest, QuantityAndDurationAreStoredForEveryGoods) {
    const std::vector<QString> ids = StorePriced({1.0, 2.0});
    {
        auto dialog = Batch(EOperation::Quantity, {0, 1});
        Type(dialog->Pages().front(), CBatEditQuantityPage::kQuantityEditId, QStringLiteral("0"));
        // A refused Save leaves the dialog usable: the same dialog takes 25 after it has turned
        // down 0.
        EXPECT_FALSE(dialog->Save());
        EXPECT_EQ(ui.messageBoxes.back().text, QStringLiteral("输入了错误的宝贝数量！"));
        Type(dialog->Pages().front(), CBatEditQuantityPage::kQuantityEditId, QStringLiteral("25"));
        ASSERT_TRUE(dialog->Save());
    }
    {
        auto dialog = Batch(EOperation::Duration, {0, 1});
        auto* combo = FindControl<QComboBox>(dialog->Pages().front(), CBatEditLikeOptionPage::kOptionComboId);
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(1), QStringLiteral("14天"));
        // The list of durations opens with no entry selected, and Save fails instead of falling
        // back on the first one.
        EXPECT_FALSE(dialog->Save()) << "nothing chosen";
        combo->setCurrentIndex(1);
        dialog->Preview();
        EXPECT_EQ(Cell(*dialog, 0, 3), QStringLiteral("14天"));
        ASSERT_TRUE(dialog->Save());
    }
    for (const QString& id : ids) {
        EXPECT_EQ(Stored(id).Quantity, 25);
        EXPECT_EQ(Stored(id).Duration, 14);
        EXPECT_EQ(Stored(id).UploadStatus, 200);
    }
}

}  // namespace

namespace {

TEST_F(BatchFieldTest, PriceOnFiveGoodsTwoWithSkuRowsListsThreeNotesTwoAndSavesThree) {
    const std::vector<QString> ids = StorePriced({1.0, 2.0, 3.0, 4.0, 5.0});
    // Indexes 1 and 3 are goods 2 and 4. One SKU row each is enough to take them out of the price
    // operation.
    for (const size_t withSkus : {size_t(1), size_t(3)}) {
        SSkuUnit sku;
        sku.GoodsId = ids[withSkus];
        sku.Price = 9;
        sku.Quantity = 1;
        sku.Properties = QStringLiteral("1627207:28320");
        user->GetUserDB()->UpdateOrInsertSkuUnit(sku);
    }
    auto dialog = Batch(EOperation::Price, {0, 1, 2, 3, 4});
    ASSERT_EQ(dialog->GoodsList()->rowCount(), 3);
    // These are stock positions and not list rows. With positions 1 and 3 left out, list row 1
    // stands for position 2, which is why its title ends in 3.
    EXPECT_EQ(dialog->SelectedPositions(), (std::vector<int32_t>{0, 2, 4}));
    auto* note = FindControl<QLabel>(dialog->Pages().front(), CBatEditLikePricePage::kNoteLabelId);
    EXPECT_TRUE(note->text().contains(QStringLiteral("故有 2 个宝贝不能编辑"))) << note->text().toStdString();
    EXPECT_EQ(Cell(*dialog, 1, 1), QStringLiteral("纯棉短袖T恤3"));
    Type(dialog->Pages().front(), CBatEditLikePricePage::kValueEditId, QStringLiteral("8.8"));
    ASSERT_TRUE(dialog->Save());
    // Goods 2 and 4 keep 2.0 and 4.0: a goods left out of the list is not touched by Save.
    const double expected[] = {8.8, 2.0, 8.8, 4.0, 8.8};
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_DOUBLE_EQ(Stored(ids[i]).Price, expected[i]) << i;
}

// With nothing left to edit the page is still built, but its inputs are disabled. The SKU row here
// has no price or quantity set, so the row's presence alone decides.
TEST_F(BatchFieldTest, PriceOnGoodsThatAllHaveSkuRowsDisablesThePage) {
    const std::vector<QString> ids = StorePriced({1.0});
    SSkuUnit sku;
    sku.GoodsId = ids[0];
    sku.Properties = QStringLiteral("1627207:28320");
    user->GetUserDB()->UpdateOrInsertSkuUnit(sku);
    auto dialog = Batch(EOperation::Price, {0});
    EXPECT_EQ(dialog->GoodsList()->rowCount(), 0);
    QWidget* page = dialog->Pages().front();
    EXPECT_FALSE(FindControl<QLineEdit>(page, CBatEditLikePricePage::kValueEditId)->isEnabled());
    EXPECT_FALSE(FindControl<QRadioButton>(page, CBatEditLikePricePage::kFormulaRadioId)->isEnabled());
}

// The price and the quantity of goods with sale properties are their SKUs': the pages leave those goods
// out and name them, the first ten with the count of the rest, beside why.
TEST_F(BatchFieldTest, PriceAndQuantityPagesNameTheGoodsWithSalePropertiesTheyLeaveOut) {
    const std::vector<QString> ids = StorePriced({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    // Starts at ids[1], so goods 1 never gets a SKU row. The second call, with 11, covers goods 2
    // and 3 again; the pages then report 11 left out and not 13, because they count goods.
    auto withSkus = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            SSkuUnit sku;
            sku.GoodsId = ids[i + 1];
            sku.Price = 9;
            sku.Quantity = 1;
            sku.Properties = QStringLiteral("1627207:28320");
            user->GetUserDB()->UpdateOrInsertSkuUnit(sku);
        }
    };
    struct SCase {
        EOperation operation;
        int noteId;
    };
    const SCase cases[] = {{EOperation::Price, CBatEditLikePricePage::kNoteLabelId},
                           {EOperation::Quantity, CBatEditQuantityPage::kNoteLabelId}};
    std::vector<int32_t> all(ids.size());
    std::iota(all.begin(), all.end(), 0);
    withSkus(2);  // goods 2 and 3
    for (const SCase& c : cases) {
        auto dialog = Batch(c.operation, all);
        ASSERT_EQ(dialog->GoodsList()->rowCount(), 11);
        const QString note = FindControl<QLabel>(dialog->Pages().front(), c.noteId)->text();
        EXPECT_TRUE(note.contains(QStringLiteral("故有 2 个宝贝不能编辑"))) << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("没有修改的宝贝："))) << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("“纯棉短袖T恤2”"))) << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("“纯棉短袖T恤3”"))) << note.toStdString();
        // Each name stands in “ ”, so counting the opening mark counts the names. Two fit below
        // the limit, hence no "……".
        EXPECT_EQ(note.count(u'“'), 2) << note.toStdString();
        EXPECT_FALSE(note.contains(QStringLiteral("……"))) << note.toStdString();
    }
    withSkus(11);  // goods 2 to 12
    for (const SCase& c : cases) {
        auto dialog = Batch(c.operation, all);
        // 13 goods less 11 leaves goods 1 and 13, the two on either side of the range.
        ASSERT_EQ(dialog->GoodsList()->rowCount(), 2);
        const QString note = FindControl<QLabel>(dialog->Pages().front(), c.noteId)->text();
        EXPECT_EQ(note.count(u'“'), batchedit::kNamedLeftOut) << note.toStdString();
        EXPECT_TRUE(note.endsWith(QStringLiteral("……共11个"))) << note.toStdString();
        // The closing mark is part of the searched text; without it 恤1 would also match 恤10 and
        // 恤11, which do have SKU rows.
        EXPECT_FALSE(note.contains(QStringLiteral("“纯棉短袖T恤1”"))) << note.toStdString();
        EXPECT_FALSE(note.contains(QStringLiteral("“纯棉短袖T恤13”"))) << note.toStdString();
    }
}

}  // namespace
