#include "database/StatementCache.h"

#include "support/TestRoot.h"

#include <gtest/gtest.h>

using sqlite3xx::SQLite3Database;

namespace {

const QString kSelect = QStringLiteral("SELECT v FROM t WHERE k >= :k ORDER BY k");

SQLite3Database NewDatabase(const QString& path) {
    SQLite3Database db(path);
    db.Exec(QStringLiteral("CREATE TABLE t (k INTEGER, v TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"));
    return db;
}

}  // namespace

TEST(StatementCache, TheSameTextIsCompiledOnceAndANestedUseGetsItsOwn) {
    SQLite3Database db = NewDatabase(test::NewTempFolder() + QStringLiteral("cache.db"));
    CStatementCache cache;
    sqlite3_stmt* first = nullptr;
    {
        CCachedStatement outer(cache, db, kSelect);
        first = outer->get()->Statement();
        outer->ParamByName(QStringLiteral("k")).BindInt(2);
        outer->Execute();
        {
            CCachedStatement inner(cache, db, kSelect);
            EXPECT_NE(inner->get()->Statement(), first);
            inner->ParamByName(QStringLiteral("k")).BindInt(3);
            inner->Execute();
            EXPECT_EQ(inner->FieldAt(0).AsString(), QStringLiteral("c"));
        }
        EXPECT_EQ(outer->FieldAt(0).AsString(), QStringLiteral("b")) << "the outer use is not disturbed";
    }
    EXPECT_EQ(cache.Size(), 1);
    CCachedStatement again(cache, db, kSelect);
    EXPECT_TRUE(again->get()->Statement() != nullptr);
    EXPECT_EQ(cache.Size(), 0) << "taken out while in use";
}

TEST(StatementCache, AStatementComesBackResetWithoutTheLastCallsValues) {
    const QString path = test::NewTempFolder() + QStringLiteral("cache.db");
    SQLite3Database db = NewDatabase(path);
    CStatementCache cache;
    {
        CCachedStatement use(cache, db, kSelect);
        use->ParamByName(QStringLiteral("k")).BindInt(1);
        use->Execute();  // stands on its first row: a read lock while the use lasts
    }
    // Another connection can write at once: the cached statement holds no read lock any more.
    SQLite3Database writer(path);
    EXPECT_NO_THROW(writer.Exec(QStringLiteral("INSERT INTO t VALUES (4, 'd')")));

    CCachedStatement unbound(cache, db, kSelect);
    unbound->Execute();
    EXPECT_TRUE(unbound->IsEof()) << "k >= NULL matches nothing: the value 1 of the last use is gone";
}

TEST(StatementCache, ClearingLetsTheConnectionClose) {
    SQLite3Database db = NewDatabase(test::NewTempFolder() + QStringLiteral("cache.db"));
    CStatementCache cache;
    { CCachedStatement use(cache, db, kSelect); }
    EXPECT_ANY_THROW(db.Close());
    cache.Clear();
    EXPECT_NO_THROW(db.Close());
    EXPECT_FALSE(db.IsOpen());
}
