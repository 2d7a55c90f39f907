#include "ChildRound.h"

#include "Schedule.h"

#include "Network/ZopAppConfig.h"
#include "app/core/AppNotifier.h"
#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/NetworkCfg.h"
#include "common/PictureFiles.h"
#include "common/ServiceHooks.h"
#include "database/UserDB.h"
#include "goodssync/DownloadRun.h"
#include "goodssync/SyncPauses.h"
#include "goodssync/SyncWorker.h"
#include "goodssync/UploadRun.h"
#include "tests/powercut/PowerCutVfs.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace sendonce {

namespace {

const QString kSellerNick = QString::fromLatin1(kNick);
const QString kSellerPassword = QString::fromLatin1(kPassword);
constexpr uint32_t kStockKind = 2;
constexpr uint32_t kErrorKind = 4;
constexpr uint32_t kDustbinKind = 5;

void Say(const char* line) {
    std::fputs(line, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

std::string ToText(const QString& text) { return text.toStdString(); }

// The network settings of the stand-in at `port`, with the transport of the schedule and no pacing; the
// schedule's short waits for an answer when it has them.
void UseStandIn(int port, Transport transport, bool shortTimeouts) {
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
    cfg->CommunicateMode.NetworkType = transport == Transport::Http ? QStringLiteral("2") : QStringLiteral("3");
    cfg->AuctionWSServer.DownloadMinDelay = 0;
    cfg->AuctionWSServer.UploadMinDelay = 0;
    cfg->AuctionWSServer.PublishCallDelay = 0;
    if (shortTimeouts) {
        cfg->HttpOption.ConnectTimeout = kShortTimeoutMs;
        cfg->HttpOption.SendTimeout = kShortTimeoutMs;
        cfg->HttpOption.RecvTimeout = kShortTimeoutMs;
        cfg->CommunicateMode.ZVQM_Timeout = QString::number(kShortTimeoutMs / 1000);
    }
    holder.Reset(cfg);
    auto* app = new CZopAppConfig();
    app->ZopApp.AppKey = kAppKey;
    app->ZopApp.AppSecret = kAppSecret;
    CAutoLoadConfigIni<CZopAppConfig>::instance().Reset(app);
}

// The power-cut schedule's watch: every connection the round opens tells when an intent row is written, and
// the power goes at the chosen sync point of the commit that carries the chosen row.
int g_intentRowsToCut = 0;
int g_syncPointOfThatRow = 1;

void OnRowChanged(void*, int operation, const char*, const char* table, sqlite3_int64) {
    if (operation != SQLITE_INSERT || std::strcmp(table, "SendIntent") != 0 || g_intentRowsToCut <= 0)
        return;
    if (--g_intentRowsToCut == 0)
        powercut::CutAtPointFromNow(g_syncPointOfThatRow);
}

int WatchIntentRows(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_update_hook(db, &OnRowChanged, nullptr);
    return SQLITE_OK;
}

// The file layer under every store the round opens, and the watch on every connection.
void PrepareForPowerCut() {
    powercut::InstallLayer(true);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&WatchIntentRows));
}

// Counts the sync points from here; the power goes at the schedule's intent row (or, for its control, once
// the round is over).
void ArmPowerCut(const Schedule& schedule) {
    powercut::SCutPlan plan;
    plan.shadowFolder = qEnvironmentVariable("QM_SENDONCE_ROOT") + QStringLiteral("/shadow");
    powercut::Arm(plan);
    g_intentRowsToCut = schedule.powerCutAt;
    g_syncPointOfThatRow = 1 + int(schedule.seed % 3);
}

// The seller comes back once whatever was sent before can no longer be carried out late: the stand-in's
// clock moves on past the client's wait for a late outcome (with the settings this session runs with).
void ComeBackLater(int port) {
    httplib::Client control("127.0.0.1", port);
    const httplib::Result now = control.Get("/__control/clock");
    ASSERT_TRUE(now && now->status == 200) << "no clock from the stand-in";
    const int64_t offset = nlohmann::json::parse(now->body, nullptr, false).value("offset", int64_t(0));
    const nlohmann::json later = {{"offset", offset + LateOutcomeSettleSeconds() + 60}};
    const httplib::Result moved = control.Post("/__control/clock", later.dump(), "application/json");
    ASSERT_TRUE(moved && moved->status == 200) << "the stand-in's clock did not move";
}

// The program as far as a run needs it: the user centre, the member logged in with its data open, the
// data service, the UI thread's call window and the session check that logs in again.
class Program {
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
    ~Program() {
        SetSyncSleeper({});
        InstallSessionValidator({});
        InstallWebKiss(nullptr);
        InstallUserCenter(nullptr);
    }

    CUserDB& Store() { return *user->GetUserDB(); }

    ILoginedUser* user = nullptr;
    std::unique_ptr<CWebKiss> webKiss;

private:
    std::unique_ptr<CUserCenter> m_center;
};

struct Downloaded {
    SGoodsRecord goods;
    std::vector<SPicUnit> pictures;
    std::vector<SSkuUnit> skus;
    std::vector<SVideoUnit> videos;
};

Downloaded Download(Program& program, int64_t numIid) {
    Downloaded d;
    QString title, code, message;
    program.webKiss->DownloadGoods(QString(), numIid, d.goods, d.pictures, d.skus, d.videos, title, code, message,
                                   false);
    EXPECT_EQ(code, QStringLiteral("1000")) << ToText(message);
    return d;
}

int64_t StoreRows(Program& program, Downloaded& d) {
    const int64_t rowId = program.Store().InsertGoods(program.Store().GetSpecialGroupId(kStockKind), d.goods);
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
    return rowId;
}

// A shop item made a new local goods of the role: no ids, its pictures and videos still to send.
int64_t AddNewGoods(Program& program, int64_t numIid, Role role, uint64_t seed, const QString& description) {
    Downloaded d = Download(program, numIid);
    d.goods.ServerId.clear();
    d.goods.NumberId = 0;
    d.goods.Title = TitleOf(role, seed);
    d.goods.Price = PriceOf(role, seed);
    d.goods.Description = description;
    d.goods.ApproveStatus = -2;
    for (SPicUnit& p : d.pictures) {
        p.ImgStatus = 2;
        p.PicServerId.clear();
    }
    for (SVideoUnit& v : d.videos) {
        v.VideoStatus = 2;
        v.VideoServerId = 0;
    }
    return StoreRows(program, d);
}

// A PNG of one colour in the member's picture folder; its file address.
QString PictureFile(uint64_t seed) {
    const QString dir = QFileInfo(GetGoodsPictureFile(kSellerNick, QStringLiteral("x"))).path();
    QDir().mkpath(dir);
    QImage image(9, 7, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(int(seed * 37 % 256), int(seed * 101 % 256), int(seed % 251)));
    const QString path = dir + QStringLiteral("/sendonce-%1.png").arg(seed);
    EXPECT_TRUE(image.save(path, "PNG"));
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

void WriteJson(const nlohmann::json& value) {
    QFile file(qEnvironmentVariable("QM_SENDONCE_OUT"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string text = value.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    file.write(text.data(), qint64(text.size()));
}

// The schedule's goods: the new one (and its copy), one whose description shows a picture of the member's
// folder, and a published one edited here.
void Setup(Program& program, const Schedule& schedule) {
    std::vector<ZopItemIdRecord> shop;
    int32_t total = 0;
    QString code, message;
    program.webKiss->GetGoodsList(QString(), QString(), 5, 0, 4102444800, QString(), shop, total, code, message);
    ASSERT_GE(shop.size(), 3u) << ToText(message);
    // The richest item (pictures, property pictures, a video) becomes the new goods.
    size_t richest = 0;
    size_t best = 0;
    for (size_t i = 0; i < shop.size(); ++i) {
        const Downloaded d = Download(program, shop[i].num_iid);
        size_t property = 0;
        for (const SPicUnit& p : d.pictures)
            property += p.Type != 0;
        const size_t score = d.pictures.size() + 2 * property + 3 * d.videos.size();
        if (score > best) {
            best = score;
            richest = i;
        }
    }
    const size_t described = (richest + 1) % shop.size();
    const size_t published = (richest + 2) % shop.size();
    const size_t sizeChart = (richest + 3) % shop.size();
    const uint64_t seed = schedule.seed;

    nlohmann::json rows = nlohmann::json::array();
    const auto note = [&](int64_t rowId, Role role) {
        rows.push_back({{"row", rowId},
                        {"title", ToText(TitleOf(role, seed))},
                        {"price", PriceOf(role, seed)},
                        {"marker", ToText(MarkerOf(role, seed))}});
    };
    note(AddNewGoods(program, shop[richest].num_iid, Role::New, seed, MarkerOf(Role::New, seed)), Role::New);
    if (schedule.withCopy)
        note(AddNewGoods(program, shop[richest].num_iid, Role::Copy, seed, MarkerOf(Role::Copy, seed)), Role::Copy);
    const QString picture = PictureFile(seed);
    note(AddNewGoods(program, shop[described].num_iid, Role::Described, seed,
                     MarkerOf(Role::Described, seed) + QStringLiteral("<img src=\"%1\">").arg(picture)),
         Role::Described);
    // The same picture in a second goods' description, as a shop shows one size chart in many: its space
    // copy is the described goods's.
    if (schedule.withSizeChart)
        note(AddNewGoods(program, shop[sizeChart].num_iid, Role::SizeChart, seed,
                         MarkerOf(Role::SizeChart, seed) + QStringLiteral("<img src=\"%1\">").arg(picture)),
             Role::SizeChart);

    Downloaded d = Download(program, shop[published].num_iid);
    d.goods.UploadStatus = 100;
    const int64_t publishedRow = StoreRows(program, d);
    program.Store().UpdateAGoods(d.goods);  // a new row starts as uploaded: its upload state is written apart
    SGoodsRecord edited = d.goods;
    edited.Title = TitleOf(Role::Published, seed);
    edited.Price = PriceOf(Role::Published, seed);
    edited.Description = d.goods.Description + MarkerOf(Role::Published, seed);
    edited.UploadStatus = 200;
    program.Store().UpdateAGoods(edited);
    note(publishedRow, Role::Published);

    std::vector<int64_t> all;
    for (const nlohmann::json& row : rows)
        all.push_back(row["row"].get<int64_t>());
    program.Store().SetGoodsSyncStatus(all, 1);
    program.user->ReloadGoodsGroups();
    WriteJson({{"rows", rows}, {"published_item", shop[published].num_iid}});
}

void Upload(Program& program) {
    std::vector<int64_t> rowIds;
    program.user->GetToUploadGoods(rowIds);
    std::vector<SGoodsUploadStruct> records;
    program.user->GetGoodsUploadStruct(rowIds, records);
    CUploadRun run(*program.user, *program.webKiss, records);
    // The copy is the seller's choice to publish the goods again.
    run.AskUploadDuplicates = [](const QString&) { return true; };
    const SUploadSpace space{0, 0, 100 << 20, 100 << 20};
    RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run.Run(space); });
}

void DownloadShop(Program& program) {
    CDownloadRun run(*program.user, *program.webKiss, *program.webKiss);
    run.Criteria.TimeFrom = 0;
    run.Criteria.TimeTo = 4102444800;
    run.PrepareDownload();
    RunSyncWorker(QStringLiteral("DownloadGoodsDlg"), [&run] { run.DownloadGoods(); });
}

// Whether the failure holds the text of a description picture held back because an upload of it got no
// answer: the picture space cannot be asked by content, so the goods rightly waits for the seller.
bool SaysPictureHeldBack(const QString& failure) {
    const QStringList parts = GetMainLanguage()->Messages.SpacePictureHeldBack.split(QStringLiteral("%s"));
    for (const QString& part : parts)
        if (!failure.contains(part))
            return false;
    return true;
}

// Every goods row of the store, the group's kind with it.
nlohmann::json Rows(Program& program) {
    std::vector<SGoodsGroupRow> groups;
    program.Store().GetAllGroups(groups);
    // The special groups too, whether or not the store has their group rows.
    std::set<QString> groupIds;
    for (const SGoodsGroupRow& group : groups)
        groupIds.insert(group.Id);
    for (uint32_t kind = 0; kind <= 9; ++kind)
        groupIds.insert(program.Store().GetSpecialGroupId(kind));
    const QString dustbin = program.Store().GetSpecialGroupId(kDustbinKind);
    nlohmann::json rows = nlohmann::json::array();
    for (const QString& groupId : groupIds) {
        std::vector<int64_t> rowIds;
        program.Store().GetGoodsIndexesInGroup(groupId, QStringLiteral("rowid"), true, rowIds);
        std::map<int64_t, SGoodsRecord> records;
        program.Store().GetGoodsDetailsInfoEx(rowIds, records);
        for (const auto& [rowId, goods] : records) {
            rows.push_back({{"row", rowId},
                            {"title", ToText(goods.Title)},
                            {"price", goods.Price},
                            {"description", ToText(goods.Description)},
                            {"server_id", ToText(goods.ServerId)},
                            {"number_id", goods.NumberId},
                            {"upload_status", goods.UploadStatus},
                            {"sync_status", goods.SyncStatus},
                            {"failure", ToText(goods.UploadFailedMsg)},
                            {"picture_held_back", SaysPictureHeldBack(goods.UploadFailedMsg)},
                            {"dustbin", groupId == dustbin}});
        }
    }
    return rows;
}

// The seller marks the schedule's goods for upload again and uploads them.
void UploadScheduleGoodsAgain(Program& program, const Schedule& schedule) {
    std::vector<int64_t> all;
    for (const nlohmann::json& row : Rows(program))
        if (QString::fromStdString(row["title"].get<std::string>())
                .startsWith(QStringLiteral("送达一次 %1 ").arg(schedule.seed)))
            all.push_back(row["row"].get<int64_t>());
    program.Store().SetGoodsSyncStatus(all, 1);
    program.user->ReloadGoodsGroups();
    Upload(program);
}

}  // namespace

bool IsChild() { return qEnvironmentVariableIsSet("QM_SENDONCE_ROOT"); }

void RunChildPhase() {
    CAppPathes::SetDataRoot(qEnvironmentVariable("QM_SENDONCE_ROOT"));
    const Schedule schedule = MakeSchedule(qEnvironmentVariable("QM_SENDONCE_SEED").toULongLong());
    const QString phase = qEnvironmentVariable("QM_SENDONCE_PHASE");
    const int port = qEnvironmentVariableIntValue("QM_SENDONCE_PORT");
    // The seller's later session has the settings' waits.
    ASSERT_NO_FATAL_FAILURE(UseStandIn(port, schedule.transport, schedule.shortTimeouts && phase != u"final"));
    if (phase == u"final") {
        ASSERT_NO_FATAL_FAILURE(ComeBackLater(port));
    }
    const bool powerCut = phase == u"setup" && schedule.situation == Situation::PowerCut;
    if (powerCut)
        PrepareForPowerCut();
    Program program;
    ASSERT_NO_FATAL_FAILURE(program.Start());
    if (phase == u"setup") {
        ASSERT_NO_FATAL_FAILURE(Setup(program, schedule));
        Say(kSetupDone);
        std::string go;
        std::getline(std::cin, go);
        if (powerCut)
            ArmPowerCut(schedule);
        Upload(program);
        if (powerCut) {
            Say(kPowerCut);
            powercut::CutNow();  // the control's power goes once the round is over
        }
    } else if (phase == u"upload") {
        Upload(program);
    } else if (phase == u"download") {
        DownloadShop(program);
    } else if (phase == u"reupload") {
        UploadScheduleGoodsAgain(program, schedule);
    } else if (phase == u"final") {
        // The seller uploads the schedule's goods again, then downloads the shop.
        UploadScheduleGoodsAgain(program, schedule);
        DownloadShop(program);
        WriteJson({{"rows", Rows(program)}});
    } else {
        FAIL() << "no phase " << ToText(phase);
    }
    Say(kRoundDone);
}

}  // namespace sendonce
