// The goods list page by page (every page of a large shop, a failing page ending the listing with its own
// code) and the item look-ups' parameters.

#include "ZopOperationsFixture.h"

namespace {

using zoptest::Has;
using zoptest::Param;
using zoptest::Params;

// ServeShop scripts the marketplace, List runs one listing into the members below, and PagesAsked
// reads back which pages were requested. ServeShop has to come before List.
class GoodsListTest : public zoptest::ZopOperationsTest {
protected:
    // A shop of `shopSize` items listed in pages of the requested size; the page `failingPage` answers an
    // error; `claimedTotal` (when not negative) is the total every page reports.
    void ServeShop(int shopSize, int failingPage = 0, int claimedTotal = -1) {
        // The values are captured by copy because the handler runs later, during the listing, when
        // the parameters of ServeShop no longer exist.
        Answer([=](const QString& method, const Params& params) -> QByteArray {
            if (method != u"zanvel.items.download")
                return "{}";
            const int pageNo = params.at(QStringLiteral("page_no")).toInt();
            const int pageSize = params.at(QStringLiteral("page_size")).toInt();
            // Pages count from 1, so the default failingPage of 0 never matches and no page fails.
            if (pageNo == failingPage)
                return zoptest::ErrorAnswer(7, "isp.items-download-busy", "列表服务繁忙");
            QByteArray items;
            // With 1000 items and pages of 999, page 2 starts at index 999 and ends at 1000, so it
            // holds the single item zv999 with number 700999. Beyond the last item the loop does
            // not run and the page comes back with an empty list.
            const int first = (pageNo - 1) * pageSize;
            for (int i = first; i < std::min(shopSize, first + pageSize); ++i) {
                if (!items.isEmpty())
                    items += ',';
                items += "{\"iid\":\"zv" + QByteArray::number(i) + "\",\"num_iid\":" + QByteArray::number(700000 + i) +
                         ",\"modified\":\"2011-02-03 04:05:06\"}";
            }
            const int total = claimedTotal >= 0 ? claimedTotal : shopSize;
            return "{\"items_download_response\":{\"total_results\":" + QByteArray::number(total) +
                   ",\"items\":{\"item\":[" + items + "]}}}";
        });
    }

    void List(int32_t listKind = 1) {
        // Emptied first, so the number of items afterwards is that of this listing alone.
        items.clear();
        controller->DownloadGoodsList(QString(), QString(), listKind, QStringLiteral("2011-01-01 00:00:00"),
                                      QStringLiteral("2011-03-01 00:00:00"), QString(), items, total, code, message);
    }

    // Covers each listing made since the start of the test, not just the last; a test that lists
    // several times has to skip the earlier pages itself.
    std::vector<QString> PagesAsked() const {
        std::vector<QString> pages;
        for (const Params& call : Calls("zanvel.items.download"))
            pages.push_back(Param(call, "page_no"));
        return pages;
    }

    std::vector<ZopItemIdRecord> items;
    // Starts at -1, a value no listing here reports, so a total that was never written would be
    // noticed.
    int32_t total = -1;
    QString code, message;
};

struct ShopCase {
    int shopSize;
    int pages;
};

// A shop above 5000 items is listed whole like any other: every page of 999 is asked for.
TEST_F(GoodsListTest, EveryPageOfTheShopIsListed) {
    // The sizes lie around the page limits. 4995 is exactly five pages of 999, and the full last
    // page must not lead to a sixth request; 5000 leaves 5 items over and needs it. An empty shop
    // still costs one request, since only the answer tells that it is empty.
    for (const ShopCase& shop : {ShopCase{0, 1}, ShopCase{1, 1}, ShopCase{999, 1}, ShopCase{1000, 2}, ShopCase{4995, 5},
                                 ShopCase{5000, 6}, ShopCase{5001, 6}, ShopCase{7000, 8}}) {
        SCOPED_TRACE(shop.shopSize);
        // The recorded calls pile up over the loop, so this is the index at which the pages of the
        // current shop begin.
        const size_t before = Calls("zanvel.items.download").size();
        ServeShop(shop.shopSize);
        List();
        EXPECT_EQ(code, QStringLiteral("1000"));
        EXPECT_EQ(total, shop.shopSize);
        ASSERT_EQ(items.size(), size_t(shop.shopSize));
        if (shop.shopSize > 0) {
            EXPECT_EQ(items.front().iid, QStringLiteral("zv0"));
            EXPECT_EQ(items.back().num_iid, 700000 + shop.shopSize - 1);
        }
        const std::vector<QString> pages = PagesAsked();
        // An ASSERT, because the loop below reads that many entries and would run past the end of
        // the vector if pages were missing.
        ASSERT_EQ(pages.size() - before, size_t(shop.pages));
        for (int i = 0; i < shop.pages; ++i)
            EXPECT_EQ(pages[before + i], QString::number(i + 1));
        for (const Params& call : Calls("zanvel.items.download"))
            EXPECT_EQ(Param(call, "page_size"), QStringLiteral("999"));
    }
}

// A failing page ends the listing with that page's code and message: what came before is never reported
// as the whole shop, and the total stays the one the marketplace gave.
TEST_F(GoodsListTest, AFailingPageEndsTheListingWithItsCode) {
    // 5500 items make six pages, five of 999 and a last one of 505, so the failure is tried on the
    // first page, in the middle and on the last.
    for (const int failingPage : {1, 2, 3, 6}) {
        SCOPED_TRACE(failingPage);
        const size_t before = Calls("zanvel.items.download").size();
        ServeShop(5500, failingPage);
        List();
        EXPECT_EQ(code, QStringLiteral("code:7,subcode:isp.items-download-busy"));
        EXPECT_EQ(message, QStringLiteral("列表服务繁忙"));
        EXPECT_EQ(Calls("zanvel.items.download").size() - before, size_t(failingPage));
        // The items of the pages before the failure stay in the list: when page 3 fails, 2 * 999 =
        // 1998 are there. The code is what tells the caller that they are not the whole shop.
        EXPECT_EQ(items.size(), size_t(999 * (failingPage - 1)));
        // When the first page fails, no total has been received and it is reported as 0.
        EXPECT_EQ(total, failingPage == 1 ? 0 : 5500);
    }
}

// A total far above what the pages bring does not become thousands of empty requests.
TEST_F(GoodsListTest, AnEmptyPageEndsTheListing) {
    // Page 1 brings 999 items and page 2 the other 201. The claimed total calls for about two
    // million pages, so the listing goes on after the short page 2 and stops at page 3, the first
    // empty one.
    ServeShop(1200, 0, 2000000000);
    List();
    EXPECT_EQ(code, QStringLiteral("1000"));
    EXPECT_EQ(items.size(), 1200u);
    EXPECT_EQ(total, 2000000000);
    EXPECT_EQ(PagesAsked(), (std::vector<QString>{"1", "2", "3"}));
}

// Kinds 1, 2, 3 and 5 have a status of their own; any other tried here sends approve_status with
// an empty value. The optional filters are left out altogether when they are empty.
TEST_F(GoodsListTest, TheKindAndTheOptionalFiltersDecideTheParameters) {
    ServeShop(3);
    const struct {
        int32_t kind;
        const char* approveStatus;
    } kinds[] = {{1, "onsale"}, {2, "instock"}, {3, "irregular"}, {5, "all"}, {4, ""}, {0, ""}, {-1, ""}};
    for (const auto& kind : kinds) {
        List(kind.kind);
        const Params call = Calls("zanvel.items.download").back();
        EXPECT_EQ(Param(call, "approve_status"), QString::fromUtf8(kind.approveStatus)) << kind.kind;
        EXPECT_FALSE(Has(call, "cid"));
        EXPECT_FALSE(Has(call, "seller_cids"));
        EXPECT_FALSE(Has(call, "q"));
        EXPECT_FALSE(Has(call, "fields"));
    }

    controller->DownloadGoodsList(QStringLiteral("50012"), QStringLiteral("3,7"), 2, QString(), QString(),
                                  QStringLiteral("春装 & more=1"), items, total, code, message);
    const Params call = Calls("zanvel.items.download").back();
    EXPECT_EQ(Param(call, "cid"), QStringLiteral("50012"));
    EXPECT_EQ(Param(call, "seller_cids"), QStringLiteral("3,7"));
    EXPECT_EQ(Param(call, "q"), QStringLiteral("春装 & more=1"));
    // Unlike the filters, the dates are sent even when empty: a missing parameter would read as
    // "<absent>", as in the item look-ups below.
    EXPECT_EQ(Param(call, "start_date"), QString());
    EXPECT_EQ(Param(call, "end_date"), QString());
}

// A wrong HTTP status raises an exception, whereas an error answer from the marketplace is handed
// back through code and message.
TEST_F(GoodsListTest, AStatusOtherThan200RaisesTheListsError) {
    market.GetScript().gatewayStatus = 503;
    try {
        List();
        FAIL() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("HTTPCTLERR_GET_GOODSLIST"));
        EXPECT_EQ(e.Desc, QStringLiteral("Getting goods list failed becouse of wrong status code 503"));
    }
}

class ItemLookupTest : public zoptest::ZopOperationsTest {};

TEST_F(ItemLookupTest, GetItemSendsOnlyTheKnownNumbersAndTheSessionNickInLowerCase) {
    Answer([](const QString&, const Params&) -> QByteArray {
        return "{\"item_get_response\":{\"item\":{\"iid\":\"zv1\",\"num_iid\":42,\"detail_url\":\"http://x/1\"}}}";
    });
    controller->SetLoginNick(QStringLiteral("DemoSeller张三 A"));
    // An item number is sent only when it is above zero and an iid only when it is not empty.
    // 9000000000 does not fit into 32 bits and has to arrive uncut.
    struct {
        const char* iid;
        int64_t numIid;
        const char* sentIid;
        const char* sentNumIid;
    } cases[] = {{"", 0, "<absent>", "<absent>"},
                 {"", -5, "<absent>", "<absent>"},
                 {"", 123, "<absent>", "123"},
                 {"zv9", 0, "zv9", "<absent>"},
                 {"zv9", 9000000000, "zv9", "9000000000"}};
    for (const auto& c : cases) {
        ZopItem item;
        QString code, message;
        controller->GetItem(QString::fromUtf8(c.iid), c.numIid, false, item, code, message);
        EXPECT_EQ(code, QStringLiteral("1000"));
        const Params call = Calls("zanvel.item.get").back();
        EXPECT_EQ(Param(call, "iid"), QString::fromUtf8(c.sentIid)) << c.iid << " " << c.numIid;
        EXPECT_EQ(Param(call, "num_iid"), QString::fromUtf8(c.sentNumIid)) << c.iid << " " << c.numIid;
        EXPECT_EQ(Param(call, "nick"), QStringLiteral("demoseller张三 a"));
    }

    ZopItem item;
    QString code, message;
    // With the flag set, only the address of the item's page is asked for; the expected value
    // includes the space at its end.
    controller->GetItem(QStringLiteral("zv1"), 42, true, item, code, message);
    EXPECT_EQ(Param(Calls("zanvel.item.get").back(), "fields"), QStringLiteral("detail_url "));
    EXPECT_EQ(item.detail_url, QStringLiteral("http://x/1"));
    controller->GetItem(QStringLiteral("zv1"), 42, false, item, code, message);
    const QString fields = Param(Calls("zanvel.item.get").back(), "fields");
    // The length together with the beginning and the end pins down the long field list without
    // repeating it here.
    EXPECT_EQ(fields.size(), 464);
    EXPECT_TRUE(fields.startsWith(QStringLiteral("iid,num_iid,title,outer_id,nick,type,cid,")));
    EXPECT_TRUE(fields.endsWith(QStringLiteral(",video.url,video.previewurl,auto_fill,violation")));
}

TEST_F(ItemLookupTest, PagesOfItemsOnSaleAndInTheWarehouse) {
    Answer([](const QString& method, const Params&) -> QByteArray {
        const QByteArray root =
            method == u"zanvel.items.onsale.get" ? "items_onsale_get_response" : "items_inventory_get_response";
        return "{\"" + root + "\":{\"total_results\":401,\"items\":{\"item\":[{\"iid\":\"a\",\"num_iid\":1}]}}}";
    });
    std::vector<ZopOnsaleItemRecord> items;
    int32_t total = 0;
    QString code, message;
    controller->GetItemsOnsale(3, items, total, code, message);
    // Both calls get the same vector and each answer holds one item, so the two records counted
    // below show that the look-ups append and do not clear. The total of 401 is the marketplace's
    // figure, not the number of records received.
    controller->GetItemsInventory(1, items, total, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(total, 401);
    const Params onsale = Calls("zanvel.items.onsale.get").at(0);
    EXPECT_EQ(Param(onsale, "page_no"), QStringLiteral("3"));
    EXPECT_EQ(Param(onsale, "page_size"), QStringLiteral("200"));
    EXPECT_EQ(Param(onsale, "fields"), QStringLiteral("iid,num_iid"));
    EXPECT_EQ(Param(Calls("zanvel.items.inventory.get").at(0), "page_no"), QStringLiteral("1"));
}

}  // namespace
