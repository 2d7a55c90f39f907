// Every request that changes the marketplace reaches it once, whatever fails: answers lost or held past
// the time-out on a kept-alive connection, a product-server tunnel that loses the gateway's answer, an add
// answered without ids, a kill of the program half-way, and a copy of a goods whose add is lost. Each case
// ends with the marketplace's own item list and pictures checked, and the store's ids naming the goods's
// own item.
//
// A kill is played by the store file as the kill leaves it: copied while the request is out (the
// stand-in holds its answer), put back after the run, and opened by a new user centre and data service.

#include "GoodsPublishFixture.h"

#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/FileUtils.h"
#include "common/NetworkCfg.h"
#include "common/XException.h"
#include "database/SendJournal.h"
#include "support/TestRoot.h"

#include <QFile>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace live {

namespace {

using Clock = std::chrono::steady_clock;

class SendJournalTest : public GoodsPublishTest {
protected:
    // The client's transport and its HTTP time-outs (0: the built-in minute), for a new data service.
    void UseTransport(const char* networkType, uint32_t timeoutMs, int32_t retryTimes) {
        CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
        auto* cfg = new CNetworkCfg(*holder.Get());
        cfg->CommunicateMode.NetworkType = QString::fromLatin1(networkType);
        const uint32_t timeout = timeoutMs != 0 ? timeoutMs : 60000;
        cfg->HttpOption.ConnectTimeout = timeout;
        cfg->HttpOption.SendTimeout = timeout;
        cfg->HttpOption.RecvTimeout = timeout;
        cfg->AuctionWSServer.ZopRetryTimes = retryTimes;
        holder.Reset(cfg);
        StartDataService();
        // The program logs in to the product server after the member's login; the tunnel carries
        // nothing before.
        if (cfg->CommunicateMode.NetworkType != u"2") {
            ASSERT_EQ(WebKiss().LoginProductServer(kSeller, kSellerPassword), 0);
        }
    }

    // Waits until the stand-in's log holds a request of the method, at most 20 s.
    static void WaitUntilLogged(const std::string& method) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(20);
        while (MethodRequests(method).empty() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // Uploads and swallows a failure: the cases check what the marketplace and the store hold after.
    QString UploadOnce(int64_t rowId) {
        SGoodsRecord goods = StoredGoods(rowId);
        QString code, message;
        try {
            WebKiss().UploadGoods(rowId, goods, code, message);
        } catch (const CXException& e) {
            return e.Code;
        }
        return code;
    }

    // The open rows of the member's intent journal.
    std::vector<SSendIntent> OpenRows(const char16_t* operation) {
        return CSendJournal(Store().GetThreadConnection()).FindAll(QString::fromUtf16(operation));
    }

    // The shop's items (any state) with the title, by their numeric id.
    std::vector<int64_t> ItemIdsTitled(const QString& title) {
        QString code;
        std::vector<int64_t> ids;
        for (const ZopItemIdRecord& entry : ListShop(code))
            if (MarketItem(entry.num_iid).title == title)
                ids.push_back(entry.num_iid);
        return ids;
    }

    // How many pictures the item holds on each place (type, position, properties): 1 everywhere when no
    // picture was doubled.
    std::map<std::string, int> PicturesByPlace(int64_t numIid) {
        std::map<std::string, int> places;
        for (const ZopItemImage& image : MarketItem(numIid).images)
            ++places[std::to_string(image.type) + ':' + std::to_string(image.position) + ':' +
                     image.properties.toStdString()];
        return places;
    }

    static std::string Doubled(const std::map<std::string, int>& places) {
        std::string doubled;
        for (const auto& [place, count] : places)
            if (count > 1)
                doubled += place + " x" + std::to_string(count) + "; ";
        return doubled;
    }

    QString StoreFile() const { return MemberFile(kSeller, "User4.db"); }

    // Runs `run` while another thread waits (up to 20 s) for `ready` and then copies the member's store as
    // a kill at that moment would leave it; false when `ready` never held.
    bool RunAndCopyStoreWhen(const std::function<void()>& run, const std::function<bool(CWebKissController&)>& ready,
                             const QString& copy) {
        bool copied = false;
        std::thread watcher([&] {
            CWebKissController watch;
            QString message;
            if (watch.ValidateUser(kSeller, kSellerPassword, QString(), false, &message) != 0)
                return;
            const auto deadline = Clock::now() + std::chrono::seconds(20);
            while (Clock::now() < deadline) {
                bool now = false;
                try {
                    now = ready(watch);
                } catch (const CXException&) {
                }
                if (now) {
                    QFile::remove(copy);
                    copied = QFile::copy(StoreFile(), copy);
                    // From here the program counts as killed: whatever the run still sends is refused and
                    // changes nothing on the marketplace. The request held out is answered as before.
                    Sandbox().AddFault({{"kind", "error_answer"}, {"code", 15}, {"msg", "killed"}, {"count", -1}});
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        });
        run();
        watcher.join();
        Sandbox().ClearFaults();
        return copied;
    }

    // Starts again from the store file a kill left: the member's data and the data service are new.
    void RestartFrom(const QString& copy) {
        InstallWebKiss(nullptr);
        webKiss.reset();
        InstallUserCenter(nullptr);
        center.reset();
        user = nullptr;
        QFile::remove(StoreFile());
        QFile::remove(StoreFile() + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(copy, StoreFile()));
        center = std::make_unique<CUserCenter>();
        InstallUserCenter(center.get());
        int32_t error = -1;
        user = center->Login(kSeller, kSellerPassword, true, error);
        ASSERT_TRUE(user != nullptr) << error;
        user->OpenUserData();
        SUserInfo info = user->GetUserInfo();
        info.UserName = kSeller;
        info.PicCount = 5;
        info.SkuPicCount = 5;
        user->SetUserInfo(info);
        StartDataService();
    }

    // Whether the shop holds an item of that title (on sale or in the warehouse).
    static bool ShopHasTitle(CWebKissController& watch, const QString& title) {
        for (const bool onsale : {true, false}) {
            std::vector<SItemOuterId> items;
            int32_t total = 0;
            QString code, message;
            watch.GetItemPageWithOuterIds(onsale, 1, items, total, code, message);
            for (const SItemOuterId& item : items)
                if (item.title == title)
                    return true;
        }
        return false;
    }
};

// An add whose answer is lost on every transport: held past the client's time-out on a kept-alive HTTP
// connection (libcurl makes no new connection, so its connect time says nothing), and through the product
// server when the tunnel loses the gateway's answer and answers a result code instead. The add is looked
// up and its item taken; the re-upload updates it: one item, one add.
TEST_F(SendJournalTest, AnAddWhoseAnswerIsLostOnAnyTransportIsLookedUpAndNeverSentTwice) {
    struct SCase {
        const char* name;
        const char* networkType;
        uint32_t timeoutMs;
        nlohmann::json fault;
    };
    const SCase cases[] = {
        {"HTTP, answer held past the time-out on a reused connection",
         "2",
         2000,
         {{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"ms", 4500}}},
        {"product server only, the tunnel loses the answer",
         "1",
         0,
         {{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"close", true}}},
        {"product server then HTTP, the tunnel loses the answer",
         "3",
         0,
         {{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"close", true}}},
    };
    int n = 0;
    for (const SCase& c : cases) {
        UseTransport(c.networkType, c.timeoutMs, 3);
        SGoodsRecord goods;
        const QString title = QStringLiteral("应答 丢失 传输 %1").arg(++n);
        const int64_t rowId = NewGoods(title, QStringLiteral("ONCE-T%1").arg(n), goods);
        ASSERT_GT(rowId, 0);
        Sandbox().ClearRequests();
        Sandbox().AddFault(c.fault);
        UploadOnce(rowId);
        Sandbox().ClearFaults();
        // The stand-in logs a request once its answer is out: a held answer only after its hold, which
        // the client's time-out may end well before.
        WaitUntilLogged("zanvel.item.vip.add");
        EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u) << c.name;

        UploadOnce(rowId);  // a re-upload: an update, or the look-up again
        UploadOnce(rowId);
        const std::vector<int64_t> items = ItemIdsTitled(title);
        EXPECT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u) << c.name;
        const SGoodsRecord stored = StoredGoods(rowId);
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(stored.NumberId, items[0]) << c.name;
        EXPECT_TRUE(OpenRows(send_op::kItemAdd).empty()) << c.name;
    }
}

// The program is killed while the add is out and the item already exists: the store it leaves names the
// add, so the next run looks the item up and takes it instead of adding a second one.
TEST_F(SendJournalTest, AKillWhileTheAddIsOutLeavesTheAddToBeLookedUpNotSentAgain) {
    UseTransport("2", 0, 1);  // the watching second session goes by HTTP too
    const QString title = QStringLiteral("添加 中途 结束");
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(title, QStringLiteral("ONCE-KILL"), goods);
    ASSERT_GT(rowId, 0);
    Sandbox().AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"ms", 1500}});
    const QString copy = test::NewTempFolder() + QStringLiteral("killed.db");
    ASSERT_TRUE(RunAndCopyStoreWhen([&] { UploadOnce(rowId); },
                                    [&](CWebKissController& watch) { return ShopHasTitle(watch, title); }, copy));
    ASSERT_EQ(ItemIdsTitled(title).size(), 1u);

    RestartFrom(copy);
    EXPECT_TRUE(StoredGoods(rowId).ServerId.isEmpty()) << "the kill came before the ids were stored";
    Sandbox().ClearRequests();
    EXPECT_EQ(UploadOnce(rowId), QStringLiteral("1000"));
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty());
    const std::vector<int64_t> items = ItemIdsTitled(title);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(StoredGoods(rowId).NumberId, items[0]);
    EXPECT_TRUE(OpenRows(send_op::kItemAdd).empty());
}

// A copy of an uploaded goods (same seller's code, same title) whose add is lost never takes the
// original's item: the look-up passes over items another local goods names. When the lost add made
// nothing, the copy stays without ids and its next upload adds an item of its own; when it made one, that
// item is the copy's.
TEST_F(SendJournalTest, TheLookUpOfALostAddNeverTakesAnItemAnotherLocalGoodsNames) {
    struct SCase {
        const char* name;
        const char* faultKind;
        bool madeItem;
    };
    const SCase cases[] = {{"lost on the way", "lose_request", false}, {"answer lost", "hold_answer", true}};
    int n = 0;
    for (const SCase& c : cases) {
        const QString title = QStringLiteral("再次 发布 副本 %1").arg(++n);
        const QString outerId = QStringLiteral("ONCE-COPY-%1").arg(n);
        SGoodsRecord original;
        const int64_t originalRow = NewGoods(title, outerId, original);
        ASSERT_GT(originalRow, 0);
        ASSERT_EQ(UploadOnce(originalRow), QStringLiteral("1000")) << c.name;
        const int64_t originalItem = StoredGoods(originalRow).NumberId;
        ASSERT_GT(originalItem, 0);

        SGoodsRecord copy;
        const int64_t copyRow = NewGoods(title, outerId, copy);
        ASSERT_GT(copyRow, 0);
        Sandbox().ClearRequests();
        nlohmann::json fault = {{"kind", c.faultKind}, {"method", "zanvel.item.vip.add"}};
        if (c.madeItem)
            fault["close"] = true;
        Sandbox().AddFault(fault);
        UploadOnce(copyRow);
        Sandbox().ClearFaults();
        EXPECT_NE(StoredGoods(copyRow).NumberId, originalItem) << c.name;
        // Later, when an add that made nothing can no longer land.
        ComeBackAfterOutcomesSettle();
        UploadOnce(copyRow);

        const std::vector<int64_t> items = ItemIdsTitled(title);
        EXPECT_EQ(items.size(), 2u) << c.name;
        const int64_t copyItem = StoredGoods(copyRow).NumberId;
        EXPECT_GT(copyItem, 0) << c.name;
        EXPECT_NE(copyItem, originalItem) << c.name;
        EXPECT_EQ(StoredGoods(originalRow).NumberId, originalItem) << c.name;
        EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), c.madeItem ? 1u : 2u) << c.name;
        EXPECT_TRUE(Doubled(PicturesByPlace(originalItem)).empty()) << c.name;
    }
}

// An add answered "success" without the item's ids made something nothing names: it is looked up, and
// the item taken, never recorded as uploaded without ids.
TEST_F(SendJournalTest, AnAddAnsweredWithoutIdsIsLookedUpAndNeverRecordedAsUploadedWithoutThem) {
    const QString title = QStringLiteral("无编号 应答");
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(title, QStringLiteral("ONCE-NOID"), goods);
    ASSERT_GT(rowId, 0);
    Sandbox().ControlPost("/__control/user", {{"nick", "demoseller"}, {"set", {{"add_answer_without_ids", true}}}});
    const QString code = UploadOnce(rowId);
    Sandbox().ControlPost("/__control/user", {{"nick", "demoseller"}, {"set", {{"add_answer_without_ids", false}}}});

    const std::vector<int64_t> items = ItemIdsTitled(title);
    ASSERT_EQ(items.size(), 1u);
    SGoodsRecord stored = StoredGoods(rowId);
    EXPECT_EQ(code, QStringLiteral("1000"));
    EXPECT_EQ(stored.NumberId, items[0]);
    EXPECT_FALSE(stored.ServerId.isEmpty());
    EXPECT_EQ(stored.UploadStatus, 100);

    UploadOnce(rowId);
    EXPECT_EQ(ItemIdsTitled(title).size(), 1u);
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u);
}

// A picture join whose answer is lost, with the transport's own retries on: the join is sent once, the
// item's pictures are read, and the picture found on its place is taken. No place holds two pictures.
TEST_F(SendJournalTest, APictureJoinWhoseAnswerIsLostIsSentOnceAndNeverDoublesAPicture) {
    UseRetryTimes(3);
    const QString title = QStringLiteral("图片 关联 丢失");
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(title, QStringLiteral("ONCE-JOIN"), goods);
    ASSERT_GT(rowId, 0);
    Sandbox().ClearRequests();
    Sandbox().AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.joint.img"}, {"close", true}, {"count", 1}});
    UploadOnce(rowId);
    Sandbox().ClearFaults();
    UploadOnce(rowId);

    const std::vector<int64_t> items = ItemIdsTitled(title);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Doubled(PicturesByPlace(items[0])), "");
    for (const SPicUnit& picture : Pictures(StoredGoods(rowId)))
        EXPECT_EQ(picture.ImgStatus, 1) << picture.Name.toStdString();
    EXPECT_TRUE(OpenRows(send_op::kPictureJoin).empty());
}

// The program is killed while the second picture join is out: the first join's picture is stored as sent,
// the second's row is open; the next run joins neither again, and no place holds two pictures.
TEST_F(SendJournalTest, AKillDuringThePictureWorkRedoesNoJoin) {
    UseTransport("2", 0, 1);
    const QString title = QStringLiteral("图片 中途 结束");
    SGoodsRecord goods;
    const int64_t rowId = NewGoods(title, QStringLiteral("ONCE-PICKILL"), goods);
    ASSERT_GT(rowId, 0);
    // The second item picture joined by its address.
    const SPicUnit* second = nullptr;
    int joins = 0;
    const std::vector<SPicUnit> pictures = Pictures(goods);
    for (const SPicUnit& picture : pictures)
        if (picture.Type == 0 && picture.PicIndex != 0 && picture.PicIndex < 5 && IsWebPictureAddress(picture.Url) &&
            ++joins == 2)
            second = &picture;
    ASSERT_TRUE(second) << "the goods has two item pictures to join";
    const int32_t secondPlace = second->PicIndex;
    Sandbox().AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.joint.img"}, {"ms", 2000}, {"after", 2}});
    const QString copy = test::NewTempFolder() + QStringLiteral("killed.db");
    ASSERT_TRUE(RunAndCopyStoreWhen([&] { UploadOnce(rowId); },
                                    [&](CWebKissController& watch) {
                                        // The goods goes to the warehouse; on sale is looked at too.
                                        std::vector<SItemOuterId> items;
                                        for (const bool onsale : {false, true}) {
                                            std::vector<SItemOuterId> page;
                                            int32_t total = 0;
                                            QString code, message;
                                            watch.GetItemPageWithOuterIds(onsale, 1, page, total, code, message);
                                            items.insert(items.end(), page.begin(), page.end());
                                        }
                                        QString code, message;
                                        for (const SItemOuterId& item : items) {
                                            if (item.title != title)
                                                continue;
                                            ZopItem held;
                                            watch.GetItem(QString(), item.num_iid, false, held, code, message);
                                            for (const ZopItemImage& image : held.images)
                                                if (image.type == 0 && image.position == secondPlace)
                                                    return true;
                                        }
                                        return false;
                                    },
                                    copy));

    RestartFrom(copy);
    Sandbox().ClearRequests();
    UploadOnce(rowId);
    const std::vector<int64_t> items = ItemIdsTitled(title);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Doubled(PicturesByPlace(items[0])), "");
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty());
    for (const SPicUnit& picture : Pictures(StoredGoods(rowId)))
        EXPECT_EQ(picture.ImgStatus, 1) << picture.Name.toStdString();
}

// A picture-space upload whose answer was lost is not sent again by a later run (a new uploader, as after
// a restart): the space may hold it, and a second copy would be paid for twice.
TEST_F(SendJournalTest, APictureSpaceUploadWhoseAnswerWasLostIsNotSentAgainByTheNextRun) {
    QString folder = CAppPathes::instance().GetUserImagesFolder(kSeller);
    const QString path = folder + QStringLiteral("space-once.gif");
    test::WriteBytes(path, QByteArrayLiteral("GIF89a") + QByteArray(300, 'q'));
    SPictureRecord record;
    record.oldpath = path;
    record.picmd5 = GetFileMD5(path);
    Sandbox().ClearRequests();
    Sandbox().AddFault({{"kind", "hold_answer"}, {"method", "zanvel.picture.upload"}, {"close", true}});
    {
        CDescPictureUploader uploader;
        uploader.SetOptions(0, 1, 0);
        uint32_t size = 0;
        SPictureRecord sent = record;
        EXPECT_EQ(uploader.UploadPicture(QStringLiteral("一次"), sent, size, 0), PictureOutcomeUnknown);
    }
    Sandbox().ClearFaults();
    CDescPictureUploader nextRun;
    nextRun.SetOptions(0, 1, 0);
    uint32_t size = 0;
    SPictureRecord again = record;
    EXPECT_EQ(nextRun.UploadPicture(QStringLiteral("一次"), again, size, 0), PictureHeldBack);
    EXPECT_EQ(MethodRequests("zanvel.picture.upload").size(), 1u);
}

}  // namespace

}  // namespace live
