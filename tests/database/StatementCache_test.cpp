// Statements kept per connection: reused when free, never shared by two uses at once, handed back reset
// and without the last call's values, and let go before their connection closes.

#include "database/StatementCache.h"

#include "common/XException.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

using sqlite3xx::SQLite3Database;

namespace {

SQLite3Database NewFile(QString* path = nullptr) {
    const QString file = test::NewTempFolder() + QStringLiteral("kept.db");
    if (path)
        *path = file;
    SQLite3Database db(file);
    db.Exec(QStringLiteral(
        "CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'x'); INSERT INTO t VALUES (2, 'y');"));
    return db;
}

}  // namespace

TEST(StatementCache, AFreeStatementIsReusedAndALentOneIsNot) {
    SQLite3Database db = NewFile();
    CStatementCache cache;
    const QString sql = QStringLiteral("SELECT a FROM t ORDER BY a");
    sqlite3xx::SQLite3StatementHandle* first = nullptr;
    {
        auto outer = cache.Prepare(db, sql);
        first = outer.get();
        outer.Execute();
        auto nested = cache.Prepare(db, sql);  // the kept one is lent out
        EXPECT_NE(nested.get(), first);
        nested.Execute();
        nested.NextRow();
        EXPECT_EQ(nested.FieldAt(0).AsInt(), 2);
        EXPECT_EQ(outer.FieldAt(0).AsInt(), 1);  // the outer use was not disturbed
    }
    auto again = cache.Prepare(db, sql);
    EXPECT_EQ(again.get(), first);
    EXPECT_FALSE(cache.Prepare(db, QStringLiteral("SELECT b FROM t"), false).get() == first);
}

TEST(StatementCache, AStatementComesBackWithoutTheLastValuesAndWithoutALock) {
    QString path;
    SQLite3Database db = NewFile(&path);
    CStatementCache cache;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM t WHERE a = :a OR :a IS NULL");
    {
        auto statement = cache.Prepare(db, sql);
        statement.ParamByName(QStringLiteral("a")).BindInt(1);
        statement.Execute();
        EXPECT_EQ(statement.FieldAt(0).AsInt(), 1);
    }
    {
        auto statement = cache.Prepare(db, sql);
        statement.Execute();  // nothing bound this time: NULL
        EXPECT_EQ(statement.FieldAt(0).AsInt(), 2);
    }
    {
        auto reading = cache.Prepare(db, QStringLiteral("SELECT a FROM t"));
        reading.Execute();  // stands on its first row, holding a read lock until it goes back
    }
    // Another connection without a busy handler can write at once.
    SQLite3Database other(path);
    EXPECT_NO_THROW(other.Exec(QStringLiteral("INSERT INTO t VALUES (3, 'z')")));
}

TEST(StatementCache, DroppedStatementsLetTheirConnectionClose) {
    SQLite3Database db = NewFile();
    CStatementCache cache;
    { auto kept = cache.Prepare(db, QStringLiteral("SELECT a FROM t")); }
    EXPECT_THROW(db.Close(), CXException);  // a kept statement is still alive
    cache.Drop(db);
    EXPECT_NO_THROW(db.Close());
    EXPECT_FALSE(db.IsOpen());
}

TEST(StatementCache, ATextThatDoesNotPrepareRaisesAndKeepsNothing) {
    SQLite3Database db = NewFile();
    CStatementCache cache;
    EXPECT_THROW(cache.Prepare(db, QStringLiteral("SELECT nothing FROM nowhere")), CXException);
    cache.Drop(db);
    EXPECT_NO_THROW(db.Close());
}

TEST(StatementCache, ClearingLetsEveryConnectionClose) {
    SQLite3Database db = NewFile();
    CStatementCache cache;
    { auto kept = cache.Prepare(db, QStringLiteral("SELECT a FROM t")); }
    EXPECT_THROW(db.Close(), CXException);
    cache.Clear();
    EXPECT_NO_THROW(db.Close());
    EXPECT_FALSE(db.IsOpen());
}
