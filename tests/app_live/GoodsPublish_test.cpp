#include "GoodsPublishFixture.h"

#include "app/core/dataservice/GoodsItemConversion.h"
#include "common/CommonConfiguration.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/PictureFiles.h"
#include "common/XException.h"
#include "support/RaisedCode.h"
#include "support/TestRoot.h"

#include <algorithm>
#include <set>

namespace live {

namespace {

// SQLite ends the transaction that stores a goods' outcome by itself (here through a trigger's ROLLBACK),
// as it does on a full disk.
void EndEverySaveOfAnOutcome(CUserDB& store) {
    store.GetThreadConnection().Exec(
        QStringLiteral("CREATE TRIGGER EndSave BEFORE UPDATE OF LastModifyTime ON Goods BEGIN SELECT "
                       "RAISE(ROLLBACK, 'save refused'); END"));
}

TEST_F(GoodsPublishTest, ANewGoodsIsAddedWithItsSkusAndPicturesAndThenUpdatedNeverAddedAgain) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("新品 发布 测试 一号"), QStringLiteral("PUB-001"), goods);
    ASSERT_GT(rowId, 0);
    std::vector<SSkuUnit> skus;
    Store().GetSkuUnitsByGoodsId(goods.ClientId, skus);

    QString code, message;
    WebKiss().UploadGoods(rowId, goods, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_FALSE(goods.ServerId.isEmpty());
    EXPECT_GT(goods.NumberId, 0);
    const SGoodsRecord stored = StoredGoods(rowId);
    EXPECT_EQ(stored.ServerId, goods.ServerId);
    EXPECT_EQ(stored.NumberId, goods.NumberId);
    EXPECT_EQ(stored.UploadStatus, 100);
    EXPECT_TRUE(stored.UploadFailedMsg.isEmpty());
    EXPECT_EQ(stored.GoodsGroupId, Store().GetSpecialGroupId(7));  // in the warehouse now

    const auto adds = MethodRequests("zanvel.item.vip.add");
    ASSERT_EQ(adds.size(), 1u);
    const std::string skuProperties = adds[0]["params"].value("sku_properties", std::string());
    EXPECT_NE(skuProperties.find(";$"), std::string::npos) << skuProperties;  // custom values by their names
    EXPECT_FALSE(MethodRequests("zanvel.item.img.upload").empty());           // the local main picture
    EXPECT_FALSE(MethodRequests("zanvel.item.joint.img").empty());            // the host's pictures joined

    for (const SPicUnit& p : Pictures(goods)) {
        EXPECT_EQ(p.ImgStatus, 1) << p.Name.toStdString();
        EXPECT_FALSE(p.PicServerId.isEmpty());
    }
    const ZopItem market = MarketItem(goods.NumberId);
    EXPECT_EQ(market.title, goods.Title);
    EXPECT_EQ(market.skus.size(), skus.size());

    Sandbox().ClearRequests();
    goods = StoredGoods(rowId);
    goods.Title = QStringLiteral("新品 发布 测试 一号 改");
    Store().UpdateAGoods(goods);
    WebKiss().UploadGoods(rowId, goods, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty());
    ASSERT_EQ(MethodRequests("zanvel.item.vip.update").size(), 1u);
    EXPECT_TRUE(MethodRequests("zanvel.item.img.upload").empty());  // every picture is on the item already
    EXPECT_EQ(MarketItem(goods.NumberId).title, goods.Title);
}

TEST_F(GoodsPublishTest, ARefusedMainPictureAddressIsSentOnceMoreWithoutItAndTheFileIsUploaded) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("主图 拒绝 测试"), QStringLiteral("PUB-002"), goods);
    ASSERT_GT(rowId, 0);
    for (SPicUnit p : Pictures(goods)) {
        if (p.Type == 0 && p.PicIndex == 0) {
            p.Url = QStringLiteral("https://img.elsewhere.example/imgextra/i4/777/notmine.jpg");
            Store().UpdateOrInsertPicUnit(p);
        }
    }
    QString code, message;
    WebKiss().UploadGoods(rowId, goods, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    const auto adds = MethodRequests("zanvel.item.vip.add");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0]["params"].value("pic_path", std::string()), "i4/777/notmine.jpg");  // https is sent too
    EXPECT_FALSE(adds[1]["params"].contains("pic_path"));
    EXPECT_FALSE(MethodRequests("zanvel.item.img.upload").empty());
    EXPECT_EQ(ItemsTitled(goods.Title), 1);
}

TEST_F(GoodsPublishTest, ABodyAboveThePostLimitIsRefusedWithNothingSent) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("超长 描述 测试"), QStringLiteral("PUB-003"), goods);
    ASSERT_GT(rowId, 0);
    const ref_ptr<CCommonConfiguration> common = GetCommonConfigHolder().Get();
    ASSERT_TRUE(common);
    const int32_t savedLimit = common->BizRules.PostMaxBytes;
    common->BizRules.PostMaxBytes = 64;
    QString code, message;
    WebKiss().UploadGoods(rowId, goods, code, message);
    common->BizRules.PostMaxBytes = savedLimit;
    EXPECT_EQ(code, QStringLiteral("1001"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("宝贝的描述长度太长"))) << message.toStdString();
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty());
    EXPECT_TRUE(StoredGoods(rowId).ServerId.isEmpty());
    EXPECT_EQ(StoredGoods(rowId).NumberId, 0);
}

TEST_F(GoodsPublishTest, AnAddWhoseAnswerIsLostIsFoundAgainAndNeverSentTwice) {
    // With the transport's own retries on: the add is sent once all the same. The item the add made is
    // taken, not an older one with the same seller's code and title; a goods without a code finds its
    // item among those without one.
    const SItemOuterId old = OldItemWithSellerCode();
    ASSERT_FALSE(old.outer_id.isEmpty());
    struct SCase {
        QString title;
        QString outerId;
        int itemsTitled;  // afterwards
    };
    for (const SCase& c : {SCase{old.title, old.outer_id, 2}, SCase{QStringLiteral("丢失 应答 测试"), QString(), 1}}) {
        SGoodsRecord goods;
        const int64_t rowId = NewGoods(c.title, c.outerId, goods);
        ASSERT_GT(rowId, 0);
        Sandbox().ClearRequests();
        Sandbox().AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"close", true}});

        QString code, message;
        WebKiss().UploadGoods(rowId, goods, code, message);
        EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u);
        const SGoodsRecord stored = StoredGoods(rowId);
        EXPECT_FALSE(stored.ServerId.isEmpty());
        EXPECT_GT(stored.NumberId, 0);
        EXPECT_NE(stored.NumberId, old.num_iid);
        EXPECT_FALSE(AddInDoubt(rowId));
        const auto pages = MethodRequests("zanvel.items.onsale.get");
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages[0]["params"].value("fields", std::string()), "iid,num_iid,outer_id,title,created");

        goods = stored;
        WebKiss().UploadGoods(rowId, goods, code, message);
        EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u);
        EXPECT_EQ(ItemsTitled(c.title), c.itemsTitled) << c.title.toStdString();
        EXPECT_EQ(MarketItem(old.num_iid).title, old.title);
    }
}

// The case: an item on sale has the seller's code of a new goods; a proxy refuses the goods's add
// (nothing was made), or the marketplace answers with an error. A refusal is a failure as it is: nothing
// is looked up, nothing taken over, the goods stays without ids and unmarked, and its next upload adds
// an item of its own; the older item is never touched.
TEST_F(GoodsPublishTest, ARefusedAddLooksNothingUpAndNeverTakesOverAnItemWithTheSameSellerCode) {
    const SItemOuterId old = OldItemWithSellerCode();
    ASSERT_FALSE(old.outer_id.isEmpty());
    struct SCase {
        const char* name;
        nlohmann::json fault;
        bool raises;  // an HTTP status raises; an error answer comes back as its code
    };
    const SCase cases[] = {
        {"HTTP 503", {{"kind", "http_status"}, {"status", 503}, {"method", "zanvel.item.vip.add"}}, true},
        {"error answer",
         {{"kind", "error_answer"},
          {"method", "zanvel.item.vip.add"},
          {"code", 530},
          {"sub_code", "isv.item-add-service-error"},
          {"sub_msg", "add refused"}},
         false},
    };
    UseRetryTimes(1);
    for (const SCase& c : cases) {
        SGoodsRecord goods;
        const int64_t rowId = NewGoods(old.title, old.outer_id, goods);
        ASSERT_GT(rowId, 0);
        Sandbox().ClearRequests();
        Sandbox().AddFault(c.fault);

        QString code, message;
        if (c.raises) {
            EXPECT_THROW(WebKiss().UploadGoods(rowId, goods, code, message), CXException) << c.name;
        } else {
            WebKiss().UploadGoods(rowId, goods, code, message);
            EXPECT_TRUE(code.startsWith(QStringLiteral("code:530,"))) << c.name << ": " << code.toStdString();
        }
        EXPECT_NE(code, QStringLiteral("1000")) << c.name;
        EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u) << c.name;
        EXPECT_FALSE(LookedUp()) << c.name;
        EXPECT_TRUE(MethodRequests("zanvel.item.vip.update").empty()) << c.name;
        EXPECT_TRUE(MethodRequests("zanvel.item.joint.img").empty()) << c.name;
        SGoodsRecord stored = StoredGoods(rowId);
        EXPECT_TRUE(stored.ServerId.isEmpty()) << c.name;
        EXPECT_EQ(stored.NumberId, 0) << c.name;
        EXPECT_FALSE(AddInDoubt(rowId)) << c.name;

        // The next upload adds the goods as an item of its own.
        Sandbox().ClearFaults();
        Sandbox().ClearRequests();
        goods = stored;
        WebKiss().UploadGoods(rowId, goods, code, message);
        EXPECT_EQ(code, QStringLiteral("1000")) << c.name << ": " << message.toStdString();
        EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u) << c.name;
        stored = StoredGoods(rowId);
        EXPECT_GT(stored.NumberId, 0) << c.name;
        EXPECT_NE(stored.NumberId, old.num_iid) << c.name;
        const ZopItem market = MarketItem(old.num_iid);
        EXPECT_EQ(market.title, old.title) << c.name;
        EXPECT_EQ(market.outer_id, old.outer_id) << c.name;
    }
}

// The add is lost on the way and nothing was made, while the shop holds an old item with the goods's
// code and title and a new one with its code under another title: neither is the add's. The goods stays
// without ids, marked as possibly added; after a restart its next upload looks again and, finding nothing
// while the add could still be carried out late, waits; coming back later it looks again, finds nothing of
// its own and only then adds.
TEST_F(GoodsPublishTest, ALostAddThatMadeNothingMarksTheGoodsAndTheNextUploadLooksBeforeItAdds) {
    const SItemOuterId old = OldItemWithSellerCode();
    ASSERT_FALSE(old.outer_id.isEmpty());
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(old.title, old.outer_id, goods);
    ASSERT_GT(rowId, 0);
    ZopItem other;
    ConvertGoodsToItem(goods, other);
    other.title = old.title + QStringLiteral(" 另一件");
    ZopItemResult otherResult;
    QString code, message;
    WebKiss().Controller().AddItem(other, otherResult, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();

    Sandbox().ClearRequests();
    Sandbox().AddFault({{"kind", "lose_request"}, {"method", "zanvel.item.vip.add"}});
    // The add's outcome is unknown: the goods waits for it and says so, not in the transport's words.
    WebKiss().UploadGoods(rowId, goods, code, message);
    EXPECT_EQ(code, QStringLiteral("1001")) << message.toStdString();
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u);
    EXPECT_TRUE(LookedUp());
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.update").empty());
    SGoodsRecord stored = StoredGoods(rowId);
    EXPECT_TRUE(stored.ServerId.isEmpty());
    EXPECT_EQ(stored.NumberId, 0);
    EXPECT_TRUE(AddInDoubt(rowId));
    EXPECT_EQ(ItemsTitled(old.title), 1);

    // A new data service, as after a restart: the mark is in the store.
    StartDataService();
    goods = StoredGoods(rowId);
    WebKiss().UploadGoods(rowId, goods, code, message);
    EXPECT_EQ(code, QStringLiteral("1001"));
    EXPECT_TRUE(LookedUp());
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty()) << "an add that may still land is waited for";
    EXPECT_TRUE(AddInDoubt(rowId));

    ComeBackAfterOutcomesSettle();
    Sandbox().ClearRequests();
    goods = StoredGoods(rowId);
    WebKiss().UploadGoods(rowId, goods, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    const std::vector<std::string> methods = MethodsInOrder();
    const auto firstPage = std::find(methods.begin(), methods.end(), "zanvel.items.onsale.get") - methods.begin();
    const auto add = std::find(methods.begin(), methods.end(), "zanvel.item.vip.add") - methods.begin();
    EXPECT_LT(firstPage, add) << "looked before adding";
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "zanvel.item.vip.add"), 1);
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.update").empty());
    stored = StoredGoods(rowId);
    EXPECT_GT(stored.NumberId, 0);
    EXPECT_NE(stored.NumberId, old.num_iid);
    EXPECT_NE(stored.NumberId, otherResult.num_iid);
    EXPECT_FALSE(AddInDoubt(rowId));
    EXPECT_EQ(MarketItem(old.num_iid).title, old.title);
    EXPECT_EQ(MarketItem(otherResult.num_iid).title, other.title);
    EXPECT_EQ(ItemsTitled(old.title), 2);
}

// The add made the item but its answer was lost, and the look-up right after could not read the list:
// the goods is marked, and its next upload finds the item and takes it without adding again.
TEST_F(GoodsPublishTest, AnItemALostAddMadeIsFoundByTheNextUploadWhenTheFirstLookUpFailed) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("迟到 商品 测试"), QStringLiteral("PUB-LATE-1"), goods);
    ASSERT_GT(rowId, 0);
    Sandbox().ClearRequests();
    Sandbox().AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"close", true}});
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.items.onsale.get"}, {"code", 7}, {"msg", "busy"}});
    QString code, message;
    // The add's outcome is unknown: the goods waits for it and says so, not in the transport's words.
    WebKiss().UploadGoods(rowId, goods, code, message);
    EXPECT_EQ(code, QStringLiteral("1001")) << message.toStdString();
    EXPECT_TRUE(StoredGoods(rowId).ServerId.isEmpty());
    EXPECT_TRUE(AddInDoubt(rowId));
    EXPECT_EQ(ItemsTitled(goods.Title), 1);

    // While the list cannot be read, nothing is added either: the refusal is the upload's outcome.
    Sandbox().ClearRequests();
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.items.onsale.get"}, {"code", 7}, {"msg", "busy"}});
    goods = StoredGoods(rowId);
    WebKiss().UploadGoods(rowId, goods, code, message);
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:7,"))) << code.toStdString();
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty());
    EXPECT_TRUE(AddInDoubt(rowId));

    Sandbox().ClearRequests();
    goods = StoredGoods(rowId);
    WebKiss().UploadGoods(rowId, goods, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty());
    const SGoodsRecord stored = StoredGoods(rowId);
    EXPECT_GT(stored.NumberId, 0);
    EXPECT_EQ(MarketItem(stored.NumberId).title, goods.Title);
    EXPECT_FALSE(AddInDoubt(rowId));
    EXPECT_EQ(ItemsTitled(goods.Title), 1);
}

TEST_F(GoodsPublishTest, AnAddThatNeverReachedTheMarketplaceFailsWithTheGoodsLeftWithoutIds) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("未送达 测试"), QStringLiteral("PUB-005"), goods);
    ASSERT_GT(rowId, 0);
    UseRetryTimes(1);
    Sandbox().AddFault({{"kind", "http_status"},
                        {"status", 503},
                        {"path", "/openapi/rest"},
                        {"method", "zanvel.item.vip.add"},
                        {"count", 1}});
    QString code, message;
    EXPECT_THROW(WebKiss().UploadGoods(rowId, goods, code, message), CXException);
    EXPECT_TRUE(StoredGoods(rowId).ServerId.isEmpty());
    EXPECT_EQ(StoredGoods(rowId).NumberId, 0);
    EXPECT_EQ(ItemsTitled(goods.Title), 0);
}

TEST_F(GoodsPublishTest, AFailureAfterTheAddKeepsTheItemsIdsAndMarksTheGoodsForAnotherUpload) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("后续 失败 测试"), QStringLiteral("PUB-006"), goods);
    ASSERT_GT(rowId, 0);

    // A transport failure amid the pictures of the first upload: the item's ids were stored before, and
    // the goods waits for another upload, with the join's step saying that it may still be carried out.
    UseRetryTimes(1);
    Sandbox().AddFault({{"kind", "lose_request"}, {"method", "zanvel.item.joint.img"}});
    QString code, message;
    WebKiss().UploadGoods(rowId, goods, code, message);
    SGoodsRecord stored = StoredGoods(rowId);
    EXPECT_FALSE(stored.ServerId.isEmpty());
    EXPECT_GT(stored.NumberId, 0);
    EXPECT_EQ(stored.UploadStatus, 300);
    const QString awaiting = GetMainLanguage()->Messages.UploadMediaAwaitingLateOutcome;
    EXPECT_TRUE(stored.UploadFailedMsg.contains(QStringLiteral("关联宝贝图片失败")) &&
                stored.UploadFailedMsg.contains(awaiting.mid(awaiting.indexOf(u')') + 1, 8)))
        << stored.UploadFailedMsg.toStdString();
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u);

    // A joint the marketplace refuses, once the lost one can no longer be carried out: the step and its
    // code come back, the goods waits again.
    ComeBackAfterOutcomesSettle();
    Sandbox().ClearRequests();
    goods = stored;
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"method", "zanvel.item.joint.img"},
                        {"code", 530},
                        {"sub_code", "isv.picture-join-failed"},
                        {"sub_msg", "joint refused"}});
    WebKiss().UploadGoods(rowId, goods, code, message);
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:530,"))) << code.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("关联宝贝图片失败"))) << message.toStdString();
    stored = StoredGoods(rowId);
    EXPECT_EQ(stored.ServerId, goods.ServerId);
    EXPECT_EQ(stored.UploadStatus, 300);
    EXPECT_EQ(stored.UploadFailedMsg, message);
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty());

    // The next upload updates the same item and finishes what was left.
    Sandbox().ClearFaults();
    goods = stored;
    WebKiss().UploadGoods(rowId, goods, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty());
    EXPECT_EQ(StoredGoods(rowId).UploadStatus, 100);
    for (const SPicUnit& p : Pictures(goods))
        EXPECT_EQ(p.ImgStatus, 1) << p.Name.toStdString();
    EXPECT_EQ(ItemsTitled(goods.Title), 1);
}

TEST_F(GoodsPublishTest, APictureSpaceCopyIsSentByItsAddressAndAnUploadedPictureIsAddedToTheMap) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("图片 空间 测试"), QStringLiteral("PUB-008"), goods);
    ASSERT_GT(rowId, 0);
    std::vector<SPicUnit> pictures = Pictures(goods);
    ASSERT_GE(pictures.size(), 2u);
    QString hostAddress;  // a picture of the member on the host, standing for its copy in the picture space
    for (const SPicUnit& p : pictures)
        if (!p.Url.isEmpty())
            hostAddress = p.Url;
    ASSERT_FALSE(hostAddress.isEmpty());

    SPicUnit* main = nullptr;
    SPicUnit* other = nullptr;
    for (SPicUnit& p : pictures) {
        if (p.Type == 0 && p.PicIndex == 0)
            main = &p;
        else if (p.Type == 0 && !other)
            other = &p;
    }
    ASSERT_TRUE(main && other);
    ASSERT_NE(main->Name, other->Name);
    SPictureRecord copy;
    copy.picture_id = 880001;
    copy.newpath = hostAddress;
    copy.picmd5 = main->Name;
    copy.usedtimes = 2;
    copy.modifydate = QStringLiteral("2024-01-01");
    user->GetPicturesDB()->InsertPic(copy);
    other->Url.clear();  // sent as a file
    Store().UpdateOrInsertPicUnit(*other);

    QString code, message;
    WebKiss().UploadGoods(rowId, goods, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    const auto adds = MethodRequests("zanvel.item.vip.add");
    ASSERT_EQ(adds.size(), 1u);
    QString cut = hostAddress;
    StripToPictureServerSegment(cut);
    EXPECT_EQ(adds[0]["params"].value("pic_path", std::string()), cut.toStdString());

    SPictureRecord row;
    ASSERT_TRUE(user->GetPicturesDB()->GetPicFromMd5(main->Name, row));
    EXPECT_EQ(row.usedtimes, 3);
    ASSERT_TRUE(user->GetPicturesDB()->GetPicFromMd5(other->Name, row));  // the uploaded file's new address
    EXPECT_EQ(row.usedtimes, 1);
    EXPECT_TRUE(row.newpath.startsWith(QStringLiteral("http"))) << row.newpath.toStdString();
}

TEST_F(GoodsPublishTest, OnlyAGoodsPictureFileThatIsAJpegPngOrGifPictureIsSent) {
    // The member's picture file of the local main picture, whatever its name, holds each kind of content
    // in turn. The one downloaded from the shop is a PNG.
    struct SCase {
        const char* what;
        QByteArray bytes;  // empty: the downloaded file as it is
        bool sent;
    };
    const SCase cases[] = {
        {"a note", QByteArrayLiteral("notes of the seller, not a picture\n"), false},
        {"a BMP, which an import may take in", QByteArrayLiteral("BM") + QByteArray(70, 'b'), false},
        {"an empty file", QByteArray(), false},
        {"the downloaded PNG", QByteArray(), true},
        {"a GIF", QByteArrayLiteral("GIF89a") + QByteArray(40, 'g'), true},
        {"a JPEG", QByteArrayLiteral("\xFF\xD8\xFF\xE0") + QByteArray(40, 'j'), true},
    };
    int number = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ++number;
        SGoodsRecord goods;
        const int64_t rowId =
            NewGoods(QStringLiteral("图片 内容 测试 %1").arg(number), QStringLiteral("PUB-PIC-%1").arg(number), goods);
        ASSERT_GT(rowId, 0);
        SPicUnit main;
        for (const SPicUnit& p : Pictures(goods))
            if (p.Type == 0 && p.PicIndex == 0)
                main = p;
        ASSERT_FALSE(main.Name.isEmpty());
        const QString file = GetGoodsPictureFile(user->GetNick(), main.Name);
        const QByteArray downloaded = test::ReadBytes(file);
        ASSERT_TRUE(downloaded.startsWith("\x89PNG\r\n\x1A\n")) << "the shop's pictures are PNG";
        const bool keep = c.bytes.isEmpty() && c.sent;
        if (!keep)
            test::WriteBytes(file, c.bytes);

        Sandbox().ClearRequests();
        QString code, message;
        WebKiss().UploadGoods(rowId, goods, code, message);
        const auto uploads = MethodRequests("zanvel.item.img.upload");
        SPicUnit stored;
        for (const SPicUnit& p : Pictures(goods))
            if (p.Type == 0 && p.PicIndex == 0)
                stored = p;
        if (c.sent) {
            EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
            EXPECT_EQ(uploads.size(), 1u);
            EXPECT_EQ(stored.ImgStatus, 1);
            EXPECT_FALSE(stored.PicServerId.isEmpty());
        } else {
            // The item is on the marketplace without the picture; nothing of the file left the machine.
            EXPECT_TRUE(uploads.empty());
            EXPECT_EQ(code, QStringLiteral("1001"));
            EXPECT_EQ(message,
                      FormatMessageText(&SMessageTexts::UploadStepPictureUpload,
                                        {FormatMessageText(&SMessageTexts::UploadPictureNotPicture, {main.Name})}));
            EXPECT_EQ(stored.ImgStatus, 2) << "still to be sent once the file is a picture";
            const SGoodsRecord after = StoredGoods(rowId);
            EXPECT_GT(after.NumberId, 0);
            EXPECT_EQ(after.UploadStatus, 300);
            EXPECT_EQ(after.UploadFailedMsg, message);
        }
        EXPECT_EQ(ItemsTitled(goods.Title), 1);
        test::WriteBytes(file, downloaded);  // the next goods is made from the same shop item
    }
}

TEST_F(GoodsPublishTest, TheUpdateWithoutPicturesSendsTheSkusWholeAndTouchesNoPicture) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("仅更新 测试"), QStringLiteral("PUB-009"), goods);
    ASSERT_GT(rowId, 0);
    QString code, message;
    WebKiss().UploadGoods(rowId, goods, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    Sandbox().ClearRequests();

    goods = StoredGoods(rowId);
    goods.Title = QStringLiteral("仅更新 测试 改");
    WebKiss().UpdateGoods(goods, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    const auto updates = MethodRequests("zanvel.item.vip.update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_FALSE(updates[0]["params"].contains("pic_path"));
    std::vector<SSkuUnit> skus;
    Store().GetSkuUnitsByGoodsId(goods.ClientId, skus);
    // Every pair where it stands, and the names of the seller's own values after them, as a publish sends
    // them: an update names them too.
    std::string whole;
    bool named = false;
    for (const SSkuUnit& sku : skus) {
        whole += sku.Properties.toStdString();
        for (const QString& entry : sku.Properties_name.split(u';')) {
            const QStringList parts = entry.split(u':');
            if (parts.size() >= 4 && parts[1].startsWith(u'-')) {
                whole += ";$" + parts.mid(2).join(u':').toStdString();
                named = true;
            }
        }
        whole += ",";
    }
    EXPECT_TRUE(named) << "the goods has values of the seller's own";
    EXPECT_EQ(updates[0]["params"].value("sku_properties", std::string()), whole);
    EXPECT_TRUE(MethodRequests("zanvel.item.img.upload").empty());
    EXPECT_TRUE(MethodRequests("zanvel.item.joint.img").empty());
    EXPECT_EQ(MarketItem(goods.NumberId).title, goods.Title);
}

TEST_F(GoodsPublishTest, NumericIdsAreStoredForOneItemAndForEveryItemOnSale) {
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_GE(listed.size(), 3u);
    std::vector<int64_t> rows;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SDownloaded d = Download(listed[i].iid, listed[i].num_iid);
        ASSERT_EQ(d.code, QStringLiteral("1000"));
        d.goods.NumberId = 0;  // as an old store kept them
        rows.push_back(StoreDownloaded(d, Store().GetSpecialGroupId(6)));
    }
    EXPECT_TRUE(WebKiss().GetNumberIds(listed[0].iid));
    EXPECT_EQ(StoredGoods(rows[0]).NumberId, listed[0].num_iid);
    EXPECT_EQ(StoredGoods(rows[1]).NumberId, 0);

    QString onsaleCode, inventoryCode;
    EXPECT_TRUE(WebKiss().GetOnsaleItems(onsaleCode)) << onsaleCode.toStdString();
    EXPECT_TRUE(WebKiss().GetInventoryItems(inventoryCode)) << inventoryCode.toStdString();
    for (std::size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(StoredGoods(rows[i]).NumberId, listed[i].num_iid) << listed[i].iid.toStdString();
}

TEST_F(GoodsPublishTest, AFailedPageOfTheNumericIdsRollsBackEveryPairOfThatWalk) {
    Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"items", 600}});  // several pages on sale
    std::vector<ZopOnsaleItemRecord> firstPage;
    int32_t total = 0;
    QString code, message;
    WebKiss().Controller().GetItemsOnsale(1, firstPage, total, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    ASSERT_GT(total, int32_t(firstPage.size()));
    ASSERT_FALSE(firstPage.empty());
    SDownloaded d = Download(firstPage[0].iid, firstPage[0].num_iid);
    ASSERT_EQ(d.code, QStringLiteral("1000"));
    d.goods.NumberId = 0;
    const int64_t row = StoreDownloaded(d, Store().GetSpecialGroupId(6));

    Sandbox().AddFault({{"kind", "error_answer"},
                        {"method", "zanvel.items.onsale.get"},
                        {"page_no", 2},
                        {"code", 7},
                        {"msg", "limited"}});
    QString pageCode;
    EXPECT_FALSE(WebKiss().GetOnsaleItems(pageCode));
    EXPECT_TRUE(pageCode.startsWith(QStringLiteral("code:7,"))) << pageCode.toStdString();
    EXPECT_EQ(StoredGoods(row).NumberId, 0);  // the first page's pairs went with the failed walk
    EXPECT_TRUE(WebKiss().GetOnsaleItems(pageCode));
    EXPECT_EQ(StoredGoods(row).NumberId, firstPage[0].num_iid);
}

TEST_F(GoodsPublishTest, AMainPictureAtAnHttpsAddressGoesWithTheItemLikeAnHttpOne) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("安全 地址 主图"), QStringLiteral("PUB-010"), goods);
    ASSERT_GT(rowId, 0);
    QString hostAddress;
    for (const SPicUnit& p : Pictures(goods))
        if (!p.Url.isEmpty())
            hostAddress = p.Url;
    ASSERT_TRUE(hostAddress.startsWith(QStringLiteral("http:"))) << hostAddress.toStdString();
    for (SPicUnit p : Pictures(goods)) {
        if (p.Type == 0 && p.PicIndex == 0) {
            p.Url = QStringLiteral("https:") + hostAddress.mid(5);
            Store().UpdateOrInsertPicUnit(p);
        }
    }
    QString code, message;
    WebKiss().UploadGoods(rowId, goods, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    const auto adds = MethodRequests("zanvel.item.vip.add");
    ASSERT_EQ(adds.size(), 1u);
    QString cut = hostAddress;
    StripToPictureServerSegment(cut);
    EXPECT_EQ(adds[0]["params"].value("pic_path", std::string()), cut.toStdString());
    // Sent with the item: the main picture is neither joined nor uploaded again.
    EXPECT_TRUE(MethodRequests("zanvel.item.img.upload").empty());
    for (const nlohmann::json& joint : MethodRequests("zanvel.item.joint.img"))
        EXPECT_NE(joint["params"].value("is_major", std::string()), "true");
}

TEST_F(GoodsPublishTest, AGoodsWithoutAnyMainPictureIsRefusedAtOnce) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("无主图 测试"), QStringLiteral("PUB-007"), goods);
    ASSERT_GT(rowId, 0);
    for (const SPicUnit& p : Pictures(goods))
        Store().DeletePicUnit(p);
    QString code, message;
    WebKiss().UploadGoods(rowId, goods, code, message);
    EXPECT_EQ(code, QStringLiteral("1001"));
    EXPECT_EQ(message, QStringLiteral("请选择第一张宝贝图片"));
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty());
}

// SQLite ends a transaction by itself on some failures (a full disk; here a trigger's ROLLBACK). The
// publish's save then has nothing left to undo, and the goods is marked with the failure that ended it.
TEST_F(GoodsPublishTest, AStoreFailureThatEndsTheSaveAfterTheAddIsTheReasonTheGoodsIsMarkedWith) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("保存 中断 测试"), QStringLiteral("PUB-008"), goods);
    ASSERT_GT(rowId, 0);
    EndEverySaveOfAnOutcome(Store());
    QString code, message;
    QString raised;
    try {
        WebKiss().UploadGoods(rowId, goods, code, message);
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DBERR_DATASET_EXECUTING"));
        raised = e.Desc;
    }
    ASSERT_FALSE(raised.isEmpty());
    const SGoodsRecord stored = StoredGoods(rowId);
    EXPECT_FALSE(stored.ServerId.isEmpty());
    EXPECT_EQ(stored.UploadStatus, 300);
    EXPECT_TRUE(stored.UploadFailedMsg.contains(raised)) << stored.UploadFailedMsg.toStdString();
}

// The last pictures the marketplace took are stored in the write of the goods' outcome. When that write
// fails, their journal rows stay open with them: the next upload finds them on the item and sends none of
// them again, and the item holds each picture once.
TEST_F(GoodsPublishTest, AFailedOutcomeWriteLeavesTheLastPicturesToBeFoundOnTheItemNeverSentAgain) {
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(QStringLiteral("结果 写入 失败"), QStringLiteral("PUB-010"), goods);
    ASSERT_GT(rowId, 0);
    EndEverySaveOfAnOutcome(Store());
    QString code, message;
    EXPECT_THROW(WebKiss().UploadGoods(rowId, goods, code, message), CXException);
    const size_t sentFirst =
        MethodRequests("zanvel.item.img.upload").size() + MethodRequests("zanvel.item.joint.img").size();
    ASSERT_GT(sentFirst, 0u);
    const SGoodsRecord failed = StoredGoods(rowId);
    ASSERT_GT(failed.NumberId, 0);
    // Every picture is either stored as sent or still has its row open: none is forgotten half-way.
    CSendJournal journal(Store().GetThreadConnection());
    int inDoubt = 0;
    for (const SPicUnit& p : Pictures(goods)) {
        const QString place = QString::number(p.Type) + u':' + QString::number(p.PicIndex) + u':' + p.Properties;
        size_t rows = 0;
        for (const char16_t* operation : {send_op::kItemPicture, send_op::kPropertyPicture, send_op::kPictureJoin})
            rows += journal.Find(goods.ClientId, QString::fromUtf16(operation), place).size();
        if (p.ImgStatus == 2 && rows > 0)
            ++inDoubt;
        EXPECT_TRUE(p.ImgStatus == 1 || rows > 0) << p.Name.toStdString();
    }
    EXPECT_GT(inDoubt, 0);  // the last picture waited for the outcome's write

    Store().GetThreadConnection().Exec(QStringLiteral("DROP TRIGGER EndSave"));
    Sandbox().ClearRequests();
    goods = failed;
    WebKiss().UploadGoods(rowId, goods, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_TRUE(MethodRequests("zanvel.item.img.upload").empty());
    EXPECT_TRUE(MethodRequests("zanvel.item.joint.img").empty());
    EXPECT_EQ(StoredGoods(rowId).UploadStatus, 100);
    for (const SPicUnit& p : Pictures(goods))
        EXPECT_EQ(p.ImgStatus, 1) << p.Name.toStdString();
    const ZopItem market = MarketItem(failed.NumberId);
    std::set<int32_t> places;
    for (const ZopItemImage& image : market.images) {
        if (image.type == 0) {
            EXPECT_TRUE(places.insert(image.position).second) << "place " << image.position << " held twice";
        }
    }
    EXPECT_EQ(ItemsTitled(failed.Title), 1);
}

// The same for the walk over the numeric ids: the failure that ended its transaction is the one raised.
TEST_F(GoodsPublishTest, AStoreFailureThatEndsTheNumericIdWalkIsTheOneRaisedAndNoPairStays) {
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_FALSE(listed.empty());
    SDownloaded d = Download(listed[0].iid, listed[0].num_iid);
    ASSERT_EQ(d.code, QStringLiteral("1000"));
    d.goods.NumberId = 0;
    const int64_t row = StoreDownloaded(d, Store().GetSpecialGroupId(6));
    Store().GetThreadConnection().Exec(
        QStringLiteral("CREATE TRIGGER EndIds BEFORE UPDATE OF NumberId ON Goods WHEN new.NumberId <> 0 BEGIN SELECT "
                       "RAISE(ROLLBACK, 'ids refused'); END"));
    QString pageCode;
    EXPECT_EQ(test::RaisedCode([&] { WebKiss().GetOnsaleItems(pageCode); }), QStringLiteral("DBERR_DATASET_EXECUTING"));
    EXPECT_EQ(StoredGoods(row).NumberId, 0);
}
}  // namespace

}  // namespace live
