// SQLite's process-wide settings: in force once the first database of the process is open, and not
// changed after SQLite started.

#include "dbcommon/SqliteSettings.h"

#include "dbcommon/Sqlite3Database.h"

#include "DbTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

TEST(SqliteSettings, AreInForceOnceADatabaseIsOpenAndStayAsTheyAre) {
    sqlite3xx::SQLite3Database db(dbtest::NewDbPath());
    EXPECT_TRUE(StatementJournalsStayInMemory());
    EXPECT_FALSE(ApplySqliteProcessSettings());  // SQLite has started: it keeps what it took
    EXPECT_TRUE(StatementJournalsStayInMemory());
    // No memory count: its lock would be taken around every allocation.
    EXPECT_EQ(sqlite3_memory_used(), 0);
    // A savepoint whose undo is larger than SQLite's own 64 KiB in memory is undone whole.
    db.Exec(QStringLiteral("CREATE TABLE big (t TEXT); BEGIN; INSERT INTO big VALUES ('kept'); SAVEPOINT row"));
    for (int i = 0; i < 64; ++i)
        db.Exec(QStringLiteral("INSERT INTO big VALUES (printf('%.4000c', 'x'))"));
    db.Exec(QStringLiteral("ROLLBACK TO row; RELEASE row; COMMIT"));
    EXPECT_EQ(db.Query(QStringLiteral("SELECT group_concat(t) FROM big")).FieldAt(0).AsString(),
              QStringLiteral("kept"));
}

TEST(SqliteSettings, ASavepointWhoseUndoOutgrowsTheMemoryLimitGoesOnInAFileAndIsUndoneOrKeptWhole) {
    // Rows of 1000 bytes (500 characters in UTF-16): four times the limit, rewritten before the savepoint so
    // that the savepoint's undo of every page goes to its statement journal.
    const int rows = 4 * kStatementJournalMemoryBytes / 1000;
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "rolled back to the savepoint" : "savepoint released");
        sqlite3xx::SQLite3Database db(dbtest::NewDbPath());
        db.Exec(QStringLiteral("CREATE TABLE big (t TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                               "FROM n WHERE i < %1) INSERT INTO big SELECT printf('%.500c', 'a') FROM n")
                    .arg(rows));
        db.Exec(QStringLiteral("BEGIN; UPDATE big SET t = printf('%.500c', 'b'); SAVEPOINT row"));
        db.Exec(QStringLiteral("UPDATE big SET t = printf('%.500c', 'c')"));
        db.Exec(QStringLiteral("UPDATE big SET t = printf('%.500c', 'd') WHERE rowid % 2 = 0"));
        db.Exec(undo ? QStringLiteral("ROLLBACK TO row; RELEASE row; COMMIT") : QStringLiteral("RELEASE row; COMMIT"));
        // Every row as the savepoint found it, or every row as it left them.
        const QString count = QStringLiteral("SELECT count(*) FROM big WHERE t = printf('%.500c', '%1')");
        EXPECT_EQ(db.Query(count.arg(QStringLiteral("b"))).FieldAt(0).AsInt(), undo ? rows : 0);
        EXPECT_EQ(db.Query(count.arg(QStringLiteral("c"))).FieldAt(0).AsInt(), undo ? 0 : rows - rows / 2);
        EXPECT_EQ(db.Query(count.arg(QStringLiteral("d"))).FieldAt(0).AsInt(), undo ? 0 : rows / 2);
        EXPECT_EQ(db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
    }
}
