// The goods store as an object: a new member's store, the version read at opening and the upgrades
// from each older layout (fixture scripts in tests/data/goodsstore), the rebuild of the two oldest
// layouts, the purge of old uploaded-content records, the connection of each thread, compaction, the
// detached store and the helpers of the import.

#include "database/UserDB.h"

#include "common/MainLanguage.h"
#include "common/XException.h"
#include "database/StoreSchemas.h"
#include "dbcommon/DbFailureLog.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/database/StoreFixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <future>
#include <thread>

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

// Latin-1 turns each byte of the log into one character, so the ASCII marks the tests look for are
// found whatever else the log holds. The log is read anew at each call, so a test sees the
// failures written up to that moment.
QString DbLogText() { return QString::fromLatin1(test::ReadBytes(GetDbFailureLogPath())); }

int CountOf(const QString& text, const QString& part) { return int(text.count(part)); }

// A set leaves the column order out of the comparison. ALTER TABLE ADD COLUMN puts a column at the
// end of its table, so an upgraded table may hold the same columns as a new one in another order.
QSet<QString> ColumnSet(const SQLite3Database& db, const QString& table) {
    const QStringList names = test::ColumnNames(db, table);
    return QSet<QString>(names.begin(), names.end());
}

QString PragmaValue(const SQLite3Database& db, const QString& pragma) {
    return db.Query(QStringLiteral("PRAGMA ") + pragma).FieldAt(0).AsString();
}

// Every table of the file has the tables and columns of a newly built goods store.
void ExpectCurrentLayout(const SQLite3Database& db) {
    // The reference is built from the current schema at run time, so a new table or column needs
    // no change here. Names of tables and columns are compared, not types, defaults or indexes. A
    // failing ASSERT leaves just this helper; the calling test goes on.
    const SQLite3Database fresh = test::NewStoreDatabase(EDbStore::Goods);
    ASSERT_EQ(test::TableNames(db), test::TableNames(fresh));
    for (const QString& table : test::TableNames(fresh))
        EXPECT_EQ(ColumnSet(db, table), ColumnSet(fresh, table)) << table.toStdString();
}

// The version is kept as text and compared as text, so "5.1" has to match to the character.
QString StoredVersion(const SQLite3Database& db) {
    return db.Query(QStringLiteral("SELECT value FROM KeyValues WHERE key = 'version'")).FieldAt(0).AsString();
}

}  // namespace

TEST(UserDB, NewMemberGetsAStoreWithTheBuiltInGroupsAndTheCurrentVersion) {
    auto store = test::OpenStore();
    ASSERT_TRUE(QFileInfo::exists(test::StoreFilePath()));
    EXPECT_EQ(store->GetOpenedVersion(), -1);  // nothing was read: the file is new
    EXPECT_EQ(store->GetMemberName(), test::TestNick());

    const SQLite3Database db = store->GetThreadConnection();
    ExpectCurrentLayout(db);
    EXPECT_EQ(StoredVersion(db), QStringLiteral("5.1"));
    // In SQLite, 2 is synchronous=FULL, and a positive cache_size counts pages, not kilobytes.
    // Both are read back as text.
    EXPECT_EQ(PragmaValue(db, QStringLiteral("synchronous")), QStringLiteral("2"));
    EXPECT_EQ(PragmaValue(db, QStringLiteral("cache_size")), QStringLiteral("65536"));

    std::vector<SGoodsGroupRow> groups;
    store->GetAllGroups(groups);
    // Keyed by id, so the order of the rows doesn't matter. As whole maps are compared, a missing
    // group fails the test just as an extra one does.
    std::map<QString, std::pair<QString, int32_t>> byId;
    for (const SGoodsGroupRow& g : groups)
        byId[g.Id] = {g.TranslationKey, g.Flags};
    // Kinds 0, 3 and 4 (root, upload and error) have ids but no row in a new store. The other
    // seven kinds are the seven rows that later tests count in GoodsGroup.
    const std::map<QString, std::pair<QString, int32_t>> expected{
        {store->GetSpecialGroupId(1), {QStringLiteral("TemplateGroup"), 7}},
        {store->GetSpecialGroupId(2), {QStringLiteral("StorageGroup"), 67}},
        {store->GetSpecialGroupId(6), {QStringLiteral("OnlineSellingGroup"), 563}},
        {store->GetSpecialGroupId(7), {QStringLiteral("OnlineStorageGroup"), 547}},
        {store->GetSpecialGroupId(8), {QStringLiteral("ContrabandGroup"), 547}},
        {store->GetSpecialGroupId(9), {QStringLiteral("QueryItemGroup"), 291}},
        {store->GetSpecialGroupId(5), {QStringLiteral("DustbinGroup"), 11}}};
    EXPECT_EQ(byId, expected);
    // Nothing failed while building.
    EXPECT_EQ(CountOf(DbLogText(), QStringLiteral("failed!")), 0);
}

TEST(UserDB, SpecialGroupKindsAndTheRootForAnyOtherKind) {
    const CUserDB detached{QString()};
    const auto& groups = CDatabaseCfg::BuiltIn().GoodsGroupSqls;
    // The position in this list is the kind number passed to GetSpecialGroupId, from 0 for the
    // root to 9 for the query items. Inserting an id in the middle would shift all the kinds after
    // it.
    const std::vector<QString> expected{
        groups.RootGroupId,       groups.TemplateGroupId, groups.StockGroupId,         groups.UploadGroupId,
        groups.ErrorGroupId,      groups.DustbinGroupId,  groups.OnlineSellingGroupId, groups.OnlineStorageGroupId,
        groups.ContrabandGroupId, groups.QueryItemGroupId};
    for (uint32_t kind = 0; kind < expected.size(); ++kind)
        EXPECT_EQ(detached.GetSpecialGroupId(kind), expected[kind]) << kind;
    // 10 is the first number past the list and 0xFFFFFFFF is what -1 becomes as uint32_t, so both
    // edges of the unknown kinds are tried.
    EXPECT_EQ(detached.GetSpecialGroupId(10), QString());
    EXPECT_EQ(detached.GetSpecialGroupId(0xFFFFFFFFu), QString());
}

TEST(UserDB, ACurrentStoreRunsTheLastStepAgainWithoutAddingAColumnTwice) {
    // The first opening creates the file and the reset lets go of that store at once, so the
    // second opening finds a finished 5.1 file and reads its version.
    test::OpenStore().reset();
    auto store = test::OpenStore();
    EXPECT_DOUBLE_EQ(store->GetOpenedVersion(), 5.1);
    EXPECT_EQ(CountOf(DbLogText(), QStringLiteral("failed!")), 0) << DbLogText().toStdString();
    EXPECT_EQ(StoredVersion(store->GetThreadConnection()), QStringLiteral("5.1"));
    EXPECT_TRUE(test::ColumnNames(store->GetThreadConnection(), QStringLiteral("Goods"))
                    .contains(QStringLiteral("PendingAddTime")));

    // A store made before the column was added gets it at its next opening, once.
    store.reset();
    {
        // The store is released before and this connection ends with the block, so nothing else
        // holds the file while its schema changes. The version row stays 5.1: the column can come
        // back only if the last step runs for an equal version too, not just for a lower one.
        SQLite3Database db = test::OpenStoreFile();
        db.Exec(QStringLiteral("ALTER TABLE Goods DROP COLUMN PendingAddTime"));
    }
    store = test::OpenStore();
    EXPECT_TRUE(test::ColumnNames(store->GetThreadConnection(), QStringLiteral("Goods"))
                    .contains(QStringLiteral("PendingAddTime")));
    // The column is back by now, so this opening meets it again. A second ADD COLUMN of the same
    // name is an error in SQLite and would show in the log.
    store.reset();
    store = test::OpenStore();
    EXPECT_EQ(CountOf(DbLogText(), QStringLiteral("failed!")), 0) << DbLogText().toStdString();
}

// One fixture script with the version its KeyValues row holds. A null skippedStep means there is
// no earlier step to look for.
struct SGoodsUpgradeCase {
    const char* script;
    double version;
    const char* skippedStep;  // a step before the version, which would fail if it ran again
};

class UserDBUpgrade : public testing::TestWithParam<SGoodsUpgradeCase> {};

TEST_P(UserDBUpgrade, RunsTheStepsFromItsVersionOnAndKeepsTheData) {
    const SGoodsUpgradeCase& c = GetParam();
    // The old file has to be in place before OpenStore, which would otherwise build a new store at
    // that path.
    test::WriteStoreFromScript(QString::fromLatin1(c.script));
    auto store = test::OpenStore();
    EXPECT_DOUBLE_EQ(store->GetOpenedVersion(), c.version);

    const SQLite3Database db = store->GetThreadConnection();
    ExpectCurrentLayout(db);
    // The row in the file has moved on to 5.1, while GetOpenedVersion still gives the version
    // found at opening.
    EXPECT_EQ(StoredVersion(db), QStringLiteral("5.1"));

    // A column a step adds that is already there (a later step's table made with it, the last step run
    // again) is not added twice, so nothing fails.
    const QString log = DbLogText();
    EXPECT_EQ(CountOf(log, QStringLiteral("failed!")), 0) << log.toStdString();
    // A step that fails is logged under its name. The named step ends at the version of the file,
    // so it would fail on a layout that already has its changes; a store at 4.5 must therefore
    // show no DB4_4ToDB4_5.
    if (c.skippedStep) {
        EXPECT_EQ(CountOf(log, QString::fromLatin1(c.skippedStep)), 0);
    }

    // The data is read through the store's own methods and not by plain SQL, so this also shows
    // that the current statements work on an upgraded file. The ASSERT on the row count stops the
    // test before goods[0] is touched when nothing was found.
    std::vector<int64_t> rowIds;
    store->GetGoodsIndexesInGroup(store->GetSpecialGroupId(2), QStringLiteral("Title"), true, rowIds);
    ASSERT_EQ(rowIds.size(), 1u);
    std::vector<SGoodsRecord> goods;
    store->GetGoodsDetailsInfo(rowIds, goods);
    EXPECT_EQ(goods[0].Title, QStringLiteral("旧宝贝"));
    EXPECT_EQ(goods[0].CategoryId, 50010850);
    EXPECT_DOUBLE_EQ(goods[0].Price, 12.5);
    SUserInfo info;
    store->GetUserInfo(QStringLiteral("seller"), info);
    EXPECT_EQ(info.PicCount, 5);
    EXPECT_EQ(info.SkuPicCount, 24);
}

// 4.1 is the oldest layout here that is upgraded in place. The 4.0 and 2.0 files take the other
// path, the rebuild tested by UserDBOldLayout.
INSTANTIATE_TEST_SUITE_P(Layouts, UserDBUpgrade,
                         testing::Values(
                             // Step 4 creates the uploaded-content table with its NumberId already, so step 6 meets it.
                             SGoodsUpgradeCase{"layout_4_1.sql", 4.1, nullptr},
                             SGoodsUpgradeCase{"layout_4_5.sql", 4.5, "DB4_4ToDB4_5"},
                             SGoodsUpgradeCase{"layout_5_0.sql", 5.0, "DB4_9ToDB5_0"}));

// extraSql spoils an otherwise complete 5.0 store so that its version can't be read. The name
// becomes the suffix of the test, so it must be letters and digits and differ between cases.
struct SUnreadVersionCase {
    const char* name;
    const char* extraSql;
};

class UserDBUnreadVersion : public testing::TestWithParam<SUnreadVersionCase> {};

TEST_P(UserDBUnreadVersion, LeavesTheFileAsItIs) {
    // The 5.0 layout is chosen because its SkuUnit has no Extension column yet: had an upgrade
    // step run, the column would be there.
    test::WriteStoreFromScript(QStringLiteral("layout_5_0.sql"), QString::fromLatin1(GetParam().extraSql));
    auto store = test::OpenStore();
    // An unread version gives -1, the same as a new file. Though -1 is below 4.1, it must not
    // start the rebuild for old layouts, so no old file path may be set.
    EXPECT_EQ(store->GetOpenedVersion(), -1);
    EXPECT_TRUE(store->GetOldFilePath().isEmpty());
    EXPECT_FALSE(test::ColumnNames(store->GetThreadConnection(), QStringLiteral("SkuUnit"))
                     .contains(QStringLiteral("Extension")));
    EXPECT_EQ(CountOf(DbLogText(), QStringLiteral("failed!")), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, UserDBUnreadVersion,
                         testing::Values(SUnreadVersionCase{"NoVersionRow", "DELETE FROM KeyValues"},
                                         SUnreadVersionCase{"NoKeyValuesTable", "DROP TABLE KeyValues"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SOldLayoutCase {
    const char* script;
    double version;
};

class UserDBOldLayout : public testing::TestWithParam<SOldLayoutCase> {
protected:
    // The runner is static and outlives the test, while the lambda installed below holds
    // references to the test's locals. Clearing it here, which also happens after a failed ASSERT,
    // keeps a later opening from calling into dead variables.
    void TearDown() override { CUserDB::InstallMigrationRunner({}); }
};

TEST_P(UserDBOldLayout, MovesTheFileAsideBuildsANewStoreAndRunsTheMigration) {
    test::WriteStoreFromScript(QString::fromLatin1(GetParam().script));
    int runs = 0;
    QString title;
    // Starts at -1 so that the 0 expected below proves the worker ran and found an empty table.
    int64_t goodsSeenByWorker = -1;
    QString oldTitleSeenByWorker;
    // Installed before OpenStore, because the runner is called during the opening. It runs to its
    // end there, so the captured values are ready as soon as OpenStore returns.
    CUserDB::InstallMigrationRunner([&](CUserDB& store, const QString& dialogTitle) {
        ++runs;
        title = dialogTitle;
        // The worker works on the new store through its spare connection and reads the old file.
        std::thread worker([&] {
            goodsSeenByWorker = test::CountRows(store.GetThreadConnection(), QStringLiteral("Goods"));
            // The old file gets a connection of its own, since the store's connections are on the
            // new file.
            SQLite3Database old(store.GetOldFilePath());
            oldTitleSeenByWorker = old.Query(QStringLiteral("SELECT Title FROM Goods")).FieldAt(0).AsString();
            old.Close();
            store.SetMigrationDone();
        });
        worker.join();  // the modal dialog returns once the worker closed it
    });

    auto store = test::OpenStore();
    EXPECT_DOUBLE_EQ(store->GetOpenedVersion(), GetParam().version);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(title, CMainLanguage::BuiltIn().Misc.ProcessBarTitle);
    EXPECT_EQ(goodsSeenByWorker, 0);
    EXPECT_EQ(oldTitleSeenByWorker, QStringLiteral("旧宝贝"));

    // The old file stays in its folder under 32 upper-case hex digits followed by User4.db. The
    // ending is the same for the 2.0 layout as for 4.0.
    const QFileInfo old(store->GetOldFilePath());
    EXPECT_TRUE(old.exists());
    EXPECT_EQ(old.absolutePath(), QFileInfo(test::StoreFilePath()).absolutePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}User4\\.db$")).match(old.fileName()).hasMatch())
        << old.fileName().toStdString();

    const SQLite3Database db = store->GetThreadConnection();
    ExpectCurrentLayout(db);
    EXPECT_EQ(StoredVersion(db), QStringLiteral("5.1"));
    // Just the built-in groups: the rebuild itself carries nothing over from the old file, that is
    // left to the migration.
    EXPECT_EQ(test::CountRows(db, QStringLiteral("GoodsGroup")), 7);
    // No upgrade step ran on the rebuilt store.
    EXPECT_EQ(CountOf(DbLogText(), QStringLiteral("failed!")), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UserDBOldLayout,
                         testing::Values(SOldLayoutCase{"layout_4_0.sql", 4}, SOldLayoutCase{"layout_2_0.sql", 2}));

// No runner is installed here, so opening must get through the rebuild without one and still leave
// the old file for later use.
TEST(UserDB, WithoutAMigrationTheOldFileStaysAsideAndTheNewStoreStartsEmpty) {
    test::WriteStoreFromScript(QStringLiteral("layout_4_0.sql"));
    auto store = test::OpenStore();
    EXPECT_EQ(store->GetOpenedVersion(), 4);
    EXPECT_TRUE(QFileInfo::exists(store->GetOldFilePath()));
    EXPECT_EQ(test::CountRows(store->GetThreadConnection(), QStringLiteral("Goods")), 0);
}

TEST(UserDB, OpeningDropsUploadedContentRecordsOlderThanThirtyDays) {
    {
        auto store = test::OpenStore();
        // Taken once, so both rows are dated from the same moment. 31 and 29 days lie a full day
        // on either side of the limit of 30, so the time the test takes can't move a row across
        // it.
        const QDateTime now = QDateTime::currentDateTime();
        SQLite3Statement insert = store->GetThreadConnection().Prepare(QStringLiteral(
            "INSERT INTO UniqueGoodsRecord (ServerId, NumberId, md5, UpdateTime) VALUES (:s, 1, 'm', :t)"));
        for (const auto& [serverId, days] :
             {std::pair{QStringLiteral("old"), 31}, std::pair{QStringLiteral("recent"), 29}}) {
            // SQLite refuses new values on a statement that has been run until it is reset.
            insert.Reset();
            insert.ParamByName(QStringLiteral("s")).BindString(serverId);
            // Times are stored as text with the year first and fixed widths, so within a century
            // the order of the text is the order of time.
            insert.ParamByName(QStringLiteral("t"))
                .BindString(now.addDays(-days).toString(QStringLiteral("yy-MM-dd, HH:mm:ss")));
            insert.Execute();
        }
    }
    // The block above has ended the statement and the first store, so this is a real second
    // opening, and the purge happens in it. The two rows differ in id and age alone, so age
    // decides which one is left.
    auto store = test::OpenStore();
    std::map<QString, QString> md5s;
    store->GetUniqueGoodsMd5ByServerId(md5s);
    EXPECT_EQ(md5s, (std::map<QString, QString>{{QStringLiteral("recent"), QStringLiteral("m")}}));
}

TEST(UserDB, OneWorkerKeepsItsSpareAndASecondWorkerGetsAnotherWithoutClosingTheFirst) {
    auto store = test::OpenStore();
    const SQLite3Database main = store->GetThreadConnection();
    EXPECT_EQ(store->GetThreadConnection().get(), main.get());

    // Copies of a database object share one handle. Holding A's and B's here keeps those handles
    // alive, so their addresses can't be reused by a later connection and comparing pointers means
    // something.
    SQLite3Database heldByA;
    sqlite3xx::SQLite3DatabaseHandle* againByA = nullptr;
    // Kept as a bare address, for comparison alone. It must not be dereferenced, as nothing here
    // keeps that connection alive.
    sqlite3xx::SQLite3DatabaseHandle* afterBByA = nullptr;
    SQLite3Database heldByB;
    // The promises fix the order: A takes its spare twice, then B asks for one, then A asks again.
    // Without them B might come first, or A's last call might come before B's, and the comparisons
    // below would not hold.
    std::promise<void> aHasItsSpare;
    std::promise<void> bIsDone;
    std::promise<void> aIsDone;
    std::thread a([&] {
        heldByA = store->GetThreadConnection();
        againByA = store->GetThreadConnection().get();
        aHasItsSpare.set_value();
        bIsDone.get_future().wait();  // A stays alive, so B is another thread
        afterBByA = store->GetThreadConnection().get();
        aIsDone.set_value();
    });
    aHasItsSpare.get_future().wait();
    std::thread b([&] {
        heldByB = store->GetThreadConnection();
        bIsDone.set_value();
    });
    b.join();
    aIsDone.get_future().wait();
    a.join();

    EXPECT_NE(heldByA.get(), main.get());
    EXPECT_EQ(againByA, heldByA.get());
    EXPECT_NE(heldByB.get(), heldByA.get());
    EXPECT_NE(heldByB.get(), main.get());
    // A's next call after B took the spare over opens A's own again.
    EXPECT_NE(afterBByA, heldByB.get());
    EXPECT_NE(afterBByA, heldByA.get());
    // The connection A still held was never closed under it.
    ASSERT_TRUE(heldByA.IsOpen());
    EXPECT_EQ(test::CountRows(heldByA, QStringLiteral("GoodsGroup")), 7);
    // Every connection has the main connection's settings: a worker's commit is on the disk when it
    // returns, as the UI thread's is.
    for (const SQLite3Database* spare : {&heldByA, &heldByB}) {
        EXPECT_EQ(PragmaValue(*spare, QStringLiteral("synchronous")), QStringLiteral("2"));
        EXPECT_EQ(PragmaValue(*spare, QStringLiteral("cache_size")), QStringLiteral("65536"));
    }
}

TEST(UserDB, CompactionOnAWorkerLeavesTheMainConnectionOpen) {
    auto store = test::OpenStore();
    // Each description is 2000 characters of three bytes in UTF-8, so 200 rows come to about 1.2
    // million bytes, far more than the rest of the file.
    for (int i = 0; i < 200; ++i) {
        SGoodsRecord r = test::FullGoodsRecord(i);
        r.Description = QString(2000, u'描');
        store->InsertGoods(store->GetSpecialGroupId(2), r);
    }
    store->GetThreadConnection().Exec(QStringLiteral("DELETE FROM Goods"));
    // Measured after the DELETE, because deleting rows puts their pages on SQLite's free list and
    // does not by itself shrink the file. What is gained below is thus the work of the compaction.
    const qint64 before = QFileInfo(test::StoreFilePath()).size();

    SQLite3Database main = store->GetThreadConnection();
    // A temporary table lives as long as its connection: it shows whether the connection was closed.
    main.Exec(QStringLiteral("CREATE TEMP TABLE OpenMarker (x INTEGER)"));
    bool compacted = false;
    std::thread worker([&] { compacted = store->Compact(); });
    worker.join();

    EXPECT_TRUE(compacted);
    EXPECT_LT(QFileInfo(test::StoreFilePath()).size(), before);
    // The same handle is not proof enough, since a handle can be closed and opened again in place,
    // as the next test shows. The insert into the temporary table settles it.
    EXPECT_EQ(store->GetThreadConnection().get(), main.get());
    EXPECT_NO_THROW(main.Exec(QStringLiteral("INSERT INTO OpenMarker VALUES (1)")));
}

TEST(UserDB, CompactionOnTheOwnerThreadReopensTheMainConnection) {
    auto store = test::OpenStore();
    SQLite3Database main = store->GetThreadConnection();
    main.Exec(QStringLiteral("CREATE TEMP TABLE OpenMarker (x INTEGER)"));
    EXPECT_TRUE(store->Compact());
    // The object taken before the compaction stays usable, as the connection is reopened under the
    // same handle. The temporary table went with the old connection, so the insert must throw.
    EXPECT_TRUE(main.IsOpen());
    EXPECT_THROW(main.Exec(QStringLiteral("INSERT INTO OpenMarker VALUES (1)")), CXException);
    EXPECT_EQ(test::CountRows(main, QStringLiteral("GoodsGroup")), 7);
    // The reopened connection has the settings of opening again.
    EXPECT_EQ(PragmaValue(main, QStringLiteral("synchronous")), QStringLiteral("2"));
    EXPECT_EQ(PragmaValue(main, QStringLiteral("cache_size")), QStringLiteral("65536"));
    // So has a worker's spare that a compaction on the worker reopened.
    std::thread worker([&] {
        EXPECT_TRUE(store->Compact());
        const SQLite3Database spare = store->GetThreadConnection();
        EXPECT_EQ(PragmaValue(spare, QStringLiteral("synchronous")), QStringLiteral("2"));
        EXPECT_EQ(PragmaValue(spare, QStringLiteral("cache_size")), QStringLiteral("65536"));
    });
    worker.join();
}

TEST(UserDB, ADetachedStoreWorksOnTheFileItsCallerOpens) {
    CUserDB detached{QString()};
    EXPECT_EQ(detached.GetOpenedVersion(), -1);
    EXPECT_TRUE(detached.GetDatabasePath().isEmpty());
    // With no file of its own, the store hands out a closed connection. The copy shares its
    // handle, so opening it here opens it for the store as well.
    SQLite3Database spare = detached.GetThreadConnection();
    EXPECT_FALSE(spare.IsOpen());

    spare.Open(test::NewTempFolder() + QStringLiteral("import.db"));
    // A detached store builds nothing by itself, so the caller runs the statements of the goods
    // layout, in their order, before the first insert.
    for (const EDbText id : StoreBuildStatements(EDbStore::Goods).Texts)
        spare.Exec(CDatabaseCfg::BuiltIn().Text(id));
    EXPECT_EQ(detached.GetThreadConnection().get(), spare.get());

    SGoodsRecord r = test::FullGoodsRecord();
    detached.InsertGoods(QStringLiteral("G"), r);
    EXPECT_EQ(test::CountRows(spare, QStringLiteral("Goods")), 1);
    detached.ClearGoods();
    EXPECT_EQ(test::CountRows(spare, QStringLiteral("Goods")), 0);
}

TEST(UserDB, IsCurrentMemberComparesWithTheLoggedInMembersStoreExactly) {
    // Nobody is logged in yet, so even the right name is refused.
    EXPECT_FALSE(CUserDB::IsCurrentMember(test::TestNick()));
    auto store = test::OpenStore();
    // Declared after the store, so it is destroyed first and the login doesn't outlast the store
    // it points to.
    test::LoggedInStoreMember login(store.get());
    EXPECT_TRUE(CUserDB::IsCurrentMember(test::TestNick()));
    // Shows that case counts. This needs a test nick with at least one letter that changes in
    // upper case.
    EXPECT_FALSE(CUserDB::IsCurrentMember(test::TestNick().toUpper()));
    EXPECT_FALSE(CUserDB::IsCurrentMember(QString()));
}

// A copy that fails is no picture copied: it raises with both files named, where the goods would otherwise
// name a picture that is not there.
TEST(UserDB, CopyPictureFilesRaisesForACopyThatFails) {
    auto store = test::OpenStore();
    test::LoggedInStoreMember login(store.get());
    const QString source = test::NewTempFolder() + QStringLiteral("a.jpg");
    test::WriteBytes(source, "a picture");
    // A file stands where the member's picture folder belongs: nothing can be copied into it.
    QString images = CAppPathes::instance().GetUserImagesFolder(test::TestNick());
    // The folder has to go first, as a file can't take the name of an existing folder. The path
    // ends in a separator, which chop(1) removes to give the name for the file.
    test::RemoveFolder(images);
    images.chop(1);
    test::WriteBytes(images, "no folder");
    // Were the folder still there, the copy would succeed and the test would blame the wrong
    // thing, so it stops here.
    ASSERT_TRUE(QFileInfo(images).isFile());
    SUserDataImportInfo progress;
    try {
        store->CopyPictureFiles({source}, progress);
        ADD_FAILURE() << "the failed copy was passed over";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DISKERR_COPY_FILE"));
        EXPECT_TRUE(e.Desc.contains(source)) << e.Desc.toStdString();
    }
}

TEST(UserDB, CopyPictureFilesNamesEachCopyByItsContentAndNeverOverwrites) {
    auto store = test::OpenStore();
    test::LoggedInStoreMember login(store.get());
    const QString source = test::NewTempFolder();
    test::WriteBytes(source + QStringLiteral("a.jpg"), "same picture");
    test::WriteBytes(source + QStringLiteral("b.jpg"), "same picture");
    test::WriteBytes(source + QStringLiteral("c.jpg"), "another picture");
    const QString images = CAppPathes::instance().GetUserImagesFolder(test::TestNick());
    // The expected names are worked out here from the content: the MD5 in lower-case hex with .zvi
    // in place of the source's ending.
    const QString anotherMd5 =
        QString::fromLatin1(QCryptographicHash::hash("another picture", QCryptographicHash::Md5).toHex());
    const QString sameMd5 =
        QString::fromLatin1(QCryptographicHash::hash("same picture", QCryptographicHash::Md5).toHex());
    // The content does not match the name on purpose. If c.jpg were copied over it, "kept" would
    // turn into "another picture".
    test::WriteBytes(images + anotherMd5 + QStringLiteral(".zvi"), "kept");

    SUserDataImportInfo progress;
    // A source that isn't there is passed over without raising, unlike a copy that fails.
    store->CopyPictureFiles({source + QStringLiteral("a.jpg"), source + QStringLiteral("missing.jpg"),
                             source + QStringLiteral("b.jpg"), source + QStringLiteral("c.jpg")},
                            progress);
    // Each source counts as a step, whether copied or not: a.jpg is copied, missing.jpg is absent,
    // b.jpg has the same content as a.jpg and c.jpg finds its name taken. That makes four steps
    // done, so the progress reaches its end.
    EXPECT_EQ(progress.TotalSteps.load(), 4);
    EXPECT_EQ(progress.DoneSteps.load(), 4);
    EXPECT_EQ(progress.StatusText(), CMainLanguage::BuiltIn().Strings.CopyingPicture);
    EXPECT_EQ(test::ReadBytes(images + sameMd5 + QStringLiteral(".zvi")), QByteArray("same picture"));
    EXPECT_EQ(test::ReadBytes(images + anotherMd5 + QStringLiteral(".zvi")), QByteArray("kept"));
    // Two files for four sources: one shared by a.jpg and b.jpg, and the one that was there
    // before.
    EXPECT_EQ(QDir(images).entryList({QStringLiteral("*.zvi")}, QDir::Files).size(), 2);
}
