// The power-cut file layer on a small SQLite file in this process: a row committed and synced before the
// cut is there after it at every point, a transaction cut short is there whole or not at all, a write that
// was never synced is gone, and the torn image depends on its seed alone.

#include "PowerCutVfs.h"

#include "support/TestRoot.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace {

using powercut::EImage;

// Every case runs in this one process and in one order: MakeStore once, then Restart, Arm, Open,
// the work, the cut, Close, Disarm, ApplyCut and a look at the store. Arm comes before Open so
// that the store as Restart left it counts as durable and every point of the connection is
// counted. Close comes before Disarm so that the closing connection still finds the power off and
// cannot roll back or write to the files ApplyCut is about to turn.
class PowerCutLayerTest : public testing::Test {
protected:
    void SetUp() override {
        // Not the default layer, so only connections that name kLayerName, as Open does, go
        // through it.
        powercut::InstallLayer(false);
        folder = test::NewTempFolder();
        path = folder + QStringLiteral("small.db");
    }
    void TearDown() override {
        // Also the way out after a failed assertion, when a connection may still be open and the
        // layer still armed.
        Close();
        powercut::Disarm();
    }

    // A connection through the layer with the settings given.
    void Open(const char* settings) {
        Close();
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  powercut::kLayerName),
                  SQLITE_OK);
        // A failed assertion here leaves only Open, not the test that called it.
        ASSERT_EQ(sqlite3_exec(db, settings, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    void Close() {
        // Without a connection this does nothing, so Open, the tests and TearDown can each call it
        // without asking.
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }
    int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // The first column of the first row. A statement that cannot be prepared gives its error as
    // the text, so the comparison fails and shows the reason; no row gives an empty text.
    std::string Text(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        std::string text;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return std::string("error: ") + sqlite3_errmsg(db);
        if (sqlite3_step(statement) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return text;
    }
    void Arm(int64_t at, powercut::ECountedPoint points, const QString& shadow) {
        powercut::SCutPlan plan;
        plan.points = points;
        plan.cutAt = at;
        plan.shadowFolder = shadow;
        // A cut must leave this process running, so calls fail from then on instead of the process
        // ending.
        plan.endProcess = false;
        powercut::Arm(plan);
    }
    // The store with one committed row, kept aside to start every cut from.
    void MakeStore(const char* settings) {
        Open(settings);
        ASSERT_EQ(Exec("CREATE TABLE t (x TEXT, pad BLOB); INSERT INTO t VALUES ('before', zeroblob(3000));"),
                  SQLITE_OK);
        Close();
        // A PERSIST journal stays beside the store after the commit, so it belongs to the starting
        // state. QFile::copy does not overwrite, hence the remove before it.
        for (const char* end : {"", "-journal"}) {
            QFile::remove(path + QString::fromLatin1(end) + QStringLiteral(".start"));
            QFile::copy(path + QString::fromLatin1(end), path + QString::fromLatin1(end) + QStringLiteral(".start"));
        }
    }
    void Restart() {
        for (const char* end : {"", "-journal"}) {
            // A journal left by the previous cut could otherwise be rolled back into the fresh
            // store. No connection may be open here.
            QFile::remove(path + QString::fromLatin1(end));
            QFile::copy(path + QString::fromLatin1(end) + QStringLiteral(".start"), path + QString::fromLatin1(end));
        }
    }
    // Forty rows over several pages in one transaction.
    int AddRows() {
        // The rows hold 40 * 900 = 36000 bytes of padding. sqlite3_exec stops at the first
        // statement that fails, so a cut before or in COMMIT comes back as something other than
        // SQLITE_OK.
        return Exec(
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
            "INSERT INTO t SELECT 'after', zeroblob(900) FROM n; COMMIT;");
    }

    QString folder;
    QString path;
    sqlite3* db = nullptr;
};

// FULL syncs during the commit, and PERSIST ends a transaction by clearing the journal's header
// instead of deleting the file.
constexpr char kFullPersist[] = "PRAGMA synchronous = FULL; PRAGMA journal_mode = PERSIST;";

TEST_F(PowerCutLayerTest, ACommittedRowSurvivesACutAtEverySyncPointAndTheCutTransactionIsWholeOrGone) {
    MakeStore(kFullPersist);
    Restart();
    // Cut at 0: this run only counts.
    Arm(0, powercut::ECountedPoint::Sync, folder + QStringLiteral("count"));
    Open(kFullPersist);
    ASSERT_EQ(AddRows(), SQLITE_OK);
    Close();
    const int64_t points = powercut::PointsSoFar();
    powercut::Disarm();
    // The journal, its header, the database and the cleared header: the commit is synced in steps.
    ASSERT_GE(points, 3);

    for (const EImage image : {EImage::Lost, EImage::Torn}) {
        bool committed = false;
        // With 4 points, 1 to 4 cut inside the run; 5 is never reached by it, so the cut is made
        // by hand once the commit has returned.
        for (int64_t at = 1; at <= points + 1; ++at) {
            SCOPED_TRACE((image == EImage::Lost ? "lost, cut before point " : "torn, cut before point ") +
                         std::to_string(at));
            Restart();
            const QString shadow = folder + QStringLiteral("shadow%1-%2").arg(int(image)).arg(at);
            Arm(at, powercut::ECountedPoint::Sync, shadow);
            Open(kFullPersist);
            const int result = AddRows();
            if (at > points) {
                EXPECT_EQ(result, SQLITE_OK);
                powercut::CutNow();
            } else {
                EXPECT_NE(result, SQLITE_OK) << "the power went during the commit";
            }
            EXPECT_TRUE(powercut::PowerIsOff());
            Close();
            powercut::Disarm();
            // The point is the seed too, so a failing torn image can be made again.
            powercut::ApplyCut(shadow, image, uint64_t(at));

            Open("PRAGMA synchronous = FULL;");
            // The first read of the store also rolls back a journal the cut left behind, so the
            // checks see what a next start would.
            EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
            EXPECT_EQ(Text("SELECT count(*) FROM t WHERE x = 'before'"), "1");
            const std::string after = Text("SELECT count(*) FROM t WHERE x = 'after'");
            EXPECT_TRUE(after == "0" || after == "40") << after;
            // Once the commit reached the disk, a later cut cannot take it back.
            if (image == EImage::Lost) {
                EXPECT_FALSE(committed && after == "0");
            }
            committed = committed || after == "40";
            if (at > points) {
                EXPECT_EQ(after, "40") << "a commit that ended is on the disk";
            }
            if (at == 1) {
                // SQLite writes the database pages only after syncing their journal, so before the
                // first sync even a torn image holds none of the new rows.
                EXPECT_EQ(after, "0") << "nothing of the transaction reached the disk";
            }
            Close();
        }
    }
}

TEST_F(PowerCutLayerTest, AConnectionThatNeverSyncsLosesEveryWriteSinceTheLastSync) {
    constexpr char kOff[] = "PRAGMA synchronous = OFF; PRAGMA journal_mode = PERSIST;";
    MakeStore(kOff);
    Restart();
    const QString shadow = folder + QStringLiteral("off");
    // With synchronous OFF there are no syncs to count, so writes are the points.
    Arm(0, powercut::ECountedPoint::Write, shadow);
    Open(kOff);
    ASSERT_EQ(AddRows(), SQLITE_OK);
    EXPECT_GT(powercut::PointsSoFar(), 0);
    powercut::CutNow();
    Close();
    powercut::Disarm();
    const powercut::SCutResult cut = powercut::ApplyCut(shadow, EImage::Lost, 1);
    EXPECT_GT(cut.sectorsWritten, 0);
    EXPECT_EQ(cut.sectorsKept, 0);

    Open(kOff);
    EXPECT_EQ(Text("SELECT count(*) FROM t WHERE x = 'after'"), "0") << "its commit never reached the disk";
    // MakeStore never synced this row either; it stays because a file that exists when first seen
    // counts as durable.
    EXPECT_EQ(Text("SELECT count(*) FROM t WHERE x = 'before'"), "1");
}

TEST_F(PowerCutLayerTest, TheTornImageDependsOnItsSeedAlone) {
    constexpr char kOff[] = "PRAGMA synchronous = OFF; PRAGMA journal_mode = PERSIST;";
    MakeStore(kOff);
    const QString shadow = folder + QStringLiteral("torn");
    // The same unsynced writes, three times, each torn with a seed.
    const auto tornWith = [&](uint64_t seed, powercut::SCutResult& cut) {
        // The same start each time, so the seed is the only thing that differs between the runs.
        Restart();
        Arm(0, powercut::ECountedPoint::Write, shadow);
        Open(kOff);
        EXPECT_EQ(AddRows(), SQLITE_OK);
        powercut::CutNow();
        Close();
        powercut::Disarm();
        cut = powercut::ApplyCut(shadow, EImage::Torn, seed);
        // The raw bytes are compared: a torn store need not be a sound database, and opening it
        // through SQLite could change it.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    powercut::SCutResult first;
    powercut::SCutResult again;
    powercut::SCutResult other;
    const QByteArray image = tornWith(7, first);
    EXPECT_EQ(tornWith(7, again), image);
    EXPECT_NE(tornWith(8, other), image);
    EXPECT_EQ(first.sectorsKept, again.sectorsKept);
    EXPECT_GT(first.sectorsWritten, 0);
    EXPECT_GT(first.sectorsKept, 0) << "some of the writes reached the disk";
    EXPECT_LT(first.sectorsKept, first.sectorsWritten) << "and some did not";
}

}  // namespace
