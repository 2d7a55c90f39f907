// The repair with outside input: a schema that asks for more than its own objects, values that must
// arrive as stored, names that need quoting, a table that cannot be read at all, files that are no
// database, a folder that cannot be written, a running main program, a cancel, a backup that cannot be
// made, a journal left by a crash, and rows that nothing ties to their table.

#include "common/MemberLockFile.h"
#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"
#include "support/TestRoot.h"
#include "tests/mendora/RepairFixture.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Builds small SQLite stores in fresh temp folders, harms or blocks each in one way, runs the
// repair on it and checks what is left. A test takes the rows or bytes it needs before the run,
// since the repair puts a new file under the same name. It then compares the outcome, the message,
// the folder's entries and the stored values. The page codec is set apart from a connection and
// outlasts it, so code here sets it before opening a file, and the one test that reads a scrambled
// result sets it back to null at its end.
QString DoneAlone() { return QString::fromUtf16(kRepairDoneText); }

// A plain file made by the statements, in a fresh folder.
QString PlainFileOf(const QStringList& statements, const QString& folder = test::NewTempFolder()) {
    // Set before the open, so that the pages are written plain whatever codec was in use before.
    SetPageCodec(nullptr);
    const QString path = folder + QStringLiteral("/User4.db");
    sqlite3xx::SQLite3Database db(path);
    for (const QString& sql : statements)
        db.Exec(sql);
    // The connection ends here, so the caller can read, damage or repair the file with nothing of
    // this helper holding it.
    db.Close();
    return path;
}

// Gives each schema row as "type:name", sorted by that whole text, so indexes come before tables,
// then triggers, then views, and a test can compare the full list at once.
QStringList SchemaNames(const QString& path) {
    SetPageCodec(nullptr);
    sqlite3xx::SQLite3Database db(path);
    QStringList names;
    sqlite3xx::SQLite3Statement all =
        db.Query(QStringLiteral("SELECT type || ':' || name FROM sqlite_master ORDER BY 1"));
    for (; !all.IsEof(); all.NextRow())
        names << all.FieldAt(0).AsString();
    return names;
}

TEST(RepairSafety, ReplaysOnlyEachRowsOwnCreateAndCopiesValuesAsStored) {
    const QString folder = test::NewTempFolder();
    const QString attached = folder + QStringLiteral("/attached.db");
    // The values catch a copy that converts or splices. 'abc' stays text in the NUMERIC column
    // while '0012' is stored there as the integer 12, 2.5 stays a real in the INTEGER column, and
    // x'' differs from NULL. The three inserts into "order" also fire the trigger, so log holds
    // three rows while "order" keeps two after the DELETE.
    const QString path = PlainFileOf(
        {QStringLiteral("CREATE TABLE \"we\"\"ird name\"(a TEXT, b NUMERIC, c BLOB, d INTEGER)"),
         QStringLiteral("CREATE TABLE \"order\"(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"),
         QStringLiteral("CREATE TABLE log(v)"),
         QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON \"order\" BEGIN INSERT INTO log VALUES(new.v); END"),
         QStringLiteral("CREATE VIEW vw AS SELECT * FROM log"),
         QStringLiteral("CREATE INDEX ix ON \"we\"\"ird name\"(d)"),
         QStringLiteral("INSERT INTO \"we\"\"ird name\" VALUES('it''s 羊毛衫', 'abc', x'', '1); DROP TABLE log; --')"),
         QStringLiteral("INSERT INTO \"we\"\"ird name\" VALUES('', 12.5, x'00ff', 7)"),
         QStringLiteral("INSERT INTO \"we\"\"ird name\" VALUES(NULL, '0012', NULL, 2.5)"),
         QStringLiteral("INSERT INTO \"order\"(v) VALUES('first'), ('second'), ('third')"),
         QStringLiteral("DELETE FROM \"order\" WHERE v = 'third'")},
        folder);
    // Read now, because the schema rows forged below stop SQLite from opening the file.
    const test::StoredRows before = test::ReadStoredRows(path, nullptr);
    QStringList sequenceBefore;
    {
        // One connection adds both forged rows: its schema is already loaded by the query, while a
        // new connection would have to parse the first row.
        sqlite3xx::SQLite3Database db(path);
        sequenceBefore
            << db.Query(QStringLiteral("SELECT name || '=' || seq FROM sqlite_sequence")).FieldAt(0).AsString();
        // Schema rows that are no CREATE of their own object: SQLite refuses to open the file with the
        // first, and takes the second one's name from its text.
        db.Exec(QStringLiteral("PRAGMA writable_schema = ON"));
        // Run as a statement, this text would create attached.db, which is the file looked for
        // after the repair.
        db.Exec(QStringLiteral(
                    "INSERT INTO sqlite_master VALUES('table', 'evil', 'evil', 0, 'ATTACH DATABASE ''%1'' AS x')")
                    .arg(attached));
        // The row is called v2 but its text would create a view called other, so v2 is expected
        // among the losses and neither name in the repaired schema.
        db.Exec(
            QStringLiteral("INSERT INTO sqlite_master VALUES('view', 'v2', 'v2', 0, 'CREATE VIEW other AS SELECT 1')"));
    }

    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_FALSE(QFile::exists(attached));
    // The exact list also shows that no genuine object was counted as lost.
    EXPECT_EQ(run.Result.SchemaLosses, QStringList({QStringLiteral("evil"), QStringLiteral("v2")}));
    EXPECT_NE(run.Result.Message, DoneAlone());
    EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("evil")));
    // sqlite_sequence is expected although no statement creates it: SQLite makes it along with the
    // first AUTOINCREMENT table.
    EXPECT_EQ(SchemaNames(path),
              QStringList({QStringLiteral("index:ix"), QStringLiteral("table:log"), QStringLiteral("table:order"),
                           QStringLiteral("table:sqlite_sequence"), QStringLiteral("table:we\"ird name"),
                           QStringLiteral("trigger:tr"), QStringLiteral("view:vw")}));
    // Each value with its type as stored; the trigger was made after the rows, so the log has no more.
    EXPECT_EQ(test::ReadStoredRows(path, nullptr), before);
    sqlite3xx::SQLite3Database db(path);
    // The sequence must still read order=3, from the three inserts, though only ids 1 and 2 are
    // left. Refilling the table alone would leave it at 2, and the deleted row's id 3 would be
    // given out again.
    EXPECT_EQ(db.Query(QStringLiteral("SELECT name || '=' || seq FROM sqlite_sequence")).FieldAt(0).AsString(),
              sequenceBefore.front());
    // The first row holds 'abc' and x'', hence "text", "blob" and 0. Had the empty blob become
    // NULL, its length and so the whole joined text would be NULL; as empty text it would give
    // "texttext0".
    EXPECT_EQ(
        db.Query(QStringLiteral("SELECT typeof(b) || typeof(c) || length(c) FROM \"we\"\"ird name\" WHERE rowid = 1"))
            .FieldAt(0)
            .AsString(),
        QStringLiteral("textblob0"));
    EXPECT_EQ(test::IntegrityOf(path, nullptr), QStringLiteral("ok"));
}

TEST(RepairSafety, ATableThatCannotBeReadEndsAfterTheFailureLimitAndIsNamed) {
    // Its root is an index page: every query of it fails.
    const QString path =
        PlainFileOf({QStringLiteral("CREATE TABLE kept(v)"), QStringLiteral("INSERT INTO kept VALUES(1), (2)"),
                     QStringLiteral("CREATE INDEX kept_v ON kept(v)"), QStringLiteral("CREATE TABLE gone(v)"),
                     QStringLiteral("INSERT INTO gone VALUES(3)"), QStringLiteral("PRAGMA writable_schema = ON"),
                     QStringLiteral("UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM "
                                    "sqlite_master WHERE name = 'kept_v') WHERE name = 'gone'"),
                     QStringLiteral("PRAGMA writable_schema = OFF")});
    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    // The count stops exactly at the limit, so an unreadable table cannot keep the job trying
    // rowid after rowid.
    EXPECT_EQ(run.Result.Failed, CRepairJob::kFailureLimit);
    EXPECT_FALSE(run.TotalsCounted);
    // Its pages were read after the copy by rowid ended, so its loss is named without a count and without
    // claiming that nothing after the failures could be read.
    ASSERT_EQ(run.Result.Losses.size(), 1u);
    EXPECT_EQ(run.Result.Losses.front().Table, QStringLiteral("gone"));
    // -1 stands for a row count that could not be taken, which differs from a table known to have
    // had 0 rows.
    EXPECT_EQ(run.Result.Losses.front().Before, -1);
    EXPECT_FALSE(run.Result.Losses.front().CutOff);
    EXPECT_TRUE(run.Result.Message.startsWith(DoneAlone()));
    EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("gone")));
    // The table whose index page was borrowed as the false root must come through with both its
    // rows.
    EXPECT_EQ(test::ReadStoredRows(path, nullptr, QStringLiteral("kept"))[QStringLiteral("kept")].size(), 2u);
}

TEST(RepairSafety, InputThatIsNoDatabaseIsRefusedAndNothingIsLeft) {
    struct SCase {
        const char* Name;
        QByteArray Bytes;  // the file's bytes; a folder when null
    };
    // A SQLite file starts with a fixed 16-byte header, which random bytes match with a chance of
    // 1 in 2^128, so fresh bytes in each run do not make the result vary.
    QByteArray random(40000, '\0');
    for (char& byte : random)
        byte = char(QRandomGenerator::global()->bounded(256));
    // QByteArray("") is empty but not null, and QByteArray() is null. isNull below therefore tells
    // the file of no bytes from the folder, where isEmpty would be true for both.
    const SCase cases[] = {{"empty file", QByteArray("")}, {"random bytes", random}, {"a folder", QByteArray()}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = test::NewTempFolder();
        const QString path = folder + QStringLiteral("/User4.db");
        if (c.Bytes.isNull())
            ASSERT_TRUE(QDir().mkpath(path));
        else
            test::WriteBytes(path, c.Bytes);
        const test::SRepairRun run = test::RunRepair(path);
        EXPECT_EQ(run.Result.Outcome, ERepairOutcome::Failed);
        EXPECT_EQ(run.Result.Message, QString::fromUtf16(kUnrecognisedFileText));
        // Neither a backup nor a working file may stay beside the input, even after a refusal.
        EXPECT_EQ(test::FolderEntries(folder), QStringList({QStringLiteral("User4.db")}));
        if (!c.Bytes.isNull()) {
            EXPECT_EQ(test::ReadBytes(path), c.Bytes);
        }
    }
}

TEST(RepairSafety, APathWithChineseAndQuotesIsRepaired) {
    // A single quote ends an SQL string and a double quote ends a quoted name, so a path put into
    // a statement without escaping would break on one or the other.
    const QString folder = test::NewTempFolder() + QStringLiteral("/数据 'a\"b'");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path =
        PlainFileOf({QStringLiteral("CREATE TABLE t(v)"), QStringLiteral("INSERT INTO t VALUES('羊毛衫')")}, folder);
    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    // Equality, not startsWith: a repair that lost nothing must add nothing to the done text.
    EXPECT_EQ(run.Result.Message, DoneAlone());
    EXPECT_EQ(test::FolderEntries(folder),
              QStringList({QStringLiteral("Backup_User4.db"), QStringLiteral("User4.db")}));
}

TEST(RepairSafety, AFolderThatCannotBeWrittenIsSaidAndLeftAlone) {
    // Permission bits do not hold root back, so the folder would stay writable and the case could
    // not arise.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    const QString folder = test::NewTempFolder();
    const QString path = PlainFileOf({QStringLiteral("CREATE TABLE t(v)")}, folder);
    const QByteArray before = test::ReadBytes(path);
    // Read and execute stay, so the store can still be opened and only making entries beside it
    // fails.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const test::SRepairRun run = test::RunRepair(path);
    // Restored before the checks, since entries of a folder without write permission cannot be
    // removed later.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(run.Result.Outcome, ERepairOutcome::Failed);
    EXPECT_EQ(run.Result.Message, QString::fromUtf16(kFolderNotWritableText));
    EXPECT_EQ(test::FolderEntries(folder), QStringList({QStringLiteral("User4.db")}));
    EXPECT_EQ(test::ReadBytes(path), before);
}

TEST(RepairSafety, IsRefusedWhileTheMembersLockIsHeld) {
    const QString folder = test::NewTempFolder();
    const QString path = PlainFileOf({QStringLiteral("CREATE TABLE t(v)")}, folder);
    const QByteArray before = test::ReadBytes(path);
    QLockFile lock(MemberLockFileIn(folder));
    ASSERT_TRUE(lock.tryLock(0));
    const test::SRepairRun run = test::RunRepair(path);
    EXPECT_EQ(run.Result.Outcome, ERepairOutcome::Failed);
    EXPECT_EQ(run.Result.Message, QString::fromUtf16(kMainProgramRunningText));
    EXPECT_EQ(test::ReadBytes(path), before);
    lock.unlock();
    // The same file is repaired once the lock is released, which shows that the lock alone caused
    // the refusal.
    EXPECT_EQ(test::RunRepair(path).Result.Outcome, ERepairOutcome::Done);
}

TEST(RepairSafety, ACancelLeavesTheFileAsItWasAndNothingBeside) {
    const QString folder = test::NewTempFolder();
    const QString path =
        PlainFileOf({QStringLiteral("CREATE TABLE t(v)"), QStringLiteral("INSERT INTO t VALUES(1)")}, folder);
    const QByteArray before = test::ReadBytes(path);
    // The hook is handed the job itself and cancels early enough that no row is reported as
    // copied.
    const test::SRepairRun run = test::RunRepair(path, {}, [](CRepairJob& job) { job.Cancel(); });
    EXPECT_EQ(run.Result.Outcome, ERepairOutcome::Cancelled);
    EXPECT_EQ(run.RowCopiedCalls, 0);
    EXPECT_EQ(test::ReadBytes(path), before);
    EXPECT_EQ(test::FolderEntries(folder), QStringList({QStringLiteral("User4.db")}));
}

TEST(RepairSafety, ABackupThatCannotBeMadeAsksAgainAndGivingUpLeavesTheFile) {
    for (const bool tryAgain : {false, true}) {
        SCOPED_TRACE(tryAgain ? "tried again" : "given up");
        const QString folder = test::NewTempFolder();
        const QString path =
            PlainFileOf({QStringLiteral("CREATE TABLE t(v)"), QStringLiteral("INSERT INTO t VALUES(1)")}, folder);
        const QByteArray before = test::ReadBytes(path);
        // A folder that takes the backup's name once it is chosen: nothing is put in its place.
        const QString backup = folder + QStringLiteral("/Backup_User4.db");
        // Lets the probe block only once, so that a second attempt finds the backup's name free.
        bool blocked = false;
        // The probe holds references to locals of this round, so it is taken out right after the
        // run, before they go.
        InstallSwapProbe([&](ESwapStep step) {
            if (step == ESwapStep::BackupWritten && !blocked)
                blocked = QDir().mkpath(backup + QStringLiteral("/inside"));
        });
        // The answer decides the round: false gives up, while true first clears the folder away so
        // that the next attempt can succeed.
        const test::SRepairRun run = test::RunRepair(path, [&](const QString&) {
            if (tryAgain)
                test::RemoveFolder(backup);
            return tryAgain;
        });
        InstallSwapProbe(nullptr);
        EXPECT_TRUE(blocked);
        // One question in both rounds: a retry that failed again would have added a second.
        EXPECT_EQ(run.RetryQuestions, QStringList({QString::fromUtf16(kRenameFailedText)}));
        if (tryAgain) {
            EXPECT_EQ(run.Result.Outcome, ERepairOutcome::Done);
            EXPECT_EQ(test::ReadBytes(backup), before);
        } else {
            EXPECT_EQ(run.Result.Outcome, ERepairOutcome::Failed);
            EXPECT_EQ(run.Result.Message, QString::fromUtf16(kSwapFailedText));
            EXPECT_EQ(test::ReadBytes(path), before);
            // Backup_User4.db is here the blocking folder, not a backup; the list shows that no
            // working file stayed.
            EXPECT_EQ(test::FolderEntries(folder),
                      QStringList({QStringLiteral("Backup_User4.db"), QStringLiteral("User4.db")}));
        }
    }
}

TEST(RepairSafety, AJournalLeftByACrashIsRolledBackInTheCopyAndGoesWithTheBackup) {
    const QString folder = test::NewTempFolder();
    test::StoredRows committed;
    const QString path = test::CrashedPlainStore(folder, committed);
    // Both files are read as raw bytes before the repair, because opening the store through SQLite
    // would roll the journal back and change them.
    const QByteArray fileBefore = test::ReadBytes(path);
    const QByteArray journalBefore = test::ReadBytes(path + QStringLiteral("-journal"));

    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_EQ(test::FolderEntries(folder),
              QStringList({QStringLiteral("Backup_User4.db"), QStringLiteral("Backup_User4.db-journal"),
                           QStringLiteral("User4.db")}));
    // The backup must be the untouched pair. SQLite looks for a journal under the database's name
    // plus "-journal", so the journal has to take the backup's new name to still belong to it.
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/Backup_User4.db")), fileBefore);
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/Backup_User4.db-journal")), journalBefore);
    // Only the committed rows may appear, with nothing of the transaction the crash cut short.
    EXPECT_EQ(test::ReadStoredRows(path, nullptr), committed);
}

TEST(RepairSafety, RowsNothingTiesToATableGoToLostAndFound) {
    // Both tables have the same shape, so the column count cannot tell whose a stray row is. The
    // leading letter in y does, and the 200 hex digits after it spread 3000 rows over many pages.
    QStringList statements{QStringLiteral("CREATE TABLE a(x, y)"), QStringLiteral("CREATE TABLE b(x, y)")};
    for (const char* table : {"a", "b"})
        statements << QStringLiteral(
                          "INSERT INTO %1 SELECT i, '%1' || hex(randomblob(100)) FROM (WITH RECURSIVE n(i) AS "
                          "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) SELECT i FROM n)")
                          .arg(QLatin1String(table));
    const QString sound = PlainFileOf(statements);
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("/User4.db");
    // With its root zeroed, nothing points to b's other pages any more, though their rows are
    // still there. The last argument asks for the scrambled form, hence the codec in the reads
    // below.
    test::WriteDamagedCopy(sound, path, test::EDbFault::ZeroedRoot, QStringLiteral("b"), true);
    const test::StoredRows original = test::ReadStoredRows(sound, nullptr);

    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    // Exactly b's rows: a smaller count means some were dropped, a larger one that rows of a were
    // set apart too.
    EXPECT_EQ(run.Result.LostAndFound, 3000);
    EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("lost_and_found")));
    SetPageCodec(ScrambleDbPage);
    sqlite3xx::SQLite3Database db(path);
    EXPECT_EQ(test::ReadStoredRows(path, ScrambleDbPage)[QStringLiteral("a")], original.at(QStringLiteral("a")));
    // Set again because ReadStoredRows was given a codec of its own in between.
    SetPageCodec(ScrambleDbPage);
    sqlite3xx::SQLite3Statement found =
        db.Query(QStringLiteral("SELECT id, nfield, c0, c1 FROM lost_and_found ORDER BY id"));
    int64_t rows = 0;
    for (; !found.IsEof(); found.NextRow(), ++rows) {
        const int64_t id = found.FieldAt(0).AsInt64();
        EXPECT_EQ(found.FieldAt(1).AsInt64(), 2);
        // Rows went into an empty table in order, so x equals the rowid: the row with id 17 must
        // have 17 in c0. This shows that rowid and values stayed together.
        EXPECT_EQ(found.FieldAt(2).AsInt64(), id);
        EXPECT_TRUE(found.FieldAt(3).AsString().startsWith(QLatin1Char('b')));
    }
    // Without this count the loop's checks would also pass on an empty table.
    EXPECT_EQ(rows, 3000);
    // The statement is dropped first, since SQLite does not fully close a connection that still
    // has one open.
    found = {};
    db.Close();
    SetPageCodec(nullptr);
}

}  // namespace
