/*
 * Checks the conversions between a marketplace item (ZopItem, its SKUs and pictures) and the
 * locally stored goods record (SGoodsRecord, SSkuUnit, SPicUnit), in both directions. Downloading
 * turns texts into numeric codes and amounts into doubles; publishing turns them back, and the two
 * directions are not exact mirrors of each other. FullItem feeds the whole-record tests, GoodsFrom
 * and ItemFrom run one conversion into a fresh target, and tables of small cases pin each choice,
 * including the fallback for unknown values. The later tests cover SKU names, picture numbering,
 * and the two steps that work on an item's SKU and alias lists: finding values the lists cannot
 * carry and aligning aliases with the SKU names.
 */
#include "app/core/dataservice/GoodsItemConversion.h"

#include "common/PropertyStrings.h"

#include <gtest/gtest.h>

namespace {

// An item with every field the conversion reads set to a value that is not its default.
ZopItem FullItem() {
    ZopItem item;
    item.iid = QStringLiteral("zv-item-7781");
    item.num_iid = 5000000000123LL;  // above 32 bits
    item.title = QStringLiteral("春季 新款 棉麻 衬衫");
    item.outer_id = QStringLiteral("SC-118");
    item.type = QStringLiteral("fixed");
    // Also wider than 32 bits, so a category id narrowed on either conversion would no longer
    // compare equal.
    item.cid = 5001085012345LL;
    item.seller_cids = QStringLiteral(",31,32,");
    item.props = QStringLiteral("20:1;21:2");
    item.desc = QStringLiteral("<p>棉麻</p>");
    item.num = 42;
    item.valid_thru = 14;
    item.list_time = QStringLiteral("2024-06-01 09:30:00");
    item.approve_status = QStringLiteral("onsale");
    item.stuff_status = QStringLiteral("unused");
    item.location.city = QStringLiteral("杭州");
    item.location.state = QStringLiteral("浙江");
    item.price = QStringLiteral("128.50");
    item.post_fee = QStringLiteral("8.00");
    // This fee and the next are written without two decimals on purpose: they are read as 12.5 and
    // 20.0 and come back as "12.50" and "20.00", which shows that publishing formats the number
    // and does not keep the downloaded text.
    item.express_fee = QStringLiteral("12.5");
    item.ems_fee = QStringLiteral("20");
    item.increment = QStringLiteral("0.50");
    // Being non-zero, this template id also decides the payer on the way back: together with
    // "seller" below it makes the published item say "buyer".
    item.postage_id = 77;
    item.has_discount = true;
    item.freight_payer = QStringLiteral("seller");
    item.has_invoice = true;
    item.has_warranty = true;
    item.is_lightning_consignment = true;
    item.has_showcase = true;
    item.auto_repost = true;
    item.modified = QStringLiteral("2024-06-02 10:11:12");
    item.auction_point = 5;
    item.property_alias = QStringLiteral("20:1:米白");
    item.input_pids = QStringLiteral("20000");
    item.input_str = QStringLiteral("自有品牌");
    item.auto_fill = QStringLiteral("fee_card");
    item.violation = true;
    item.sales_channel = QStringLiteral("wap_only");
    return item;
}

// Converts into a default record, so a field the conversion does not write shows its default here.
// The test that needs earlier contents to survive calls ConvertItemToGoods directly.
SGoodsRecord GoodsFrom(const ZopItem& item) {
    SGoodsRecord goods;
    ConvertItemToGoods(item, goods);
    return goods;
}

// The opposite direction, also into a default item, so nothing from an earlier case can leak into
// the result.
ZopItem ItemFrom(const SGoodsRecord& goods) {
    ZopItem item;
    ConvertGoodsToItem(goods, item);
    return item;
}

}  // namespace

TEST(GoodsItemConversion, ADownloadedItemFillsEveryMappedFieldAndLeavesTheLocalOnesAlone) {
    SGoodsRecord goods;
    // These seven fields have no counterpart in the item. They get non-default values before the
    // conversion, so that resetting any of them, for instance by assigning a whole new record,
    // would be caught at the end of the test.
    goods.ClientId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    goods.GoodsGroupId = QStringLiteral("GROUP");
    goods.PaymentOption = 3;
    goods.SyncStatus = 1;
    goods.otherInfo = QStringLiteral("local");
    goods.UploadFailedMsg = QStringLiteral("earlier failure");
    goods.UploadStatus = 200;
    ConvertItemToGoods(FullItem(), goods);

    EXPECT_EQ(goods.ApproveStatus, 0);
    EXPECT_EQ(goods.AuctionType, QStringLiteral("b"));
    EXPECT_EQ(goods.AutoRepost, 1);
    EXPECT_EQ(goods.CategoryId, 5001085012345LL);
    EXPECT_EQ(goods.City, QStringLiteral("杭州"));
    EXPECT_EQ(goods.Prov, QStringLiteral("浙江"));
    EXPECT_EQ(goods.Description, QStringLiteral("<p>棉麻</p>"));
    EXPECT_EQ(goods.Duration, 14);
    EXPECT_DOUBLE_EQ(goods.Price, 128.5);
    EXPECT_DOUBLE_EQ(goods.OrdinaryPostFee, 8.0);
    EXPECT_DOUBLE_EQ(goods.FastPostFee, 12.5);
    EXPECT_DOUBLE_EQ(goods.EMSPostFee, 20.0);
    EXPECT_DOUBLE_EQ(goods.Increment, 0.5);
    EXPECT_EQ(goods.HaveGuarantee, 1);
    EXPECT_EQ(goods.HaveInvoice, 1);
    EXPECT_EQ(goods.HaveFastDeliver, 1);
    EXPECT_EQ(goods.InShopWindow, 1);
    // The record keeps the properties as a blob, so they are decoded to text before comparing; the
    // check covers the encoding as well as the copying.
    QString props;
    PropertyBlobToString(goods.PropertiesBytes(), props);
    EXPECT_EQ(props, QStringLiteral("20:1;21:2"));
    EXPECT_EQ(goods.Quantity, 42);
    EXPECT_EQ(goods.ServerId, QStringLiteral("zv-item-7781"));
    EXPECT_EQ(goods.NumberId, 5000000000123LL);
    EXPECT_EQ(goods.ShippingOption, 2);
    EXPECT_EQ(goods.ShopCategoryIds, QStringLiteral(",31,32,"));
    EXPECT_EQ(goods.StartDate, QStringLiteral("2024-06-01 09:30:00"));
    EXPECT_EQ(goods.StuffStatus, 2);
    EXPECT_EQ(goods.Title, QStringLiteral("春季 新款 棉麻 衬衫"));
    EXPECT_EQ(goods.Rebate, 1);
    EXPECT_EQ(goods.PostPageId, 77);
    EXPECT_EQ(goods.isViolate, 1);
    EXPECT_EQ(goods.LastModifyTime, QStringLiteral("2024-06-02 10:11:12"));
    EXPECT_EQ(goods.Action_Point, 5);
    EXPECT_EQ(goods.Properties_alias, QStringLiteral("20:1:米白"));
    EXPECT_EQ(goods.InputPropIds, QStringLiteral("20000"));
    EXPECT_EQ(goods.InputPropStr, QStringLiteral("自有品牌"));
    EXPECT_EQ(goods.AutoFill, 2);
    EXPECT_EQ(goods.SellerCode, QStringLiteral("SC-118"));
    EXPECT_EQ(goods.SecondKill, 2);

    // From here on the values seeded before the conversion must have survived it.
    EXPECT_EQ(goods.ClientId, QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(goods.GoodsGroupId, QStringLiteral("GROUP"));
    EXPECT_EQ(goods.PaymentOption, 3);
    EXPECT_EQ(goods.SyncStatus, 1);
    EXPECT_EQ(goods.otherInfo, QStringLiteral("local"));
    EXPECT_EQ(goods.UploadFailedMsg, QStringLiteral("earlier failure"));
    EXPECT_EQ(goods.UploadStatus, 200);
}

// Each table includes an empty text and a text in the wrong letter case, because matching is exact
// and everything unrecognised lands on a fallback code. In most tables that fallback is shared
// with a known text, so an unknown text cannot be told apart from it afterwards.
TEST(GoodsItemConversion, DownloadedStatesAndChoicesAreReadByExactTexts) {
    struct SApprove {
        const char16_t* approveStatus;
        bool isTiming;
        int32_t expected;
    };
    // "onsale" wins over the timing flag and gives 0. Any other text is decided by the flag alone:
    // -1010 when timed, -2 when not, so "Onsale" untimed reads as -2 and an empty text with the
    // flag set reads as -1010.
    for (const SApprove& c :
         {SApprove{u"onsale", false, 0}, SApprove{u"onsale", true, 0}, SApprove{u"instock", true, -1010},
          SApprove{u"instock", false, -2}, SApprove{u"Onsale", false, -2}, SApprove{u"", true, -1010}}) {
        ZopItem item;
        item.approve_status = QString::fromUtf16(c.approveStatus);
        item.is_timing = c.isTiming;
        EXPECT_EQ(GoodsFrom(item).ApproveStatus, c.expected) << item.approve_status.toStdString() << c.isTiming;
    }

    struct SText {
        const char16_t* text;
        const char16_t* expected;
    };
    // Only the exact "fixed" gives "b"; the fallback is "a", the code that "auction" gets.
    for (const SText& c : {SText{u"fixed", u"b"}, SText{u"Fixed", u"a"}, SText{u"auction", u"a"}, SText{u"", u"a"}}) {
        ZopItem item;
        item.type = QString::fromUtf16(c.text);
        EXPECT_EQ(GoodsFrom(item).AuctionType, QString::fromUtf16(c.expected)) << item.type.toStdString();
    }

    struct SNumber {
        const char16_t* text;
        int32_t expected;
    };
    // 1 is both the code of "second" and the fallback, so "New" is stored as second-hand and not
    // as new.
    for (const SNumber& c :
         {SNumber{u"new", 0}, SNumber{u"unused", 2}, SNumber{u"second", 1}, SNumber{u"New", 1}, SNumber{u"", 1}}) {
        ZopItem item;
        item.stuff_status = QString::fromUtf16(c.text);
        EXPECT_EQ(GoodsFrom(item).StuffStatus, c.expected) << item.stuff_status.toStdString();
    }
    // Everything but the exact "seller" falls back to the buyer's code, 1.
    for (const SNumber& c : {SNumber{u"seller", 2}, SNumber{u"buyer", 1}, SNumber{u"Seller", 1}, SNumber{u"", 1}}) {
        ZopItem item;
        item.freight_payer = QString::fromUtf16(c.text);
        EXPECT_EQ(GoodsFrom(item).ShippingOption, c.expected) << item.freight_payer.toStdString();
    }
    // "no_mark" has its own code, 3, apart from the 0 of an empty or unknown text. Merging the two
    // would lose which text came in, and publishing could not send the same one back.
    for (const SNumber& c : {SNumber{u"time_card", 1}, SNumber{u"fee_card", 2}, SNumber{u"no_mark", 3}, SNumber{u"", 0},
                             SNumber{u"Time_card", 0}}) {
        ZopItem item;
        item.auto_fill = QString::fromUtf16(c.text);
        EXPECT_EQ(GoodsFrom(item).AutoFill, c.expected) << item.auto_fill.toStdString();
    }
    // Here the fallback is 0, a code that none of the three known texts uses.
    for (const SNumber& c : {SNumber{u"web_only", 1}, SNumber{u"wap_only", 2}, SNumber{u"web_and_wap", 3},
                             SNumber{u"", 0}, SNumber{u"WEB_ONLY", 0}}) {
        ZopItem item;
        item.sales_channel = QString::fromUtf16(c.text);
        EXPECT_EQ(GoodsFrom(item).SecondKill, c.expected) << item.sales_channel.toStdString();
    }

    struct SAmount {
        const char16_t* text;
        double expected;
    };
    // An amount is read from the number at the start of the text: "7.5元" gives 7.5, while a text
    // with no leading number, "abc" or an empty one, gives 0.0 instead of failing.
    for (const SAmount& c :
         {SAmount{u"12.50", 12.5}, SAmount{u"abc", 0.0}, SAmount{u"7.5元", 7.5}, SAmount{u"", 0.0}}) {
        ZopItem item;
        item.price = QString::fromUtf16(c.text);
        EXPECT_DOUBLE_EQ(GoodsFrom(item).Price, c.expected) << item.price.toStdString();
    }
}

// A round trip through the record. Most fields return unchanged; the expectations spelled out as
// literals are those worked out again from a code or a number, and a few of them differ from the
// downloaded item.
TEST(GoodsItemConversion, APublishedItemCarriesTheRecordsFieldsAsTheMarketplaceNamesThem) {
    const ZopItem item = ItemFrom(GoodsFrom(FullItem()));
    const ZopItem full = FullItem();
    EXPECT_EQ(item.iid, full.iid);
    EXPECT_EQ(item.num_iid, full.num_iid);
    EXPECT_EQ(item.approve_status, QStringLiteral("onsale"));
    EXPECT_EQ(item.list_time, QString());  // only a timed listing sends its time
    EXPECT_EQ(item.outer_id, full.outer_id);
    EXPECT_EQ(item.cid, full.cid);
    EXPECT_EQ(item.props, full.props);
    EXPECT_EQ(item.num, full.num);
    EXPECT_EQ(item.price, QStringLiteral("128.50"));
    EXPECT_EQ(item.post_fee, QStringLiteral("8.00"));
    EXPECT_EQ(item.express_fee, QStringLiteral("12.50"));
    EXPECT_EQ(item.ems_fee, QStringLiteral("20.00"));
    EXPECT_EQ(item.increment, QStringLiteral("0.50"));
    EXPECT_EQ(item.type, QStringLiteral("fixed"));
    EXPECT_EQ(item.stuff_status, QStringLiteral("unused"));
    EXPECT_EQ(item.title, full.title);
    EXPECT_EQ(item.desc, full.desc);
    EXPECT_EQ(item.location.state, full.location.state);
    EXPECT_EQ(item.location.city, full.location.city);
    // Seller-paid postage with a template counts as the buyer's.
    EXPECT_EQ(item.freight_payer, QStringLiteral("buyer"));
    EXPECT_EQ(item.valid_thru, full.valid_thru);
    // The record holds these as integers, so each flag has gone from true to 1 and back.
    EXPECT_TRUE(item.has_invoice && item.has_warranty && item.is_lightning_consignment && item.auto_repost &&
                item.has_showcase && item.has_discount);
    EXPECT_EQ(item.seller_cids, full.seller_cids);
    EXPECT_EQ(item.auction_point, full.auction_point);
    EXPECT_EQ(item.property_alias, full.property_alias);
    EXPECT_EQ(item.input_pids, full.input_pids);
    EXPECT_EQ(item.input_str, full.input_str);
    EXPECT_EQ(item.postage_id, full.postage_id);
    EXPECT_EQ(item.auto_fill, QStringLiteral("fee_card"));
    EXPECT_EQ(item.sales_channel, QStringLiteral("wap_only"));
    // The converted item has no picture path and no SKUs: FullItem sets neither, and the
    // conversion must not invent them.
    EXPECT_TRUE(item.pic_path.isEmpty());
    EXPECT_TRUE(item.skus.empty());
}

TEST(GoodsItemConversion, PublishedStatesAndChoicesFollowTheRecordsCodes) {
    // One record is reused by all the loops below. Each loop overwrites the fields it tests before
    // converting, and what earlier loops left in the others does not affect the checked field.
    SGoodsRecord goods;
    goods.StartDate = QStringLiteral("2024-07-01 08:00:00");
    struct SApprove {
        int32_t approveStatus;
        const char16_t* text;
        const char16_t* listTime;
    };
    // -2 is the one code here that publishes as "instock"; an unknown code such as 5 goes out as
    // "onsale". A timed listing, -1010, is also sent as "onsale" and differs only by carrying
    // StartDate as its list time, although on download the same code came from a text other than
    // "onsale" plus the timing flag. StartDate is set throughout, so the empty list times show
    // that it is held back and not merely absent.
    for (const SApprove& c : {SApprove{-2, u"instock", u""}, SApprove{0, u"onsale", u""},
                              SApprove{-1010, u"onsale", u"2024-07-01 08:00:00"}, SApprove{5, u"onsale", u""}}) {
        goods.ApproveStatus = c.approveStatus;
        const ZopItem item = ItemFrom(goods);
        EXPECT_EQ(item.approve_status, QString::fromUtf16(c.text)) << c.approveStatus;
        EXPECT_EQ(item.list_time, QString::fromUtf16(c.listTime)) << c.approveStatus;
    }

    struct SCode {
        int32_t value;
        const char16_t* text;
    };
    // An unknown code, 9, publishes as "second", the same side on which unknown texts fall when
    // downloading.
    for (const SCode& c : {SCode{0, u"new"}, SCode{2, u"unused"}, SCode{1, u"second"}, SCode{9, u"second"}}) {
        goods.StuffStatus = c.value;
        EXPECT_EQ(ItemFrom(goods).stuff_status, QString::fromUtf16(c.text)) << c.value;
    }
    // Either text of no mark goes back as it came: "" as "", "no_mark" as "no_mark".
    for (const SCode& c :
         {SCode{1, u"time_card"}, SCode{2, u"fee_card"}, SCode{0, u""}, SCode{3, u"no_mark"}, SCode{7, u""}}) {
        goods.AutoFill = c.value;
        EXPECT_EQ(ItemFrom(goods).auto_fill, QString::fromUtf16(c.text)) << c.value;
    }
    // Codes outside 1 to 3 become an empty text, so 0 from an unknown downloaded text is sent as
    // no channel at all.
    for (const SCode& c :
         {SCode{1, u"web_only"}, SCode{2, u"wap_only"}, SCode{3, u"web_and_wap"}, SCode{0, u""}, SCode{4, u""}}) {
        goods.SecondKill = c.value;
        EXPECT_EQ(ItemFrom(goods).sales_channel, QString::fromUtf16(c.text)) << c.value;
    }

    struct SFreight {
        int32_t shippingOption;
        int32_t postPageId;
        const char16_t* text;
    };
    // "seller" needs both conditions: option 2 and no postage template. With option 2 and template
    // 5 the result is "buyer", which is why the round trip of FullItem, with template 77, changes
    // its payer.
    for (const SFreight& c :
         {SFreight{2, 0, u"seller"}, SFreight{2, 5, u"buyer"}, SFreight{1, 0, u"buyer"}, SFreight{1, 5, u"buyer"}}) {
        goods.ShippingOption = c.shippingOption;
        goods.PostPageId = c.postPageId;
        EXPECT_EQ(ItemFrom(goods).freight_payer, QString::fromUtf16(c.text)) << c.shippingOption << "/" << c.postPageId;
    }

    struct SAuction {
        const char16_t* auctionType;
        const char16_t* text;
    };
    // The fallback here is the opposite of the download's: an unknown code, even "A", publishes as
    // "fixed", whereas an unknown text downloads as "a", which publishes as "auction".
    for (const SAuction& c : {SAuction{u"a", u"auction"}, SAuction{u"b", u"fixed"}, SAuction{u"A", u"fixed"}}) {
        goods.AuctionType = QString::fromUtf16(c.auctionType);
        EXPECT_EQ(ItemFrom(goods).type, QString::fromUtf16(c.text)) << goods.AuctionType.toStdString();
    }

    struct SMoney {
        double value;
        const char16_t* text;
    };
    // Amounts are rounded to two decimals and not cut off, so 99.999 carries over to "100.00".
    // 1234567.891 shows that large amounts get neither digit grouping nor an exponent.
    for (const SMoney& c : {SMoney{12.5, u"12.50"}, SMoney{0.0, u"0.00"}, SMoney{99.999, u"100.00"},
                            SMoney{1234567.891, u"1234567.89"}, SMoney{0.1, u"0.10"}}) {
        goods.Price = c.value;
        EXPECT_EQ(ItemFrom(goods).price, QString::fromUtf16(c.text)) << c.value;
        // The public formatter must give the same text as the price field, so that amounts look
        // alike wherever either is used.
        EXPECT_EQ(FormatAmount(c.value), QString::fromUtf16(c.text));
    }

    goods.HaveInvoice = 0;
    // The value is 2 × 2^32. Narrowing it to 32 bits before testing for zero would turn the
    // discount off.
    goods.Rebate = 8589934592LL;  // not zero, though its low 32 bits are
    const ZopItem item = ItemFrom(goods);
    EXPECT_FALSE(item.has_invoice);
    EXPECT_TRUE(item.has_discount);
}

TEST(GoodsItemConversion, ADownloadedSkuIsMarkedCustomOnlyWhenTheLastOfSeveralPairsHasANegativeValue) {
    struct SSku {
        const char16_t* properties;
        const char16_t* extension;
    };
    // The flag needs at least two pairs and a negative value in the last one. A lone "1627207:-5"
    // stays "0", and so does a negative value followed by an ordinary one; in "1:2;3:-4;5:-6" the
    // last value, -6, decides, giving "1".
    for (const SSku& c :
         {SSku{u"1627207:-5", u"0"}, SSku{u"1627207:28341;20509:-4", u"1"}, SSku{u"1627207:28341;20509:28314", u"0"},
          SSku{u"1627207:-5;20509:28314", u"0"}, SSku{u"", u"0"}, SSku{u"1:2;3:-4;5:-6", u"1"}}) {
        ZopItemSku sku;
        sku.properties = QString::fromUtf16(c.properties);
        EXPECT_EQ(ConvertItemSku(sku).Extension, QString::fromUtf16(c.extension)) << sku.properties.toStdString();
    }

    ZopItemSku sku;
    sku.properties = QStringLiteral("1627207:28341;20509:-4");
    sku.quantity = 9;
    sku.price = QStringLiteral("39.90");
    sku.outer_id = QStringLiteral("SKU-9");
    sku.properties_name = QStringLiteral("1627207:28341:颜色:红色;20509:-4:尺码:特大");
    const SSkuUnit unit = ConvertItemSku(sku);
    EXPECT_EQ(unit.Properties, sku.properties);
    EXPECT_EQ(unit.Quantity, 9);
    EXPECT_DOUBLE_EQ(unit.Price, 39.9);
    EXPECT_EQ(unit.Outcode, QStringLiteral("SKU-9"));
    EXPECT_EQ(unit.Properties_name, sku.properties_name);
    // The conversion assigns neither a row id nor the owning goods, since an item SKU on its own
    // carries neither.
    EXPECT_EQ(unit.Id, 0);
    EXPECT_TRUE(unit.GoodsId.isEmpty());
}

// MakePublishSku sends the pairs untouched and in place, and narrows the names to those of
// negative values, which stand for the seller's own. It goes by the pairs and not by the Extension
// flag: the table has rows flagged "0" whose name must be sent and rows flagged "1" that send
// none.
TEST(GoodsItemConversion, PublishingSendsEveryPairWhereItStandsWithTheNamesOfTheSellersOwnValues) {
    struct SCase {
        const char* name;
        const char16_t* properties;
        const char16_t* names;
        const char16_t* extension;
        const char16_t* sentNames;
    };
    // Names follow the order of the pairs, not that of the stored name list, as the case with two
    // values shows by listing them reversed. The look-alike case guards the matching:
    // "1627207:-10" begins with the pair "1627207:-1" and "11627207:-1" ends with it, so a prefix
    // or substring search would send a wrong name. A value without a matching entry yields no
    // name, and its pair is still sent.
    const SCase cases[] = {
        {"the seller's value last", u"1627207:28341;20509:-4", u"1627207:28341:颜色:红色;20509:-4:尺码:特大", u"1",
         u"20509:-4:尺码:特大"},
        {"first, its row not flagged", u"1627207:-1;20509:28383", u"1627207:-1:颜色分类:天空蓝;20509:28383:容量:350ml",
         u"0", u"1627207:-1:颜色分类:天空蓝"},
        {"in the middle", u"1627207:28326;20610:-2;20509:28383",
         u"1627207:28326:颜色分类:红色;20610:-2:款式:礼盒装;20509:28383:容量:350ml", u"0", u"20610:-2:款式:礼盒装"},
        {"two, in the order of the pairs", u"1627207:-1;20509:-2", u"20509:-2:容量:1000ml;1627207:-1:颜色分类:奶茶色",
         u"1", u"1627207:-1:颜色分类:奶茶色;20509:-2:容量:1000ml"},
        {"a single pair", u"1627207:-3", u"1627207:-3:颜色分类:樱花粉", u"0", u"1627207:-3:颜色分类:樱花粉"},
        {"no value of the seller's", u"1627207:28341;20509:28383", u"1627207:28341:颜色:红色;20509:28383:容量:350ml",
         u"0", u""},
        {"a value of the seller's without a name", u"1627207:28341;20509:-4", u"1627207:28341:颜色:红色", u"1", u""},
        {"an entry only like the pair", u"1627207:-1;20509:28383", u"1627207:-10:颜色分类:蓝;11627207:-1:颜色分类:绿",
         u"1", u""},
        {"no names", u"1627207:-1", u"", u"1", u""},
    };
    for (const SCase& c : cases) {
        SSkuUnit unit;
        unit.Properties = QString::fromUtf16(c.properties);
        unit.Quantity = 3;
        unit.Price = 10.5;
        unit.Outcode = QStringLiteral("C-1");
        unit.Properties_name = QString::fromUtf16(c.names);
        unit.Extension = QString::fromUtf16(c.extension);
        const ZopItemSku sent = MakePublishSku(unit);
        EXPECT_EQ(sent.properties, unit.Properties) << c.name;
        EXPECT_EQ(sent.properties_name, QString::fromUtf16(c.sentNames)) << c.name;
        EXPECT_EQ(sent.quantity, 3) << c.name;
        EXPECT_EQ(sent.price, QStringLiteral("10.50")) << c.name;
        EXPECT_EQ(sent.outer_id, QStringLiteral("C-1")) << c.name;
    }
}

// The main picture is recognised by comparing addresses and gets index 0. Other pictures of type 0
// take the next number, and a property picture, type 1, gets 0 without using one up.
TEST(GoodsItemConversion, DownloadedPicturesAreNumberedWithTheMainPictureFirstWhereverItStands) {
    const QString mainUrl = QStringLiteral("http://img.zanvel.example/imgextra/i3/100/T1main.jpg");
    const auto image = [](const char16_t* url, int32_t type, const char16_t* properties = u"") {
        ZopItemImage i;
        // The id is "9" followed by the type, so type 0 gives "90" and type 1 gives "91"; the
        // check on PicServerId relies on this.
        i.id = QStringLiteral("9%1").arg(type);
        i.url = QString::fromUtf16(url);
        i.type = type;
        i.properties = QString::fromUtf16(properties);
        return i;
    };
    // The main picture stands second on purpose: numbering by position would give it 1 and the
    // third picture 2, while the expected indexes are 1, 0, 2, 0.
    const ZopItemImage images[] = {
        image(u"http://img.zanvel.example/imgextra/i1/100/T1first.jpg", 0),
        image(u"http://img.zanvel.example/imgextra/i3/100/T1main.jpg", 0),
        image(u"http://img.zanvel.example/imgextra/i2/100/T2third.jpg", 0),
        image(u"http://img.zanvel.example/imgextra/i2/100/T2prop.jpg", 1, u"1627207:28341"),
    };
    // Starts at 1 because 0 is kept for the main picture. MakeDownloadedPicture advances this
    // variable itself, so one counter must be shared by all pictures of an item and they must be
    // converted in order.
    int32_t nextIndex = 1;
    std::vector<SPicUnit> pictures;
    for (const ZopItemImage& i : images)
        pictures.push_back(
            MakeDownloadedPicture(i, mainUrl, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"), nextIndex));

    // An ASSERT, because the checks below index the vector and must not run when it is shorter.
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[0].PicIndex, 1);
    EXPECT_EQ(pictures[0].Url, images[0].url);  // "T1" matters only for the main picture
    EXPECT_EQ(pictures[1].PicIndex, 0);
    // The main picture's file name starts with "T1", and in that case its address is dropped; its
    // server id is still kept, as checked further down.
    EXPECT_TRUE(pictures[1].Url.isEmpty());
    EXPECT_EQ(pictures[2].PicIndex, 2);
    EXPECT_EQ(pictures[2].Url, images[2].url);
    EXPECT_EQ(pictures[3].PicIndex, 0);
    EXPECT_EQ(pictures[3].Type, 1);
    EXPECT_EQ(pictures[3].Properties, QStringLiteral("1627207:28341"));
    for (const SPicUnit& p : pictures) {
        EXPECT_EQ(p.ImgStatus, 1);
        EXPECT_EQ(p.Name, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        EXPECT_TRUE(p.GoodsId.isEmpty());
    }
    EXPECT_EQ(pictures[1].PicServerId, QStringLiteral("90"));

    // A main picture under another name keeps its address.
    int32_t index = 1;
    ZopItemImage main = images[1];
    main.url = QStringLiteral("http://img.zanvel.example/imgextra/i3/100/X1main.jpg");
    EXPECT_EQ(MakeDownloadedPicture(main, main.url, QStringLiteral("n"), index).Url, main.url);
    // The main picture must leave the counter alone, or the next ordinary picture would skip a
    // number.
    EXPECT_EQ(index, 1);
}

TEST(GoodsItemConversion, WebPictureAddressesAreHttpOrHttpsInAnyCase) {
    for (const char16_t* web : {u"http://a/i1/b.jpg", u"HTTP://a/b.jpg", u"https://a/i1/b.jpg", u"Https://a"})
        EXPECT_TRUE(IsWebPictureAddress(QString::fromUtf16(web))) << QString::fromUtf16(web).toStdString();
    for (const char16_t* local : {u"", u"file:///tmp/a.jpg", u"/home/a.jpg", u"C:\\a.jpg", u"httpx://a", u"ftp://a"})
        EXPECT_FALSE(IsWebPictureAddress(QString::fromUtf16(local))) << QString::fromUtf16(local).toStdString();
}

// A value the marketplace's SKU lists cannot carry is found before anything is sent, by its field, its
// value and the character; every value the lists carry, full-width separators and one ':' in an outer
// id among them, passes.
TEST(GoodsItemConversion, ValuesTheSkuListsCannotCarryAreNamedBeforeSending) {
    struct Case {
        const char* name;
        const char16_t* outerId;
        const char16_t* names;  // the SKU's names of its own values
        const char16_t* alias;
        // Also decides which branch of the loop runs: when it is unset, the three expectations
        // after it are not looked at.
        std::optional<EListField> field;  // unset: nothing refused
        const char16_t* fieldText;
        const char16_t* value;
        char16_t character;
    };
    // An outer id may hold one ':' but not two, so "R:1" passes and "R:1:2" is refused. In names
    // the value follows the third ':' and in aliases the second, so "1627207:-1:颜色分类:红:蓝" must be
    // reported with the value "红:蓝". The reported value is the whole name, including what follows
    // the offending character, so that the seller can recognise it.
    const Case cases[] = {
        {"values the lists carry", u"R:1", u"1627207:-1:颜色分类:天空蓝（深）：Ａ；Ｂ，Ｃ", u"1627207:28326:中国红：Ａ",
         std::nullopt, u"", u"", 0},
        {"an outer id with ','", u"A,B", u"", u"", EListField::SkuOuterId, u"SKU 商家编码", u"A,B", u','},
        {"an outer id with ';'", u"A;B", u"", u"", EListField::SkuOuterId, u"SKU 商家编码", u"A;B", u';'},
        {"an outer id with a second ':'", u"R:1:2", u"", u"", EListField::SkuOuterId, u"SKU 商家编码", u"R:1:2", u':'},
        {"a value name with ';'", u"", u"1627207:-1:颜色分类:红;蓝", u"", EListField::SellerValueName, u"自定义属性值",
         u"红;蓝", u';'},
        {"an alias with ';'", u"", u"", u"1627207:28326:中国;红", EListField::PropertyAlias, u"属性别名", u"中国;红",
         u';'},
        {"a value name with ','", u"", u"1627207:-1:颜色分类:红,蓝", u"", EListField::SellerValueName, u"自定义属性值",
         u"红,蓝", u','},
        {"a value name with ':'", u"", u"1627207:-1:颜色分类:红:蓝", u"", EListField::SellerValueName, u"自定义属性值",
         u"红:蓝", u':'},
        {"an alias with ':'", u"", u"", u"1627207:28326:中国:红", EListField::PropertyAlias, u"属性别名", u"中国:红",
         u':'},
        {"an alias with ','", u"", u"", u"1627207:28326:中国,红", EListField::PropertyAlias, u"属性别名", u"中国,红",
         u','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SSkuUnit unit;
        // The value is negative, so MakePublishSku passes its name on; with an ordinary value the
        // name would be left out and the name cases would have nothing to find.
        unit.Properties = QStringLiteral("1627207:-1");
        unit.Outcode = QString::fromUtf16(c.outerId);
        unit.Properties_name = QString::fromUtf16(c.names);
        unit.Extension = QStringLiteral("1");
        ZopItem item;
        // The SKU is built the way publishing builds it, and the search gets both this item and
        // the stored rows it came from.
        item.skus.push_back(MakePublishSku(unit));
        item.property_alias = QString::fromUtf16(c.alias);
        const std::optional<SUncarriedValue> found = FindUncarriedListValue(item, {unit});
        if (!c.field) {
            EXPECT_FALSE(found.has_value());
            // Nothing was found, so there is no value to read in the checks below.
            continue;
        }
        // Stops the test before an empty optional is dereferenced; the cases after a failing one
        // are then not run.
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->field, *c.field);
        EXPECT_EQ(ListFieldText(found->field), QString::fromUtf16(c.fieldText));
        EXPECT_EQ(found->value, QString::fromUtf16(c.value));
        EXPECT_EQ(found->character, QChar(c.character));
        // Only the presence of the goods title, field, value and character is required, which
        // leaves the wording of the message free to change.
        const QString text = UncarriedValueText(QStringLiteral("青瓷对杯"), *found);
        for (const QString& part :
             {QStringLiteral("青瓷对杯"), ListFieldText(found->field), found->value, QString(found->character)})
            EXPECT_TRUE(text.contains(part)) << text.toStdString();
    }
}

// The marketplace names a value by the item's alias of it first: an alias entry of a seller's own value
// takes the name the SKUs send for that value, the seller's current one; every other entry, and the
// whole text when no name differs, stays as it is.
TEST(GoodsItemConversion, AnAliasOfASellersOwnValueTakesTheNameItsSkusSend) {
    struct Case {
        const char* name;
        const char16_t* skuNames;  // the SKUs' names of the seller's own values, one SKU each ';'-joined list
        const char16_t* alias;
        const char16_t* sent;  // the alias as it is sent
    };
    // Entries are matched by their pair. With the SKU name "1627207:-1:颜色分类:深海蓝", the alias entry
    // "1627207:-1:天空蓝" becomes "1627207:-1:深海蓝", while "1627207:28326:中国红" beside it keeps its
    // text and place. An alias for "1627207:-2", which no SKU names, stays too, and no entry is
    // added when the alias is empty. The doubled ';' in the second case must survive, so an
    // unchanged text may not be rebuilt without its empty parts.
    const Case cases[] = {
        {"renamed in the SKUs", u"1627207:-1:颜色分类:深海蓝", u"1627207:28326:中国红;1627207:-1:天空蓝",
         u"1627207:28326:中国红;1627207:-1:深海蓝"},
        {"the same name", u"1627207:-1:颜色分类:天空蓝", u"1627207:-1:天空蓝;;1627207:28320:象牙白",
         u"1627207:-1:天空蓝;;1627207:28320:象牙白"},
        {"an alias alone naming a value no SKU names", u"1627207:-1:颜色分类:深海蓝", u"1627207:-2:薄荷绿",
         u"1627207:-2:薄荷绿"},
        {"an alias of the marketplace's value", u"1627207:-1:颜色分类:深海蓝", u"1627207:28326:中国红",
         u"1627207:28326:中国红"},
        {"two values, one renamed", u"1627207:-1:颜色分类:深海蓝;20509:-2:容量:大杯",
         u"20509:-2:大杯;1627207:-1:天空蓝", u"20509:-2:大杯;1627207:-1:深海蓝"},
        {"no alias", u"1627207:-1:颜色分类:深海蓝", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZopItem item;
        ZopItemSku sku;
        sku.properties_name = QString::fromUtf16(c.skuNames);
        item.skus.push_back(sku);
        item.property_alias = QString::fromUtf16(c.alias);
        // Works in place and takes the names from the item's own SKUs, so these have to be filled
        // in before the call.
        AlignSellerValueAliases(item);
        EXPECT_EQ(item.property_alias, QString::fromUtf16(c.sent));
    }
}
