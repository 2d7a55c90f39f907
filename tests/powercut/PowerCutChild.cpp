#include "PowerCutChild.h"

#include "PowerCutVfs.h"
#include "StoreDump.h"

#include "Network/ZopAppConfig.h"
#include "TradeManager/BatchTradeRun.h"
#include "TradeManager/TradeSync.h"
#include "app/core/AppNotifier.h"
#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "batchedit/widgets/BatEditLikeStringPage.h"
#include "batchedit/widgets/BatEditMainDlg.h"
#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/MainThreadCall.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "common/widgets/ControlIds.h"
#include "database/TradeDB.h"
#include "database/UserDB.h"
#include "goodssync/DownloadRun.h"
#include "goodssync/SyncPauses.h"
#include "goodssync/SyncWorker.h"
#include "goodssync/UploadRun.h"
#include "support/widgets/RecordingUiServices.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace powercut {

namespace {

const QString kSellerNick = QString::fromLatin1(kNick);
const QString kSellerPassword = QString::fromLatin1(kPassword);
constexpr uint32_t kStockKind = 2;
constexpr uint32_t kErrorKind = 4;
constexpr uint32_t kDustbinKind = 5;
// The goods the batch job changes, all of the stock group.
constexpr int32_t kBatchGoods = 4;

void Say(const char* line) {
    std::fputs(line, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

std::string ToText(const QString& text) { return text.toStdString(); }

// The network settings of the stand-in at `port`, plain HTTP and no pacing.
void UseStandIn(int port) {
    httplib::Client control("127.0.0.1", port);
    const httplib::Result ini = control.Get("/__control/network-ini");
    ASSERT_TRUE(ini && ini->status == 200) << "no network settings from the stand-in";
    const QString path = GetNetworkIniPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini->body.data(), qint64(ini->body.size()));
    file.close();
    CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
    holder.LoadFromFile(path);
    auto* cfg = new CNetworkCfg(*holder.Get());
    cfg->CommunicateMode.NetworkType = QStringLiteral("2");
    cfg->AuctionWSServer.DownloadMinDelay = 0;
    cfg->AuctionWSServer.UploadMinDelay = 0;
    cfg->AuctionWSServer.PublishCallDelay = 0;
    holder.Reset(cfg);
    auto* app = new CZopAppConfig();
    app->ZopApp.AppKey = kAppKey;
    app->ZopApp.AppSecret = kAppSecret;
    CAutoLoadConfigIni<CZopAppConfig>::instance().Reset(app);
    // The trade download looks back far enough for the stand-in's pinned clock.
    auto* common = new CCommonConfiguration();
    common->TradesCheck.TradesCheckFrequence = 20000;
    common->TradesCheck.DownloadPerTime = 20000;
    GetCommonConfigHolder().Reset(common);
}

// The program as far as the jobs need it: the user centre, the member logged in with its data open, the
// data service, the UI thread's call window and the session check that logs in again.
class CProgram {
public:
    void Start() {
        CAppPathes::instance().MakeSureAppFolders();
        m_center = std::make_unique<CUserCenter>();
        InstallUserCenter(m_center.get());
        m_center->SaveUserPassword(kSellerNick, kSellerPassword, false);
        int32_t error = -1;
        user = m_center->Login(kSellerNick, kSellerPassword, true, error);
        ASSERT_TRUE(user != nullptr) << error;
        user->OpenUserData();
        SUserInfo info = user->GetUserInfo();
        info.UserName = kSellerNick;
        info.PicCount = 5;
        info.SkuPicCount = 5;
        user->SetUserInfo(info);
        // A new member store may lack the Error group and the Dustbin; the program's first start made them.
        for (uint32_t kind : {kErrorKind, kDustbinKind}) {
            SGoodsGroupRow row;
            row.Id = Store().GetSpecialGroupId(kind);
            row.Flags = goodsgroup::kProtected;
            if (user->GetGroup(row.Id)->GetId() != row.Id)
                Store().InserGroup(row);
        }
        user->ReloadGoodsGroups();

        CMainThreadCallWnd::instance().Create();
        CAppNotifier::Instance();
        webKiss = std::make_unique<CWebKiss>();
        InstallWebKiss(webKiss.get());
        InstallSessionValidator(
            [this] { return webKiss->ValidateUser(kSellerNick, kSellerPassword, QString(), false, nullptr) == 0; });
        SetSyncSleeper([](uint32_t) {});
        QString message;
        ASSERT_EQ(webKiss->ValidateUser(kSellerNick, kSellerPassword, QString(), false, &message), 0)
            << ToText(message);
    }
    ~CProgram() {
        SetSyncSleeper({});
        InstallSessionValidator({});
        InstallWebKiss(nullptr);
        InstallUserCenter(nullptr);
    }

    CUserDB& Store() { return *user->GetUserDB(); }
    CTradeDB& Trades() { return *user->GetTradeDB(); }

    ILoginedUser* user = nullptr;
    std::unique_ptr<CWebKiss> webKiss;

private:
    std::unique_ptr<CUserCenter> m_center;
};

struct SDownloadedGoods {
    SGoodsRecord goods;
    std::vector<SPicUnit> pictures;
    std::vector<SSkuUnit> skus;
    std::vector<SVideoUnit> videos;
};

SDownloadedGoods DownloadItem(CProgram& program, int64_t numIid) {
    SDownloadedGoods d;
    QString title, code, message;
    program.webKiss->DownloadGoods(QString(), numIid, d.goods, d.pictures, d.skus, d.videos, title, code, message,
                                   false);
    EXPECT_EQ(code, QStringLiteral("1000")) << ToText(message);
    return d;
}

void StoreRows(CProgram& program, SDownloadedGoods& d) {
    program.Store().InsertGoods(program.Store().GetSpecialGroupId(kStockKind), d.goods);
    for (SPicUnit& picture : d.pictures) {
        picture.GoodsId = d.goods.ClientId;
        program.Store().UpdateOrInsertPicUnit(picture);
    }
    for (SSkuUnit& sku : d.skus) {
        sku.GoodsId = d.goods.ClientId;
        program.Store().UpdateOrInsertSkuUnit(sku);
    }
    for (SVideoUnit& video : d.videos) {
        video.GoodsId = d.goods.ClientId;
        program.Store().UpdateOrInsertVideoUnit(video);
    }
}

// A shop item made a new local goods under its own title: no ids, its pictures and videos still to send.
void AddNewGoods(CProgram& program, int64_t numIid, const QString& title) {
    SDownloadedGoods d = DownloadItem(program, numIid);
    d.goods.ServerId.clear();
    d.goods.NumberId = 0;
    d.goods.Title = title;
    d.goods.ApproveStatus = -2;
    for (SPicUnit& p : d.pictures) {
        p.ImgStatus = 2;
        p.PicServerId.clear();
    }
    for (SVideoUnit& v : d.videos) {
        v.VideoStatus = 2;
        v.VideoServerId = 0;
    }
    StoreRows(program, d);
}

std::vector<ZopItemIdRecord> Shop(CProgram& program) {
    std::vector<ZopItemIdRecord> shop;
    int32_t total = 0;
    QString code, message;
    program.webKiss->GetGoodsList(QString(), QString(), 5, 0, 4102444800, QString(), shop, total, code, message);
    EXPECT_GE(shop.size(), 3u) << ToText(message);
    return shop;
}

std::vector<int64_t> AllGoodsRows(CProgram& program) {
    std::vector<int64_t> rowIds;
    program.Store().GetGoodsIndexesInGroup(program.Store().GetSpecialGroupId(kStockKind), QStringLiteral("rowid"), true,
                                           rowIds);
    return rowIds;
}

// ---- what each job starts from ----

// A new goods made of the richest item (pictures, property pictures, a video) and a published goods
// edited here, both marked for upload.
void SetupUpload(CProgram& program) {
    const std::vector<ZopItemIdRecord> shop = Shop(program);
    ASSERT_GE(shop.size(), 2u);
    size_t richest = 0;
    size_t best = 0;
    for (size_t i = 0; i < shop.size(); ++i) {
        const SDownloadedGoods d = DownloadItem(program, shop[i].num_iid);
        size_t property = 0;
        for (const SPicUnit& p : d.pictures)
            property += p.Type != 0;
        const size_t score = d.pictures.size() + 2 * property + 3 * d.videos.size();
        if (score > best) {
            best = score;
            richest = i;
        }
    }
    AddNewGoods(program, shop[richest].num_iid, QStringLiteral("断电上新 连衣裙"));
    SDownloadedGoods d = DownloadItem(program, shop[(richest + 1) % shop.size()].num_iid);
    d.goods.UploadStatus = 100;
    StoreRows(program, d);
    program.Store().UpdateAGoods(d.goods);  // a new row starts as uploaded: its upload state is written apart
    SGoodsRecord edited = d.goods;
    edited.Title = QStringLiteral("断电改过 短袖T恤");
    edited.Price = d.goods.Price + 1;
    edited.UploadStatus = 200;
    program.Store().UpdateAGoods(edited);
    program.Store().SetGoodsSyncStatus(AllGoodsRows(program), 1);
    program.user->ReloadGoodsGroups();
}

// A local goods the download must leave alone.
void SetupDownload(CProgram& program) {
    const std::vector<ZopItemIdRecord> shop = Shop(program);
    ASSERT_FALSE(shop.empty());
    AddNewGoods(program, shop.front().num_iid, QStringLiteral("断电本地 新款"));
    program.user->ReloadGoodsGroups();
}

// The goods of the stock group that the batch save retitles.
void SetupBatch(CProgram& program) {
    const std::vector<ZopItemIdRecord> shop = Shop(program);
    ASSERT_FALSE(shop.empty());
    for (int32_t i = 0; i < kBatchGoods; ++i)
        AddNewGoods(program, shop[size_t(i) % shop.size()].num_iid, QStringLiteral("断电批量 %1").arg(i + 1));
    program.user->ReloadGoodsGroups();
}

// The stand-in's trades waiting for shipment, downloaded, each with a company and a waybill number.
void SetupConsign(CProgram& program) {
    CTradeSync sync;
    bool changed = false;
    sync.Sync(changed, false);
    std::vector<int64_t> rowIds;
    program.Trades().GetAllTradeRowIds(rowIds);
    ASSERT_FALSE(rowIds.empty());
    std::vector<CTradeInfo> trades;
    program.Trades().GetTradesDetails(rowIds, trades);
    for (size_t i = 0; i < rowIds.size(); ++i) {
        CTradeInfo& trade = trades[i];
        const bool cod = trade.type == QStringLiteral("cod");
        trade.company_code = cod ? QStringLiteral("EMS") : QStringLiteral("ZJS");
        trade.out_sid = cod ? QString() : QStringLiteral("ZJS%1").arg(700000 + i);
        program.Trades().UpdateTradeFields(rowIds[i], trade,
                                           {QStringLiteral("company_code"), QStringLiteral("out_sid")});
    }
}

// ---- the jobs ----

void Upload(CProgram& program) {
    std::vector<int64_t> rowIds;
    program.user->GetToUploadGoods(rowIds);
    std::vector<SGoodsUploadStruct> records;
    program.user->GetGoodsUploadStruct(rowIds, records);
    CUploadRun run(*program.user, *program.webKiss, records);
    const SUploadSpace space{0, 0, 100 << 20, 100 << 20};
    RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run.Run(space); });
}

void Download(CProgram& program) {
    CDownloadRun run(*program.user, *program.webKiss, *program.webKiss);
    run.Criteria.TimeFrom = 0;
    run.Criteria.TimeTo = 4102444800;
    run.PrepareDownload();
    RunSyncWorker(QStringLiteral("DownloadGoodsDlg"), [&run] { run.DownloadGoods(); });
}

// The batch editor's Save over the stock goods: a prefix before every title, in one store transaction.
void BatchSave(CProgram& program) {
    test::CRecordingUiServices ui;
    const CScopedUiServices scopedUi(&ui);
    IGoodsGroup* stock = program.user->GetStockGroup();
    ASSERT_NE(stock, nullptr);
    SBatchEditSource source;
    source.group = [stock] { return stock; };
    source.positions = [] {
        std::vector<int32_t> positions;
        for (int32_t i = 0; i < kBatchGoods; ++i)
            positions.push_back(i);
        return positions;
    };
    CBatEditMainDlg dialog(batchedit::EOperation::Title, std::move(source));
    ASSERT_FALSE(dialog.Pages().empty());
    QWidget* page = dialog.Pages().front();
    QCheckBox* prefix = nullptr;
    QLineEdit* text = nullptr;
    for (QCheckBox* box : page->findChildren<QCheckBox*>())
        if (GetControlId(box) == CBatEditLikeStringPage::kPrefixCheckId)
            prefix = box;
    for (QLineEdit* edit : page->findChildren<QLineEdit*>())
        if (GetControlId(edit) == CBatEditLikeStringPage::kPrefixEditId)
            text = edit;
    ASSERT_TRUE(prefix && text);
    prefix->setChecked(true);
    text->setText(QStringLiteral("新"));
    emit text->textEdited(text->text());
    EXPECT_TRUE(dialog.Save()) << (ui.messageBoxes.isEmpty() ? std::string() : ToText(ui.messageBoxes[0].text));
}

// The seller consigns what the trade list shows as waiting for shipment: run again, the trades the store
// holds as consigned are no longer offered.
void Consign(CProgram& program) {
    std::vector<int64_t> all;
    program.Trades().GetAllTradeRowIds(all);
    std::vector<CTradeInfo> trades;
    program.Trades().GetTradesDetails(all, trades);
    std::vector<int64_t> rowIds;
    for (size_t i = 0; i < all.size() && i < trades.size(); ++i)
        if (trades[i].status == trade_status::kWaitSellerSendGoods)
            rowIds.push_back(all[i]);
    std::vector<SConsignItem> items;
    CheckConsignItems(program.Trades(), rowIds, items);
    CBatchTradeRun run(std::move(items), 0);
    run.Run();
    EXPECT_FALSE(run.Error()) << ToText(run.SummaryText());
}

void RunJob(CProgram& program, const QString& job) {
    if (job == u"upload")
        Upload(program);
    else if (job == u"download")
        Download(program);
    else if (job == u"batch")
        BatchSave(program);
    else if (job == u"consign")
        Consign(program);
    else
        FAIL() << "no job " << ToText(job);
}

void WriteJson(const nlohmann::json& value) {
    QFile file(qEnvironmentVariable("QM_POWERCUT_OUT"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string text = value.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    file.write(text.data(), qint64(text.size()));
}

}  // namespace

bool IsChild() { return qEnvironmentVariableIsSet("QM_POWERCUT_ROOT"); }

void RunChildPhase() {
    const QString phase = qEnvironmentVariable("QM_POWERCUT_PHASE");
    const QString job = qEnvironmentVariable("QM_POWERCUT_JOB");
    // Below the page codec layer, which takes the default it finds when the first store opens.
    if (phase == u"run")
        InstallLayer(true);
    CAppPathes::SetDataRoot(qEnvironmentVariable("QM_POWERCUT_ROOT"));
    if (phase == u"check") {
        // What the next start finds, before the program writes anything.
        ASSERT_NO_FATAL_FAILURE(WriteJson(DumpStores(qEnvironmentVariable("QM_POWERCUT_ROOT"))));
        if (!qEnvironmentVariableIsSet("QM_POWERCUT_RESUME")) {
            Say(kPhaseDone);
            return;
        }
    }
    ASSERT_NO_FATAL_FAILURE(UseStandIn(qEnvironmentVariableIntValue("QM_POWERCUT_PORT")));
    CProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start());
    if (phase == u"setup") {
        if (job == u"upload") {
            ASSERT_NO_FATAL_FAILURE(SetupUpload(program));
        } else if (job == u"download") {
            ASSERT_NO_FATAL_FAILURE(SetupDownload(program));
        } else if (job == u"batch") {
            ASSERT_NO_FATAL_FAILURE(SetupBatch(program));
        } else if (job == u"consign") {
            ASSERT_NO_FATAL_FAILURE(SetupConsign(program));
        }
        ASSERT_NO_FATAL_FAILURE(WriteJson(DumpStores(qEnvironmentVariable("QM_POWERCUT_ROOT"))));
    } else if (phase == u"run") {
        SCutPlan plan;
        plan.points =
            qEnvironmentVariable("QM_POWERCUT_POINTS") == u"write" ? ECountedPoint::Write : ECountedPoint::Sync;
        plan.cutAt = qEnvironmentVariable("QM_POWERCUT_AT").toLongLong();
        plan.shadowFolder = qEnvironmentVariable("QM_POWERCUT_SHADOW");
        Arm(plan);
        RunJob(program, job);
        // The power goes after the job's last point when the cut was not reached before.
        if (plan.cutAt > 0)
            CutNow();
        ASSERT_NO_FATAL_FAILURE(WriteJson({{"points", PointsSoFar()}}));
        Disarm();
    } else if (phase == u"check") {
        RunJob(program, job);
    } else {
        FAIL() << "no phase " << ToText(phase);
    }
    Say(kPhaseDone);
}

}  // namespace powercut
