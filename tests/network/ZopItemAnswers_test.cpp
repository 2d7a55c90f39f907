// The item answers: one item with its pictures, videos and SKUs, and the pages of item numbers.

#include "Network/ZopJsonConverter.h"

#include "ZopTestSupport.h"

#include <gtest/gtest.h>

using namespace zoptest;

namespace {

// Each test picks an answer by method name and fixture name and gives its text to
// ZopJsonConverter. ParsedItem does so for a single item, starting either from an empty one or
// from FilledItem, whose old values show what an answer overwrites and what it leaves. The pages
// of item numbers go through one parameterized test that runs the same cases for both page
// methods. Records and list elements are added behind those already there, so the tests look at
// the old ones as well as the new.
const QString kItemGet = QStringLiteral("zanvel.item.get");

// The item is taken by value and the parsed copy returned, so a caller's starting item stays as it
// was. The answer's code is handed out only when asked for; the message is not.
ZopItem ParsedItem(const QString& fixture, ZopItem item = {}, QString* codeOut = nullptr) {
    QString code, message;
    ZopJsonConverter converter;
    converter.ParseItem(Answer(kItemGet, fixture), item, code, message);
    if (codeOut)
        *codeOut = code;
    return item;
}

// An item whose every field holds something, to see which fields an answer overwrites.
ZopItem FilledItem() {
    ZopItem item;
    // A text left out of this list would start empty, and then a test could not tell whether an
    // answer had cleared it.
    for (QString* text :
         {&item.iid,       &item.detail_url,     &item.title,          &item.outer_id,       &item.nick,
          &item.type,      &item.seller_cids,    &item.props,          &item.desc,           &item.pic_url,
          &item.list_time, &item.stuff_status,   &item.location.city,  &item.location.state, &item.price,
          &item.post_fee,  &item.express_fee,    &item.ems_fee,        &item.freight_payer,  &item.modified,
          &item.increment, &item.approve_status, &item.property_alias, &item.input_pids,     &item.input_str,
          &item.auto_fill, &item.sales_channel})
        *text = QStringLiteral("old");
    // The numbers start at 1 and the flags at true because an absent key reads as 0 or false;
    // starting from those would hide whether the field was written.
    item.num_iid = item.cid = 1;
    item.num = item.valid_thru = item.postage_id = item.auction_point = 1;
    item.is_timing = item.has_discount = item.has_invoice = item.has_warranty = item.is_lightning_consignment =
        item.has_showcase = item.auto_repost = item.violation = true;
    // One element in each list tells appending from replacing: an answer without lists must leave
    // the size at 1.
    item.images.push_back(ZopItemImage{});
    item.skus.push_back(ZopItemSku{});
    item.videos.push_back(ZopItemVideo{});
    return item;
}

TEST(ZopParseItem, ReadsEveryFieldOfAFullItem) {
    QString code;
    const ZopItem item = ParsedItem(QStringLiteral("success.json"), {}, &code);
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(item.iid, QStringLiteral("0b1f2c3d4e5f60718293a4b5c6d7e8f9"));
    // This number is odd and above 2^53 (9007199254740992), where a double holds only even
    // numbers, so it survives only if it is read as a 64-bit integer.
    EXPECT_EQ(item.num_iid, 9007199254740997LL);
    EXPECT_EQ(item.detail_url, QStringLiteral("http://item.zanvel.example/item.htm?id=9007199254740997"));
    EXPECT_EQ(item.title, QStringLiteral("春季新款 纯棉T恤"));
    EXPECT_EQ(item.outer_id, QStringLiteral("TX-2026-001"));
    EXPECT_EQ(item.nick, QStringLiteral("seller_one"));
    EXPECT_EQ(item.type, QStringLiteral("fixed"));
    // Category numbers need 64 bits too: this one is larger than 2^32 (4294967296).
    EXPECT_EQ(item.cid, 50012345678LL);
    EXPECT_EQ(item.seller_cids, QStringLiteral(",1001,1002,"));
    EXPECT_EQ(item.props, QStringLiteral("20000:30111;1627207:28320;20509:28314"));
    EXPECT_EQ(item.desc, QStringLiteral("<p>纯棉 <b>舒适</b></p>"));
    EXPECT_EQ(item.pic_url, QStringLiteral("http://img.zanvel.example/i/main.jpg"));
    EXPECT_EQ(item.num, 300);
    EXPECT_EQ(item.valid_thru, 14);
    EXPECT_EQ(item.list_time, QStringLiteral("2026-12-01 10:00:00"));
    EXPECT_FALSE(item.is_timing);
    EXPECT_EQ(item.stuff_status, QStringLiteral("new"));
    EXPECT_EQ(item.location.city, QStringLiteral("杭州"));
    EXPECT_EQ(item.location.state, QStringLiteral("浙江"));
    EXPECT_EQ(item.price, QStringLiteral("59.00"));  // prices stay texts
    EXPECT_EQ(item.post_fee, QStringLiteral("10.00"));
    EXPECT_EQ(item.express_fee, QStringLiteral("15.00"));
    EXPECT_EQ(item.ems_fee, QStringLiteral("25.00"));
    EXPECT_EQ(item.postage_id, 3);
    EXPECT_TRUE(item.has_discount);
    EXPECT_EQ(item.freight_payer, QStringLiteral("buyer"));
    EXPECT_TRUE(item.has_invoice);
    EXPECT_TRUE(item.has_warranty);
    EXPECT_FALSE(item.is_lightning_consignment);
    EXPECT_TRUE(item.has_showcase);
    EXPECT_TRUE(item.auto_repost);
    EXPECT_EQ(item.modified, QStringLiteral("2026-12-14 15:01:02"));
    EXPECT_EQ(item.increment, QStringLiteral("1.00"));
    EXPECT_EQ(item.approve_status, QStringLiteral("onsale"));
    EXPECT_EQ(item.auction_point, 5);
    EXPECT_EQ(item.property_alias, QStringLiteral("1627207:28320:墨黑"));
    EXPECT_EQ(item.input_pids, QStringLiteral("20000"));
    EXPECT_EQ(item.input_str, QStringLiteral("Zanvel"));
    EXPECT_EQ(item.auto_fill, QStringLiteral("time_card"));
    EXPECT_FALSE(item.violation);
    EXPECT_EQ(item.sales_channel, QString());

    // Item pictures, then property pictures.
    ASSERT_EQ(item.images.size(), 3u);
    // Picture ids are kept as texts, but all their digits must survive; this one is also odd and
    // above 2^53.
    EXPECT_EQ(item.images[0].id, QStringLiteral("9007199254741003"));
    EXPECT_EQ(item.images[0].type, 0);
    EXPECT_EQ(item.images[0].position, 0);
    EXPECT_EQ(item.images[0].url, QStringLiteral("http://img.zanvel.example/i/main.jpg"));
    EXPECT_EQ(item.images[0].properties, QString());
    EXPECT_EQ(item.images[1].id, QStringLiteral("17"));
    EXPECT_EQ(item.images[1].position, 1);
    EXPECT_EQ(item.images[1].type, 0);
    EXPECT_EQ(item.images[2].id, QStringLiteral("23"));
    // Type 1 marks a property picture, and its properties say which value it shows; the item
    // pictures before it have type 0.
    EXPECT_EQ(item.images[2].type, 1);
    EXPECT_EQ(item.images[2].properties, QStringLiteral("1627207:28320"));
    EXPECT_EQ(item.images[2].url, QStringLiteral("http://img.zanvel.example/i/black.jpg"));

    // The size is asserted rather than expected, since the index below would otherwise run past
    // the end of the list.
    ASSERT_EQ(item.skus.size(), 2u);
    EXPECT_EQ(item.skus[1].properties, QStringLiteral("1627207:28320;20509:28315"));
    EXPECT_EQ(item.skus[1].quantity, 200);
    EXPECT_EQ(item.skus[1].price, QStringLiteral("61.00"));
    EXPECT_EQ(item.skus[1].outer_id, QStringLiteral("TX-B-L"));
    EXPECT_EQ(item.skus[1].properties_name, QStringLiteral("1627207:28320:颜色:黑色;20509:28315:尺码:L"));

    ASSERT_EQ(item.videos.size(), 1u);
    EXPECT_EQ(item.videos[0].video_id, 9007199254741005LL);
    EXPECT_EQ(item.videos[0].id, 41);
    EXPECT_EQ(item.videos[0].url, QStringLiteral("http://video.zanvel.example/v/41.flv"));
    EXPECT_EQ(item.videos[0].previewurl, QStringLiteral("http://video.zanvel.example/v/41.jpg"));
}

TEST(ZopParseItem, ADetailUrlOnlyAnswerOverwritesEveryPlainField) {
    // A key missing from the item object does not mean "keep": each plain field is written anyway,
    // texts as empty, numbers as 0 and flags as false. Parsing into a used item therefore does not
    // mix the plain fields of two answers.
    const ZopItem item = ParsedItem(QStringLiteral("detail_url_only.json"), FilledItem());
    EXPECT_EQ(item.detail_url, QStringLiteral("http://item.zanvel.example/item.htm?id=9007199254740997"));
    // These are the texts FilledItem sets, except detail_url, which this answer carries, and
    // sales_channel, which is checked at the end.
    for (const QString* text : {&item.iid,
                                &item.title,
                                &item.outer_id,
                                &item.nick,
                                &item.type,
                                &item.seller_cids,
                                &item.props,
                                &item.desc,
                                &item.pic_url,
                                &item.list_time,
                                &item.stuff_status,
                                &item.location.city,
                                &item.location.state,
                                &item.price,
                                &item.post_fee,
                                &item.express_fee,
                                &item.ems_fee,
                                &item.freight_payer,
                                &item.modified,
                                &item.increment,
                                &item.approve_status,
                                &item.property_alias,
                                &item.input_pids,
                                &item.input_str,
                                &item.auto_fill})
        EXPECT_EQ(*text, QString());
    EXPECT_EQ(item.num_iid, 0);
    EXPECT_EQ(item.cid, 0);
    EXPECT_EQ(item.num, 0);
    EXPECT_EQ(item.valid_thru, 0);
    EXPECT_EQ(item.postage_id, 0);
    EXPECT_EQ(item.auction_point, 0);
    for (const bool* flag : {&item.is_timing, &item.has_discount, &item.has_invoice, &item.has_warranty,
                             &item.is_lightning_consignment, &item.has_showcase, &item.auto_repost, &item.violation})
        EXPECT_FALSE(*flag);
    // The lists are only appended to, and the sales channel is no answer's.
    EXPECT_EQ(item.images.size(), 1u);
    // It follows that a caller who parses twice into one item gets the elements of both answers,
    // unless the lists are emptied in between.
    EXPECT_EQ(item.skus.size(), 1u);
    EXPECT_EQ(item.videos.size(), 1u);
    EXPECT_EQ(item.sales_channel, QStringLiteral("old"));
}

TEST(ZopParseItem, ListElementsWithoutKeys) {
    const ZopItem item = ParsedItem(QStringLiteral("missing_keys.json"));
    ASSERT_EQ(item.images.size(), 1u);  // "prop_imgs" without "prop_img" adds nothing
    // An element without keys is still added. Its id is the text of the number 0, not an empty
    // text, so an empty id cannot serve as the sign of a missing one.
    EXPECT_EQ(item.images[0].id, QStringLiteral("0"));
    EXPECT_EQ(item.images[0].type, 0);
    EXPECT_EQ(item.images[0].url, QString());
    ASSERT_EQ(item.skus.size(), 1u);
    EXPECT_EQ(item.skus[0].quantity, 0);
    ASSERT_EQ(item.videos.size(), 1u);
    EXPECT_EQ(item.videos[0].video_id, 0);
    EXPECT_EQ(item.location.city, QString());
}

TEST(ZopParseItem, WrongTypesReadAsAbsentAndNameTheirKeys) {
    QString code;
    const ZopItem item = ParsedItem(QStringLiteral("wrong_types.json"), FilledItem(), &code);
    // A wrong type does not fail the answer: each field falls back by itself and the code remains
    // that of a success.
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(item.iid, QString());                 // a number
    EXPECT_EQ(item.num_iid, 0);                     // a text
    // Size matters in two steps. A number that does not fit a signed 64-bit integer, such as 2^64
    // here or 2^63 below, reads as 0. One that fits is then cut to the field's 32 bits, so 2^32+5
    // gives 5 and 2^32 gives 0.
    EXPECT_EQ(item.cid, 0);                         // 2^64
    EXPECT_EQ(item.num, 5);                         // 2^32+5: its low 32 bits
    EXPECT_EQ(item.valid_thru, 0);                  // 2^63
    EXPECT_EQ(item.title, QString());               // an object
    EXPECT_FALSE(item.is_timing);                   // 1
    EXPECT_EQ(item.postage_id, 0);                  // "3"
    EXPECT_EQ(item.price, QStringLiteral("59.0"));  // a number: noted, and kept for the goods' check
    EXPECT_EQ(item.auction_point, 0);               // 2^32: low 32 bits
    EXPECT_EQ(item.location.city, QString());
    // The text element is skipped; 2^63 gives the id text "0"; "prop_img" as an object and "skus" as an
    // array give no elements.
    ASSERT_EQ(item.images.size(), 2u);
    // Index 0 is the picture FilledItem put there; the answer's own picture comes after it.
    EXPECT_EQ(item.images[1].id, QStringLiteral("0"));
    EXPECT_EQ(item.images[1].position, 0);
    EXPECT_EQ(item.images[1].url, QStringLiteral("http://img.zanvel.example/i/a.jpg"));
    // The one SKU is FilledItem's own.
    EXPECT_EQ(item.skus.size(), 1u);
    ASSERT_EQ(item.videos.size(), 2u);
    EXPECT_EQ(item.videos[1].video_id, -1);
    EXPECT_EQ(item.videos[1].id, 0);  // 12.0 is a real

    const QStringList log = LogMessages();
    // The wrong keys of one answer are gathered into a single log message instead of one message
    // for each key.
    ASSERT_EQ(log.size(), 1);
    for (const char* key : {"iid", "num_iid", "cid", "num", "valid_thru", "title", "is_timing", "postage_id", "price",
                            "location", "auction_point", "item_img", "prop_img", "skus", "id"})
        EXPECT_TRUE(log[0].contains(QString::fromUtf8(key))) << key;
    // The message names keys but must not carry the values of the answer, such as a picture
    // address.
    EXPECT_FALSE(log[0].contains(QStringLiteral("img.zanvel.example")));
}

TEST(ZopParseItem, WithoutAnItemObjectTheItemStays) {
    // Nothing is written unless there is an item object. That sets these answers apart from
    // detail_url_only.json, where the object is there and its missing keys clear the fields.
    for (const char* fixture : {"empty_answer.json", "item_not_object.json", "error.json", "html_page.html"}) {
        SCOPED_TRACE(fixture);
        const ZopItem item = ParsedItem(QString::fromUtf8(fixture), FilledItem());
        // One text, one number and one list stand for the rest of the item.
        EXPECT_EQ(item.title, QStringLiteral("old"));
        EXPECT_EQ(item.num_iid, 1);
        EXPECT_EQ(item.images.size(), 1u);
    }
}

struct PageCase {
    const char* fixture;
    // A total of -1 is the test's own starting value and means that the parser must leave the
    // total alone.
    int32_t total;
    // Only the records the answer adds are listed, without the one that is in the list beforehand.
    std::vector<ZopOnsaleItemRecord> appended;
};

// The parameter pairs a method name, which also picks the fixture's folder, with a case.
class ZopItemPages : public testing::TestWithParam<std::tuple<const char*, PageCase>> {};

TEST_P(ZopItemPages, AppendTheItemNumbersWithTheTotal) {
    const QString folder = QString::fromUtf8(std::get<0>(GetParam()));
    const PageCase& c = std::get<1>(GetParam());
    // The record already present shows that a page is added behind earlier ones, as is needed when
    // pages are fetched one after another into the same list.
    std::vector<ZopOnsaleItemRecord> items{{QStringLiteral("earlier"), 1}};
    // The start differs from 0, because a readable answer without a total sets 0; only with -1 can
    // that be told from a total that was not touched.
    int32_t total = -1;
    QString code, message;
    ZopJsonConverter converter;
    const QString text = Answer(folder, QString::fromUtf8(c.fixture));
    // Both methods have fixtures of the same names and the same expected results, so only the
    // parsing function differs.
    if (folder == u"zanvel.items.onsale.get")
        converter.ParseItemsOnsale(text, items, total, code, message);
    else
        converter.ParseItemsInventory(text, items, total, code, message);
    EXPECT_EQ(total, c.total);
    // The extra one is the earlier record. A wrong size ends the test here, before the indexes
    // below can leave the list.
    ASSERT_EQ(items.size(), c.appended.size() + 1);
    EXPECT_EQ(items[0].iid, QStringLiteral("earlier"));
    for (size_t i = 0; i < c.appended.size(); ++i) {
        EXPECT_EQ(items[i + 1].iid, c.appended[i].iid);
        EXPECT_EQ(items[i + 1].num_iid, c.appended[i].num_iid);
    }
}

// A record without usable keys still counts and is added with an empty iid and 0, while a null
// element adds nothing. An answer with neither records nor total still sets the total to 0, but an
// error or an HTML page leaves both list and total as they were.
const PageCase kPageCases[] = {
    {"success.json", 2, {{QStringLiteral("b1"), 9007199254741009LL}, {QStringLiteral("b2"), 22}}},
    {"total_only.json", 7, {}},
    {"missing_keys.json", 0, {{QString(), 0}}},  // no total: 0
    {"empty_answer.json", 0, {}},
    {"wrong_types.json", 0, {{QString(), 0}}},  // a null element is skipped
    {"error.json", -1, {}},
    {"html_page.html", -1, {}},
};

// Two methods with seven cases each make fourteen tests.
INSTANTIATE_TEST_SUITE_P(Fixtures, ZopItemPages,
                         testing::Combine(testing::Values("zanvel.items.onsale.get", "zanvel.items.inventory.get"),
                                          testing::ValuesIn(kPageCases)),
                         [](const testing::TestParamInfo<std::tuple<const char*, PageCase>>& info) {
                             // The name needs both parts, since each fixture name occurs under
                             // both methods and gtest requires names to be unique. It goes through
                             // ParamName because gtest does not allow the dots of the method and
                             // fixture names.
                             return ParamName(std::string(std::get<0>(info.param)) + "_" +
                                              std::get<1>(info.param).fixture);
                         });

}  // namespace
