#include "ChildRound.h"

#include "Schedule.h"

#include "TradeManager/BatchTradeRun.h"
#include "TradeManager/TradeSync.h"
#include "app/core/LoginedUser.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "database/TradeDB.h"
#include "database/UserDB.h"
#include "tests/childprogram/SellerProgram.h"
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

#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace sendonce {

namespace {

const QString kSellerNick = QString::fromLatin1(kNick);
const QString kSellerPassword = QString::fromLatin1(kPassword);

using test::AddEditedGoods;
using test::AddNewGoods;
using test::CSellerProgram;
using test::DownloadShop;
using test::ListShop;
using test::RichestItem;
using test::Say;
using test::ToText;
using test::UploadMarked;

// The network settings of the stand-in at `port`, with the transport of the schedule and no pacing; the
// schedule's short waits for an answer when it has them.
void UseStandIn(int port, Transport transport, bool shortTimeouts) {
    test::SStandInSettings settings;
    settings.port = port;
    settings.appKey = kAppKey;
    settings.appSecret = kAppSecret;
    settings.networkType = transport == Transport::Http ? QStringLiteral("2") : QStringLiteral("3");
    settings.timeoutMs = shortTimeouts ? kShortTimeoutMs : 0;
    test::UseStandIn(settings);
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

// A shop item made a new local goods of the role: no ids, its pictures and videos still to send.
int64_t AddGoodsOfRole(CSellerProgram& program, int64_t numIid, Role role, uint64_t seed, const QString& description) {
    return AddNewGoods(program, numIid, [&](SGoodsRecord& goods) {
        goods.Title = TitleOf(role, seed);
        goods.Price = PriceOf(role, seed);
        goods.Description = description;
    });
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

// The client id of the goods of that row.
QString ClientIdOf(CSellerProgram& program, int64_t rowId) {
    std::map<int64_t, SGoodsRecord> records;
    program.Store().GetGoodsDetailsInfoEx({rowId}, records);
    return records.count(rowId) ? records[rowId].ClientId : QString();
}

// A late schedule's goods send the request of its kind: the new goods' pictures of that kind go up as
// files rather than joined (a file in the member's folder, no address), the published goods takes a
// picture or video of that kind off its item.
void ShapeForLateKind(CSellerProgram& program, int64_t rowId, const Schedule& schedule) {
    const QString clientId = ClientIdOf(program, rowId);
    std::vector<SPicUnit> pictures;
    program.Store().GetPicUnitProperty(clientId, pictures);
    // The goods picture file the upload reads, under the name the pictures take.
    const QString file = QStringLiteral("sendonce-%1-picture").arg(schedule.seed);
    if (schedule.late == LateKind::UploadPicture || schedule.late == LateKind::UploadPropertyPicture) {
        const QString path = GetGoodsPictureFile(kSellerNick, file);
        QDir().mkpath(QFileInfo(path).path());
        QImage image(11, 5, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(int(schedule.seed * 53 % 256), 90, 160));
        ASSERT_TRUE(image.save(path, "PNG")) << ToText(path);
    }
    bool taken = false;
    for (SPicUnit& picture : pictures) {
        const bool item = picture.Type == 0 && picture.PicIndex >= 1;
        const bool property = picture.Type != 0;
        switch (schedule.late) {
        case LateKind::UploadPicture:
        case LateKind::UploadPropertyPicture:
            if (schedule.late == LateKind::UploadPicture ? item : property) {
                picture.Url.clear();
                picture.Name = file;
                program.Store().UpdateOrInsertPicUnit(picture);
            }
            break;
        case LateKind::DeletePicture:
        case LateKind::DeletePropertyPicture:
            if (!taken && (schedule.late == LateKind::DeletePicture ? item : property) &&
                !picture.PicServerId.isEmpty()) {
                picture.ImgStatus = 3;
                program.Store().UpdateOrInsertPicUnit(picture);
                taken = true;
            }
            break;
        default:
            break;
        }
    }
    if (schedule.late != LateKind::DeleteVideo)
        return;
    std::vector<SVideoUnit> videos;
    program.Store().GetVideoUnits(clientId, videos);
    for (SVideoUnit& video : videos)
        if (video.VideoServerId != 0) {
            video.VideoStatus = VideoToDelete;
            program.Store().UpdateOrInsertVideoUnit(video);
            break;
        }
}

// The stand-in's trades of a late consign or rating schedule, downloaded; the ones to consign each with a
// company and a waybill number.
void SetupTrades(CSellerProgram& program) {
    CTradeSync sync;
    bool changed = false;
    sync.Sync(changed, false);
    std::vector<int64_t> rowIds;
    program.Trades().GetAllTradeRowIds(rowIds);
    ASSERT_FALSE(rowIds.empty());
    std::vector<CTradeInfo> trades;
    program.Trades().GetTradesDetails(rowIds, trades);
    for (size_t i = 0; i < rowIds.size() && i < trades.size(); ++i) {
        CTradeInfo& trade = trades[i];
        const bool cod = trade.type == QStringLiteral("cod");
        trade.company_code = cod ? QStringLiteral("EMS") : QStringLiteral("ZJS");
        trade.out_sid = cod ? QString() : QStringLiteral("ZJS%1").arg(700000 + i);
        program.Trades().UpdateTradeFields(rowIds[i], trade,
                                           {QStringLiteral("company_code"), QStringLiteral("out_sid")});
    }
}

// The seller consigns what waits for shipment, or rates every finished trade the store holds: a trade
// done leaves those lists, one that waits stays in them.
void TradeJob(CSellerProgram& program, const Schedule& schedule) {
    std::vector<int64_t> all;
    program.Trades().GetAllTradeRowIds(all);
    std::vector<CTradeInfo> trades;
    program.Trades().GetTradesDetails(all, trades);
    const bool consign = schedule.late == LateKind::Consign;
    std::vector<int64_t> rowIds;
    for (size_t i = 0; i < all.size() && i < trades.size(); ++i)
        if (trades[i].status == (consign ? trade_status::kWaitSellerSendGoods : trade_status::kTradeFinished))
            rowIds.push_back(all[i]);
    if (rowIds.empty())
        return;
    if (consign) {
        std::vector<SConsignItem> items;
        CheckConsignItems(program.Trades(), rowIds, items);
        CBatchTradeRun run(std::move(items), 0);
        run.Run();
        EXPECT_FALSE(run.Error()) << ToText(run.SummaryText());
        return;
    }
    CBatchTradeRun run(rowIds, QStringLiteral("谢谢惠顾"));
    run.Run();
    EXPECT_FALSE(run.Error()) << ToText(run.SummaryText());
}

// The schedule's goods: the new one (and its copy), one whose description shows a picture of the member's
// folder, and a published one edited here.
void Setup(CSellerProgram& program, const Schedule& schedule) {
    QString message;
    const std::vector<ZopItemIdRecord> shop = ListShop(program, message);
    ASSERT_GE(shop.size(), 3u) << ToText(message);
    // The richest item becomes the new goods.
    const size_t richest = RichestItem(program, shop);
    const size_t described = (richest + 1) % shop.size();
    const size_t published = (richest + 2) % shop.size();
    const size_t sizeChart = (richest + 3) % shop.size();
    const uint64_t seed = schedule.seed;
    const bool late = schedule.situation == Situation::Late;

    nlohmann::json rows = nlohmann::json::array();
    const auto note = [&](int64_t rowId, Role role) {
        rows.push_back({{"row", rowId},
                        {"title", ToText(TitleOf(role, seed))},
                        {"price", PriceOf(role, seed)},
                        {"marker", ToText(MarkerOf(role, seed))}});
    };
    note(AddGoodsOfRole(program, shop[richest].num_iid, Role::New, seed, MarkerOf(Role::New, seed)), Role::New);
    if (schedule.withCopy)
        note(AddGoodsOfRole(program, shop[richest].num_iid, Role::Copy, seed, MarkerOf(Role::Copy, seed)), Role::Copy);
    const QString picture = PictureFile(seed);
    note(AddGoodsOfRole(program, shop[described].num_iid, Role::Described, seed,
                        MarkerOf(Role::Described, seed) + QStringLiteral("<img src=\"%1\">").arg(picture)),
         Role::Described);
    // The same picture in a second goods' description, as a shop shows one size chart in many: its space
    // copy is the described goods's.
    if (schedule.withSizeChart)
        note(AddGoodsOfRole(program, shop[sizeChart].num_iid, Role::SizeChart, seed,
                            MarkerOf(Role::SizeChart, seed) + QStringLiteral("<img src=\"%1\">").arg(picture)),
             Role::SizeChart);

    if (late)
        ShapeForLateKind(program, rows[0]["row"].get<int64_t>(), schedule);
    // A late delete takes a picture or video off the richest item, which the published goods is then.
    const bool deletes =
        late && (schedule.late == LateKind::DeletePicture || schedule.late == LateKind::DeletePropertyPicture ||
                 schedule.late == LateKind::DeleteVideo);
    const int64_t publishedItem = shop[deletes ? richest : published].num_iid;
    const int64_t publishedRow = AddEditedGoods(program, publishedItem, [seed](SGoodsRecord& edited) {
        edited.Title = TitleOf(Role::Published, seed);
        edited.Price = PriceOf(Role::Published, seed);
        edited.Description += MarkerOf(Role::Published, seed);
    });
    note(publishedRow, Role::Published);
    if (deletes)
        ShapeForLateKind(program, publishedRow, schedule);

    std::vector<int64_t> all;
    for (const nlohmann::json& row : rows)
        all.push_back(row["row"].get<int64_t>());
    program.Store().SetGoodsSyncStatus(all, 1);
    program.user->ReloadGoodsGroups();
    WriteJson({{"rows", rows}, {"published_item", publishedItem}});
}

void Upload(CSellerProgram& program) {
    // The copy is the seller's choice to publish the goods again.
    UploadMarked(program, [](const QString&) { return true; });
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
nlohmann::json Rows(CSellerProgram& program) {
    std::vector<SGoodsGroupRow> groups;
    program.Store().GetAllGroups(groups);
    // The special groups too, whether or not the store has their group rows.
    std::set<QString> groupIds;
    for (const SGoodsGroupRow& group : groups)
        groupIds.insert(group.Id);
    for (uint32_t kind = 0; kind <= 9; ++kind)
        groupIds.insert(program.Store().GetSpecialGroupId(kind));
    const QString dustbin = program.Store().GetSpecialGroupId(goodsgroup::kDustbinGroup);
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
void UploadScheduleGoodsAgain(CSellerProgram& program, const Schedule& schedule) {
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
    CSellerProgram program(kSellerNick, kSellerPassword);
    ASSERT_NO_FATAL_FAILURE(program.Start());
    const bool trades = schedule.situation == Situation::Late && IsTradeKind(schedule.late);
    if (trades) {
        // A trade schedule's rounds work on its trades alone; its goods rows are none.
        if (phase == u"setup") {
            ASSERT_NO_FATAL_FAILURE(SetupTrades(program));
            WriteJson({{"rows", nlohmann::json::array()}, {"published_item", 0}});
            Say(kSetupDone);
            std::string go;
            std::getline(std::cin, go);
        }
        if (phase != u"download")
            TradeJob(program, schedule);
        if (phase == u"final")
            WriteJson({{"rows", nlohmann::json::array()}});
        Say(kRoundDone);
        return;
    }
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
