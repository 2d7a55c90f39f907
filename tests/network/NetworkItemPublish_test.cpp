// Publishing: the item record as request parameters (what is sent only when set, booleans, money texts,
// the main picture's address, the SKU lists), the custom property suffix, the body size limit, and the
// add and update calls against the loopback marketplace.

#include "ZopOperationsFixture.h"

#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/XException.h"

namespace {

using zoptest::Has;
using zoptest::Param;
using zoptest::Params;

// Runs the parameter builder alone, without a server or a controller object. Entries are stored by
// name, so a name added twice would show up once, with its later value.
Params BuiltParams(const ZopItem& item) {
    ZopParamMap map;
    CNetworkController::BuildItemParams(item, map);
    Params params;
    for (const auto& [name, value] : map.GetEntries())
        params[name] = value.ToString();
    return params;
}

// A filled-in item that the tests alter field by field. It leaves iid, num_iid, pic_path,
// list_time, sales_channel and the SKU list unset, and several tests rely on that; setting one of
// them here changes what those tests expect.
ZopItem SampleItem() {
    ZopItem item;
    // The title mixes Chinese text, a space, "&" and "=", so a missing escape would break the form
    // body in the publishing tests.
    item.title = QStringLiteral("春季新款 & 外套=1");
    item.outer_id = QStringLiteral("SC-001");
    item.type = QStringLiteral("fixed");
    item.cid = 50010850;
    // The trailing comma belongs to the value and must survive into the parameter.
    item.seller_cids = QStringLiteral("3,7,");
    item.props = QStringLiteral("20000:3275069;1627207:28320");
    item.desc = QStringLiteral("<p>说明</p>");
    item.num = 12;
    item.valid_thru = 7;
    item.stuff_status = QStringLiteral("new");
    item.location.city = QStringLiteral("杭州");
    item.location.state = QStringLiteral("浙江");
    item.price = QStringLiteral("128.50");
    item.post_fee = QStringLiteral("10.00");
    item.express_fee = QStringLiteral("15.00");
    item.ems_fee = QStringLiteral("20.00");
    // Zero is a value to be sent here, not a sign for "unset": the test below expects postage_id
    // "0".
    item.postage_id = 0;
    item.has_discount = true;
    item.freight_payer = QStringLiteral("buyer");
    item.has_invoice = false;
    item.has_warranty = true;
    item.is_lightning_consignment = false;
    item.has_showcase = true;
    item.auto_repost = false;
    item.increment = QStringLiteral("0.00");
    item.approve_status = QStringLiteral("onsale");
    item.auction_point = 5;
    item.auto_fill = QStringLiteral("no_mark");
    return item;
}

TEST(ItemParams, TextsNumbersAndBooleansAreAlwaysSent) {
    const Params params = BuiltParams(SampleItem());
    const struct {
        const char* name;
        const char* value;
    } expected[] = {
        {"title", "春季新款 & 外套=1"},
        {"outer_id", "SC-001"},
        {"type", "fixed"},
        {"cid", "50010850"},
        {"seller_cids", "3,7,"},
        {"props", "20000:3275069;1627207:28320"},
        {"desc", "<p>说明</p>"},
        {"num", "12"},
        {"valid_thru", "7"},
        {"stuff_status", "new"},
        {"location.city", "杭州"},
        {"location.state", "浙江"},
        {"price", "128.50"},
        {"post_fee", "10.00"},
        {"express_fee", "15.00"},
        {"ems_fee", "20.00"},
        {"increment", "0.00"},
        {"postage_id", "0"},
        {"auction_point", "5"},
        {"has_discount", "true"},
        {"has_invoice", "false"},
        {"has_warranty", "true"},
        {"is_lightning_consignment", "false"},
        {"has_showcase", "true"},
        {"auto_repost", "false"},
        {"freight_payer", "buyer"},
        {"approve_status", "onsale"},
        {"auto_fill", "no_mark"},
        // Empty texts go out as empty values.
        {"list_time", ""},
        {"property_alias", ""},
        {"input_pids", ""},
        {"input_str", ""},
        {"sku_properties", ""},
        {"sku_quantities", ""},
        {"sku_prices", ""},
        {"sku_outer_ids", ""},
        // Never read from the marketplace, never sent.
        {"second_kill", "<absent>"},
        // Sent only when set.
        {"iid", "<absent>"},
        {"num_iid", "<absent>"},
        {"pic_path", "<absent>"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Param(params, e.name), QString::fromUtf8(e.value)) << e.name;
    // Four of the 40 rows expect an absent parameter (second_kill, iid, num_iid and pic_path),
    // which leaves 36 to be sent. The count makes the table complete: a parameter the builder
    // gains needs a row here, and a new "absent" row needs a larger number than 4.
    EXPECT_EQ(params.size(), std::size(expected) - 4);
}

TEST(ItemParams, TheItemsNumbersAreSentOnlyWhenKnown) {
    // The two numbers are independent of each other: none, either or both may be sent. num_iid
    // goes out only when it is above zero, so -1 is dropped like 0. The last value does not fit
    // into 32 bits, so a narrowing on the way would show.
    const struct {
        const char* iid;
        int64_t numIid;
        const char* sentIid;
        const char* sentNumIid;
    } cases[] = {{"", 0, "<absent>", "<absent>"},
                 {"", 123, "<absent>", "123"},
                 {"", -1, "<absent>", "<absent>"},
                 {"zv77", 0, "zv77", "<absent>"},
                 {"zv77", 8800000000123, "zv77", "8800000000123"}};
    for (const auto& c : cases) {
        ZopItem item = SampleItem();
        item.iid = QString::fromUtf8(c.iid);
        item.num_iid = c.numIid;
        // Set so that the check on second_kill below means something: even an item with a sales
        // channel must not produce that parameter.
        item.sales_channel = QStringLiteral("web_and_wap");
        const Params params = BuiltParams(item);
        EXPECT_EQ(Param(params, "iid"), QString::fromUtf8(c.sentIid)) << c.iid << " " << c.numIid;
        EXPECT_EQ(Param(params, "num_iid"), QString::fromUtf8(c.sentNumIid)) << c.iid << " " << c.numIid;
        EXPECT_EQ(Param(params, "second_kill"), QStringLiteral("<absent>"));
    }
}

// Only a picture-server address is sent, http or https in any case, cut at the first segment "i1/" ..
// "i8/" in number order (not by position); a local path is never sent.
TEST(ItemParams, TheMainPictureAddressIsCutAtItsPictureServerSegment) {
    // In ".../i2/a/i1/b.jpg" the search tries "i1/" before "i2/", so the result is "i1/b.jpg"
    // although i2 stands further left. "i9/" is not a picture-server segment, so the next row is
    // cut at i7. Where no segment matches, as with "i1x/", the whole address is sent. Other
    // schemes send nothing, even with "i1/" in the path.
    const struct {
        const char* address;
        const char* sent;
    } cases[] = {
        {"http://img01.zanvel.example/bao/uploaded/i3/T1abc.jpg", "i3/T1abc.jpg"},
        {"HTTP://img01.zanvel.example/i8/x.jpg", "i8/x.jpg"},
        {"https://img01.zanvel.example/bao/i4/T1secure.jpg", "i4/T1secure.jpg"},
        {"HtTpS://img01.zanvel.example/i5/mixed.jpg", "i5/mixed.jpg"},
        {"http://img.zanvel.example/i2/a/i1/b.jpg", "i1/b.jpg"},
        {"http://img.zanvel.example/i9/a/i7/b.jpg", "i7/b.jpg"},
        {"http://img.zanvel.example/photos/plain.jpg", "http://img.zanvel.example/photos/plain.jpg"},
        {"http://img.zanvel.example/i1x/a.jpg", "http://img.zanvel.example/i1x/a.jpg"},
        {"C:\\Pictures\\i1\\a.jpg", "<absent>"},
        {"/home/seller/pictures/i1/a.jpg", "<absent>"},
        {"file:///home/seller/i1/a.jpg", "<absent>"},
        {"ftp://img.zanvel.example/i1/a.jpg", "<absent>"},
        {"httpx://img.zanvel.example/i1/a.jpg", "<absent>"},
        {"", "<absent>"},
    };
    for (const auto& c : cases) {
        ZopItem item = SampleItem();
        item.pic_path = QString::fromUtf8(c.address);
        EXPECT_EQ(Param(BuiltParams(item), "pic_path"), QString::fromUtf8(c.sent)) << c.address;
    }
}

// Builds one SKU from plain literals. Most rows leave names empty, which means that no name suffix
// is appended to the properties.
ZopItemSku Sku(const char* properties, int32_t quantity, const char* price, const char* outerId,
               const char* names = "") {
    ZopItemSku sku;
    sku.properties = QString::fromUtf8(properties);
    sku.quantity = quantity;
    sku.price = QString::fromUtf8(price);
    sku.outer_id = QString::fromUtf8(outerId);
    sku.properties_name = QString::fromUtf8(names);
    return sku;
}

TEST(ItemParams, SkuListsEndEveryEntryWithACommaAndDropThePlaceholderPair) {
    // The four lists run in parallel, one entry per SKU, so an empty outer id still needs its
    // comma: "A" and "" give "A,,". The pair -9999:-9999 is dropped together with its separator at
    // either end, but kept when it is the only pair. In the fifth row the name entry for 1:2
    // matches a pair and goes, while the one for 1:-5 stays and is appended as ";$" plus its name.
    const struct {
        std::vector<ZopItemSku> skus;
        const char* properties;
        const char* quantities;
        const char* prices;
        const char* outerIds;
    } cases[] = {
        {{Sku("1:2;3:4", 5, "10.00", "A"), Sku("1:2;3:5", 7, "12.50", "")},
         "1:2;3:4,1:2;3:5,",
         "5,7,",
         "10.00,12.50,",
         "A,,"},
        {{Sku("1:2;-9999:-9999", 1, "9.90", "B")}, "1:2,", "1,", "9.90,", "B,"},
        {{Sku("-9999:-9999;1:2", 1, "9.90", "B")}, "1:2,", "1,", "9.90,", "B,"},
        {{Sku("-9999:-9999", 3, "1.00", "")}, "-9999:-9999,", "3,", "1.00,", ","},
        {{Sku("1:2", 2, "8.00", "C", "1:2:颜色:红;1:-5:颜色:天蓝")}, "1:2;$颜色:天蓝,", "2,", "8.00,", "C,"},
        {{Sku("1:2;3:4", 0, "0.00", "D", "1:2:颜色:红;3:4:尺码:L")}, "1:2;3:4,", "0,", "0.00,", "D,"},
        // The seller's own value in the first pair stays where it stands and is named after the pairs.
        {{Sku("1:-5;3:4", 6, "8.00", "E", "1:-5:颜色:天蓝;3:4:尺码:L")}, "1:-5;3:4;$颜色:天蓝,", "6,", "8.00,", "E,"},
    };
    for (const auto& c : cases) {
        ZopItem item = SampleItem();
        item.skus = c.skus;
        const Params params = BuiltParams(item);
        EXPECT_EQ(Param(params, "sku_properties"), QString::fromUtf8(c.properties)) << c.properties;
        EXPECT_EQ(Param(params, "sku_quantities"), QString::fromUtf8(c.quantities)) << c.properties;
        EXPECT_EQ(Param(params, "sku_prices"), QString::fromUtf8(c.prices)) << c.properties;
        EXPECT_EQ(Param(params, "sku_outer_ids"), QString::fromUtf8(c.outerIds)) << c.properties;
    }
}

TEST(CustomPropSuffix, KeepsTheSellersOwnNamesOfTheUnmatchedEntries) {
    // Entries are split at ";" and their parts at ":". An entry whose pair occurs in properties is
    // dropped, unless the value id is negative; each one left adds ";$" and the second half of its
    // parts. "1:-5:Colour:Sky" has four parts, so it is taken from index 2 on: "Colour:Sky". With
    // three parts "a:b:c" starts at index 1 and gives "b:c"; with six parts the start is index 3.
    // In the row with 21:50, a plain text search for "1:5" would wrongly hit "21:50".
    const struct {
        const char* names;
        const char* properties;
        const char* suffix;
    } cases[] = {
        {"", "1:2", ""},
        {"", "", ""},
        {"1:2:Colour:Red;1:-5:Colour:Sky", "1:2", ";$Colour:Sky"},
        // A pair of the seller's own (a negative value id) keeps its name wherever it stands.
        {"1:2:Colour:Red;1:-5:Colour:Sky", "1:2;1:-5", ";$Colour:Sky"},
        {"1627207:-1:颜色分类:天空蓝;20509:28383:容量:350ml", "1627207:-1;20509:28383", ";$颜色分类:天空蓝"},
        {"1627207:28326:颜色分类:红色;20610:-2:款式:礼盒装;20509:28383:容量:350ml",
         "1627207:28326;20610:-2;20509:28383", ";$款式:礼盒装"},
        {"1627207:-1:颜色分类:奶茶色;20509:-2:容量:1000ml", "1627207:-1;20509:-2", ";$颜色分类:奶茶色;$容量:1000ml"},
        {"1:2:Colour:Red;1:-5:Colour:Sky", "9:9", ";$Colour:Red;$Colour:Sky"},
        // An entry goes by its own pair only, not by a pair its text merely holds.
        {"21:50:尺码:L;1:5:颜色:红", "1:5;21:50", ""},
        // An empty properties text names no pair: every entry stays.
        {"1:2:Colour:Red;1:-5:Colour:Sky", "", ";$Colour:Red;$Colour:Sky"},
        // A single-part entry empties the whole suffix, pieces already built included.
        {"1:-5:Colour:Sky;single", "1:2", ""},
        {"single", "9:9", ""},
        // Odd part counts: from index k/2 on.
        {"a:b:c", "9:9", ";$b:c"},
        {"a:b", "9:9", ";$b"},
        {"p1:v1:p2:v2:name:text", "9:9", ";$v2:name:text"},
        // Only the first entry containing a pair goes, once per pair.
        {"1:2:A:x;1:2:B:y", "1:2", ";$B:y"},
        // A trailing separator gives an empty entry, and an empty entry has fewer than two parts.
        {"1:-5:Colour:Sky;", "1:2", ""},
        {"1:-5:颜色:天蓝", "1:2", ";$颜色:天蓝"},
    };
    // The failure text carries both inputs, because several rows share the same names and differ
    // only in the properties.
    for (const auto& c : cases)
        EXPECT_EQ(
            CNetworkController::BuildCustomPropSuffix(QString::fromUtf8(c.names), QString::fromUtf8(c.properties)),
            QString::fromUtf8(c.suffix))
            << c.names << " | " << c.properties;
}

// Adds canned replies for the two publishing calls and control over the body size limit, which
// lives in the common configuration and not in the controller, so it has to be put back after each
// test.
class PublishTest : public zoptest::ZopOperationsTest {
protected:
    void SetUp() override {
        ZopOperationsTest::SetUp();
        common = GetCommonConfigHolder().Get();
        ASSERT_TRUE(common);
        // Saved before any test can change it; TearDown writes this value back.
        savedLimit = common->BizRules.PostMaxBytes;
        // The add reply carries "created" and the update reply "modified", with different days.
        // Both end up in result.modified, so a test can tell which reply was read.
        Answer([](const QString& method, const Params&) -> QByteArray {
            if (method == u"zanvel.item.vip.add")
                return "{\"item_vip_add_response\":{\"item\":{\"iid\":\"zv500\",\"num_iid\":500,"
                       "\"created\":\"2011-03-01 09:00:00\"}}}";
            if (method == u"zanvel.item.vip.update")
                return "{\"item_vip_update_response\":{\"item\":{\"iid\":\"zv500\",\"num_iid\":500,"
                       "\"modified\":\"2011-03-02 09:00:00\"}}}";
            return "{}";
        });
    }
    void TearDown() override {
        // Without this a test that lowered the limit would leave it in the shared configuration,
        // and later tests in the same process could have their items refused.
        common->BizRules.PostMaxBytes = savedLimit;
        ZopOperationsTest::TearDown();
    }

    // Holds a reference to the configuration object itself, so a limit written through it is the
    // one the controller compares against.
    ref_ptr<CCommonConfiguration> common;
    int32_t savedLimit = 0;
};

TEST_F(PublishTest, AddAndUpdateSendTheItemAndReadItsNumbers) {
    ZopItem item = SampleItem();
    // An https address with a server segment, so the cut to "i2/main.jpg" is checked on the way
    // through a complete call too.
    item.pic_path = QStringLiteral("https://img.zanvel.example/bao/i2/main.jpg");
    ZopItemResult result;
    QString code, message;
    controller->AddItem(item, result, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    EXPECT_EQ(result.iid, QStringLiteral("zv500"));
    EXPECT_EQ(result.num_iid, 500);
    // Adding has no modification time of its own: the field is filled from the reply's "created"
    // value.
    EXPECT_EQ(result.modified, QStringLiteral("2011-03-01 09:00:00"));
    const Params add = Calls("zanvel.item.vip.add").at(0);
    EXPECT_EQ(Param(add, "pic_path"), QStringLiteral("i2/main.jpg"));
    EXPECT_EQ(Param(add, "title"), QStringLiteral("春季新款 & 外套=1"));
    // Only an update asks for the existing SKUs to be replaced; the check after the update expects
    // the value "true".
    EXPECT_FALSE(Has(add, "is_replace_sku"));

    // The same item is reused with the number from the add reply, which is how the update names
    // the item it changes.
    item.num_iid = 500;
    controller->UpdateItem(item, result, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    EXPECT_EQ(result.modified, QStringLiteral("2011-03-02 09:00:00"));
    const Params update = Calls("zanvel.item.vip.update").at(0);
    EXPECT_EQ(Param(update, "is_replace_sku"), QStringLiteral("true"));
    EXPECT_EQ(Param(update, "num_iid"), QStringLiteral("500"));
}

// A body of exactly PostMaxBytes bytes is sent; one byte more is not: "1001" with the DesTooLong text,
// no request, the result as the caller passed it.
TEST_F(PublishTest, ABodyLongerThanTheLimitIsNotSent) {
    ZopItem item = SampleItem();
    // Each of these characters is three bytes in UTF-8 and nine once percent-encoded, so the
    // description alone takes 180,000 bytes of the body.
    item.desc = QString(20000, u'描');
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update);
        const char* method = update ? "zanvel.item.vip.update" : "zanvel.item.vip.add";
        // Lets both calls run through the same steps; result, code and message are passed in so
        // that each step can look at its own result.
        const auto publish = [&](ZopItemResult& result, QString& code, QString& message) {
            if (update)
                controller->UpdateItem(item, result, code, message);
            else
                controller->AddItem(item, result, code, message);
        };
        // Set high enough for the first call to pass, since its only purpose is to measure the
        // body. It must be raised again for the second round of the loop, because the first round
        // ends with a limit that blocks the item.
        common->BizRules.PostMaxBytes = 100000000;
        ZopItemResult result;
        QString code, message;
        publish(result, code, message);
        ASSERT_EQ(code, QStringLiteral("1000"));
        // The limit is taken from a body that was really sent, so the test needs no knowledge of
        // how many bytes the other parameters add.
        const qsizetype bodySize = market.Requests("/openapi/rest").back().body.size();
        ASSERT_GT(bodySize, 20000 * 9);  // each character percent-encoded as three UTF-8 bytes

        common->BizRules.PostMaxBytes = int32_t(bodySize);
        const size_t before = Calls(method).size();
        publish(result, code, message);
        EXPECT_EQ(code, QStringLiteral("1000"));
        EXPECT_EQ(Calls(method).size(), before + 1);
        // The boundary is exact only if a repeated call gives a body of the same length. This
        // check would show it if a field sent anew with each call changed its length.
        EXPECT_EQ(market.Requests("/openapi/rest").back().body.size(), bodySize);

        // One byte less than the body needs; together with the passing call above this fixes the
        // comparison as "longer than", not "as long as".
        common->BizRules.PostMaxBytes = int32_t(bodySize - 1);
        ZopItemResult untouched;
        // A marker value: if the refused call cleared or refilled the result, it would be gone.
        untouched.iid = QStringLiteral("kept");
        publish(untouched, code, message);
        EXPECT_EQ(code, QStringLiteral("1001"));
        EXPECT_EQ(message, QStringLiteral("宝贝的描述长度太长\n"));
        EXPECT_EQ(untouched.iid, QStringLiteral("kept"));
        // Still the count from the accepted call, so the refusal came before anything was sent.
        EXPECT_EQ(Calls(method).size(), before + 1);
    }
}

TEST_F(PublishTest, AStatusOtherThan200RaisesThePublishErrors) {
    market.GetScript().gatewayStatus = 502;
    ZopItemResult result;
    QString code, message;
    // Adding and updating raise different codes and descriptions for the same status, and the
    // status number is part of the description.
    const struct {
        bool update;
        const char* code;
        const char* desc;
    } cases[] = {{false, "HTTPCTLERR_ADD_Good", "Adding good failed becouse of wrong statua code 502"},
                 {true, "HTTPCTLERR_Update_Good", "Updating good failed becouse of wrong statua code 502"}};
    for (const auto& c : cases) {
        try {
            if (c.update)
                controller->UpdateItem(SampleItem(), result, code, message);
            else
                controller->AddItem(SampleItem(), result, code, message);
            // Not reached when the call throws as expected; it turns a normal return into a
            // failure.
            ADD_FAILURE() << "no exception";
        } catch (const CXException& e) {
            EXPECT_EQ(e.Code, QString::fromUtf8(c.code));
            EXPECT_EQ(e.Desc, QString::fromUtf8(c.desc));
        }
    }
}

}  // namespace
