// The migration killed (SIGKILL) at several points: the test program runs itself again as the child that
// migrates, and the child stops at its kill point until it is killed. The member's store must then be
// whole and hold either what it held before or everything of the old file, never a mixture.

#include "OldGoodsFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <thread>

namespace {

// Thirty goods make three full batches, one for each numbered kill point. With too few, a child
// told to stop at 3 would meet no such step, run to its end and leave the new store where the
// parent expects the old one.
constexpr int kCrashGoods = 30;
// The kill points: after the first, the second and the third batch of ten, and after the run has ended.
constexpr int kCrashAfterEnd = 0;

const char* const kChildTest = "OldGoodsMigrationCrash.ChildMigratesUntilItsKillPoint";
const char* const kLayoutChildTest = "OldGoodsMigrationCrash.ChildMigratesItsOwnLayoutUntilItIsKilled";

// Each kill point has its own member, so a round never opens a store that an earlier kill has left
// behind; point 2 gives "crash2".
QString CrashNick(int point) { return QStringLiteral("crash%1").arg(point); }

// Runs this program again as the child test with the environment, waits until it has written its marker
// (it then stops where it is) and kills it (SIGKILL).
void KillChildAtItsMarker(const char* childTest, const QProcessEnvironment& env, const QString& marker) {
    QProcess child;
    child.setProcessEnvironment(env);
    // Standard output stays captured for the failure text below, while standard error goes
    // straight to the parent's own.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1").arg(QString::fromLatin1(childTest))});
    // A failed ASSERT returns from this helper alone, not from the test that called it, so the
    // callers check HasFatalFailure() before they go on.
    ASSERT_TRUE(child.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    // The marker is polled every 20 ms and for 60 s at most, so a child that hangs before its
    // marker fails the test instead of blocking it.
    while (!QFileInfo::exists(marker) && child.state() == QProcess::Running && waited.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(marker)) << child.readAllStandardOutput().toStdString();
    // The kill leaves the child no chance to run destructors or to roll anything back: the files
    // stay as they were at the marker.
    child.kill();
    // The process and its file locks must be gone before the parent opens the same store.
    ASSERT_TRUE(child.waitForFinished(10000));
}

}  // namespace

TEST(OldGoodsMigrationCrash, ChildMigratesUntilItsKillPoint) {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without the variable the test skips itself; otherwise an ordinary run of the whole program
    // would reach stopHere and hang for good.
    if (!env.contains(QStringLiteral("QM_CRASH_ROOT")))
        GTEST_SKIP() << "only run as the child of KilledMigrationLeavesTheOldOrTheNewStore";
    // The child must work in the parent's data root, so the root is set before the store opens,
    // and the check below ends the child if the setting did not take effect.
    CAppPathes::SetDataRoot(env.value(QStringLiteral("QM_CRASH_ROOT")));
    ASSERT_EQ(CAppPathes::instance().RootFolder, env.value(QStringLiteral("QM_CRASH_ROOT")));
    const int point = env.value(QStringLiteral("QM_CRASH_POINT")).toInt();
    const QString marker = env.value(QStringLiteral("QM_CRASH_MARKER"));
    // Never returns. The marker comes first because the parent kills as soon as it sees it; called
    // from the progress callback, this holds the migration at that very step.
    auto stopHere = [&] {
        test::WriteBytes(marker, "here");
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    };
    CUserDB store(env.value(QStringLiteral("QM_CRASH_NICK")));
    SUserDataImportInfo progress;
    const bool done = MigrateFromOldDB(store, env.value(QStringLiteral("QM_CRASH_OLD")),
                                       GetDatabaseCfg()->GoodsGroupSqls.StockGroupId, QStringLiteral("someone"),
                                       progress, kRestore, [&](int) {
                                           // Point 0 matches no report, since the count of done
                                           // steps is already 1 at the first one; that child goes
                                           // on to the stop after the run.
                                           if (progress.DoneSteps == point)
                                               stopHere();
                                       });
    ASSERT_TRUE(done) << progress.ResultText().toStdString();
    // Reached when the run has ended. The store object is still open when the kill comes, so the
    // finished data must be on disk without the help of its destructor.
    stopHere();
}

TEST(OldGoodsMigrationCrash, KilledMigrationLeavesTheOldOrTheNewStore) {
    const QString root = CAppPathes::instance().RootFolder;
    for (const int point : {1, 2, 3, kCrashAfterEnd}) {
        SCOPED_TRACE(point);
        const QString nick = CrashNick(point);
        const QString folder = test::NewTempFolder();
        const QString oldPath = folder + QStringLiteral("old.db");
        QString sql = test::OldV4Schema(QStringLiteral("4.8"), QStringLiteral("someone")) +
                      test::OldV4Goods(kCrashGoods, QStringLiteral("x"));
        // With i = 7 the rows are picture pic7 and SKU p:7, both of goods G7. One of each for
        // every goods makes all three counts 30 after a finished run.
        for (int i = 1; i <= kCrashGoods; ++i)
            sql += QStringLiteral(
                       "INSERT INTO PicUnit VALUES ('G%1', '', 'pc%1', 0, 0, '', 'pic%1', '', 1);"
                       "INSERT INTO SkuUnit VALUES (0, 'G%1', 1, 1.0, 'p:%1', 'o');")
                       .arg(i);
        test::WriteOldDb(oldPath, sql);
        // A picture row whose file is missing is not taken over, so each row gets a file here;
        // otherwise the count of 30 pictures could not be reached.
        for (int i = 1; i <= kCrashGoods; ++i)
            test::WriteOldPicture(oldPath, QStringLiteral("pic%1").arg(i),
                                  QByteArray("picture ") + QByteArray::number(i));

        QStringList before;
        {
            // The member's own three goods are the state that an unfinished restore has to leave.
            // The block closes this store before the child opens it.
            CUserDB store(nick);
            for (int i = 0; i < 3; ++i) {
                SGoodsRecord mine = test::FullGoodsRecord(i);
                store.InsertGoods(GetDatabaseCfg()->GoodsGroupSqls.StockGroupId, mine);
            }
            before = test::StoredTitles(store.GetThreadConnection());
        }

        // The child inherits the parent's whole environment and finds its orders in the added
        // variables; its command line carries nothing but the test filter.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString marker = folder + QStringLiteral("marker");
        env.insert(QStringLiteral("QM_CRASH_ROOT"), root);
        env.insert(QStringLiteral("QM_CRASH_NICK"), nick);
        env.insert(QStringLiteral("QM_CRASH_OLD"), oldPath);
        env.insert(QStringLiteral("QM_CRASH_POINT"), QString::number(point));
        env.insert(QStringLiteral("QM_CRASH_MARKER"), marker);
        KillChildAtItsMarker(kChildTest, env, marker);
        if (HasFatalFailure())
            return;

        // First opening after the kill: whatever the store needs to recover has to happen from
        // here on, in a process that knows nothing of the child's run.
        CUserDB store(nick);
        sqlite3xx::SQLite3Database db = store.GetThreadConnection();
        EXPECT_EQ(db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
        const QStringList titles = test::StoredTitles(db);
        const int64_t pictures = test::CountOf(db, QStringLiteral("SELECT COUNT(*) FROM PicUnit"));
        const int64_t skus = test::CountOf(db, QStringLiteral("SELECT COUNT(*) FROM SkuUnit"));
        if (point == kCrashAfterEnd) {
            // 30 and not 33: a finished restore replaces the member's own three goods.
            EXPECT_EQ(titles.size(), kCrashGoods);
            EXPECT_EQ(pictures, kCrashGoods);
            EXPECT_EQ(skus, kCrashGoods);
            // Every picture a row names is in the member's folder.
            EXPECT_EQ(QDir(CAppPathes::instance().GetUserImagesFolder(nick)).entryList(QDir::Files).size(),
                      kCrashGoods);
        } else {
            // The member's goods had no stored pictures or SKUs, so a single row in either table
            // would come from the old file and show a mixture.
            EXPECT_EQ(titles, before);
            EXPECT_EQ(pictures, 0);
            EXPECT_EQ(skus, 0);
        }
    }
}

// The store's own file in an old layout, migrated when it opens, killed in the middle of the migration:
// the next opening puts the old file back and migrates it again, so no goods stay hidden aside.
TEST(OldGoodsMigrationCrash, ChildMigratesItsOwnLayoutUntilItIsKilled) {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QM_LAYOUT_CRASH_ROOT")))
        GTEST_SKIP() << "only run as the child of AKilledLayoutMigrationIsRunAgainAtTheNextOpening";
    CAppPathes::SetDataRoot(env.value(QStringLiteral("QM_LAYOUT_CRASH_ROOT")));
    const QString nick = env.value(QStringLiteral("QM_LAYOUT_CRASH_NICK"));
    const QString marker = env.value(QStringLiteral("QM_LAYOUT_CRASH_MARKER"));
    // The runner is called while the CUserDB constructor opens a file in an old layout, so it has
    // to be installed before the store is made.
    CUserDB::InstallMigrationRunner([&](CUserDB& store, const QString&) {
        std::thread worker([&] {
            SUserDataImportInfo progress;
            MigrateFromOldDB(store, store.GetOldFilePath(), GetDatabaseCfg()->GoodsGroupSqls.StockGroupId, nick,
                             progress, kLayoutMigration, [&](int) {
                                 // Stops at the first report, when ten of the thirty goods have
                                 // gone through.
                                 if (progress.DoneSteps >= 1) {
                                     test::WriteBytes(marker, "here");
                                     for (;;)
                                         std::this_thread::sleep_for(std::chrono::seconds(1));
                                 }
                             });
        });
        // The worker never ends, so this join holds the runner, and with it the constructor below,
        // until the kill.
        worker.join();
    });
    CUserDB store(nick);
    FAIL() << "the migration should have stopped at its kill point";
}

TEST(OldGoodsMigrationCrash, AKilledLayoutMigrationIsRunAgainAtTheNextOpening) {
    const QString root = CAppPathes::instance().RootFolder;
    const QString nick = QStringLiteral("layoutcrash");
    // The old file is written before any CUserDB exists for this member, so the test has to make
    // the folder itself.
    CAppPathes::instance().MakeSureUserFolders(nick);
    const QString storePath = CAppPathes::instance().GetUserFolder(nick) + QStringLiteral("User4.db");
    test::WriteOldDb(storePath, test::OldV4Schema(QStringLiteral("4"), nick) +
                                    test::OldV4Goods(kCrashGoods, GetDatabaseCfg()->GoodsGroupSqls.StockGroupId));
    const QString marker = test::NewTempFolder() + QStringLiteral("marker");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_LAYOUT_CRASH_ROOT"), root);
    env.insert(QStringLiteral("QM_LAYOUT_CRASH_NICK"), nick);
    env.insert(QStringLiteral("QM_LAYOUT_CRASH_MARKER"), marker);
    KillChildAtItsMarker(kLayoutChildTest, env, marker);
    if (HasFatalFailure())
        return;
    // Killed: the new store is there without the goods, the old file aside, and the migration's marker.
    EXPECT_TRUE(QFileInfo::exists(storePath + QStringLiteral(".migrating")));

    int runs = 0;
    // Unlike the child's runner, this one lets the migration finish; the counter tells how often
    // the opening asked for it.
    CUserDB::InstallMigrationRunner([&runs](CUserDB& store, const QString&) {
        ++runs;
        std::thread worker([&store] { MigrateOldUserDb(store); });
        worker.join();
    });
    {
        CUserDB store(nick);
        sqlite3xx::SQLite3Database db = store.GetThreadConnection();
        EXPECT_EQ(db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
        // 30 goods: none lost with the killed run, and none stored twice by the second one.
        EXPECT_EQ(test::StoredTitles(db).size(), kCrashGoods);
        EXPECT_EQ(runs, 1);
    }
    // The runner holds a reference to the local counter, so it must be gone before this test
    // returns and some other store opens.
    CUserDB::InstallMigrationRunner(nullptr);
    EXPECT_FALSE(QFileInfo::exists(storePath + QStringLiteral(".migrating")));
    // The next opening has nothing to undo.
    CUserDB again(nick);
    EXPECT_EQ(test::StoredTitles(again.GetThreadConnection()).size(), kCrashGoods);
}

// A marker that names anything but a file the migration moved beside the store is dropped unread.
TEST(OldGoodsMigrationCrash, AMarkerNamingAnotherPlaceIsDropped) {
    const QString nick = QStringLiteral("markercheck");
    CAppPathes::instance().MakeSureUserFolders(nick);
    const QString folder = CAppPathes::instance().GetUserFolder(nick);
    {
        // One goods in a sound store is the measure: if a marker below were followed, the store
        // would be replaced and the count would no longer be 1.
        CUserDB store(nick);
        SGoodsRecord mine = test::FullGoodsRecord(1);
        store.InsertGoods(GetDatabaseCfg()->GoodsGroupSqls.StockGroupId, mine);
    }
    const QString outside = test::NewTempFolder() + QStringLiteral("AUser4.db");
    test::WriteBytes(outside, "not a store");
    // In turn: a path to the parent folder, one into a subfolder, the full path of an existing
    // file, the store's own name and an empty marker.
    for (const QString& named : {QStringLiteral("../User4.db"), QStringLiteral("sub/AUser4.db"), outside,
                                 QStringLiteral("User4.db"), QString()}) {
        test::WriteBytes(folder + QStringLiteral("User4.db.migrating"), named.toUtf8());
        // Made anew for each name, because the marker is dealt with when a store opens.
        CUserDB store(nick);
        EXPECT_EQ(test::StoredTitles(store.GetThreadConnection()).size(), 1) << named.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("User4.db.migrating")));
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
}
