// The database failure log: ANSI text with CR LF, appended by both writers and across runs; a log that
// cannot be opened costs nothing but its entries.

#include "dbcommon/DbFailureLog.h"

#include "common/AppPathes.h"
#include "platform/AnsiCodec.h"
#include "support/TestRoot.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The tests send entries through WriteDbLog and compare the raw bytes of the file, so encoding,
// line ends and order are checked as they lie on disk. Tests that build their own log use a fresh
// folder. The shared-log test writes to the process-wide path and expects its exact content, so
// nothing may have logged there before it.
const QString kBuildEntry = QStringLiteral("CUserDB::BuildDatabasesql: %s failed!\n");

TEST(DbFailureLogTest, EntriesAreAppendedAsAnsiTextWithCrLf) {
    const QString path = test::NewTempFolder() + QStringLiteral("dblog.log");
    {
        CDbFailureLog log(path, true);
        ASSERT_TRUE(log.IsOpen());
        WriteDbLog(log, kDbLogSkippedStatementLevel, kBuildEntry, {QStringLiteral("CREATE TABLE 宝贝(a)")});
    }
    {
        CDbFailureLog again(path, true);  // a later run appends
        // The line feed inside the text becomes CR LF too, and no line end is added after the "!".
        WriteDbLog(again, kDbLogSkippedStatementLevel, QStringLiteral("db3todb4失败\n!"), {});
    }
    EXPECT_EQ(test::ReadBytes(path),
              platform::ToAnsi(
                  QStringLiteral("CUserDB::BuildDatabasesql: CREATE TABLE 宝贝(a) failed!\r\ndb3todb4失败\r\n!")));
}

TEST(DbFailureLogTest, BothWritersShareTheFileBelowTheDataRoot) {
    EXPECT_EQ(GetDbFailureLogPath(), CAppPathes::instance().RootFolder + QStringLiteral("dblog.log"));
    WriteDbLog(GetUserDbFailureLog(), 3, kBuildEntry, {QStringLiteral("one")});
    WriteDbLog(GetTradeDbFailureLog(), 3, QStringLiteral("CTradeDB::BuildDatabasesql: %s failed!\n"),
               {QStringLiteral("two")});
    // Returning to the first writer shows that its entry lands after the other writer's, not over
    // it.
    WriteDbLog(GetUserDbFailureLog(), 3, kBuildEntry, {QStringLiteral("three")});
    EXPECT_EQ(test::ReadBytes(GetDbFailureLogPath()),
              QByteArray("CUserDB::BuildDatabasesql: one failed!\r\nCTradeDB::BuildDatabasesql: two failed!\r\n"
                         "CUserDB::BuildDatabasesql: three failed!\r\n"));
}

TEST(DbFailureLogTest, ALogThatCannotBeOpenedDropsItsEntries) {
    // The folder "missing" is not created, so opening fails.
    const QString path = test::NewTempFolder() + QStringLiteral("missing/dblog.log");
    CDbFailureLog log(path, true);
    EXPECT_FALSE(log.IsOpen());
    WriteDbLog(log, 3, kBuildEntry, {QStringLiteral("x")});
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(DbFailureLogTest, AFormatThatDoesNotFitItsValuesIsWrittenAsItStands) {
    const QString path = test::NewTempFolder() + QStringLiteral("dblog.log");
    CDbFailureLog log(path, false);
    // Three specifiers meet one text value: not even %s is filled in, yet the line feed still
    // becomes CR LF.
    WriteDbLog(log, 3, QStringLiteral("%d %s %n failed\n"), {QStringLiteral("text")});
    // The log is still open here, so the entry must reach the file without waiting for the
    // destructor.
    EXPECT_EQ(test::ReadBytes(path), QByteArray("%d %s %n failed\r\n"));
}

}  // namespace
