// The field operations' apply rules as tables: the text change of title and seller code, the checks of
// every goods, the money change with its rounding and refusals, the quantity and the option operations.

#include "batchedit/FieldRules.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace batchedit;
using EText = STextChange::EMode;
using EMoney = SMoneyChange::EMode;

// Builds one goods per string and puts the string in both the title and the seller code, so the
// same list serves either text operation and can show that the field not asked for keeps its
// value.
std::vector<SGoodsRecord> GoodsWithTitles(std::initializer_list<QString> titles) {
    std::vector<SGoodsRecord> goods;
    for (const QString& title : titles) {
        SGoodsRecord record;
        record.Title = title;
        record.SellerCode = title;
        goods.push_back(record);
    }
    return goods;
}

TEST(BatchTextRule, EachModeChangesEveryGoodsAsAsked) {
    // The change is filled by position: mode, the two flags for prefix and suffix, their texts,
    // the find text, its replacement, and the new text. For Add the flags decide, not the texts:
    // "add nothing" carries both brackets but leaves the title alone. For ReplaceAll the flags are
    // set and still have no effect, so the result is the new text without brackets.
    const struct {
        const char* name;
        STextChange change;
        QString expected;
    } cases[] = {
        {"prefix",
         {EText::Add, true, false, QStringLiteral("新款"), QStringLiteral("X")},
         QStringLiteral("新款T恤 red")},
        {"suffix",
         {EText::Add, false, true, QStringLiteral("X"), QStringLiteral("包邮")},
         QStringLiteral("T恤 red包邮")},
        {"both", {EText::Add, true, true, QStringLiteral("["), QStringLiteral("]")}, QStringLiteral("[T恤 red]")},
        {"add nothing",
         {EText::Add, false, false, QStringLiteral("["), QStringLiteral("]")},
         QStringLiteral("T恤 red")},
        {"find is case-sensitive",
         {EText::FindReplace, false, false, {}, {}, QStringLiteral("Red"), QStringLiteral("blue")},
         QStringLiteral("T恤 red")},
        {"find replaces every match",
         {EText::FindReplace, false, false, {}, {}, QStringLiteral("e"), QStringLiteral("E")},
         QStringLiteral("T恤 rEd")},
        {"empty find changes nothing",
         {EText::FindReplace, false, false, {}, {}, {}, QStringLiteral("x")},
         QStringLiteral("T恤 red")},
        {"replace all",
         {EText::ReplaceAll, true, true, QStringLiteral("["), QStringLiteral("]"), {}, {}, QStringLiteral("新")},
         QStringLiteral("新")},
    };
    for (const auto& c : cases) {
        // Two equal goods, so that a change reaching only the first one fails the row.
        std::vector<SGoodsRecord> goods = GoodsWithTitles({QStringLiteral("T恤 red"), QStringLiteral("T恤 red")});
        ApplyTextChange(EOperation::Title, c.change, goods);
        for (const SGoodsRecord& record : goods) {
            EXPECT_EQ(record.Title, c.expected) << c.name;
            EXPECT_EQ(record.SellerCode, QStringLiteral("T恤 red")) << c.name << ": the seller code stays";
        }
    }
}

TEST(BatchTextRule, SellerCodePunctuationBecomesFullWidthInEveryText) {
    STextChange change{EText::ReplaceAll};
    // One of each mark that is converted: comma, colon, semicolon, single and double quote. Both
    // quotes become the closing full-width form, whatever their place in the text.
    change.NewText = QStringLiteral("A,B:C;D'E\"F");
    std::vector<SGoodsRecord> goods = GoodsWithTitles({QStringLiteral("x"), QStringLiteral("y")});
    // The conversion is done on the change before it is applied, so the order matters: the goods
    // receive text that is already converted.
    ApplyTextChange(EOperation::SellerCode, SanitizeSellerCodeChange(change), goods);
    for (const SGoodsRecord& record : goods)
        EXPECT_EQ(record.SellerCode, QStringLiteral("A，B：C；D’E”F"));
    // The prefix of an Add goes through the same conversion as the new text, so the caller need
    // not know which texts the mode uses.
    EXPECT_EQ(SanitizeSellerCodeChange({EText::Add, true, false, QStringLiteral("a,b")}).Prefix,
              QStringLiteral("a，b"));
}

TEST(BatchTextRule, EveryGoodsTitleAndSellerCodeIsCheckedNotTheFirstOnly) {
    const QString thirtyChinese = QString(30, QChar(0x8863));  // 60 bytes in the ANSI code page
    // The result is the index of the first goods with a bad title, or -1 when there is none.
    // Thirty characters of 2 bytes make exactly 60, which still passes; one more ASCII letter
    // makes 61 and fails. An empty title is bad as well, as the last row shows with index 1.
    const struct {
        std::vector<SGoodsRecord> goods;
        int badTitle;
    } titles[] = {
        {GoodsWithTitles({thirtyChinese, QStringLiteral("b")}), -1},
        {GoodsWithTitles({thirtyChinese + u'a', QStringLiteral("b")}), 0},
        {GoodsWithTitles({QStringLiteral("short"), thirtyChinese + u'a'}), 1},
        {GoodsWithTitles({QStringLiteral("short"), QString()}), 1},
    };
    for (const auto& c : titles)
        EXPECT_EQ(FindBadTitle(c.goods, 60), c.badTitle);

    // A code of 30 letters is the longest that passes here; the letter appended below makes 31,
    // and the index of that second goods comes back.
    std::vector<SGoodsRecord> codes = GoodsWithTitles({QString(30, u'a'), QString(30, u'b')});
    EXPECT_EQ(FindBadSellerCode(codes), -1);
    codes[1].SellerCode += u'c';
    EXPECT_EQ(FindBadSellerCode(codes), 1);
}

// Writes the same number into the four money fields, so a row of the table can name any of the
// money operations and start from the same values.
std::vector<SGoodsRecord> Priced(std::initializer_list<double> prices) {
    std::vector<SGoodsRecord> goods;
    for (const double price : prices) {
        SGoodsRecord record;
        record.Price = price;
        record.EMSPostFee = price;
        record.FastPostFee = price;
        record.Increment = price;
        goods.push_back(record);
    }
    return goods;
}

TEST(BatchMoneyRule, ValuesAreRoundedToCentsAndBadInputIsRefusedBeforeAnyGoodsChanges) {
    // Refusals come at two stages. Input that is no number, empty, below what the field accepts or
    // beyond the range is refused before any goods is touched, so the values stay 10 and 20. A
    // formula whose operand is accepted is calculated first and its results are judged afterwards,
    // so the refused values are already in the goods.
    const struct {
        const char* name;
        EOperation operation;
        // Divide by 3 shows the rounding: 10 / 3 gives 3.33 and 20 / 3 gives 6.67. An operand is
        // checked by itself, so adding 0.005 is refused although 10.005 would be a valid price.
        // With mode None the text is not looked at, and "abc" raises no refusal.
        SMoneyChange change;
        // The limits differ by field. The EMS fee may be set to 0 or fall to 0, while the price
        // and the increment must stay at 0.01 or more, and the express fee cannot be set to 0. The
        // highest accepted amount is 999999999.99.
        EMoneyRefusal refusal;
        // After a refused result these are the calculated values, not the old ones: 10 - 15 and 20
        // - 15 leave -5 and 5. A caller that gets such a refusal has to discard the goods it
        // passed in.
        std::vector<double> expected;  // the field of both goods afterwards
        // Index of the first goods whose result was refused, or -1 when nothing was refused or the
        // input itself was. Adding 999999989.99 takes the first goods to 999999999.99, just within
        // the range, and the second to 1000000009.99, so the index is 1.
        int goods = -1;
    } cases[] = {
        {"divide by 3",
         EOperation::Price,
         {EMoney::Formula, {}, QStringLiteral("3"), SMoneyChange::kDivide},
         EMoneyRefusal::None,
         {3.33, 6.67}},
        {"times 1.1",
         EOperation::Price,
         {EMoney::Formula, {}, QStringLiteral("1.1"), SMoneyChange::kMultiply},
         EMoneyRefusal::None,
         {11.0, 22.0}},
        {"plus",
         EOperation::Increment,
         {EMoney::Formula, {}, QStringLiteral(" 1 "), SMoneyChange::kAdd},
         EMoneyRefusal::None,
         {11.0, 21.0}},
        {"no operator",
         EOperation::Price,
         {EMoney::Formula, {}, QStringLiteral("2"), SMoneyChange::kNoOperator},
         EMoneyRefusal::None,
         {10.0, 20.0}},
        {"operand 0.005",
         EOperation::Price,
         {EMoney::Formula, {}, QStringLiteral("0.005"), SMoneyChange::kAdd},
         EMoneyRefusal::BadValue,
         {10.0, 20.0}},
        {"operand 0.005 for the EMS fee too",
         EOperation::EmsFee,
         {EMoney::Formula, {}, QStringLiteral("0.005"), SMoneyChange::kAdd},
         EMoneyRefusal::BadValue,
         {10.0, 20.0}},
        {"set EMS fee 0", EOperation::EmsFee, {EMoney::SetValue, QStringLiteral("0")}, EMoneyRefusal::None, {0.0, 0.0}},
        {"set price 0",
         EOperation::Price,
         {EMoney::SetValue, QStringLiteral("0")},
         EMoneyRefusal::BadValue,
         {10.0, 20.0}},
        {"set express fee 0",
         EOperation::ExpressFee,
         {EMoney::SetValue, QStringLiteral("0")},
         EMoneyRefusal::BadValue,
         {10.0, 20.0}},
        {"set value rounded",
         EOperation::Price,
         {EMoney::SetValue, QStringLiteral("12.499")},
         EMoneyRefusal::None,
         {12.5, 12.5}},
        {"empty value", EOperation::Price, {EMoney::SetValue, QString()}, EMoneyRefusal::BadValue, {10.0, 20.0}},
        {"value no number",
         EOperation::Price,
         {EMoney::SetValue, QStringLiteral("12元")},
         EMoneyRefusal::NotNumber,
         {10.0, 20.0}},
        {"operand no number",
         EOperation::Price,
         {EMoney::Formula, {}, QStringLiteral("abc"), SMoneyChange::kAdd},
         EMoneyRefusal::NotNumber,
         {10.0, 20.0}},
        {"price falls below a cent",
         EOperation::Price,
         {EMoney::Formula, {}, QStringLiteral("15"), SMoneyChange::kSubtract},
         EMoneyRefusal::PriceTooLow,
         {-5.0, 5.0},
         0},
        {"fee falls below 0",
         EOperation::EmsFee,
         {EMoney::Formula, {}, QStringLiteral("15"), SMoneyChange::kSubtract},
         EMoneyRefusal::FeeNegative,
         {-5.0, 5.0},
         0},
        {"fee falls to 0",
         EOperation::EmsFee,
         {EMoney::Formula, {}, QStringLiteral("10"), SMoneyChange::kSubtract},
         EMoneyRefusal::None,
         {0.0, 10.0}},
        {"nothing chosen", EOperation::Price, {EMoney::None, QStringLiteral("abc")}, EMoneyRefusal::None, {10.0, 20.0}},
        // A set value is judged as typed, before it is rounded to a cent.
        {"set price 0.005",
         EOperation::Price,
         {EMoney::SetValue, QStringLiteral("0.005")},
         EMoneyRefusal::BadValue,
         {10.0, 20.0}},
        {"set increment 0.009",
         EOperation::Increment,
         {EMoney::SetValue, QStringLiteral("0.009")},
         EMoneyRefusal::BadValue,
         {10.0, 20.0}},
        {"set EMS fee -0.004",
         EOperation::EmsFee,
         {EMoney::SetValue, QStringLiteral("-0.004")},
         EMoneyRefusal::BadValue,
         {10.0, 20.0}},
        {"set price 0.01",
         EOperation::Price,
         {EMoney::SetValue, QStringLiteral("0.01")},
         EMoneyRefusal::None,
         {0.01, 0.01}},
        // The bid increment is held to a cent as the price is.
        {"increment falls below a cent",
         EOperation::Increment,
         {EMoney::Formula, {}, QStringLiteral("100"), SMoneyChange::kSubtract},
         EMoneyRefusal::PriceTooLow,
         {-90.0, -80.0},
         0},
        {"increment falls to a cent",
         EOperation::Increment,
         {EMoney::Formula, {}, QStringLiteral("9.99"), SMoneyChange::kSubtract},
         EMoneyRefusal::None,
         {0.01, 10.01}},
        // Results and values stay finite and within what the marketplace takes.
        {"times 1e308",
         EOperation::Price,
         {EMoney::Formula, {}, QStringLiteral("1e308"), SMoneyChange::kMultiply},
         EMoneyRefusal::TooHigh,
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
         0},
        {"times 1e300",
         EOperation::ExpressFee,
         {EMoney::Formula, {}, QStringLiteral("1e300"), SMoneyChange::kMultiply},
         EMoneyRefusal::TooHigh,
         {1e301, 2e301},
         0},
        {"plus passing the range on the second goods",
         EOperation::Price,
         {EMoney::Formula, {}, QStringLiteral("999999989.99"), SMoneyChange::kAdd},
         EMoneyRefusal::TooHigh,
         {999999999.99, 1000000009.99},
         1},
        {"set price at the range",
         EOperation::Price,
         {EMoney::SetValue, QStringLiteral("999999999.99")},
         EMoneyRefusal::None,
         {999999999.99, 999999999.99}},
        {"set price beyond the range",
         EOperation::Price,
         {EMoney::SetValue, QStringLiteral("1000000000")},
         EMoneyRefusal::TooHigh,
         {10.0, 20.0}},
        {"set EMS fee 1e300",
         EOperation::EmsFee,
         {EMoney::SetValue, QStringLiteral("1e300")},
         EMoneyRefusal::TooHigh,
         {10.0, 20.0}},
    };
    for (const auto& c : cases) {
        // Fresh goods for each row, because even a refused change can leave new values in them.
        std::vector<SGoodsRecord> goods = Priced({10.0, 20.0});
        const SMoneyResult result = ApplyMoneyChange(c.operation, c.change, goods);
        EXPECT_EQ(result.Refusal, c.refusal) << c.name;
        EXPECT_EQ(result.Goods, c.goods) << c.name;
        // The comparison allows only a few units in the last binary place, so an unrounded 3.3333
        // would fail against 3.33, while the infinity from 10 * 1e308 equals the expected
        // infinity.
        for (size_t i = 0; i < goods.size(); ++i)
            EXPECT_DOUBLE_EQ(ShownMoneyField(c.operation, goods[i]), c.expected[i]) << c.name << " goods " << i;
        // Only this refusal is required to come with a text; the content of that text is left
        // open.
        if (c.refusal == EMoneyRefusal::NotNumber) {
            EXPECT_FALSE(result.Text.isEmpty()) << c.name;
        }
    }
}

TEST(BatchQuantityRule, OnlyAWholeNumberAbove0IsAQuantity) {
    const struct {
        QString text;
        // Empty stands for a refused text. Nothing is repaired on the way: 2.5 is not cut to 2,
        // and 0 or -1 is not raised to 1, while spaces around the number are accepted.
        std::optional<int32_t> quantity;
    } cases[] = {{QStringLiteral("12"), 12},
                 {QStringLiteral(" 3 "), 3},
                 {QStringLiteral("0"), std::nullopt},
                 {QStringLiteral("-1"), std::nullopt},
                 {QStringLiteral("2.5"), std::nullopt},
                 {QStringLiteral("十"), std::nullopt},
                 {QString(), std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseQuantity(c.text), c.quantity) << c.text.toStdString();
}

TEST(BatchOptionRule, NewGoodsInAPrepayCategoryAreStoredSecondHand) {
    std::vector<SGoodsRecord> goods(4);
    for (size_t i = 0; i < goods.size(); ++i)
        goods[i].CategoryId = int64_t(i);  // category i answers i
    // Stands in for the category lookup and returns the category id itself, so the four goods
    // cover the answers 0 to 3 in one call.
    const auto prepay = [](int64_t categoryId) { return int(categoryId); };
    // Choice 0 is stored as it is only where the lookup answers 0; the answers 1, 2 and 3 turn it
    // into 1.
    ApplyOption(EOperation::StuffStatus, 0, goods, prepay);
    EXPECT_EQ(goods[0].StuffStatus, 0);
    for (size_t i = 1; i < goods.size(); ++i)
        EXPECT_EQ(goods[i].StuffStatus, 1) << "category answering " << i;
    // The lookup changes choice 0 alone: the goods whose category answers 3 takes choice 2
    // unchanged.
    ApplyOption(EOperation::StuffStatus, 2, goods, prepay);
    EXPECT_EQ(goods[3].StuffStatus, 2);
}

TEST(BatchOptionRule, ShippingPayerDropsTheTemplateAuctionTypeAndDurationTakeTheChoice) {
    std::vector<SGoodsRecord> goods(1);
    // A template is set beforehand so that the 0 expected below shows it was cleared and not just
    // never filled.
    goods[0].PostPageId = 7;
    goods[0].ShippingOption = 1;
    // No category lookup is handed over for the operations in this test; their results depend on
    // the choice alone.
    ApplyOption(EOperation::ShippingPayer, 1, goods, {});
    EXPECT_EQ(goods[0].GetShippingMode(), 1);
    EXPECT_EQ(goods[0].PostPageId, 0);
    // The auction type is kept as a letter code, so choice 0 has to arrive as "a", while the
    // duration below is stored as the number chosen.
    ApplyOption(EOperation::AuctionType, 0, goods, {});
    EXPECT_EQ(goods[0].AuctionType, QStringLiteral("a"));
    ApplyOption(EOperation::Duration, 14, goods, {});
    EXPECT_EQ(goods[0].Duration, 14);
}

}  // namespace
