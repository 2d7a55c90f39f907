#include "PowerCutChild.h"

#include "PowerCutVfs.h"
#include "StoreDump.h"

#include "TradeManager/BatchTradeRun.h"
#include "TradeManager/TradeSync.h"
#include "app/core/LoginedUser.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "batchedit/widgets/BatEditLikeStringPage.h"
#include "batchedit/widgets/BatEditMainDlg.h"
#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/widgets/ControlIds.h"
#include "database/PicturesDB.h"
#include "database/TradeDB.h"
#include "database/UserDB.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/childprogram/SellerProgram.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace powercut {

namespace {

const QString kSellerNick = QString::fromLatin1(kNick);
const QString kSellerPassword = QString::fromLatin1(kPassword);
// The goods the batch job changes, all of the stock group.
constexpr int32_t kBatchGoods = 4;

using test::CSellerProgram;
using test::ToText;

// The network settings of the stand-in at `port`, plain HTTP and no pacing.
void UseStandIn(int port) {
    test::SStandInSettings settings;
    settings.port = port;
    settings.appKey = kAppKey;
    settings.appSecret = kAppSecret;
    ASSERT_NO_FATAL_FAILURE(test::UseStandIn(settings));
    // The trade download looks back far enough for the stand-in's pinned clock.
    auto* common = new CCommonConfiguration();
    common->TradesCheck.TradesCheckFrequence = 20000;
    common->TradesCheck.DownloadPerTime = 20000;
    GetCommonConfigHolder().Reset(common);
}

// A shop item made a new local goods under its own title: no ids, its pictures and videos still to send.
void AddTitledGoods(CSellerProgram& program, int64_t numIid, const QString& title) {
    test::AddNewGoods(program, numIid, [&title](SGoodsRecord& goods) { goods.Title = title; });
}

std::vector<ZopItemIdRecord> Shop(CSellerProgram& program) {
    QString message;
    const std::vector<ZopItemIdRecord> shop = test::ListShop(program, message);
    EXPECT_GE(shop.size(), 3u) << ToText(message);
    return shop;
}

std::vector<int64_t> AllGoodsRows(CSellerProgram& program) {
    std::vector<int64_t> rowIds;
    program.Store().GetGoodsIndexesInGroup(program.Store().GetSpecialGroupId(goodsgroup::kStockGroup),
                                           QStringLiteral("rowid"), true, rowIds);
    return rowIds;
}

// ---- what each job starts from ----

// A new goods made of the richest item (pictures, property pictures, a video) and a published goods
// edited here, both marked for upload.
void SetupUpload(CSellerProgram& program) {
    const std::vector<ZopItemIdRecord> shop = Shop(program);
    ASSERT_GE(shop.size(), 2u);
    const size_t richest = test::RichestItem(program, shop);
    AddTitledGoods(program, shop[richest].num_iid, QStringLiteral("断电上新 连衣裙"));
    test::AddEditedGoods(program, shop[(richest + 1) % shop.size()].num_iid, [](SGoodsRecord& edited) {
        edited.Title = QStringLiteral("断电改过 短袖T恤");
        edited.Price += 1;
    });
    program.Store().SetGoodsSyncStatus(AllGoodsRows(program), 1);
    program.user->ReloadGoodsGroups();
}

// A local goods the download must leave alone.
void SetupDownload(CSellerProgram& program) {
    const std::vector<ZopItemIdRecord> shop = Shop(program);
    ASSERT_FALSE(shop.empty());
    AddTitledGoods(program, shop.front().num_iid, QStringLiteral("断电本地 新款"));
    program.user->ReloadGoodsGroups();
}

// The goods of the stock group that the batch save retitles.
void SetupBatch(CSellerProgram& program) {
    const std::vector<ZopItemIdRecord> shop = Shop(program);
    ASSERT_FALSE(shop.empty());
    for (int32_t i = 0; i < kBatchGoods; ++i)
        AddTitledGoods(program, shop[size_t(i) % shop.size()].num_iid, QStringLiteral("断电批量 %1").arg(i + 1));
    program.user->ReloadGoodsGroups();
}

// The stand-in's trades waiting for shipment, downloaded, each with a company and a waybill number.
void SetupConsign(CSellerProgram& program) {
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

// The batch editor's Save over the stock goods: a prefix before every title, in one store transaction.
void BatchSave(CSellerProgram& program) {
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
void Consign(CSellerProgram& program) {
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

void RunJob(CSellerProgram& program, const QString& job) {
    if (job == u"upload")
        test::UploadMarked(program, {});
    else if (job == u"download")
        test::DownloadShop(program);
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

SCutPlan PlanOfEnvironment() {
    SCutPlan plan;
    plan.points = qEnvironmentVariable("QM_POWERCUT_POINTS") == u"write" ? ECountedPoint::Write : ECountedPoint::Sync;
    plan.cutAt = qEnvironmentVariable("QM_POWERCUT_AT").toLongLong();
    plan.shadowFolder = qEnvironmentVariable("QM_POWERCUT_SHADOW");
    return plan;
}

// A new member's first login is the job itself: the setup leaves the program's folders and nothing of the
// member, the run logs the member in (the member list's row, the member's stores made, its user info and
// groups stored) with the power cut somewhere in it, and the next start logs in again from what the disk
// kept.
void RunFirstLoginPhase(CSellerProgram& program, const QString& phase) {
    if (phase == u"setup") {
        CAppPathes::instance().MakeSureAppFolders();
        ASSERT_NO_FATAL_FAILURE(WriteJson(DumpStores(qEnvironmentVariable("QM_POWERCUT_ROOT"))));
    } else if (phase == u"run") {
        const SCutPlan plan = PlanOfEnvironment();
        Arm(plan);
        ASSERT_NO_FATAL_FAILURE(program.Start());
        if (plan.cutAt > 0)
            CutNow();
        ASSERT_NO_FATAL_FAILURE(WriteJson({{"points", PointsSoFar()}}));
        Disarm();
    } else if (phase == u"check") {
        ASSERT_NO_FATAL_FAILURE(program.Start());
        // The member's stores serve their first reads and writes.
        std::vector<int64_t> trades;
        program.Trades().GetAllTradeRowIds(trades);
        EXPECT_TRUE(trades.empty());
        EXPECT_TRUE(AllGoodsRows(program).empty());
        SPictureRecord picture;
        EXPECT_FALSE(
            program.user->GetPicturesDB()->GetPicFromMd5(QStringLiteral("0123456789abcdef0123456789abcdef"), picture));
    } else {
        FAIL() << "no phase " << ToText(phase);
    }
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
            test::Say(kPhaseDone);
            return;
        }
    }
    ASSERT_NO_FATAL_FAILURE(UseStandIn(qEnvironmentVariableIntValue("QM_POWERCUT_PORT")));
    CSellerProgram program(kSellerNick, kSellerPassword);
    if (job == u"firstlogin") {
        ASSERT_NO_FATAL_FAILURE(RunFirstLoginPhase(program, phase));
        test::Say(kPhaseDone);
        return;
    }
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
        const SCutPlan plan = PlanOfEnvironment();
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
    test::Say(kPhaseDone);
}

}  // namespace powercut
