/*
 * Checks the messages raised about a goods record: a checker appends a numbered line for a problem
 * to the caller's text and returns a line count. Table cases start from a passing record, change a
 * little and compare the whole text with lines built from the built-in language, so wording, order
 * and numbers are all fixed. The record checks number from 1, while the description and SKU price
 * checks continue from a count they are given. The ISBN test also needs the fixture's store,
 * because it saves a category property first.
 */
#include "goodseditor/GoodsChecks.h"

#include "common/MainLanguage.h"
#include "common/TextFormat.h"
#include "tests/goodseditor/EditorStoreFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using test::FullGoodsRecord;

// A goods that passes every check: fixed price, buyer pays with both fees, a main picture.
SGoodsRecord PassingGoods() {
    SGoodsRecord goods = FullGoodsRecord();
    goods.AuctionType = QStringLiteral("b");
    goods.GoodsGroupId = QStringLiteral("G");
    // Without a template the two post fees are required, so the fee cases below depend on this 0;
    // the template case sets 3 and gets no fee line.
    goods.PostPageId = 0;
    goods.ShippingOption = 1;
    // With no input properties there is no ISBN to judge. The ISBN test fills both fields again.
    goods.InputPropIds.clear();
    goods.InputPropStr.clear();
    return goods;
}

// The main picture is the entry under key 0. State 2 passes, while state 3 is reported just like a
// missing entry.
std::map<int32_t, SPicUnit> MainPicture(int32_t state = 2) {
    SPicUnit picture;
    picture.Name = QStringLiteral("0123456789abcdef0123456789abcdef");
    picture.ImgStatus = state;
    return {{0, picture}};
}

// Builds the expected line from the built-in text of a message. The first argument is the line's
// number, followed by the figures or names the message quotes.
QString Line(QString SMessageTexts::*key, XArgs args) {
    return FormatText(CMainLanguage::BuiltIn().Messages.*key, CMainLanguage::BuiltIn().Messages.*key, args);
}

// The character takes 2 bytes in GBK, so a count of 30 gives a title of 60 bytes, which passes,
// and 31 gives 62, which does not.
QString Chinese(int count) { return QString(count, QChar(0x5B9D)); }  // 宝

class GoodsChecksTest : public test::EditorStoreTest {};

TEST_F(GoodsChecksTest, EachProblemIsOneLineNumberedInCheckOrder) {
    using M = SMessageTexts;
    // The set function breaks a passing goods, and the two texts hold what ValidateBasicRecord and
    // ValidateMarketLimits must append for it. A row that leaves out the refusals expects none.
    struct Case {
        const char* name;
        std::function<void(SGoodsRecord&, SBasicPageValues&, std::map<int32_t, SPicUnit>&)> set;
        QString lines;
        // What the marketplace refuses, apart from the lines the seller may save over.
        QString refusals = QString();
    };
    const Case cases[] = {
        {"passing", [](auto&, auto&, auto&) {}, QString()},
        {"60-byte title", [](SGoodsRecord& g, auto&, auto&) { g.Title = Chinese(30); }, QString()},
        {"62-byte title", [](SGoodsRecord& g, auto&, auto&) { g.Title = Chinese(31); },
         Line(&M::InvalidGoodsTitleLength, {1, 62})},
        {"empty title", [](SGoodsRecord& g, auto&, auto&) { g.Title.clear(); },
         Line(&M::InvalidGoodsTitleLength, {1, 0})},
        // A character outside the code page counts 2 bytes, not 1 as its '?': 58 + 2 + 1.
        {"title outside GBK", [](SGoodsRecord& g, auto&, auto&) { g.Title = Chinese(29) + QString::fromUtf8("😀a"); },
         Line(&M::InvalidGoodsTitleLength, {1, 61})},
        {"no group, no location, no category",
         [](SGoodsRecord& g, auto&, auto&) {
             // The order of these assignments does not matter: the lines come in the order of the
             // checks, group 1, location 2, category 3. An empty city is enough for the location
             // line, as the province stays filled.
             g.GoodsGroupId.clear();
             g.City.clear();
             g.CategoryId = 0;
         },
         Line(&M::Err_BscEdt_Category, {1}) + Line(&M::Err_BscEdt_Location, {2}) +
             Line(&M::Err_BscEdt_NoneCategoryId, {3})},
        {"quantity and fixed price",
         [](SGoodsRecord& g, auto&, auto&) {
             // A quantity of 0 is a problem of the basic checks and not of the market limit, so
             // this row expects no refusal. A price of half a cent does not count as a price.
             g.Quantity = 0;
             g.Price = 0.005;
         },
         Line(&M::Err_BscEdt_Quantity, {1}) + Line(&M::Err_BscEdt_Price, {2})},
        // The SKU rows' sum shown in the quantity field: one beyond the marketplace's limit is refused with
        // the limit, whatever the number of its digits, as is a quantity stored beyond it; it is no missing
        // quantity.
        {"quantity of the SKU sum at the limit",
         [](SGoodsRecord& g, SBasicPageValues& v, auto&) {
             // The limit itself, 999999, is still accepted; the next row goes one higher and is
             // refused.
             v.QuantityText = QStringLiteral("999999");
             g.Quantity = 999999;
         },
         QString()},
        {"quantity of the SKU sum one beyond the limit",
         [](SGoodsRecord& g, SBasicPageValues& v, auto&) {
             v.QuantityText = QStringLiteral("1000000");
             g.Quantity = 1000000;
         },
         QString(), Line(&M::Err_BscEdt_QuantityLimit, {1, 999999})},
        {"quantity beyond the range of a whole number",
         [](SGoodsRecord& g, SBasicPageValues& v, auto&) {
             // This is one more than INT32_MAX, so the record can hold just the largest int while
             // the field's text shows the real figure.
             v.QuantityText = QStringLiteral("2147483648");
             g.Quantity = INT32_MAX;
         },
         QString(), Line(&M::Err_BscEdt_QuantityLimit, {1, 999999})},
        {"quantity far beyond the limit",
         [](SGoodsRecord& g, SBasicPageValues& v, auto&) {
             // The number is 2^32 + 10. Cut to 32 bits it would read as 10 and pass, so this row
             // fails if the text is judged by a wrapped value. The blank and the zeros in front
             // must not hide its size either.
             v.QuantityText = QStringLiteral(" 0004294967306");
             g.Quantity = INT32_MAX;
         },
         QString(), Line(&M::Err_BscEdt_QuantityLimit, {1, 999999})},
        {"quantity with leading zeros at the limit",
         [](SGoodsRecord& g, SBasicPageValues& v, auto&) {
             // Nine digits, but a value of 999999: the limit applies to the value and not to the
             // length of the text.
             v.QuantityText = QStringLiteral("000999999");
             g.Quantity = 999999;
         },
         QString()},
        {"stored quantity beyond the limit, field untouched",
         [](SGoodsRecord& g, auto&, auto&) { g.Quantity = 1250000; }, QString(),
         Line(&M::Err_BscEdt_QuantityLimit, {1, 999999})},
        {"quantity beyond the limit beside a missing title",
         [](SGoodsRecord& g, SBasicPageValues& v, auto&) {
             // Both lines carry number 1, because the two functions write into separate texts and
             // count separately.
             g.Title.clear();
             v.QuantityText = QStringLiteral("1000000");
             g.Quantity = 1000000;
         },
         Line(&M::InvalidGoodsTitleLength, {1, 0}), Line(&M::Err_BscEdt_QuantityLimit, {1, 999999})},
        {"auction quantity beyond the limit",
         [](SGoodsRecord& g, auto&, auto&) {
             g.AuctionType = QStringLiteral("a");
             g.Quantity = 1000000;
         },
         QString(), Line(&M::Err_BscEdt_QuantityLimit, {1, 999999})},
        {"auction price 0.005, increment 0",
         [](SGoodsRecord& g, auto&, auto&) {
             // An increment of 0 is accepted, so the price alone is reported, with the auction's
             // own message instead of the fixed price one.
             g.AuctionType = QStringLiteral("a");
             g.Price = 0.005;
             g.Increment = 0;
         },
         Line(&M::Err_BscEdt_PriceAtBeginAuction, {1})},
        {"auction increment -1",
         [](SGoodsRecord& g, auto&, auto&) {
             g.AuctionType = QStringLiteral("a");
             g.Increment = -1;
         },
         Line(&M::Err_BscEdt_IncrementForAuction, {1})},
        {"buyer pays without fees",
         [](SGoodsRecord& g, auto&, auto&) {
             // The ordinary and the fast fee have a line each, while a missing EMS fee adds none.
             g.OrdinaryPostFee = 0;
             g.FastPostFee = 0;
             g.EMSPostFee = 0;
         },
         Line(&M::Err_BscEdt_OrdinaryFeeForPost, {1}) + Line(&M::Err_BscEdt_FastFeeForPost, {2})},
        {"seller pays without fees",
         [](SGoodsRecord& g, auto&, auto&) {
             // With shipping option 2 missing fees are no problem; the same zeros under option 1
             // gave two lines above.
             g.ShippingOption = 2;
             g.OrdinaryPostFee = 0;
             g.FastPostFee = 0;
         },
         QString()},
        {"template without fees",
         [](SGoodsRecord& g, auto&, auto&) {
             g.PostPageId = 3;
             g.OrdinaryPostFee = 0;
         },
         QString()},
        {"cleared main picture", [](auto&, auto&, std::map<int32_t, SPicUnit>& p) { p = MainPicture(3); },
         Line(&M::Err_BscEdt_PictureNotBeFound, {1})},
        {"no main picture", [](auto&, auto&, std::map<int32_t, SPicUnit>& p) { p.clear(); },
         Line(&M::Err_BscEdt_PictureNotBeFound, {1})},
        {"condition must be new",
         [](SGoodsRecord& g, SBasicPageValues& v, auto&) {
             // Status 0 with a condition text other than 全新 gives the must-be-new line. The
             // missing required properties share a single line, their names joined by a comma and
             // a blank.
             g.StuffStatus = 0;
             v.PropertyEditor = SPropertyEditorValues{};
             v.PropertyEditor->ConditionText = QStringLiteral("九成新");
             v.PropertyEditor->MissingRequired = {QStringLiteral("品牌"), QStringLiteral("货号")};
         },
         Line(&M::Err_PropertyMustNew, {1}) + Line(&M::Err_BscEdt_Property, {2, QStringLiteral("品牌, 货号")})},
        {"condition must not be new",
         [](SGoodsRecord& g, SBasicPageValues& v, auto&) {
             // The opposite clash: status 1 beside the text 全新.
             g.StuffStatus = 1;
             v.PropertyEditor = SPropertyEditorValues{};
             v.PropertyEditor->ConditionText = QStringLiteral("全新");
         },
         Line(&M::Err_PropertyMustNotNew, {1})},
        {"title and picture numbered 1 and 2",
         [](SGoodsRecord& g, auto&, std::map<int32_t, SPicUnit>& p) {
             // The title is checked first and the picture later, yet the picture gets number 2:
             // numbers count the problems found, not the checks passed on the way.
             g.Title.clear();
             p.clear();
         },
         Line(&M::InvalidGoodsTitleLength, {1, 0}) + Line(&M::Err_BscEdt_PictureNotBeFound, {2})},
    };
    for (const Case& c : cases) {
        SGoodsRecord goods = PassingGoods();
        SBasicPageValues values;
        std::map<int32_t, SPicUnit> pictures = MainPicture();
        c.set(goods, values, pictures);
        // Text already present must survive and must not shift the numbering, which still begins
        // at 1.
        QString errors = QStringLiteral("before\r\n");
        const int32_t lines = ValidateBasicRecord(goods, values, pictures, errors);
        EXPECT_EQ(errors, QStringLiteral("before\r\n") + c.lines) << c.name;
        // The return value counts the appended lines alone; the line that was there before is not
        // included.
        EXPECT_EQ(lines, c.lines.count(QStringLiteral("\r\n"))) << c.name;
        QString refusals = QStringLiteral("before\r\n");
        const int32_t refused = ValidateMarketLimits(goods, values, refusals);
        EXPECT_EQ(refusals, QStringLiteral("before\r\n") + c.refusals) << c.name;
        EXPECT_EQ(refused, c.refusals.count(QStringLiteral("\r\n"))) << c.name;
    }
}

TEST_F(GoodsChecksTest, PointsMustBeAWholeNumberFromOneToAThousandWhenTheMemberMayGiveThem) {
    struct Case {
        // Unset means that the page gives no points text, which is different from an empty text:
        // the empty one is refused.
        std::optional<QString> text;
        bool accepted;
    };
    const Case cases[] = {{QStringLiteral("1"), true},
                          {QStringLiteral("1000"), true},
                          {QStringLiteral("0"), false},
                          {QStringLiteral("1001"), false},
                          {QStringLiteral("-5"), false},
                          {QStringLiteral(""), false},
                          {QStringLiteral("abc"), false},
                          {QStringLiteral("5x"), false},
                          // A differing points box checks the stored value (5).
                          {std::nullopt, true}};
    for (const Case& c : cases) {
        SBasicPageValues values;
        values.PointsAllowed = true;
        values.PointsText = c.text;
        QString errors;
        ValidateBasicRecord(PassingGoods(), values, MainPicture(), errors);
        EXPECT_EQ(errors.isEmpty(), c.accepted) << c.text.value_or(QStringLiteral("<unset>")).toStdString();
        if (!c.accepted) {
            // The arguments are line number 1, then the range's ends 1 and 1000.
            EXPECT_EQ(errors, Line(&SMessageTexts::Err_BscEdt_ActionPointRange, {1, 1, 1000}));
        }
        // The same text must pass once the member may not give points, so even "abc" or 1001
        // raises nothing here.
        values.PointsAllowed = false;
        errors.clear();
        ValidateBasicRecord(PassingGoods(), values, MainPicture(), errors);
        EXPECT_TRUE(errors.isEmpty());
    }
}

TEST_F(GoodsChecksTest, AnInvalidIsbnAmongTheInputPropertiesIsReported) {
    CategoryPropertyRecord property;
    property.CategoryId = 1;
    // Property 33 is the one stored with an ISBN name, and it stands second in the goods' id list,
    // so the second input text is the one to be judged.
    property.PropertyId = 33;
    property.AliasName = QStringLiteral("ISBN编号");
    store->UpdateOrInsertCategoryProperty(property);
    SGoodsRecord goods = PassingGoods();
    goods.InputPropIds = QStringLiteral("11,33");
    // The ISBN-13 weights 1 and 3 give 75 for the first twelve digits, so the check digit must be
    // 5. The ending 0 is therefore wrong, and the ending 5 further down is right.
    goods.InputPropStr = QStringLiteral("自有品牌,9787111111110");
    QString errors;
    EXPECT_EQ(ValidateBasicRecord(goods, SBasicPageValues(), MainPicture(), errors), 1);
    EXPECT_EQ(errors, Line(&SMessageTexts::Err_BscEdt_ISBN, {1}));
    goods.InputPropStr = QStringLiteral("自有品牌,9787111111115");
    errors.clear();
    EXPECT_EQ(ValidateBasicRecord(goods, SBasicPageValues(), MainPicture(), errors), 0);
}

TEST(GoodsDescriptionChecks, OneDescriptionLineAtMostAndItsTextIsStoredWhole) {
    using M = SMessageTexts;
    struct Case {
        const char* name;
        QString description;
        QString line;  // numbered 4 after three earlier lines
    };
    // Nine bytes are too short and five Chinese characters, 10 bytes, are enough. The last row has
    // 180000 tags of 3 characters, 540000 in all, around just 11 letters of text, so the text
    // length passes and the HTML length alone is reported.
    const Case cases[] = {
        {"empty page", NormalizeDescription(QStringLiteral("<P>&nbsp;</P>")), Line(&M::DescrpTooShort, {4})},
        {"nine bytes", QStringLiteral("<p>123456789</p>"), Line(&M::DescrpTooShort, {4})},
        {"five Chinese characters", QStringLiteral("<p>纯棉短袖衫</p>"), QString()},
        // Characters outside the code page are kept and counted 2 bytes each.
        {"five emoji", QString::fromUtf8("<b>😀😀😀😀😀</b>"), QString()},
        {"too many characters", QString(25001, u'a'), Line(&M::DescrpTooLong, {4, 25001, 25000})},
        {"too long as HTML", QString(180000, u'x').replace(u'x', QStringLiteral("<b>")) + QStringLiteral("abcdefghijk"),
         Line(&M::HtmlCodeTooLong, {4})},
    };
    for (const Case& c : cases) {
        QString errors;
        // The count passed in is 3, so a problem gives 4 and a good description hands 3 back
        // unchanged.
        EXPECT_EQ(AppendDescriptionLine(c.description, 3, errors), c.line.isEmpty() ? 3 : 4) << c.name;
        EXPECT_EQ(errors, c.line) << c.name;
    }
    // The control character turns into a blank, while the emoji is kept although GBK cannot hold
    // it.
    EXPECT_EQ(NormalizeDescription(QString::fromUtf8("<p>a\x02😀</p>")), QString::fromUtf8("<p>a 😀</p>"));
}

TEST(GoodsSkuPriceChecks, TheGoodsPriceMustLieWithinTheSkuPricesCountedInCents) {
    using M = SMessageTexts;
    struct Case {
        const char* name;
        double price;
        std::vector<double> skuPrices;
        QString line;  // numbered 3 after two earlier lines
    };
    // In cents 70.004 is 7000 and still within, while 70.01 is 7001 and above. The prices may come
    // in any order, yet the message names the lowest first. When both ends are equal, as with 45.0
    // twice, another message names that single price.
    const Case cases[] = {
        {"no SKUs", 5.0, {}, QString()},
        {"within", 60.0, {50.0, 70.0}, QString()},
        {"at both ends", 50.0, {50.0, 50.0}, QString()},
        {"a fraction of a cent above", 70.004, {50.0, 70.0}, QString()},
        {"below", 49.99, {70.0, 50.0}, Line(&M::Err_BscEdt_Range, {3, 50.0, 70.0})},
        {"above", 70.01, {50.0, 70.0, 60.0}, Line(&M::Err_BscEdt_Range, {3, 50.0, 70.0})},
        {"one SKU price", 60.0, {45.0, 45.0}, Line(&M::Err_BscEdt_RangePrice, {3, 45.0})},
    };
    for (const Case& c : cases) {
        QString errors;
        EXPECT_EQ(AppendSkuPriceRangeLine(c.price, c.skuPrices, 2, errors), c.line.isEmpty() ? 2 : 3) << c.name;
        EXPECT_EQ(errors, c.line) << c.name;
    }
}

}  // namespace
