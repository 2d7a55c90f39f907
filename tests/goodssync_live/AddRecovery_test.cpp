// An add whose answer never came, followed through what a seller may do next: upload again at once, a
// download before the next upload, a marketplace whose clock differs from the machine's and cannot be
// read, an add the marketplace carries out after the client gave up. Whatever happens, the goods reaches
// the marketplace once and the store holds it once.

#include "SyncFixture.h"

#include "app/core/dataservice/JournalledRequest.h"
#include "common/ExactlyTime.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "database/SendJournal.h"
#include "dbcommon/Sqlite3Statement.h"
#include "goodssync/UploadRun.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

namespace live {

namespace {

// The catalogue text up to its first field: what every message made from it starts with.
QString TextBeforeField(QString SMessageTexts::*key) {
    const QString text = GetMainLanguage()->Messages.*key;
    return text.left(text.indexOf(QStringLiteral("%s")));
}

class AddRecoveryTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        UseShop(6);
        MakeErrorGroupAndDustbin();
    }

    // Plain HTTP with the given time-outs (milliseconds; 0 keeps the settings'): the product server's
    // keep-alives would bring the marketplace's time, and its own waits are not the HTTP ones.
    void UseHttp(uint32_t timeoutMs = 0) {
        CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
        auto* cfg = new CNetworkCfg(*holder.Get());
        if (timeoutMs != 0) {
            cfg->HttpOption.ConnectTimeout = timeoutMs;
            cfg->HttpOption.SendTimeout = timeoutMs;
            cfg->HttpOption.RecvTimeout = timeoutMs;
        }
        holder.Reset(cfg);
        UseNetworkType("2");
    }

    // One upload run over the goods marked for upload; the text of the first row.
    QString UploadMarked(int32_t expectedState) {
        std::vector<int64_t> rowIds;
        user->GetToUploadGoods(rowIds);
        std::vector<SGoodsUploadStruct> records;
        user->GetGoodsUploadStruct(rowIds, records);
        CUploadRun run(*user, *webKiss, records);
        run.AskUploadDuplicates = [](const QString&) { return true; };
        const SUploadSpace space{0, 0, 100 << 20, 100 << 20};
        EXPECT_TRUE(RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run.Run(space); }));
        EXPECT_EQ(run.RowStates().size(), 1u);
        const QString text = run.RowTexts().empty() ? QString() : run.RowTexts()[0];
        EXPECT_EQ(run.RowStates(), std::vector<int32_t>{expectedState}) << text.toStdString();
        return text;
    }
    QString UploadAgain(int64_t rowId, int32_t expectedState) {
        Store().SetGoodsSyncStatus({rowId}, 1);
        return UploadMarked(expectedState);
    }

    std::vector<int64_t> ItemsTitled(const QString& title) {
        QString code;
        std::vector<int64_t> items;
        for (const ZopItemIdRecord& entry : ListShop(code))
            if (MarketItem(entry.num_iid).title == title)
                items.push_back(entry.num_iid);
        return items;
    }
    // The local goods of that title, by row id.
    std::vector<int64_t> RowsTitled(const QString& title) {
        sqlite3xx::SQLite3Database connection = Store().GetThreadConnection();
        sqlite3xx::SQLite3Statement rows =
            connection.Prepare(QStringLiteral("SELECT rowid FROM Goods WHERE Title = :Title"));
        rows.ParamByName(QStringLiteral("Title")).BindString(title);
        rows.Execute();
        std::vector<int64_t> found;
        for (; !rows.IsEof(); rows.NextRow())
            found.push_back(rows.FieldAt(0).AsInt64());
        return found;
    }
    // The next add makes its item but its answer is lost, and the look-up right after cannot read the list.
    void LoseTheAddsAnswerAndItsLookUp() {
        AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"close", true}, {"count", 1}});
        AddFault({{"kind", "error_answer"},
                  {"method", "zanvel.items.onsale.get"},
                  {"code", 7},
                  {"msg", "busy"},
                  {"count", 1}});
    }
    size_t OpenAddRows() { return Store().Journal().FindAll(QString::fromUtf16(send_op::kItemAdd)).size(); }
    size_t AddsReceived() { return MethodRequests("zanvel.item.vip.add").size(); }

    // The time a waiting goods's message names (the machine's clock, to the minute) is never before its open
    // adds can settle: a seller who tries again then is not told to wait once more. Both clocks are read in
    // whole seconds, hence the two seconds of slack.
    void ExpectRetryNotBeforeSettled(const QString& text) {
        static const QRegularExpression shown(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"));
        const QRegularExpressionMatch match = shown.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        const QDateTime retry = QDateTime::fromString(match.captured(), QStringLiteral("yyyy-MM-dd HH:mm"));
        const std::vector<SSendIntent> rows = Store().Journal().FindAll(QString::fromUtf16(send_op::kItemAdd));
        ASSERT_FALSE(rows.empty());
        const std::optional<int64_t> marketplaceNow = KnownMarketplaceNow();
        ASSERT_TRUE(marketplaceNow.has_value());
        const int64_t behindMachine = *marketplaceNow - QDateTime::currentSecsSinceEpoch();
        const int64_t settles = CLateOutcomeCheck::Youngest(rows) + LateOutcomeSettleSeconds() - behindMachine;
        EXPECT_GE(retry.toSecsSinceEpoch() + 2, settles)
            << text.toStdString() << " names a minute before the adds settle at "
            << QDateTime::fromSecsSinceEpoch(settles).toString(Qt::ISODate).toStdString();
    }
};

// The marketplace's time cannot be read (its time request refused, plain HTTP brings no keep-alive) and
// its clock is ten minutes off the machine's. An add stamped with the machine's time would be looked up
// against the wrong time: ten minutes behind, the item the lost add made would be passed over and the
// goods added again. So no add is sent until the marketplace's time is known; ahead is the control.
TEST_F(AddRecoveryTest, NoAddIsSentWhileTheMarketplacesTimeIsUnknownWhicheverWayTheClocksDiffer) {
    UseHttp();
    struct SCase {
        const char* name;
        int64_t offset;
    };
    for (const SCase& c : {SCase{"marketplace behind", -600}, SCase{"marketplace ahead", 600}}) {
        Sandbox().ClearFaults();
        SetMarketplaceClockOffset(c.offset);
        Sandbox().ClearRequests();
        const QString title = QStringLiteral("时钟 不明 %1").arg(QString::fromLatin1(c.name));
        const int64_t rowId = AddGoodsToUpload(title);
        AddFault({{"kind", "error_answer"},
                  {"method", "zanvel.time.get"},
                  {"code", 7},
                  {"msg", "App Call Limited"},
                  {"count", -1}});
        AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"close", true}, {"count", 1}});
        EXPECT_EQ(UploadMarked(UploadRowFailed), GetMainLanguage()->Messages.UploadAddClockUnknown) << c.name;
        EXPECT_EQ(AddsReceived(), 0u) << c.name;

        // The time can be read again: the goods goes, once.
        Sandbox().ClearFaults();
        ReleaseExactlyTime();
        UploadAgain(rowId, UploadRowUploaded);
        EXPECT_EQ(ItemsTitled(title).size(), 1u) << c.name;
        EXPECT_EQ(AddsReceived(), 1u) << c.name;
        EXPECT_EQ(RowsTitled(title).size(), 1u) << c.name;
        EXPECT_EQ(OpenAddRows(), 0u) << c.name;
    }
}

// With the marketplace's time known, a lost add is found again whichever way the clocks differ: the row
// carries the marketplace's time, not the machine's.
TEST_F(AddRecoveryTest, ALostAddIsFoundByTheMarketplacesTimeWhicheverWayTheClocksDiffer) {
    UseHttp();
    for (const int64_t offset : {int64_t(-600), int64_t(600)}) {
        Sandbox().ClearFaults();
        SetMarketplaceClockOffset(offset);
        Sandbox().ClearRequests();
        const QString title = QStringLiteral("时钟 偏差 %1").arg(offset);
        const int64_t rowId = AddGoodsToUpload(title);
        LoseTheAddsAnswerAndItsLookUp();
        UploadMarked(UploadRowFailed);
        UploadAgain(rowId, UploadRowUploaded);
        EXPECT_EQ(ItemsTitled(title).size(), 1u) << offset;
        EXPECT_EQ(AddsReceived(), 1u) << offset;
    }
}

// A download between a lost add and its retry lists the item the add made. Stored as a new goods, the
// upload's look-up would pass it over (another goods names it) and add the goods a second time. The item
// is the goods's own: attached to it when the look-up can read the lists, else not stored at all.
TEST_F(AddRecoveryTest, ADownloadBetweenALostAddAndItsRetryNeverStoresTheItemAsANewGoods) {
    struct SCase {
        const char* name;
        bool lookupRefused;  // during the download
    };
    for (const SCase& c : {SCase{"look-up reads the lists", false}, SCase{"look-up refused", true}}) {
        Sandbox().ClearFaults();
        Sandbox().ClearRequests();
        const QString title = QStringLiteral("下载 插入 %1").arg(int(c.lookupRefused));
        const int64_t rowId = AddGoodsToUpload(title, 1);
        const size_t picturesBefore = [&] {
            std::vector<SPicUnit> pictures;
            Store().GetPicUnitProperty(StoredGoods(rowId).ClientId, pictures);
            return pictures.size();
        }();
        LoseTheAddsAnswerAndItsLookUp();
        UploadMarked(UploadRowFailed);
        ASSERT_EQ(ItemsTitled(title).size(), 1u) << c.name;
        ASSERT_EQ(OpenAddRows(), 1u) << c.name;
        const int64_t item = ItemsTitled(title).front();

        Sandbox().ClearFaults();
        if (c.lookupRefused)
            AddFault({{"kind", "error_answer"},
                      {"method", "zanvel.items.onsale.get"},
                      {"code", 7},
                      {"msg", "busy"},
                      {"count", -1}});
        auto download = MakeRun();
        ASSERT_TRUE(RunDownload(*download));
        Sandbox().ClearFaults();
        EXPECT_EQ(RowsTitled(title), std::vector<int64_t>{rowId}) << c.name;
        if (c.lookupRefused) {
            EXPECT_EQ(OpenAddRows(), 1u) << c.name;
            EXPECT_EQ(StoredGoods(rowId).NumberId, 0) << c.name;
            bool told = false;
            const QString said = TextBeforeField(&SMessageTexts::DownloadItemOfOpenAdd);
            for (int32_t row = 0; row < download->Results.RowCount(); ++row) {
                SDownloadResultEntry entry;
                told |= download->Results.EntryAtRow(row, entry) && entry.NumberId == item &&
                        entry.Message.startsWith(said);
            }
            EXPECT_TRUE(told) << c.name;
        } else {
            EXPECT_EQ(OpenAddRows(), 0u) << c.name;
            EXPECT_EQ(StoredGoods(rowId).NumberId, item) << c.name;
        }
        // The seller's goods is as it was: the download did not write the item over it.
        std::vector<SPicUnit> pictures;
        Store().GetPicUnitProperty(StoredGoods(rowId).ClientId, pictures);
        EXPECT_EQ(pictures.size(), picturesBefore) << c.name;

        UploadAgain(rowId, UploadRowUploaded);
        EXPECT_EQ(ItemsTitled(title), std::vector<int64_t>{item}) << c.name;
        EXPECT_EQ(AddsReceived(), 1u) << c.name;
        EXPECT_EQ(RowsTitled(title), std::vector<int64_t>{rowId}) << c.name;
        EXPECT_EQ(StoredGoods(rowId).NumberId, item) << c.name;
    }
}

// The marketplace holds the add longer than the client waits, and carries it out afterwards. A look-up
// right after finds nothing; taking that for "nothing made" would add the goods again and the late add
// would land too. The goods waits (its message says until when) and takes the late item once it shows.
TEST_F(AddRecoveryTest, AnAddCarriedOutAfterTheClientGaveUpIsWaitedForAndTakenOnce) {
    UseHttp(1000);
    const QString title = QStringLiteral("迟到 添加");
    const int64_t rowId = AddGoodsToUpload(title);
    constexpr int kHeldMs = 15000;
    AddFault({{"kind", "delay"}, {"method", "zanvel.item.vip.add"}, {"ms", kHeldMs}, {"count", 1}});
    const QDeadlineTimer sent(kHeldMs);
    UploadMarked(UploadRowFailed);
    const QString waiting = UploadAgain(rowId, UploadRowFailed);
    ASSERT_FALSE(sent.hasExpired()) << "the machine was too slow to upload twice while the add was held";
    EXPECT_TRUE(waiting.startsWith(TextBeforeField(&SMessageTexts::UploadAddAwaitingLateOutcome)))
        << waiting.toStdString();
    EXPECT_EQ(OpenAddRows(), 1u);

    // The late add lands; the next upload takes its item.
    const QDeadlineTimer landing(kHeldMs + 30000);
    while (ItemsTitled(title).empty() && !landing.hasExpired())
        QThread::msleep(200);
    ASSERT_EQ(ItemsTitled(title).size(), 1u);
    UploadAgain(rowId, UploadRowUploaded);
    EXPECT_EQ(ItemsTitled(title).size(), 1u);
    EXPECT_EQ(AddsReceived(), 1u);
    EXPECT_EQ(StoredGoods(rowId).NumberId, ItemsTitled(title).front());
    EXPECT_EQ(OpenAddRows(), 0u);
}

// An add whose answer does not come says at once that the goods waits for the add's late outcome, in the
// catalogue's words, never in the transport's: held past the client's wait, or lost on the way.
TEST_F(AddRecoveryTest, AnAddWithoutAnAnswerSaysAtOnceThatTheGoodsWaitsForIt) {
    struct SCase {
        const char* name;
        nlohmann::json fault;
        bool lands;  // the marketplace carries the add out after the client gave up
    };
    constexpr int kHeldMs = 4000;
    const SCase cases[] = {
        {"held past the client's wait",
         {{"kind", "delay"}, {"method", "zanvel.item.vip.add"}, {"ms", kHeldMs}, {"count", 1}},
         true},
        {"lost on the way", {{"kind", "lose_request"}, {"method", "zanvel.item.vip.add"}, {"count", 1}}, false},
    };
    UseHttp(1000);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("无回应 添加 ") + QString::fromLatin1(c.name);
        AddGoodsToUpload(title);
        AddFault(c.fault);
        const size_t rowsBefore = OpenAddRows();
        const QString first = UploadMarked(UploadRowFailed);
        EXPECT_TRUE(first.startsWith(TextBeforeField(&SMessageTexts::UploadAddAwaitingLateOutcome)))
            << first.toStdString();
        EXPECT_EQ(OpenAddRows(), rowsBefore + 1) << "the add's row waits for its outcome";
        if (c.lands) {
            // The held add lands before the next case begins.
            const QDeadlineTimer landing(kHeldMs + 30000);
            while (ItemsTitled(title).empty() && !landing.hasExpired())
                QThread::msleep(200);
            EXPECT_EQ(ItemsTitled(title).size(), 1u);
        }
        EXPECT_EQ(AddsReceived(), 1u);
        // The next case's goods is the only one marked for upload.
        std::vector<int64_t> marked;
        user->GetToUploadGoods(marked);
        Store().SetGoodsSyncStatus(marked, 0);
        Sandbox().ClearRequests();
    }
}

// An add lost on the way made nothing: the goods waits until no late outcome is possible, then goes once.
TEST_F(AddRecoveryTest, AnAddThatMadeNothingIsSentAgainOnlyOnceItCanNoLongerLand) {
    const QString title = QStringLiteral("丢失 请求");
    const int64_t rowId = AddGoodsToUpload(title);
    AddFault({{"kind", "lose_request"}, {"method", "zanvel.item.vip.add"}, {"count", 1}});
    // Told at the lost answer and at the look-up that found nothing yet, each time with a minute from
    // which the goods can go.
    ExpectRetryNotBeforeSettled(UploadMarked(UploadRowFailed));
    const QString waiting = UploadAgain(rowId, UploadRowFailed);
    EXPECT_TRUE(waiting.startsWith(TextBeforeField(&SMessageTexts::UploadAddAwaitingLateOutcome)))
        << waiting.toStdString();
    ExpectRetryNotBeforeSettled(waiting);
    EXPECT_EQ(AddsReceived(), 1u);

    ComeBackAfterOutcomesSettle();
    UploadAgain(rowId, UploadRowUploaded);
    EXPECT_EQ(ItemsTitled(title).size(), 1u);
    EXPECT_EQ(AddsReceived(), 2u);
    EXPECT_EQ(OpenAddRows(), 0u);
}

}  // namespace

}  // namespace live
