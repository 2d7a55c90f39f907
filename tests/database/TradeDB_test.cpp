// The trade store's connections per thread, the building of a new Trade.db and the upgrade of old ones.

#include "TradeStoreFixture.h"

#include "StoreFixture.h"
#include "common/FakeServices.h"
#include "database/StoreSchemas.h"
#include "dbcommon/DbFailureLog.h"
#include "platform/AnsiCodec.h"
#include "support/OwnProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <barrier>
#include <latch>
#include <set>
#include <thread>

using namespace test;
using sqlite3xx::SQLite3Database;

namespace {

int32_t PragmaValue(SQLite3Database& db, const char* pragma) {
    return db.Query(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))).FieldAt(0).AsInt();
}

// The log belongs to the process, not to one store, and its bytes are in the ANSI code page, so
// they are converted before a test compares them.
QString FailureLogText() { return platform::FromAnsi(ReadBytes(GetDbFailureLogPath())); }

// Runs `work` on a new thread and waits for it to end.
void OnOtherThread(const std::function<void()>& work) { std::thread(work).join(); }

}  // namespace

// ---- building ----

TEST(TradeDB, ANewFileGetsItsFiveTablesAndTheIntentJournalScrambledAndNoVersion) {
    FakeServices services;
    MakeMemberFolder();
    const QString path = GetTradeDBPath(kTradeNick);
    EXPECT_EQ(path, CAppPathes::instance().GetUserFolder(kTradeNick) + QStringLiteral("Trade.db"));
    {
        // The inner scope closes the store before the file is read raw and opened again below.
        CTradeDB store(kTradeNick);
        EXPECT_EQ(store.GetPath(), path);
        // The constructor already opens the connection of the thread that builds the store; no
        // GetConnection call is needed first.
        EXPECT_EQ(store.ConnectionCount(), 1);
        // Synchronous 2 is SQLite's FULL, and a positive cache_size counts pages. SQLite keeps
        // neither of these settings in the file, so a connection that is not given them falls back
        // to other values.
        EXPECT_EQ(PragmaValue(store.GetConnection(), "synchronous"), 2);
        EXPECT_EQ(PragmaValue(store.GetConnection(), "cache_size"), 65536);
    }
    // A plain SQLite file begins with this text. Its absence shows that the page transform covers
    // the first page too.
    EXPECT_FALSE(ReadBytes(path).startsWith("SQLite format 3"));

    // The helper installs the page codec before it opens the file; without it these scrambled
    // pages would not read as a database.
    SQLite3Database db = OpenTradeFile();
    EXPECT_EQ(TableNames(db), (QStringList{QStringLiteral("LogisticCompanyInfo"), QStringLiteral("Orders"),
                                           QStringLiteral("SendIntent"), QStringLiteral("TradeLocalData"),
                                           QStringLiteral("Trades"), QStringLiteral("TradesUpdateData")}));
    for (const QString& table : TableNames(db))
        EXPECT_EQ(CountRows(db, table), 0) << table.toStdString();
    // Nothing was logged. (The log's file is there once any failure of the process opened it.)
    EXPECT_TRUE(FailureLogText().isEmpty()) << FailureLogText().toStdString();
}

// Database.ini is read at the first use of the configuration in a process, as the program starts.
TEST(TradeDB, ABuildStatementThatFailsIsLoggedAndTheOthersStillRun) {
    // The ini file must be written before anything in the process uses the configuration. Earlier
    // tests may have used it already, so the body runs only where InOwnProcess answers true.
    if (!InOwnProcess())
        return;
    CAppPathes::MakeSureDir(CAppPathes::instance().ConfigurationsFolder);
    // The statement lacks its closing parenthesis, so SQLite rejects it. It replaces the text that
    // builds TradeLocalData and leaves those of the other tables as they are.
    WriteBytes(GetDatabaseIniPath(), "[TradeLocalSql]\r\nCreateTable=CREATE TABLE broken (\r\n");
    MakeMemberFolder();
    { CTradeDB store(kTradeNick); }

    SQLite3Database db = OpenTradeFile();
    // A complete build gives six tables, as the first test lists them; one failed statement leaves
    // five.
    EXPECT_EQ(TableNames(db).size(), 5) << "the four built and the intent journal";
    EXPECT_FALSE(TableNames(db).contains(QStringLiteral("TradeLocalData")));
    const QString log = FailureLogText();
    // The entry names the building method and the failed statement, and ends with a carriage
    // return and line feed.
    EXPECT_TRUE(log.contains(QStringLiteral("CTradeDB::BuildDatabasesql: CREATE TABLE broken ( failed!\r\n")))
        << log.toStdString();
}

TEST(TradeDB, AStoreWithoutAMemberOpensNothingAndRefusesToWork) {
    // The braces matter: with QString() in their place this line would declare a function instead
    // of a store.
    CTradeDB store(QString{});
    EXPECT_EQ(store.ConnectionCount(), 0);
    EXPECT_TRUE(store.GetPath().isEmpty());
    // Construction passes without a member; the refusal comes at the first use, and a writing
    // method meets the same one as a direct request for the connection.
    EXPECT_EQ(RaisedCode([&] { store.GetConnection(); }), QStringLiteral("DBERR_DATABASE_OPEN"));
    EXPECT_EQ(RaisedCode([&] { store.InsertTrades(MakeTrade(QStringLiteral("T1"))); }),
              QStringLiteral("DBERR_DATABASE_OPEN"));
    // The refused calls must not leave a half-made entry in the connection map.
    EXPECT_EQ(store.ConnectionCount(), 0);
    EXPECT_TRUE(QDir(CAppPathes::instance().UsersFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(TradeDB, AFileThatIsNotADatabaseFailsTheOpening) {
    MakeMemberFolder();
    // SQLite opens a file without reading it, so garbage is noticed only when a first statement
    // needs the header. The code is therefore the one for preparing and not DBERR_DATABASE_OPEN.
    WriteBytes(GetTradeDBPath(kTradeNick), QByteArray(8192, 'x'));
    EXPECT_EQ(RaisedCode([] { CTradeDB store(kTradeNick); }), QStringLiteral("DBERR_DATABASE_PREPARING"));
}

// ---- connections per thread ----

TEST(TradeDB, EachThreadWorksOnAConnectionOfItsOwnOnTheSameFile) {
    MakeMemberFolder();
    CTradeDB store(kTradeNick);
    // The address is kept over the other thread's call and used again at the end, so adding an
    // entry to the map must not move the connections already in it.
    SQLite3Database* mine = &store.GetConnection();
    EXPECT_EQ(&store.GetConnection(), mine);

    SQLite3Database* theirs = nullptr;
    // OnOtherThread joins before it returns, so `theirs` and the inserted row can be looked at
    // afterwards without a lock.
    OnOtherThread([&] {
        theirs = &store.GetConnection();
        EXPECT_EQ(&store.GetConnection(), theirs);
        EXPECT_EQ(PragmaValue(*theirs, "synchronous"), 2);
        EXPECT_EQ(PragmaValue(*theirs, "cache_size"), 65536);
        // SQLite does not store the persist mode in the file either, so the second connection has
        // to be switched to it like the first.
        EXPECT_EQ(theirs->Query(QStringLiteral("PRAGMA journal_mode")).FieldAt(0).AsString(),
                  QStringLiteral("persist"));
        store.InsertTrades(MakeTrade(QStringLiteral("from-worker"), 1));
    });
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(store.ConnectionCount(), 2);
    // The worker began no transaction, so its insert was committed by itself and the first
    // connection sees it.
    EXPECT_EQ(Column(*mine, QStringLiteral("SELECT tid FROM Trades")), QStringList{QStringLiteral("from-worker")});
}

// Every commit of a run of single-trade writes keeps the journal file and clears its header instead of
// making and deleting the file. A cleared journal is not taken for an interrupted write: another connection
// and a later opening read what was committed. One large transaction leaves no more than 4 MiB behind.
TEST(TradeDB, CommitsKeepTheJournalWithAClearedHeaderAndAtMostFourMebibytesOfIt) {
    MakeMemberFolder();
    // SQLite names the rollback journal after the database file with this suffix.
    const QString journal = GetTradeDBPath(kTradeNick) + QStringLiteral("-journal");
    {
        CTradeDB store(kTradeNick);
        EXPECT_EQ(store.GetConnection().Query(QStringLiteral("PRAGMA journal_mode")).FieldAt(0).AsString(),
                  QStringLiteral("persist"));
        store.InsertTrades(MakeTrade(QStringLiteral("first")));
        store.InsertTrades(MakeTrade(QStringLiteral("second")));
        ASSERT_TRUE(QFile::exists(journal));
        // The header's fields take 28 bytes: 8 of magic and five 4-byte numbers. Zeroes there tell
        // SQLite that nothing is to be rolled back.
        EXPECT_EQ(ReadBytes(journal).left(28), QByteArray(28, '\0'));
        // The second connection opens while the store still holds its own, so it meets the kept
        // journal as another reader would.
        SQLite3Database other = OpenTradeFile();
        EXPECT_EQ(Column(other, QStringLiteral("SELECT tid FROM Trades ORDER BY tid")),
                  (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

        store.BeginTransaction();
        // The titles alone outgrow the limit: 400 characters take at least 800 bytes in either of
        // SQLite's text encodings, and 6000 of them make 4,800,000 bytes against 4,194,304. One
        // transaction around the loop saves 6000 separate commits.
        for (int i = 0; i < 6000; ++i) {
            CTradeInfo trade = MakeTrade(QStringLiteral("bulk-%1").arg(i));
            trade.title = QString(400, u'宝');
            store.InsertTrades(trade);
        }
        store.CommitTransaction();
        // Changing pages that exist journals them all: well over 4 MiB while the transaction runs.
        store.GetConnection().Exec(QStringLiteral("UPDATE Trades SET title = title || 'x'"));
        // The size is taken after the UPDATE has committed by itself; during the statement the
        // journal may be larger.
        EXPECT_LE(QFileInfo(journal).size(), 4 * 1024 * 1024);
        EXPECT_EQ(ReadBytes(journal).left(28), QByteArray(28, '\0'));
    }
    CTradeDB reopened(kTradeNick);
    // The first two trades and the 6000 of the bulk run. The UPDATE had no condition, so the count
    // by title below must give the same number.
    EXPECT_EQ(CountRows(reopened.GetConnection(), QStringLiteral("Trades")), 6002);
    EXPECT_EQ(Column(reopened.GetConnection(), QStringLiteral("SELECT count(*) FROM Trades WHERE title LIKE '%x'")),
              QStringList{QStringLiteral("6002")});
}

TEST(TradeDB, EndedThreadsGiveUpTheirConnectionsOnlyOnceTheMapHoldsFive) {
    MakeMemberFolder();
    CTradeDB store(kTradeNick);  // entry 1: this thread

    OnOtherThread([&] { store.GetConnection(); });  // entries 2 and 3: ended threads
    OnOtherThread([&] { store.GetConnection(); });
    // With three entries in the map this call finds too few to clean up, so both ended threads
    // stay counted.
    store.GetConnection();
    EXPECT_EQ(store.ConnectionCount(), 3) << "four or fewer: ended threads keep their connections";

    // Two latches fix the order: `registered` holds this thread until the fourth connection is in
    // the map, and `release` keeps that thread alive while the clean-up runs.
    std::latch registered(1);
    std::latch release(1);
    std::thread alive([&] {  // entry 4: a thread that stays
        store.GetConnection();
        registered.count_down();
        release.wait();
        // Asked again after the clean-up, the living thread must get its old connection; a new one
        // would raise the count checked after the join.
        store.GetConnection();
    });
    registered.wait();
    OnOtherThread([&] { store.GetConnection(); });  // entry 5: added without any clean-up
    EXPECT_EQ(store.ConnectionCount(), 5);

    // Five entries less the two early threads and the one just ended leave this thread and the
    // waiting one.
    store.GetConnection();  // five entries: the three ended threads go
    EXPECT_EQ(store.ConnectionCount(), 2);

    // This has to come before the join, or both threads would wait for each other.
    release.count_down();
    alive.join();
    EXPECT_EQ(store.ConnectionCount(), 2);
}

TEST(TradeDB, SeveralThreadsWriteTheirBatchesAtOnce) {
    MakeMemberFolder();
    CTradeDB store(kTradeNick);
    constexpr int kThreads = 4;
    constexpr int kBatches = 5;
    constexpr int kTradesPerBatch = 20;
    std::barrier start(kThreads);
    // The vector has its full size before the threads start and each writer sets its own element,
    // so no lock is needed. The addresses are only compared later, since ended threads may lose
    // their connections.
    std::vector<SQLite3Database*> connections(kThreads);
    std::vector<std::thread> writers;
    for (int w = 0; w < kThreads; ++w) {
        writers.emplace_back([&, w] {
            connections[size_t(w)] = &store.GetConnection();
            start.arrive_and_wait();  // every writer holds its connection before any begins
            for (int b = 0; b < kBatches; ++b) {
                // A transaction belongs to the calling thread's connection, so four can be open
                // together. SQLite admits one writer to the file at a time, and the others must
                // wait for their turn instead of failing.
                store.BeginTransaction();
                // Writer, batch and number make up the tid, for example W2-4-19, so no two threads
                // insert the same trade.
                for (int t = 0; t < kTradesPerBatch; ++t)
                    EXPECT_EQ(store.InsertTrades(MakeTrade(QStringLiteral("W%1-%2-%3").arg(w).arg(b).arg(t), 3)), 1);
                // All writers set the time under the same name, inside the transaction of their
                // batch.
                store.SetLastUpdateTime(QStringLiteral("Trades"), QStringLiteral("writer %1").arg(w));
                store.CommitTransaction();
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();

    SQLite3Database db = OpenTradeFile();
    // 4 writers times 5 batches times 20 trades make 400 trades, and 3 order lines each make 1200
    // orders.
    EXPECT_EQ(CountRows(db, QStringLiteral("Trades")), kThreads * kBatches * kTradesPerBatch);
    EXPECT_EQ(CountRows(db, QStringLiteral("Orders")), kThreads * kBatches * kTradesPerBatch * 3);
    std::set<SQLite3Database*> distinct(connections.begin(), connections.end());
    distinct.insert(&store.GetConnection());
    // Four writers and this thread: five different connections.
    EXPECT_EQ(distinct.size(), size_t(kThreads + 1));
}

TEST(TradeDB, ACollationIsRegisteredOnTheCallingThreadsConnectionOnly) {
    MakeMemberFolder();
    CTradeDB store(kTradeNick);
    // The lambda captures nothing, so it converts to the plain function pointer that SQLite calls.
    // It compares lengths only, which is enough because the table is empty and just the
    // registration is tested.
    static const auto byLength = [](void*, int leftBytes, const void*, int rightBytes, const void*) {
        return leftBytes < rightBytes ? -1 : leftBytes > rightBytes ? 1 : 0;
    };
    EXPECT_EQ(store.CreateCollation16(QStringLiteral("multi_order"), SQLITE_UTF16, nullptr, byLength), SQLITE_OK);
    const QString sql = QStringLiteral("SELECT tid FROM Trades ORDER BY nick_order collate multi_order");
    EXPECT_NO_THROW(store.GetConnection().Query(sql));
    OnOtherThread([&] {
        // SQLite looks the collation up while it prepares the statement, so the other connection
        // fails even without a row to sort.
        EXPECT_EQ(RaisedCode([&] { store.GetConnection().Query(sql); }), QStringLiteral("DBERR_DATABASE_PREPARING"));
    });
}

// ---- upgrades ----

struct STradeUpgradeCase {
    // A file name below tests/data/tradestore; it sets the layout the trade file starts with.
    const char* script;
    // The version the fake goods store reports. It decides which steps run, whatever layout the
    // trade file really has.
    double goodsVersion;
    QStringList added;     // columns the upgrade adds ("table.column")
    QStringList notAdded;  // columns it leaves missing
};

class TradeDBUpgrade : public testing::TestWithParam<STradeUpgradeCase> {};

TEST_P(TradeDBUpgrade, StepsFollowTheGoodsStoreVersionReadAtItsOpening) {
    const STradeUpgradeCase& c = GetParam();
    FakeServices services;
    // This must be set before the store is built, since the upgrade runs in its constructor.
    services.store.openedVersion = c.goodsVersion;
    WriteTradeFileFromScript(QString::fromLatin1(c.script));
    { CTradeDB store(kTradeNick); }

    SQLite3Database db = OpenTradeFile();
    // Splits "Trades.merge_num" into table and column. A name without a dot would have no second
    // part to read.
    const auto hasColumn = [&](const QString& name) {
        const QStringList parts = name.split(u'.');
        return ColumnNames(db, parts[0]).contains(parts[1]);
    };
    for (const QString& column : c.added)
        EXPECT_TRUE(hasColumn(column)) << column.toStdString();
    for (const QString& column : c.notAdded)
        EXPECT_FALSE(hasColumn(column)) << column.toStdString();
    EXPECT_EQ(CountRows(db, QStringLiteral("Trades")), 1) << "rows survive the upgrade";
}

// Most cases put a later version on the 4.3 layout, so that skipped steps show as missing columns.
// Versions are not compared as plain decimals: 4.11 is below 4.3 as a number, yet it gets only the
// late promotion_name and not merge_num, while 2 gets the whole chain. 5.1 and -1 run no step that
// adds a listed column.
INSTANTIATE_TEST_SUITE_P(
    Versions, TradeDBUpgrade,
    testing::Values(
        STradeUpgradeCase{"trade_4_3.sql",
                          4.3,
                          {"Trades.merge_num", "Trades.area_id", "Orders.refund_status", "Trades.invoice_name",
                           "Orders.sku_properties", "Orders.seller_code", "Trades.print_address", "Orders.numid",
                           "Trades.nick_order", "TradeLocalData.numid", "Orders.outer_sku_id", "Trades.gift_item_name"},
                          {}},
        STradeUpgradeCase{"trade_4_3.sql", 2, {"Trades.merge_num", "Trades.promotion_name"}, {}},
        STradeUpgradeCase{"trade_4_3.sql",
                          4.5,
                          {"Trades.invoice_name", "Orders.seller_code", "Orders.outer_sku_id", "Trades.promotion_name"},
                          {"Trades.merge_num", "Trades.area_id", "Orders.refund_status"}},
        STradeUpgradeCase{"trade_4_3.sql",
                          4.8,
                          {"Orders.outer_sku_id", "TradeLocalData.numid", "Trades.promotion_discount_fee"},
                          {"Trades.merge_num", "Trades.invoice_name", "Orders.seller_code"}},
        STradeUpgradeCase{
            "trade_4_3.sql", 4.11, {"Trades.promotion_name"}, {"Orders.outer_sku_id", "Trades.merge_num"}},
        STradeUpgradeCase{"trade_4_3.sql", 5.1, {}, {"Trades.promotion_name", "Trades.merge_num"}},
        STradeUpgradeCase{"trade_4_3.sql", -1, {}, {"Trades.promotion_name", "Trades.merge_num"}},
        STradeUpgradeCase{"trade_4_8.sql", 4.8, {"Orders.outer_sku_id", "Trades.promotion_name"}, {}}));

// A shipping save looks up the trades of the edited trade's buyer: by an index, in a new store and in one
// made before the index, never by reading the whole table.
TEST(TradeDB, TheLookUpOfABuyersTradesUsesAnIndexInNewAndOldStores) {
    FakeServices services;
    services.store.openedVersion = 4.3;
    const QString newStore = QStringLiteral("卖家新店");
    const QString oldStore = QStringLiteral("卖家老店");
    // The new store gets only its folder, so its file is built by CTradeDB, while the old one
    // starts from the script and has to gain the index by the upgrade.
    MakeMemberFolder(newStore);
    WriteTradeFileFromScript(QStringLiteral("trade_4_3.sql"), oldStore);
    for (const QString& nick : {newStore, oldStore}) {
        { CTradeDB store(nick); }
        SQLite3Database db = OpenTradeFile(nick);
        QStringList steps;
        {
            sqlite3xx::SQLite3Statement plan = db.Query(QStringLiteral("EXPLAIN QUERY PLAN ") +
                                                        QString(GetDatabaseCfg()->TradesSqls.GetRowIdsOfSameBuyer));
            // The fourth column of SQLite's query plan holds the readable text of a step.
            for (; !plan.IsEof(); plan.NextRow())
                steps << plan.FieldAt(3).AsString();
        }
        EXPECT_FALSE(steps.filter(QStringLiteral("Trades_buyer_nick_Index")).isEmpty())
            << nick.toStdString() << ": " << steps.join(u'|').toStdString();
        // A walk through a whole table or index is reported as SCAN, a direct look-up as SEARCH.
        // The first check alone would pass if the index were merely walked from end to end.
        EXPECT_TRUE(steps.filter(QRegularExpression(QStringLiteral("^SCAN Trades"))).isEmpty())
            << nick.toStdString() << ": " << steps.join(u'|').toStdString();
    }
}

TEST(TradeDB, WithoutALoggedInGoodsStoreAnOldFileIsNotUpgraded) {
    // No FakeServices here, unlike in the tests around it: without a goods store there is no
    // version to start from, and the file stays as it was.
    WriteTradeFileFromScript(QStringLiteral("trade_4_3.sql"));
    { CTradeDB store(kTradeNick); }
    EXPECT_FALSE(ColumnNames(OpenTradeFile(), QStringLiteral("Trades")).contains(QStringLiteral("merge_num")));
}

TEST(TradeDB, StepsOverColumnsThatExistAreLoggedAndStillCommitTheRest) {
    FakeServices services;
    services.store.openedVersion = 4.7;  // 4.7 to 4.8 again on a file that already has it
    WriteTradeFileFromScript(QStringLiteral("trade_4_8.sql"));
    { CTradeDB store(kTradeNick); }

    const QString log = FailureLogText();
    // SQLite refuses to add a column that exists. The step is logged with its full text and the
    // run goes on.
    EXPECT_TRUE(log.contains(QStringLiteral(
        "CTradeDB::TRadeDB4_7ToDB4_8sql: ALTER TABLE Orders ADD COLUMN seller_code TEXT DEFAULT ''; failed!\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("CTradeDB::TRadeDB4_8ToDB4_9sql: CREATE TABLE TradeLocalData")));
    // The 4.8 layout lacks outer_sku_id, so the statement that adds it succeeds and leaves no
    // entry.
    EXPECT_FALSE(log.contains(QStringLiteral("outer_sku_id")));

    SQLite3Database db = OpenTradeFile();
    EXPECT_TRUE(ColumnNames(db, QStringLiteral("Orders")).contains(QStringLiteral("outer_sku_id")));
    EXPECT_TRUE(ColumnNames(db, QStringLiteral("Trades")).contains(QStringLiteral("gift_item_name")));
    // The refused CREATE TABLE left the old table alone, with its row.
    EXPECT_EQ(Column(db, QStringLiteral("SELECT item_short_name FROM TradeLocalData")),
              QStringList{QStringLiteral("短名")});
}

TEST(TradeDB, AnUpgradedFileServesEveryWriteAndQuery) {
    FakeServices services;
    services.store.openedVersion = 4;
    WriteTradeFileFromScript(QStringLiteral("trade_4_3.sql"));
    CTradeDB store(kTradeNick);

    std::vector<int64_t> rows;
    store.GetAllTradeRowIds(rows);
    std::vector<CTradeInfo> old;
    store.GetTradesDetails(rows, old);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].buyer_nick, QStringLiteral("老买家"));
    // The column came with the upgrade, so a row older than it must read as not merged.
    EXPECT_EQ(old[0].merge_num, 0);
    ASSERT_EQ(old[0].orders.size(), 1u);
    EXPECT_EQ(old[0].orders[0].title, QStringLiteral("旧宝贝"));

    EXPECT_EQ(store.InsertTrades(MakeTrade(QStringLiteral("new"), 2)), 1);
    // Merging an old row with a new one uses the added columns on both. Asking by the old row then
    // returns the whole group of two, itself included.
    store.MergeTrades({rows[0], RowIdOf(store.GetConnection(), QStringLiteral("new"))}, false);
    std::vector<int64_t> merged;
    store.GetMergedRowIds(rows[0], merged);
    EXPECT_EQ(merged.size(), 2u);
}
