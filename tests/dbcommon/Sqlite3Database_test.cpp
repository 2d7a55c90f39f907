// The connection: open with its probe, whole-text execution, preparation, transactions, VACUUM, close,
// collation and the busy handler, on real files in temporary folders.

#include "dbcommon/Sqlite3Database.h"

#include "DbTestSupport.h"
#include "common/StoreFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace sqlite3xx;
using dbtest::ErrCodeText;
using dbtest::NewDbPath;
using dbtest::Raised;

namespace {

int64_t Count(const SQLite3Database& db, const QString& sql) { return db.Query(sql).FieldAt(0).AsInt64(); }

bool HasTable(const SQLite3Database& db, const QString& name) {
    SQLite3Statement statement = db.Prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = :Name"));
    statement.ParamByName(QStringLiteral("Name")).BindString(name);
    statement.Execute();
    return statement.FieldAt(0).AsInt64() == 1;
}

TEST(SQLite3DatabaseTest, OpenCreatesTheFileAndExecRunsEveryStatementOfTheText) {
    const QString path = NewDbPath(QStringLiteral("宝贝 data.db"));
    SQLite3Database db(path);
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(QFileInfo::exists(path));
    const int32_t changed = db.Exec(QStringLiteral(
        "CREATE TABLE t(a INTEGER);CREATE INDEX t_a ON t(a);INSERT INTO t VALUES(1);INSERT INTO t SELECT a + 1 FROM t;"
        "  -- a trailing comment\n"));
    EXPECT_EQ(changed, 1);  // the rows changed by the last statement
    EXPECT_EQ(Count(db, QStringLiteral("SELECT count(*) FROM t")), 2);
    EXPECT_TRUE(HasTable(db, QStringLiteral("t_a")));
}

TEST(SQLite3DatabaseTest, AFailingStatementOfATextRaisesAfterTheOnesBeforeItRan) {
    SQLite3Database db(NewDbPath());
    const QString sql = QStringLiteral("CREATE TABLE a(x);CREATE INDEX bad ON missing(x)");
    const auto e = Raised([&] { db.Exec(sql); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_EXECUTING"));
    EXPECT_EQ(e->Desc,
              QStringLiteral("Database executing sql failed. The sql is : \"%1\". sqlite errcode: 1.").arg(sql));
    EXPECT_EQ(e->ExtraDesc, QStringLiteral("no such table: main.missing"));
    EXPECT_EQ(e->SourceFile, QStringLiteral("..\\dbcommon\\Sqlite3VC"));
    EXPECT_GT(e->Line, 0);
    EXPECT_TRUE(HasTable(db, QStringLiteral("a")));
}

TEST(SQLite3DatabaseTest, AFileThatCannotBeCreatedFailsTheOpen) {
    const QString path = test::NewTempFolder() + QStringLiteral("no such folder/x.db");
    SQLite3Database db;
    const auto e = Raised([&] { db.Open(path, 3000, 200); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_OPEN"));
    EXPECT_EQ(e->Desc, QStringLiteral("Can't open Database file '%1', sqlite errcode: 14.").arg(path));
    EXPECT_FALSE(e->ExtraDesc.isEmpty());
    EXPECT_EQ(db.GetBusyRetryCount(), 0);  // a failed open keeps the busy settings
    EXPECT_EQ(db.GetBusySleep(), 0);
}

TEST(SQLite3DatabaseTest, AFileThatIsNoDatabaseFailsInTheProbeAndStaysOpen) {
    const QString path = NewDbPath();
    test::WriteBytes(path, QByteArray("this is a text file, not a database; ").repeated(200));
    SQLite3Database db;
    const auto e = Raised([&] { db.Open(path, 10, 20); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_PREPARING"));
    EXPECT_EQ(e->Desc, QStringLiteral("Database preparing sql failed. The sql is : \"select * from sqlite_master limit "
                                      "1\". sqlite errcode: 26."));
    // At a store's path a file that is no database is a damaged store: the seller's words, naming the repair.
    EXPECT_EQ(e->ExtraDesc, QString::fromUtf16(kDamagedStoreText));
    EXPECT_EQ(StoreFaultOf(*e), EStoreFault::Damaged);
    EXPECT_TRUE(db.IsOpen());
}

// A write that finds no room fails with SQLite's "database or disk is full" (here the file may not grow by
// the connection's page limit, as on a disk without a free block): the seller reads the full disk in their
// own words, and whoever catches it tells it apart by them.
TEST(SQLite3DatabaseTest, AWriteThatFindsNoRoomIsToldAsAFullDisk) {
    SQLite3Database db(NewDbPath());
    db.Exec(QStringLiteral("CREATE TABLE t (a TEXT)"));
    const int64_t pages = Count(db, QStringLiteral("PRAGMA page_count"));
    db.Query(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    const auto e = Raised([&] { db.Exec(QStringLiteral("INSERT INTO t VALUES (zeroblob(100000))")); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_EXECUTING"));
    EXPECT_EQ(e->ExtraDesc, QString::fromUtf16(kStoreDiskFullText));
    EXPECT_EQ(StoreFaultOf(*e), EStoreFault::DiskFull);
    EXPECT_EQ(Count(db, QStringLiteral("SELECT COUNT(*) FROM t")), 0);
}

TEST(SQLite3DatabaseTest, PrepareAndQueryRaiseForATextThatDoesNotCompile) {
    SQLite3Database db(NewDbPath());
    for (const bool query : {false, true}) {
        const QString sql = QStringLiteral("SELEC 1");
        const auto e = Raised([&] { query ? db.Query(sql) : db.Prepare(sql); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_PREPARING"));
        EXPECT_TRUE(e->Desc.contains(QStringLiteral("\"SELEC 1\"")));
        EXPECT_TRUE(e->Desc.endsWith(ErrCodeText(1)));
        EXPECT_TRUE(e->ExtraDesc.contains(QStringLiteral("syntax error")));
    }
}

TEST(SQLite3DatabaseTest, PrepareCompilesOnlyTheFirstStatement) {
    SQLite3Database db(NewDbPath());
    db.Exec(QStringLiteral("CREATE TABLE t(a)"));
    db.Prepare(QStringLiteral("INSERT INTO t VALUES(1);INSERT INTO t VALUES(2)")).Execute();
    EXPECT_EQ(Count(db, QStringLiteral("SELECT count(*) FROM t")), 1);
}

TEST(SQLite3DatabaseTest, CloseFailsWhileAStatementLivesAndWorksOnceItIsGone) {
    SQLite3Database db(NewDbPath());
    const SQLite3Database copy = db;
    {
        const SQLite3Statement statement = db.Prepare(QStringLiteral("SELECT 1"));
        const auto e = Raised([&] { db.Close(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_CLOSE"));
        EXPECT_EQ(e->Desc, QStringLiteral("Closing database failed. sqlite errcode: 5."));
        EXPECT_TRUE(db.IsOpen());
    }
    db.Close();
    EXPECT_FALSE(copy.IsOpen());  // copies share the connection
    db.Close();                   // closing a closed connection succeeds
}

TEST(SQLite3DatabaseTest, KeptTransactionVerbsFailAsExecDoesSeeOtherConnectionsAndNeverHoldTheFile) {
    const QString path = NewDbPath();
    SQLite3Database db(path);
    db.Exec(QStringLiteral("CREATE TABLE t(x);INSERT INTO t VALUES(1)"));
    // A verb that fails reports SQLite's message and leaves the kept statement usable.
    const auto e = Raised([&] { db.CommitTransaction(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_EXECUTING"));
    EXPECT_EQ(e->ExtraDesc, QStringLiteral("cannot commit - no transaction is active"));
    // Between two transactions on kept verbs another connection changes the schema: the next statement
    // sees it (here a trigger that refuses the update).
    db.BeginTransaction();
    db.Exec(QStringLiteral("UPDATE t SET x = x + 1"));
    db.CommitTransaction();
    SQLite3Database other(path);
    other.Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON t BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    db.BeginTransaction();
    const auto refused = Raised([&] { db.Exec(QStringLiteral("UPDATE t SET x = x + 1")); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->ExtraDesc, QStringLiteral("refused"));
    db.RollbackTransaction();
    EXPECT_EQ(Count(db, QStringLiteral("SELECT x FROM t")), 2);
    // The kept verbs do not keep the connection from closing, and a reopened one compiles them afresh.
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    db.Open(path);
    db.BeginTransaction();
    db.CommitTransaction();
}

TEST(SQLite3DatabaseTest, OpeningAgainMovesEveryCopyToTheNewFile) {
    SQLite3Database db(NewDbPath(QStringLiteral("first.db")));
    db.Exec(QStringLiteral("CREATE TABLE first(a)"));
    SQLite3Database copy = db;
    db.Open(NewDbPath(QStringLiteral("second.db")));
    EXPECT_FALSE(HasTable(copy, QStringLiteral("first")));
}

// How many of this process's open files are `path`.
int OpenFileCount(const QString& path) {
    int count = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        count += fd.symLinkTarget() == QFileInfo(path).canonicalFilePath() ? 1 : 0;
    return count;
}

TEST(SQLite3DatabaseTest, TheLastCopyClosesTheFileOnceItsLastStatementIsGone) {
    const QString path = NewDbPath();
    SQLite3Statement statement;
    {
        SQLite3Database db(path);
        db.Exec(QStringLiteral("CREATE TABLE t(a);INSERT INTO t VALUES(7)"));
        statement = db.Query(QStringLiteral("SELECT a FROM t"));
        EXPECT_EQ(OpenFileCount(path), 1);
    }
    EXPECT_EQ(statement.FieldAt(0).AsInt(), 7);  // the statement still reads
    statement = SQLite3Statement();
    EXPECT_EQ(OpenFileCount(path), 0);
}

TEST(SQLite3DatabaseTest, AStatementLeftByItsLastConnectionCopyNoLongerWaitsThroughIt) {
    const QString path = NewDbPath();
    SQLite3Database holder(path);
    holder.Exec(QStringLiteral("CREATE TABLE t(a)"));
    SQLite3Statement insert;
    {
        const SQLite3Database db(path, 3000, 5);
        insert = db.Prepare(QStringLiteral("INSERT INTO t VALUES(1)"));
    }
    // The busy handler went with the connection object: the locked file fails the statement at once.
    holder.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    const auto e = Raised([&] { insert.Execute(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATASET_EXECUTING"));
    EXPECT_EQ(e->Desc, QStringLiteral("Dataset executing failed. sqlite errcode: 5."));
    holder.Exec(QStringLiteral("COMMIT"));
}

TEST(SQLite3DatabaseTest, TransactionsCommitAndRollBack) {
    SQLite3Database db(NewDbPath());
    db.Exec(QStringLiteral("CREATE TABLE t(a)"));
    db.BeginTransaction();
    db.Exec(QStringLiteral("INSERT INTO t VALUES(1)"));
    db.RollbackTransaction();
    EXPECT_EQ(Count(db, QStringLiteral("SELECT count(*) FROM t")), 0);
    db.BeginTransaction(QStringLiteral("batch_1"));
    db.Exec(QStringLiteral("INSERT INTO t VALUES(1)"));
    db.CommitTransaction(QStringLiteral("batch_1"));
    EXPECT_EQ(Count(db, QStringLiteral("SELECT count(*) FROM t")), 1);

    const auto e = Raised([&] { db.CommitTransaction(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_EXECUTING"));
    EXPECT_TRUE(e->Desc.contains(QStringLiteral("\"COMMIT TRANSACTION \"")));
}

TEST(SQLite3DatabaseTest, ATransactionNameThatIsNoPlainNameNeverReachesSql) {
    SQLite3Database db(NewDbPath());
    db.Exec(QStringLiteral("CREATE TABLE t(a)"));
    for (const QString& name :
         {QStringLiteral("x;DROP TABLE t"), QStringLiteral("1x"), QStringLiteral("a b"), QStringLiteral("名")}) {
        const auto e = Raised([&] { db.BeginTransaction(name); });
        ASSERT_TRUE(e) << name.toStdString();
        EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_EXECUTING"));
    }
    EXPECT_TRUE(HasTable(db, QStringLiteral("t")));
    db.BeginTransaction();  // no transaction was left open
    db.CommitTransaction();
}

TEST(SQLite3DatabaseTest, VacuumGivesFreePagesBackAndFailsInsideATransaction) {
    const QString path = NewDbPath();
    SQLite3Database db(path);
    db.Exec(
        QStringLiteral("CREATE TABLE t(a);WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "2000) INSERT INTO t SELECT randomblob(500) FROM n;DELETE FROM t"));
    const qint64 before = QFileInfo(path).size();
    db.Vacuum();
    EXPECT_LT(QFileInfo(path).size(), before / 10);

    db.BeginTransaction();
    const auto e = Raised([&] { db.Vacuum(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_EXECUTING"));
    EXPECT_TRUE(e->Desc.contains(QStringLiteral("\"VACUUM\"")));
}

int ReversedCompare(void*, int leftBytes, const void* left, int rightBytes, const void* right) {
    const QString a = QString::fromUtf16(static_cast<const char16_t*>(left), leftBytes / 2);
    const QString b = QString::fromUtf16(static_cast<const char16_t*>(right), rightBytes / 2);
    return QString::compare(b, a);
}

TEST(SQLite3DatabaseTest, ARegisteredCollationOrdersRows) {
    SQLite3Database db(NewDbPath());
    EXPECT_EQ(db.CreateCollation16(QStringLiteral("reversed"), SQLITE_UTF16, nullptr, ReversedCompare), SQLITE_OK);
    db.Exec(
        QStringLiteral("CREATE TABLE t(a TEXT);INSERT INTO t VALUES('a');INSERT INTO t VALUES('c');"
                       "INSERT INTO t VALUES('b')"));
    SQLite3Statement rows = db.Query(QStringLiteral("SELECT a FROM t ORDER BY a COLLATE reversed"));
    QString order;
    for (; !rows.IsEof(); rows.NextRow())
        order += rows.FieldAt(0).AsString();
    EXPECT_EQ(order, QStringLiteral("cba"));
}

TEST(SQLite3DatabaseTest, TheBusyHandlerRetriesUntilItsCountIsUsedUp) {
    SQLite3DatabaseHandle handle;
    handle.SetBusyHandler(3, 1);
    EXPECT_EQ(SQLite3DatabaseHandle::BusyHandler(&handle, 0), 1);
    EXPECT_EQ(SQLite3DatabaseHandle::BusyHandler(&handle, 2), 1);
    EXPECT_EQ(SQLite3DatabaseHandle::BusyHandler(&handle, 3), 0);
}

// A commit holds the file for milliseconds: a writer that meets one (a run storing on a side thread while
// it journals the next request) must not sleep the whole set wait. The sleeps start at 1 ms and double up
// to the set one, and the wait as a whole is what the settings say.
TEST(SQLite3DatabaseTest, TheBusyWaitStartsShortAndEndsWhereTheSettingsSay) {
    struct Case {
        int32_t retries;
        int32_t sleepMs;
        std::vector<int32_t> firstSleeps;
    };
    const Case cases[] = {
        {3000, 200, {1, 2, 4, 8, 16, 32, 64, 128, 200, 200}},
        {3, 1, {1, 1, 1, 0}},
        {2, 5, {1, 2, 4, 3, 0}},
        {0, 200, {0}},
        {10, 0, {0}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> sleeps;
        for (int call = 0; call < int(c.firstSleeps.size()); ++call)
            sleeps.push_back(SQLite3DatabaseHandle::BusySleepFor(call, c.retries, c.sleepMs));
        EXPECT_EQ(sleeps, c.firstSleeps) << c.retries << " x " << c.sleepMs;
        int64_t total = 0;
        int call = 0;
        for (int32_t sleep; (sleep = SQLite3DatabaseHandle::BusySleepFor(call, c.retries, c.sleepMs)) > 0; ++call)
            total += sleep;
        EXPECT_EQ(total, int64_t(c.retries > 0 ? c.retries : 0) * c.sleepMs) << c.retries << " x " << c.sleepMs;
    }
}

TEST(SQLite3DatabaseTest, WithoutABusyHandlerALockedFileFailsAtOnce) {
    const QString path = NewDbPath();
    SQLite3Database holder(path);
    holder.Exec(QStringLiteral("CREATE TABLE t(a)"));
    SQLite3Database writer(path, 3000, 0);  // no sleep: no handler
    EXPECT_EQ(writer.GetBusyRetryCount(), 3000);
    EXPECT_EQ(writer.GetBusySleep(), 0);
    holder.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    const auto e = Raised([&] { writer.Exec(QStringLiteral("INSERT INTO t VALUES(1)")); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_EXECUTING"));
    EXPECT_TRUE(e->Desc.endsWith(ErrCodeText(5)));
    holder.Exec(QStringLiteral("COMMIT"));
}

TEST(SQLite3DatabaseTest, ABusyHandlerWaitsForTheLockToGoAlsoWhileOpening) {
    const QString path = NewDbPath();
    SQLite3Database holder(path);
    holder.Exec(QStringLiteral("CREATE TABLE t(a);BEGIN EXCLUSIVE;INSERT INTO t VALUES(1)"));
    // The holder lets go a little later; the writer's probe and insert wait for it (up to 15 s).
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder.Exec(QStringLiteral("COMMIT"));
    });
    SQLite3Database writer(path, 3000, 5);
    writer.Exec(QStringLiteral("INSERT INTO t VALUES(2)"));
    release.join();
    EXPECT_EQ(Count(writer, QStringLiteral("SELECT count(*) FROM t")), 2);
}

}  // namespace
