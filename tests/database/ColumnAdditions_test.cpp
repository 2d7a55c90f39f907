// The column additions of a schema upgrade cut down to the columns a real store file lacks.

#include "database/ColumnAdditions.h"

#include "dbcommon/Sqlite3Database.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

struct SAdditionCase {
    const char* text;
    std::vector<QString> missing;
};

}  // namespace

TEST(ColumnAdditions, OnlyTheColumnsATableLacksAreAdded) {
    sqlite3xx::SQLite3Database db(test::NewTempFolder() + QStringLiteral("columns.db"));
    db.Exec(QStringLiteral("CREATE TABLE Goods (Id INTEGER, Title TEXT, PendingAddTime INTEGER)"));
    db.Exec(QStringLiteral("CREATE TABLE \"Sku Unit\" (Id INTEGER)"));
    const QString addFeatures = QStringLiteral("ALTER TABLE Goods ADD COLUMN Features TEXT DEFAULT ''");
    const QString addQuoted = QStringLiteral("ALTER TABLE \"Sku Unit\" ADD \"Extension\" TEXT");
    const QString addToNoTable = QStringLiteral("ALTER TABLE Nowhere ADD COLUMN Id INTEGER");
    const SAdditionCase cases[] = {
        // There already, whatever the letter case: nothing to run.
        {"ALTER TABLE GOODS ADD COLUMN PendingAddTime INTEGER DEFAULT 0", {}},
        {"alter table goods add pendingaddtime integer;", {}},
        {"ALTER TABLE [Goods] ADD COLUMN `Title` TEXT;  ", {}},
        // Missing: runs as written.
        {"ALTER TABLE Goods ADD COLUMN Features TEXT DEFAULT ''", {addFeatures}},
        {"ALTER TABLE \"Sku Unit\" ADD \"Extension\" TEXT", {addQuoted}},
        // Several joined: only the missing ones, in order.
        {"ALTER TABLE GOODS ADD COLUMN PendingAddTime INTEGER DEFAULT 0;ALTER TABLE Goods ADD COLUMN Features TEXT "
         "DEFAULT '';",
         {addFeatures}},
        // A table that is not there, or a text of another form: left to run, and to fail where it must.
        {"ALTER TABLE Nowhere ADD COLUMN Id INTEGER", {addToNoTable}},
        {"CREATE TABLE IF NOT EXISTS Other (Id INTEGER)",
         {QStringLiteral("CREATE TABLE IF NOT EXISTS Other (Id INTEGER)")}},
        {"", {}},
    };
    for (const SAdditionCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MissingColumnAdditions(db, QString::fromUtf8(c.text)), c.missing);
    }
}
