// The trade answers and the smaller service answers, read from the fixtures of each method.

#include "Network/ZopJsonConverter.h"

#include "ZopTestSupport.h"

#include <gtest/gtest.h>

using namespace zoptest;

namespace {

// Feeds stored answers to ZopJsonConverter and compares what comes back in the caller's variables.
// Each test loads a fixture with Answer and passes it to one Parse method of a fresh converter,
// along with variables that often already hold a marker value. The marker tells apart three
// results: a field read from the answer, a field set back to its default, and a variable left
// untouched. Trade detail tests share ParsedTrade, while the list and service tests call the
// converter directly, mostly looping over a table of fixtures with the expected result for each.
const QString kFullInfo = QStringLiteral("zanvel.trade.fullinfo.get");

// Takes the trade by value, so the converter fills a private copy and the caller's record stays as
// it was for comparison. Without a second argument the parse starts from a new trade. The message
// text is dropped, and the result code is handed out only when codeOut is given.
ZopTrade ParsedTrade(const QString& fixture, ZopTrade trade = {}, QString* codeOut = nullptr) {
    QString code, message;
    ZopJsonConverter converter;
    converter.ParseTradeFullInfo(Answer(kFullInfo, fixture), trade, code, message);
    if (codeOut)
        *codeOut = code;
    return trade;
}

// Gives almost every field a distinct, non-default value, so a key that is skipped or stored in
// the wrong field shows up as a mismatch.
TEST(ZopParseTradeFullInfo, ReadsTheWholeTrade) {
    QString code;
    const ZopTrade t = ParsedTrade(QStringLiteral("success.json"), {}, &code);
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(t.tid, QStringLiteral("9223372036854775807"));  // every digit of an id above 2^32
    EXPECT_EQ(t.title, QStringLiteral("赞维小店"));
    EXPECT_EQ(t.created, QStringLiteral("2026-12-10 08:00:00"));
    EXPECT_EQ(t.pay_time, QStringLiteral("2026-12-10 08:05:00"));
    EXPECT_EQ(t.consign_time, QStringLiteral("2026-12-11 10:00:00"));
    // Comparing with QString() accepts a null and an empty text alike, so this says only that no
    // end time was read.
    EXPECT_EQ(t.end_time, QString());
    EXPECT_EQ(t.modified, QStringLiteral("2026-12-11 10:00:01"));
    EXPECT_EQ(t.type, QStringLiteral("fixed"));
    EXPECT_EQ(t.num, 3);
    EXPECT_EQ(t.buyer_message, QStringLiteral("请尽快发货"));
    EXPECT_EQ(t.seller_memo, QStringLiteral("送小礼品"));
    EXPECT_EQ(t.fundra_no, QStringLiteral("2026121008050001"));
    // The points arrive as an integer and are stored divided by 100: 250 becomes 2.5.
    EXPECT_DOUBLE_EQ(t.point_fee, 2.5);  // 250 points
    EXPECT_DOUBLE_EQ(t.cod_fee, 0.0);
    EXPECT_DOUBLE_EQ(t.payment, 12.5);
    EXPECT_DOUBLE_EQ(t.total_fee, 20.0);
    EXPECT_EQ(t.status, QStringLiteral("WAIT_BUYER_CONFIRM_GOODS"));
    EXPECT_EQ(t.shipping_type, QStringLiteral("express"));
    EXPECT_EQ(t.invoice_name, QStringLiteral("王小明"));
    EXPECT_EQ(t.seller_rate, 1);
    EXPECT_DOUBLE_EQ(t.post_fee, 5.0);
    EXPECT_EQ(t.buyer_nick, QStringLiteral("buyer_wang"));
    EXPECT_EQ(t.buyer_fundra_no, QStringLiteral("wang@example.com"));
    EXPECT_EQ(t.buyer_email, QStringLiteral("wang@example.com"));
    EXPECT_EQ(t.receiver_name, QStringLiteral("王小明"));
    EXPECT_EQ(t.receiver_state, QStringLiteral("浙江省"));
    EXPECT_EQ(t.receiver_city, QStringLiteral("杭州市"));
    EXPECT_EQ(t.receiver_district, QStringLiteral("西湖区"));
    EXPECT_EQ(t.receiver_address, QStringLiteral("文三路 100 号"));
    EXPECT_EQ(t.receiver_zip, QStringLiteral("310000"));
    EXPECT_EQ(t.receiver_mobile, QStringLiteral("13800000000"));
    EXPECT_EQ(t.receiver_phone, QStringLiteral("0571-88888888"));
    // Promotions with a name and a discount, one entry each; "C" has no discount.
    EXPECT_EQ(t.promotion_names, QStringLiteral("A;B"));
    // The discounts stand in the same order as the names: split at ';', "A" goes with "1.00" and
    // "B" with "2.00".
    EXPECT_EQ(t.promotion_discounts, QStringLiteral("1.00;2.00"));
    // Split at ';' this gives "G" and an empty entry, two in all like the names and discounts. The
    // trailing separator therefore carries meaning: it keeps the three texts matched by position
    // when a promotion has no gift.
    EXPECT_EQ(t.gift_names, QStringLiteral("G;"));

    // ASSERT rather than EXPECT, because the lines below index orders[0] and orders[1], and the
    // vector does not check its bounds.
    ASSERT_EQ(t.orders.size(), 2u);
    const ZopOrder& o = t.orders[0];
    EXPECT_EQ(o.oid, QStringLiteral("9007199254741017"));
    EXPECT_EQ(o.iid, QStringLiteral("0b1f2c3d4e5f60718293a4b5c6d7e8f9"));
    EXPECT_EQ(o.title, QStringLiteral("春季新款 纯棉T恤"));
    EXPECT_EQ(o.num, 2);
    EXPECT_DOUBLE_EQ(o.price, 59.0);
    EXPECT_EQ(o.status, QStringLiteral("WAIT_BUYER_CONFIRM_GOODS"));
    EXPECT_DOUBLE_EQ(o.total_fee, 118.0);
    EXPECT_DOUBLE_EQ(o.payment, 110.0);
    EXPECT_DOUBLE_EQ(o.discount_fee, 8.0);
    // The one negative amount in this test: the sign has to survive the conversion from text.
    EXPECT_DOUBLE_EQ(o.adjust_fee, -1.5);
    EXPECT_EQ(o.refund_status, QStringLiteral("NO_REFUND"));
    EXPECT_EQ(o.sku_properties_name, QStringLiteral("颜色:黑色;尺码:M"));
    // 2^53 + 5, an odd number above 2^53. A double holds only even integers in that range, so the
    // id matches only if it is never passed through a double.
    EXPECT_EQ(o.num_iid, 9007199254740997LL);
    EXPECT_EQ(o.outer_iid, QStringLiteral("TX-2026-001"));
    EXPECT_EQ(o.outer_sku_id, QStringLiteral("TX-B-M"));
    // Differs from the status of the first order, so it shows that each order gets its own value.
    EXPECT_EQ(t.orders[1].refund_status, QStringLiteral("WAIT_SELLER_AGREE"));
}

// A trade object that is present but lacks its keys still overwrites the record: the old title,
// name and payment must not survive as if they belonged to the new answer.
TEST(ZopParseTradeFullInfo, AbsentKeysGiveTheValuesOfANewTrade) {
    ZopTrade before;
    before.title = before.receiver_name = QStringLiteral("old");
    before.payment = 9;
    const ZopTrade t = ParsedTrade(QStringLiteral("missing_keys.json"), before);
    // Ids are integers in the answer and texts in the record, so an absent one becomes the text
    // "0" and not an empty text.
    EXPECT_EQ(t.tid, QStringLiteral("0"));
    EXPECT_EQ(t.title, QString());
    EXPECT_EQ(t.receiver_name, QString());
    EXPECT_DOUBLE_EQ(t.payment, 0.0);
    EXPECT_DOUBLE_EQ(t.cod_fee, 0.0);
    // "promotion_details" without "promotion_detail": the three texts stay empty.
    EXPECT_EQ(t.promotion_names, QString());
    EXPECT_EQ(t.gift_names, QString());
    ASSERT_EQ(t.orders.size(), 1u);
    EXPECT_EQ(t.orders[0].oid, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(t.orders[0].price, 0.0);
}

// The promotion texts are the exception to the reset: the same fixture that empties title and
// receiver_name in the test above leaves these three as the caller passed them.
TEST(ZopParseTradeFullInfo, PromotionTextsOfAnEarlierReadStayWhole) {
    ZopTrade before;
    before.promotion_names = QStringLiteral("X");
    before.promotion_discounts = QStringLiteral("9.00");
    before.gift_names = QStringLiteral("Y");
    // The answer has "promotion_details" with nothing to add: nothing is cut either.
    const ZopTrade t = ParsedTrade(QStringLiteral("missing_keys.json"), before);
    EXPECT_EQ(t.promotion_names, QStringLiteral("X"));
    EXPECT_EQ(t.promotion_discounts, QStringLiteral("9.00"));
    EXPECT_EQ(t.gift_names, QStringLiteral("Y"));
}

// A value of the wrong type counts as absent, gives the field its default and does not turn the
// answer into a failure: the code stays kSuccess.
TEST(ZopParseTradeFullInfo, WrongTypesAreNamedInTheLogWithoutTheirValues) {
    QString code;
    const ZopTrade t = ParsedTrade(QStringLiteral("wrong_types.json"), {}, &code);
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(t.tid, QStringLiteral("0"));  // a text where the integer belongs
    EXPECT_EQ(t.num, 0);
    EXPECT_DOUBLE_EQ(t.point_fee, 0.0);  // 2.5 is a real
    EXPECT_DOUBLE_EQ(t.payment, 0.0);    // a number where the amount text belongs
    EXPECT_EQ(t.seller_rate, 0);
    EXPECT_EQ(t.buyer_nick, QString());
    EXPECT_EQ(t.receiver_mobile, QString());
    EXPECT_EQ(t.receiver_name, QString());
    // The order that remains is kept although its own oid, num_iid and price are unusable; those
    // fields just fall back to zero.
    ASSERT_EQ(t.orders.size(), 1u);  // the text element is skipped
    EXPECT_EQ(t.orders[0].oid, QStringLiteral("0"));
    EXPECT_EQ(t.orders[0].num_iid, 0);
    EXPECT_DOUBLE_EQ(t.orders[0].price, 0.0);  // "1e999" is beyond a double
    EXPECT_EQ(t.promotion_names, QString());   // a number as discount is no discount text

    const QStringList log = LogMessages();
    // All the wrong types of one answer share a single message. LogMessages returns the whole log
    // file, so the count holds only when no other message is in it.
    ASSERT_EQ(log.size(), 1);
    const QString& line = log[0];
    for (const char* key : {"tid", "num", "point_fee", "payment", "seller_rate", "buyer_nick", "receiver_mobile",
                            "receiver_name", "order", "oid", "num_iid", "price", "promotion_detail", "discount_fee"})
        EXPECT_TRUE(line.contains(QString::fromUtf8(key))) << key;
    // The message may say which key was wrong but not what it held, since the values include a
    // buyer's name and phone number.
    for (const char* value : {"12345", "13800000000", "王小明", "9223372036854775807"})
        EXPECT_FALSE(line.contains(QString::fromUtf8(value))) << value;
}

// Compare with missing_keys.json, where a trade object exists and the record is reset. Here the
// answer yields no trade at all, be it an error, a web page or an unknown root, so nothing in the
// record may change.
TEST(ZopParseTradeFullInfo, WithoutATradeTheRecordStays) {
    for (const char* fixture : {"empty_answer.json", "error.json", "html_page.html", "unknown_root.json"}) {
        SCOPED_TRACE(fixture);
        ZopTrade before;
        before.tid = QStringLiteral("7");
        // Two default orders are enough to notice a parser that clears the list before it knows
        // whether a trade follows.
        before.orders.resize(2);
        const ZopTrade t = ParsedTrade(QString::fromUtf8(fixture), before);
        EXPECT_EQ(t.tid, QStringLiteral("7"));
        EXPECT_EQ(t.orders.size(), 2u);
    }
}

TEST(ZopParseTradesSoldIncrement, SummariesOnly) {
    // One trade is already in the list, because the converter appends: two trades from the answer
    // make three, and the first new one is at index 1.
    std::vector<ZopTrade> trades(1);
    // A real total is not negative, so -1 left here would mean that the total was never written.
    int32_t total = -1;
    QString code, message;
    ZopJsonConverter converter;
    converter.ParseTradesSoldIncrement(
        Answer(QStringLiteral("zanvel.trades.sold.increment.get"), QStringLiteral("success.json")), trades, total, code,
        message);
    EXPECT_EQ(total, 2);
    ASSERT_EQ(trades.size(), 3u);
    const ZopTrade& t = trades[1];
    EXPECT_EQ(t.tid, QStringLiteral("9223372036854775807"));
    EXPECT_EQ(t.type, QStringLiteral("fixed"));
    EXPECT_EQ(t.consign_time, QStringLiteral("2026-12-11 10:00:00"));
    EXPECT_EQ(t.modified, QStringLiteral("2026-12-11 10:00:01"));
    EXPECT_EQ(t.status, QStringLiteral("WAIT_BUYER_CONFIRM_GOODS"));
    EXPECT_EQ(t.seller_rate, 1);
    // Fields outside the summary keep the values of a new trade, whatever the answer holds.
    EXPECT_EQ(t.title, QString());
    EXPECT_EQ(t.buyer_nick, QString());
    EXPECT_DOUBLE_EQ(t.payment, 0.0);
    // The numbers of items belong to the summary: a trade of 3 items is not one of none.
    EXPECT_EQ(t.num, 3);
    ASSERT_EQ(t.orders.size(), 1u);
    // The item count is read for the order as well as for the trade; with a single order both are
    // 3.
    EXPECT_EQ(t.orders[0].num, 3);
    EXPECT_EQ(t.orders[0].oid, QStringLiteral("9007199254741017"));
    EXPECT_EQ(t.orders[0].refund_status, QStringLiteral("NO_REFUND"));
    EXPECT_EQ(t.orders[0].outer_iid, QStringLiteral("TX-2026-001"));
    EXPECT_EQ(t.orders[0].num_iid, 9007199254740997LL);
    EXPECT_EQ(t.orders[0].title, QString());
    EXPECT_EQ(trades[2].tid, QStringLiteral("21"));
    EXPECT_EQ(trades[2].end_time, QStringLiteral("2026-12-12 00:00:00"));
    EXPECT_EQ(trades[2].seller_rate, 0);
    EXPECT_EQ(trades[2].num, 0);
    // A trade without orders is still appended, with an empty list and an item count of 0.
    EXPECT_TRUE(trades[2].orders.empty());
}

// Separates a total that is set to 0 from one that is left alone: an answer without a total writes
// 0, while an error answer keeps the caller's -1.
TEST(ZopParseTradesSoldIncrement, TotalsAndDefaults) {
    struct Case {
        const char* fixture;
        int32_t total;
        size_t appended;
    };
    // In missing_keys.json the trade has no usable keys, yet it is appended with defaults, so the
    // list size follows the elements of the answer and not their contents.
    for (const Case c : {Case{"missing_keys.json", 0, 1}, Case{"wrong_types.json", 2, 1},
                         Case{"empty_answer.json", 0, 0}, Case{"error.json", -1, 0}}) {
        SCOPED_TRACE(c.fixture);
        std::vector<ZopTrade> trades;
        int32_t total = -1;
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseTradesSoldIncrement(
            Answer(QStringLiteral("zanvel.trades.sold.increment.get"), QString::fromUtf8(c.fixture)), trades, total,
            code, message);
        EXPECT_EQ(total, c.total);
        ASSERT_EQ(trades.size(), c.appended);
        if (c.appended) {
            EXPECT_EQ(trades[0].tid, QStringLiteral("0"));
            EXPECT_EQ(trades[0].seller_rate, 0);
            EXPECT_EQ(trades[0].status, QString());
        }
        if (QString::fromUtf8(c.fixture) == u"wrong_types.json") {
            // The unusable oid becomes "0" while num_iid next to it is still read as 20: a wrong
            // type costs only its own field.
            ASSERT_EQ(trades[0].orders.size(), 1u);
            EXPECT_EQ(trades[0].orders[0].oid, QStringLiteral("0"));
            EXPECT_EQ(trades[0].orders[0].num_iid, 20);
        }
    }
}

// Company ids are kept as texts, so a missing or mistyped one reads "0", while a missing code or
// name is empty. A company with bad fields still takes its place in the list.
TEST(ZopParseLogisticsCompanies, Companies) {
    struct Case {
        const char* fixture;
        std::vector<std::tuple<const char*, const char*, const char*>> companies;
    };
    const std::vector<Case> cases = {
        {"success.json", {{"1", "POST", "中国邮政"}, {"9007199254741019", "SF", "顺丰速运"}}},
        {"missing_keys.json", {{"0", "", ""}}},
        {"wrong_types.json", {{"0", "", "中国邮政"}, {"0", "SF", "顺丰速运"}}},
        {"empty_answer.json", {}},
        {"error.json", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<ZopLogisticsCompanyRecord> companies;
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseLogisticsCompanies(
            Answer(QStringLiteral("zanvel.logistics.companies.get"), QString::fromUtf8(c.fixture)), companies, code,
            message);
        // Guards the indexing below, which runs over both lists with one counter. A failure leaves
        // the whole test, so the fixtures after it are not tried.
        ASSERT_EQ(companies.size(), c.companies.size());
        for (size_t i = 0; i < companies.size(); ++i) {
            EXPECT_EQ(companies[i].id, QString::fromUtf8(std::get<0>(c.companies[i])));
            EXPECT_EQ(companies[i].code, QString::fromUtf8(std::get<1>(c.companies[i])));
            EXPECT_EQ(companies[i].name, QString::fromUtf8(std::get<2>(c.companies[i])));
        }
    }
}

TEST(ZopParseSuites, TheLastIdWins) {
    struct Case {
        const char* fixture;
        int32_t suiteId;
    };
    // 5, none, 9 give 9; without suites or ids the caller's value stays; "9" is no id and 2^32+6 keeps 6.
    for (const Case c : {Case{"success.json", 9}, Case{"no_suites.json", -3}, Case{"missing_keys.json", -3},
                         Case{"wrong_types.json", 6}, Case{"error.json", -3}}) {
        // Set anew for each fixture, and a value none of them yields, so -3 afterwards proves that
        // the parser did not write.
        int32_t suiteId = -3;
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseSuites(Answer(QStringLiteral("zanvel.suites.get"), QString::fromUtf8(c.fixture)), suiteId, code,
                              message);
        EXPECT_EQ(suiteId, c.suiteId) << c.fixture;
    }
}

// An empty result and "kept" mean different things. A first picture without a usable state
// overwrites the caller's text with an empty one; with no picture, a first element that is no
// object, or an error, the text is not touched.
TEST(ZopParsePicture, TheFirstPicturesDeletedState) {
    struct Case {
        const char* fixture;
        const char* deleted;
    };
    for (const Case c :
         {Case{"success.json", "unfroze"}, Case{"missing_keys.json", ""}, Case{"wrong_types.json", ""},
          Case{"no_pictures.json", "kept"}, Case{"first_not_object.json", "kept"}, Case{"error.json", "kept"}}) {
        QString deleted = QStringLiteral("kept");
        QString code, message;
        ZopJsonConverter converter;
        converter.ParsePicture(Answer(QStringLiteral("zanvel.picture.get"), QString::fromUtf8(c.fixture)), deleted,
                               code, message);
        EXPECT_EQ(deleted, QString::fromUtf8(c.deleted)) << c.fixture;
    }
}

// Category ids stay 64-bit integers here instead of texts. The second one in success.json is odd
// and above 2^53, so it too would change on a trip through a double.
TEST(ZopParsePictureCategories, Categories) {
    struct Case {
        const char* fixture;
        std::vector<std::tuple<int64_t, const char*, int32_t, int32_t>> categories;  // id, name, position, total
    };
    const std::vector<Case> cases = {
        {"success.json", {{0, "默认分类", 0, 12}, {9007199254741021LL, "宝贝图片", 1, 300}}},
        {"missing_keys.json", {{0, "", 0, 0}}},
        {"wrong_types.json", {{0, "", 1, 0}}},
        {"empty_answer.json", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<ZopPictureCategoryRecord> categories;
        QString code, message;
        ZopJsonConverter converter;
        converter.ParsePictureCategories(
            Answer(QStringLiteral("zanvel.picture.category.get"), QString::fromUtf8(c.fixture)), categories, code,
            message);
        ASSERT_EQ(categories.size(), c.categories.size());
        for (size_t i = 0; i < categories.size(); ++i) {
            EXPECT_EQ(categories[i].picture_category_id, std::get<0>(c.categories[i]));
            EXPECT_EQ(categories[i].picture_category_name, QString::fromUtf8(std::get<1>(c.categories[i])));
            EXPECT_EQ(categories[i].position, std::get<2>(c.categories[i]));
            EXPECT_EQ(categories[i].total, std::get<3>(c.categories[i]));
        }
    }
}

// The parser adds to the caller's map and does not replace an entry already there, so the preset
// sku_price survives every fixture. A feature whose key or value is absent or mistyped is still
// added, with an empty text in that place.
TEST(ZopParseItemCatFeatures, TheFirstValueOfAKeyWins) {
    struct Case {
        const char* fixture;
        TextMap features;
    };
    const std::vector<Case> cases = {
        {"success.json",
         {{QStringLiteral("bseller-enum-chk"), QStringLiteral("1")},
          {QStringLiteral("salewithoutpair"), QStringLiteral("0")},
          {QStringLiteral("sku_price"), QStringLiteral("kept")},
          {QStringLiteral("vm"), QStringLiteral("1")}}},
        {"missing_keys.json", {{QString(), QString()}, {QStringLiteral("sku_price"), QStringLiteral("kept")}}},
        {"wrong_types.json",
         {{QString(), QStringLiteral("1")},
          {QStringLiteral("sku_price"), QStringLiteral("kept")},
          {QStringLiteral("vm"), QString()}}},
        {"error.json", {{QStringLiteral("sku_price"), QStringLiteral("kept")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TextMap features{{QStringLiteral("sku_price"), QStringLiteral("kept")}};
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseItemCatFeatures(
            Answer(QStringLiteral("zanvel.itemcat.features.get"), QString::fromUtf8(c.fixture)), features, code,
            message);
        // Compares the maps whole, so an unexpected extra entry fails just like a missing or
        // changed one.
        EXPECT_EQ(features, c.features);
    }
}

}  // namespace
