#pragma once
// The synchronisation runs against the stand-in marketplace: the data service's fixture (demoseller logged
// in with a fresh member folder, no download pacing) with the UI thread's call window, the application
// notifier, a session check that logs in again as the program does, and the runs' fixed pauses recorded
// instead of waited out.

#include "tests/app_live/DataServiceFixture.h"

#include "app/core/AppNotifier.h"
#include "app/core/WebKissPictures.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/ServiceHooks.h"
#include "database/UserDB.h"
#include "goodssync/DownloadRun.h"
#include "goodssync/SyncPauses.h"
#include "goodssync/SyncWorker.h"
#include "support/ScopedHooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace live {

class SyncTest : public DataServiceTest {
protected:
    void SetUp() override {
        DataServiceTest::SetUp();
        CMainThreadCallWnd::instance().Create();
        CAppNotifier::Instance();
        installedValidator.emplace([this] {
            ++validations;
            return webKiss->ValidateUser(kSeller, kSellerPassword, QString(), false, nullptr) == 0;
        });
        CAppNotifier& notifier = CAppNotifier::Instance();
        QObject::connect(
            &notifier, &CAppNotifier::updateGroupTree, &receiver,
            [this](EGoodsPosition group, int64_t shopCategory) { treeUpdates.emplace_back(group, shopCategory); });
        QObject::connect(&notifier, &CAppNotifier::reloadGroupView, &receiver, [this] { ++groupViewReloads; });
        SetSyncSleeper([this](uint32_t ms) {
            std::lock_guard<std::mutex> guard(pauseLock);
            pauses.push_back(ms);
        });
    }
    std::optional<test::ScopedSessionValidator> installedValidator;
    void TearDown() override {
        SetSyncSleeper({});
        SetSyncPauses({});
        installedValidator.reset();
        DataServiceTest::TearDown();
    }

    // A new member store may lack the Error group and the Dustbin; the program's first start made them.
    void MakeErrorGroupAndDustbin() {
        for (uint32_t kind : {4u, 5u}) {
            SGoodsGroupRow row;
            row.Id = Store().GetSpecialGroupId(kind);
            row.Flags = goodsgroup::kProtected;
            if (user->GetGroup(row.Id)->GetId() != row.Id)
                Store().InserGroup(row);
        }
        user->ReloadGoodsGroups();
    }
    // The member's shop holds exactly `items` generated items.
    void UseShop(int items) { Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"items", items}}); }
    // Changes an item as the seller would on the marketplace; its modification time becomes the clock's.
    void ChangeItem(int64_t numIid, const nlohmann::json& set) {
        Sandbox().ControlPost("/__control/item", {{"nick", "demoseller"}, {"num_iid", numIid}, {"set", set}});
    }
    // "deleted" or "missing": item.get then refuses it with the matching sub-code.
    void DeleteItem(int64_t numIid, const char* how) {
        Sandbox().ControlPost("/__control/item", {{"nick", "demoseller"}, {"num_iid", numIid}, {"delete", how}});
    }
    void AddFault(const nlohmann::json& fault) { Sandbox().ControlPost("/__control/faults", fault); }
    // The bytes the member's picture space has left, as the marketplace counts them: every copy it holds
    // took its size off.
    int64_t SpaceLeft() {
        int64_t total = 0, left = 0;
        QString code, message;
        GetWebKissPictures()->GetPictureSpaceInfo(QStringLiteral("total_num,left_num"), total, left, code, message);
        EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        return left;
    }

    std::unique_ptr<CDownloadRun> MakeRun() {
        auto run = std::make_unique<CDownloadRun>(*user, *webKiss, *webKiss);
        run->Criteria.TimeFrom = 0;
        run->Criteria.TimeTo = 4102444800;
        return run;
    }
    // A whole download run through the worker frame, as the dialog starts it.
    bool RunDownload(CDownloadRun& run) {
        run.PrepareDownload();
        return RunSyncWorker(QStringLiteral("DownloadGoodsDlg"), [&run] { run.DownloadGoods(); });
    }
    bool RunForce(CDownloadRun& run) {
        run.PrepareForceDownload();
        return RunSyncWorker(QStringLiteral("DownloadGoodsDlg"), [&run] { run.ForceDownload(); });
    }

    // A local goods of the group with the item's ids.
    int64_t AddLocalGoods(IGoodsGroup& group, const QString& serverId, int64_t numberId, const QString& modified,
                          int32_t uploadStatus, const QString& title = QStringLiteral("本地宝贝")) {
        SGoodsRecord goods;
        goods.Title = title;
        goods.ServerId = serverId;
        goods.NumberId = numberId;
        goods.LastModifyTime = modified;
        goods.UploadStatus = uploadStatus;
        const int64_t rowId = group.InsertGoods(goods);
        Store().UpdateAGoods(goods);  // a new row starts as uploaded: its upload state is written apart
        return rowId;
    }
    // A downloaded item made into a goods never sent: no ids, not on sale, its pictures and videos still to
    // be sent.
    static void MakeNewGoods(SDownloaded& d) {
        d.goods.ServerId.clear();
        d.goods.NumberId = 0;
        d.goods.ApproveStatus = -2;
        for (SPicUnit& p : d.pictures) {
            p.ImgStatus = 2;
            p.PicServerId.clear();
        }
        for (SVideoUnit& v : d.videos) {
            v.VideoStatus = 2;
            v.VideoServerId = 0;
        }
    }
    // A shop item stored as a new goods (no ids, its pictures and videos still to be sent) of the stock
    // group under the title, marked for upload. `item` picks the shop item by its place in the list.
    int64_t AddGoodsToUpload(const QString& title, int item = 0) {
        QString code;
        const std::vector<ZopItemIdRecord> shop = ListShop(code);
        EXPECT_GT(shop.size(), size_t(item));
        if (shop.size() <= size_t(item))
            return 0;
        SDownloaded d = Download(QString(), shop[size_t(item)].num_iid);
        MakeNewGoods(d);
        d.goods.Title = title;
        const int64_t rowId = StoreDownloaded(d, Store().GetSpecialGroupId(2));
        Store().SetGoodsSyncStatus({rowId}, 1);
        user->ReloadGoodsGroups();
        return rowId;
    }
    QString GroupOf(int64_t rowId) {
        QString groupId;
        Store().GetGoodsGroupIDByIndex(rowId, groupId);
        return groupId;
    }
    // The approve_status of every goods list request since the requests were last cleared, page 1 only.
    std::vector<std::string> ListedPositions() {
        std::vector<std::string> positions;
        for (const nlohmann::json& request : MethodRequests("zanvel.items.download")) {
            const nlohmann::json params = request.value("params", nlohmann::json::object());
            if (params.value("page_no", std::string("1")) == "1")
                positions.push_back(params.value("approve_status", std::string()));
        }
        return positions;
    }
    size_t ItemRequests() { return MethodRequests("zanvel.item.get").size(); }

    // Handles events until `done` holds, looking every 20 ms; false when it has not come in two minutes
    // (the test's deadline is nearer still). What the tests of a held run wait for are the run's own
    // events, never a time a loaded machine may outrun.
    static bool WaitUntil(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.hasExpired(120000))
                return false;
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    // Waits until a run told to hold stands at the hold: its status names the goods it waits to fetch
    // after those it finished (its loop has come to the hold, where it counts nothing more), and no request
    // of a goods whose fetch began before the hold is still coming in: the count of requests has stayed
    // the same while the stand-in answered several requests' worth (`answerMs` each).
    bool WaitUntilTheHoldStands(const CDownloadRun& run, int answerMs) {
        size_t requests = ItemRequests();
        QElapsedTimer unchanged;
        unchanged.start();
        return WaitUntil([&] {
            const size_t now = ItemRequests();
            if (now != requests) {
                requests = now;
                unchanged.restart();
            }
            const int32_t done = run.Processed.load();
            const QString waiting = FormatStringText(
                CMainLanguage::BuiltIn(), &SStringTexts::ProgressDownloadingGoods,
                {std::min(done + 1, run.Total.load()), run.Total.load(), run.Succeeded.load(), run.Failed.load()});
            return run.StatusText() == waiting && unchanged.hasExpired(3 * answerMs + 60);
        });
    }
    std::vector<uint32_t> Pauses() {
        std::lock_guard<std::mutex> guard(pauseLock);
        return pauses;
    }

    // The notifier's signals that reached the UI thread so far (queued ones are delivered first).
    std::vector<std::pair<int, int64_t>> TreeUpdates() {
        QCoreApplication::sendPostedEvents();
        return treeUpdates;
    }
    int GroupViewReloads() {
        QCoreApplication::sendPostedEvents();
        return groupViewReloads;
    }

    QObject receiver;  // the notices' receiver, disconnected with the fixture
    std::vector<std::pair<int, int64_t>> treeUpdates;
    int groupViewReloads = 0;
    int validations = 0;
    std::mutex pauseLock;
    std::vector<uint32_t> pauses;
};

}  // namespace live
