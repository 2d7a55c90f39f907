#include "maintenance/ImportUserDBWork.h"

#include "common/MainLanguage.h"
#include "maintenance/DBInOutRules.h"
#include "maintenance/UserDataBackup.h"
#include "tests/maintenance/UserDataFixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace {

using test::UserDataStoreTest;

QString UserDataImportOldFile() { return test::NewTempFolder() + QStringLiteral("/old.db"); }

// An old goods database whose picture and video rows carry the names given.
QString UserDataImportFileWithNames(const QStringList& pictureNames, const QStringList& previewNames) {
    // The three tables hold just the columns that the tests need; Goods stays empty.
    const QString path = UserDataImportOldFile();
    sqlite3xx::SQLite3Database db(path);
    db.Exec(
        QStringLiteral("CREATE TABLE Goods (Title TEXT); CREATE TABLE PicUnit (Name TEXT);"
                       "CREATE TABLE VideoUnit (VideoPreviewName TEXT);"));
    for (const QString& name : pictureNames) {
        sqlite3xx::SQLite3Statement insert = db.Prepare(QStringLiteral("INSERT INTO PicUnit (Name) VALUES (:Name)"));
        // Binding the name as a parameter stores it unchanged, whatever slashes, backslashes or
        // dots it contains.
        insert.ParamByName(QStringLiteral("Name")).BindString(name);
        insert.Execute();
    }
    for (const QString& name : previewNames) {
        sqlite3xx::SQLite3Statement insert =
            db.Prepare(QStringLiteral("INSERT INTO VideoUnit (VideoPreviewName) VALUES (:Name)"));
        insert.ParamByName(QStringLiteral("Name")).BindString(name);
        insert.Execute();
    }
    // Each insert statement ended with its loop pass, so the file can be closed here and is free
    // for the import to open.
    db.Close();
    return path;
}

QStringList UserDataImportNewTitles(int count) {
    QStringList titles;
    for (int i = 0; i < count; ++i)
        titles << QStringLiteral("new-%1").arg(i, 2, 10, QChar(u'0'));
    return titles;
}

TEST_F(UserDataStoreTest, MergeAddsTheImportedGoodsToTheGroupAndLeavesNoWorkingCopy) {
    SUserDataImportInfo progress;
    ASSERT_TRUE(RunUserDataWork(Job(kUserDataMerge, UserDataImportOldFile()), progress));
    EXPECT_EQ(Titles(), test::OldTitles() + UserDataImportNewTitles(25));
    EXPECT_EQ(progress.GoodsStored.load(), 25);
    EXPECT_EQ(plan.mode, 0);
    EXPECT_EQ(plan.groupId, stockId);
    EXPECT_EQ(progress.StatusText(), GetMainLanguage()->Strings.ImportDBFinish);
    EXPECT_TRUE(test::MemberFiles(QStringLiteral("Import.db")).isEmpty());
    EXPECT_TRUE(test::MemberFiles(QStringLiteral(".part")).isEmpty());
    // The store's own connection sees the new rows.
    std::vector<int64_t> rowIds;
    store->GetGoodsIndexesInGroup(stockId, QStringLiteral("rowid"), true, rowIds);
    // The 3 seeded goods and the 25 imported ones share the group.
    EXPECT_EQ(rowIds.size(), 28u);
}

TEST_F(UserDataStoreTest, AnImportRemovesWorkingCopiesThatAnEndedRunLeftButNoOtherFile) {
    const QString folder = CAppPathes::instance().GetUserFolder(test::TestNick());
    // The name is 32 hexadecimal digits followed by Import.db. The file myImport.db ends the same
    // way but lacks the digits, so the clean-up must spare it.
    const QString leftover = QStringLiteral("0123456789ABCDEF0123456789ABCDEFImport.db");
    for (const QString& name : {leftover, leftover + QStringLiteral("-journal"), QStringLiteral("myImport.db")})
        test::WriteBytes(folder + name, "left");
    SUserDataImportInfo progress;
    ASSERT_TRUE(RunUserDataWork(Job(kUserDataMerge, UserDataImportOldFile()), progress));
    EXPECT_EQ(test::MemberFiles(QStringLiteral("Import.db")), QStringList{QStringLiteral("myImport.db")});
    EXPECT_TRUE(test::MemberFiles(QStringLiteral("Import.db-journal")).isEmpty());
}

TEST_F(UserDataStoreTest, ReplaceLeavesASafetyCopyOfTheOldStoreFirstAndOneMoreEachTime) {
    SUserDataImportInfo progress;
    ASSERT_TRUE(RunUserDataWork(Job(kUserDataReplace, UserDataImportOldFile()), progress));
    EXPECT_EQ(Titles(), UserDataImportNewTitles(25));
    EXPECT_EQ(plan.mode, 1);
    QStringList copies = test::MemberFiles(QStringLiteral("User4.db"));
    // The suffix also matches the store's own file, which has to be taken out before the safety
    // copies are counted.
    copies.removeAll(QStringLiteral("User4.db"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}User4\\.db$")).match(copies.front()).hasMatch());
    const QString folder = CAppPathes::instance().GetUserFolder(test::TestNick());
    EXPECT_EQ(test::StoreTitles(folder + copies.front()), test::OldTitles());

    SUserDataImportInfo again;
    // The second run makes a safety copy under a new name instead of overwriting the first, so two
    // remain.
    ASSERT_TRUE(RunUserDataWork(Job(kUserDataReplace, UserDataImportOldFile()), again));
    copies = test::MemberFiles(QStringLiteral("User4.db"));
    copies.removeAll(QStringLiteral("User4.db"));
    EXPECT_EQ(copies.size(), 2);
}

// Every way an import can fail or be cancelled part way leaves the member's store exactly as it was.
struct SUserDataImportFailure {
    // One way to fail. A value of -1 switches that trigger off, and the other defaults describe a
    // run whose copies are all allowed and whose importer is reached.
    const char* name;
    int32_t mode;
    int failAfter = -1;
    int throwAfter = -1;
    int cancelAfter = -1;
    EDatabaseCopy refusedCopy = EDatabaseCopy::BackupFile;  // BackupFile: no copy refused
    int refusedBatch = 0;
    // False for a refusal of the working copy or the safety copy, since both are made before the
    // importer is called.
    bool importerRuns = true;
};

class UserDataImportFailures : public UserDataStoreTest, public testing::WithParamInterface<SUserDataImportFailure> {};

TEST_P(UserDataImportFailures, LeaveTheMembersStoreAsItWas) {
    const SUserDataImportFailure& failure = GetParam();
    plan.failAfter = failure.failAfter;
    plan.throwAfter = failure.throwAfter;
    plan.cancelAfter = failure.cancelAfter;
    // BackupFile serves as the mark for no refusal because neither a merge nor a replace is
    // expected to make that kind of copy.
    if (failure.refusedCopy != EDatabaseCopy::BackupFile) {
        InstallDatabaseCopyProbe([&failure](EDatabaseCopy copy, int32_t batch) {
            return !(copy == failure.refusedCopy && batch == failure.refusedBatch);
        });
    }
    SUserDataImportInfo progress;
    // Starting with true means that a raise cannot pass for an ordinary false result: the two
    // outcomes stay distinct in the checks below.
    bool result = true;
    bool raised = false;
    try {
        result = RunUserDataWork(Job(failure.mode, UserDataImportOldFile()), progress);
    } catch (const CXException&) {
        raised = true;
    }
    // Placed after the catch, so the probe is removed whether the run returned or raised.
    InstallDatabaseCopyProbe(nullptr);

    EXPECT_TRUE(raised || !result);
    // An exception from the importer passes through RunUserDataWork to the caller, but the
    // clean-up checked below must have happened all the same.
    EXPECT_EQ(raised, failure.throwAfter >= 0);
    EXPECT_EQ(plan.calls, failure.importerRuns ? 1 : 0);
    EXPECT_EQ(Titles(), test::OldTitles());
    EXPECT_EQ(test::StoreIntegrity(test::StoreFilePath()), QStringLiteral("ok"));
    EXPECT_TRUE(test::MemberFiles(QStringLiteral("Import.db")).isEmpty());
    EXPECT_TRUE(test::MemberFiles(QStringLiteral(".part")).isEmpty());
    if (failure.cancelAfter >= 0) {
        EXPECT_TRUE(progress.Cancel);
        EXPECT_EQ(progress.GoodsStored.load(), 0) << "nothing of a cancelled import is kept";
    }
    // The store still works on its own connection.
    SGoodsRecord goods;
    goods.Title = QStringLiteral("after");
    // An insert would fail if the ended run had left a lock or a half-finished replace behind.
    EXPECT_GT(store->InsertGoods(stockId, goods), 0);
}

INSTANTIATE_TEST_SUITE_P(
    UserDataImport, UserDataImportFailures,
    testing::Values(SUserDataImportFailure{"MergeImporterFailsAfterTwoBatches", kUserDataMerge, 24},
                    SUserDataImportFailure{"ReplaceImporterFailsAfterTheClear", kUserDataReplace, 15},
                    SUserDataImportFailure{"MergeImporterRaises", kUserDataMerge, -1, 12},
                    SUserDataImportFailure{"ReplaceImporterRaises", kUserDataReplace, -1, 3},
                    SUserDataImportFailure{"MergeCancelled", kUserDataMerge, -1, -1, 15},
                    SUserDataImportFailure{"ReplaceCancelled", kUserDataReplace, -1, -1, 21},
                    SUserDataImportFailure{"MergeWorkingCopyRefused", kUserDataMerge, -1, -1, -1,
                                           EDatabaseCopy::WorkingCopy, 0, false},
                    SUserDataImportFailure{"MergeStoreReplaceRefusedAtOnce", kUserDataMerge, -1, -1, -1,
                                           EDatabaseCopy::StoreReplace, 0},
                    SUserDataImportFailure{"ReplaceStoreReplaceRefusedPartWay", kUserDataReplace, -1, -1, -1,
                                           EDatabaseCopy::StoreReplace, 1},
                    SUserDataImportFailure{"ReplaceSafetyCopyRefused", kUserDataReplace, -1, -1, -1,
                                           EDatabaseCopy::SafetyCopy, 0, false}),
    [](const testing::TestParamInfo<SUserDataImportFailure>& info) { return std::string(info.param.name); });

TEST_F(UserDataStoreTest, AReplaceWhoseSafetyCopyFailsNeverClearsTheStore) {
    // Every batch of the safety copy is refused, not just the first, while other copies pass. The
    // importer must then not be called at all, because the old goods would have no copy to return
    // to.
    InstallDatabaseCopyProbe([](EDatabaseCopy copy, int32_t) { return copy != EDatabaseCopy::SafetyCopy; });
    SUserDataImportInfo progress;
    EXPECT_FALSE(RunUserDataWork(Job(kUserDataReplace, UserDataImportOldFile()), progress));
    InstallDatabaseCopyProbe(nullptr);
    EXPECT_EQ(plan.calls, 0);
    EXPECT_EQ(Titles(), test::OldTitles());
    EXPECT_EQ(progress.ResultText(), GetMainLanguage()->Messages.InsteadDBFailed);
    QStringList copies = test::MemberFiles(QStringLiteral("User4.db"));
    EXPECT_EQ(copies, QStringList{QStringLiteral("User4.db")}) << "no half-made safety copy is left";
}

TEST_F(UserDataStoreTest, AFileNamingPicturesByPathsIsRefusedBeforeTheImportStarts) {
    // Names for the two tables of one file, and whether an import may use it.
    struct SCase {
        QStringList pictures;
        QStringList previews;
        bool usable;
    };
    // A plain name of 32 hexadecimal digits. The first case pairs it with an empty name, which is
    // accepted too; the others hold a separator of either kind or a bare parent folder.
    const QString good = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    const std::vector<SCase> cases = {
        {{good, QString()}, {good}, true},
        {{QStringLiteral("../../../etc/passwd")}, {}, false},
        {{good, QStringLiteral("sub/name")}, {}, false},
        {{}, {QStringLiteral("..")}, false},
        {{}, {QStringLiteral("/abs/name")}, false},
        {{QStringLiteral("a\\..\\b")}, {}, false},
    };
    for (const SCase& item : cases) {
        const QString path = UserDataImportFileWithNames(item.pictures, item.previews);
        EXPECT_EQ(AreImportPictureNamesUsable(path), item.usable) << item.pictures.join(u',').toStdString();
        // The plan is shared by all cases, so the count starts again for each one.
        plan.calls = 0;
        SUserDataImportInfo progress;
        // The direct check above and the whole import must agree: a refused file never reaches the
        // importer.
        const bool imported = RunUserDataWork(Job(kUserDataMerge, path), progress);
        EXPECT_EQ(imported, item.usable);
        EXPECT_EQ(plan.calls, item.usable ? 1 : 0);
        if (!item.usable) {
            EXPECT_EQ(progress.ResultText(), GetMainLanguage()->Strings.UnlawfulDb);
        }
    }
    // A file that does not exist counts as usable, in keeping with the merges above that succeed
    // with a path where nothing was created.
    EXPECT_TRUE(AreImportPictureNamesUsable(test::NewTempFolder() + QStringLiteral("/missing.db")));
    EXPECT_FALSE(QFileInfo::exists(test::NewTempFolder() + QStringLiteral("/missing.db")));
}

// A file whose picture table cannot be read tells nothing of the names it holds: it is never taken for one
// without pictures. The check raises, and the import refuses the file before anything is copied.
TEST_F(UserDataStoreTest, AFileWhosePictureTableCannotBeReadIsRefusedNotTakenForOneWithoutPictures) {
    // The names are plain 32-character numbers, so nothing but the damage can cause the refusal.
    // At 6400 bytes together they exceed one page of SQLite's usual 4096 bytes and spread over
    // several leaf pages.
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("%1").arg(i, 32, 16, QChar(u'0'));
    const QString path = UserDataImportFileWithNames(names, {});
    std::vector<int64_t> pages;
    int64_t pageSize = 0;
    {
        sqlite3xx::SQLite3Database db(path);
        pages = test::StorePagesOf(db, QStringLiteral("PicUnit"), QStringLiteral("leaf"));
        pageSize = test::StorePageBytes(db);
        // The connection is closed before the file is changed, so that the check later reads the
        // page from the disk on a connection of its own.
        db.Close();
    }
    ASSERT_FALSE(pages.empty());
    // A page of the table changed on the disk, as a failing sector leaves it.
    test::FlipBitInStorePage(pages.front(), pageSize, path);
    // The direct check raises, whereas the import below turns the same damage into a false result
    // with the refusal text.
    EXPECT_THROW(AreImportPictureNamesUsable(path), CXException);
    plan.calls = 0;
    SUserDataImportInfo progress;
    EXPECT_FALSE(RunUserDataWork(Job(kUserDataMerge, path), progress));
    EXPECT_EQ(plan.calls, 0);
    EXPECT_EQ(progress.ResultText(), GetMainLanguage()->Strings.UnlawfulDb);
    EXPECT_EQ(Titles(), test::OldTitles());
}

TEST_F(UserDataStoreTest, AnImportOnAWorkerReplacesTheStoreWhileTheOwnersConnectionStaysOpen) {
    // As in the program: the UI thread owns the main connection, the worker works on the spare one.
    EXPECT_EQ(Titles(), test::OldTitles());
    // A plain bool is enough, because it is read only after the join.
    bool result = false;
    SUserDataImportInfo progress;
    std::thread worker([&] { result = RunUserDataWork(Job(kUserDataReplace, UserDataImportOldFile()), progress); });
    worker.join();
    EXPECT_TRUE(result);
    std::vector<int64_t> rowIds;
    // This reads on the thread that seeded the store, through the connection opened before the
    // replace. It must find the 25 new goods and none of the old pages it may have held.
    store->GetGoodsIndexesInGroup(stockId, QStringLiteral("rowid"), true, rowIds);
    EXPECT_EQ(rowIds.size(), 25u);
    EXPECT_EQ(test::StoreIntegrity(test::StoreFilePath()), QStringLiteral("ok"));
}

TEST_F(UserDataStoreTest, WithoutAnImporterAnImportFailsAndChangesNothing) {
    InstallOldGoodsImporter(nullptr);
    SUserDataImportInfo progress;
    EXPECT_FALSE(RunUserDataWork(Job(kUserDataMerge, UserDataImportOldFile()), progress));
    EXPECT_EQ(progress.ResultText(), GetMainLanguage()->Strings.ImportDataExcept);
    EXPECT_EQ(Titles(), test::OldTitles());
}

}  // namespace
