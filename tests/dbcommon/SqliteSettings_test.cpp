// SQLite's process-wide settings: in force once the first database of the process is open, and not
// changed after SQLite started.

#include "dbcommon/SqliteSettings.h"

#include "dbcommon/Sqlite3Database.h"

#include "DbTestSupport.h"

#include <gtest/gtest.h>

TEST(SqliteSettings, AreInForceOnceADatabaseIsOpenAndStayAsTheyAre) {
    sqlite3xx::SQLite3Database db(dbtest::NewDbPath());
    EXPECT_TRUE(StatementJournalsStayInMemory());
    EXPECT_FALSE(ApplySqliteProcessSettings());  // SQLite has started: it keeps what it took
    EXPECT_TRUE(StatementJournalsStayInMemory());
    // A savepoint whose undo is larger than SQLite's own 64 KiB in memory is undone whole.
    db.Exec(QStringLiteral("CREATE TABLE big (t TEXT); BEGIN; INSERT INTO big VALUES ('kept'); SAVEPOINT row"));
    for (int i = 0; i < 64; ++i)
        db.Exec(QStringLiteral("INSERT INTO big VALUES (printf('%.4000c', 'x'))"));
    db.Exec(QStringLiteral("ROLLBACK TO row; RELEASE row; COMMIT"));
    EXPECT_EQ(db.Query(QStringLiteral("SELECT group_concat(t) FROM big")).FieldAt(0).AsString(),
              QStringLiteral("kept"));
}
