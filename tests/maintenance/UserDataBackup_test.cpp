/*
 * Runs backups of a seeded store through RunUserDataWork and compares what lands on the disk, the
 * counters and the texts shown with what is expected. The later tests call the copy functions
 * directly, with a second connection holding a transaction open. Failures are provoked either by
 * real obstacles on the disk or by a copy probe that refuses a batch. The probe stays installed
 * until it is replaced by null, so a test that sets one has to clear it before the next run.
 */
#include "maintenance/UserDataBackup.h"
#include "support/TestRoot.h"

#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "maintenance/DBInOutRules.h"
#include "maintenance/ImportUserDBWork.h"
#include "tests/maintenance/UserDataFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using test::UserDataStoreTest;

// Each file holds its own name as content, so a copied picture can be recognised by its bytes. The
// folder must end in a separator, because the name is appended directly.
void UserDataBackupWritePictures(const QString& folder, const QStringList& names) {
    QDir().mkpath(folder);
    for (const QString& name : names)
        test::WriteBytes(folder + name, name.toUtf8());
}

// Folders are listed along with files, sorted by name, so an exact comparison also catches a
// leftover nobody expected.
QStringList UserDataBackupFolderFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

TEST_F(UserDataStoreTest, BackupCopiesTheStoreAndEveryPictureBesideIt) {
    // The text file is there to be left out: two of the three files are pictures, which gives the
    // two steps expected below.
    UserDataBackupWritePictures(pictureFolder,
                                {QStringLiteral("a.zvi"), QStringLiteral("b.zvi"), QStringLiteral("notes.txt")});
    const QString backup = test::NewTempFolder() + QStringLiteral("/userdb_bak.db");
    SUserDataImportInfo progress;
    ASSERT_TRUE(RunUserDataWork(Job(kUserDataBackup, backup), progress));
    EXPECT_EQ(progress.StatusText(), GetMainLanguage()->Strings.SuccessSavingDB);
    EXPECT_EQ(test::StoreTitles(backup), test::OldTitles());
    EXPECT_EQ(test::StoreIntegrity(backup), QStringLiteral("ok"));
    EXPECT_EQ(UserDataBackupFolderFiles(BackupPicturesFolder(backup)),
              (QStringList{QStringLiteral("a.zvi"), QStringLiteral("b.zvi")}));
    EXPECT_EQ(test::ReadBytes(BackupPicturesFolder(backup) + QStringLiteral("a.zvi")), QByteArray("a.zvi"));
    EXPECT_EQ(progress.TotalSteps.load(), 2);
    EXPECT_EQ(progress.DoneSteps.load(), 2);
    // Only the backup file and its pictures: no part-written file beside them.
    EXPECT_EQ(UserDataBackupFolderFiles(PathFolder(backup)),
              (QStringList{QStringLiteral("images"), QStringLiteral("userdb_bak.db")}));
}

TEST_F(UserDataStoreTest, BackupWithoutPicturesStillMakesTheImagesFolder) {
    const QString backup = test::NewTempFolder() + QStringLiteral("/bak.db");
    SUserDataImportInfo progress;
    ASSERT_TRUE(RunUserDataWork(Job(kUserDataBackup, backup), progress));
    EXPECT_TRUE(QFileInfo(BackupPicturesFolder(backup)).isDir());
    // The steps count pictures, not the copy of the store itself, so a backup without pictures has
    // a total of 0.
    EXPECT_EQ(progress.TotalSteps.load(), 0);
}

TEST_F(UserDataStoreTest, BackupOverAnExistingFileReplacesIt) {
    const QString backup = test::NewTempFolder() + QStringLiteral("/bak.db");
    // These bytes are no database, so the backup can succeed only if the old content is replaced
    // rather than opened and updated.
    test::WriteBytes(backup, QByteArray("not a database at all"));
    SUserDataImportInfo progress;
    ASSERT_TRUE(RunUserDataWork(Job(kUserDataBackup, backup), progress));
    EXPECT_EQ(test::StoreTitles(backup), test::OldTitles());
}

// Each failing step is reported as a failure, never as a saved backup, and leaves the member's data as
// they were.
TEST_F(UserDataStoreTest, AFailingBackupStepIsReportedAndLeavesTheMembersDataIntact) {
    UserDataBackupWritePictures(pictureFolder, {QStringLiteral("a.zvi"), QStringLiteral("b.zvi")});
    // Comparing the raw bytes is stricter than comparing titles: any write to the store file would
    // show.
    const QByteArray storeBefore = test::ReadBytes(test::StoreFilePath());
    enum class EStep { MissingFolder, CopyRefused, PictureUnreadable, ImagesNotAFolder };
    for (EStep step : {EStep::MissingFolder, EStep::CopyRefused, EStep::PictureUnreadable, EStep::ImagesNotAFolder}) {
        const QString folder = test::NewTempFolder();
        QString backup = folder + QStringLiteral("/bak.db");
        QString brokenPicture;
        switch (step) {
        case EStep::MissingFolder:
            backup = folder + QStringLiteral("/no/such/folder/bak.db");
            break;
        case EStep::CopyRefused:
            test::WriteBytes(backup, QByteArray("an earlier backup"));
            // Returning false refuses the batch. Refusing batch 0 of the backup copy stops it at
            // its start, while other kinds of copy would still pass.
            InstallDatabaseCopyProbe(
                [](EDatabaseCopy copy, int32_t batch) { return !(copy == EDatabaseCopy::BackupFile && batch == 0); });
            break;
        case EStep::PictureUnreadable:
            // A folder where a picture file should be: it is listed but cannot be copied.
            brokenPicture = pictureFolder + QStringLiteral("c.zvi");
            QDir().mkpath(brokenPicture);
            break;
        case EStep::ImagesNotAFolder:
            // A plain file takes the name that the pictures folder needs, so the folder cannot be
            // made.
            test::WriteBytes(folder + QStringLiteral("/images"), QByteArray("a file"));
            break;
        }
        SUserDataImportInfo progress;
        EXPECT_FALSE(RunUserDataWork(Job(kUserDataBackup, backup), progress)) << int(step);
        // The probe must go before the next step, which would otherwise fail for this step's
        // reason.
        InstallDatabaseCopyProbe(nullptr);
        // A folder left here would make the following step fail on the picture instead of on its
        // own obstacle.
        if (!brokenPicture.isEmpty())
            test::RemoveFolder(brokenPicture);
        EXPECT_NE(progress.StatusText(), GetMainLanguage()->Strings.SuccessSavingDB) << int(step);
        EXPECT_EQ(progress.ResultText(), GetMainLanguage()->Messages.BackupDBFailed) << int(step);
        if (step == EStep::CopyRefused) {
            EXPECT_EQ(test::ReadBytes(backup), QByteArray("an earlier backup")) << "the earlier file keeps its content";
            // No images folder appears either: a refused store copy ends the backup before any
            // picture is handled.
            EXPECT_EQ(UserDataBackupFolderFiles(folder), QStringList{QStringLiteral("bak.db")});
        }
        EXPECT_EQ(test::ReadBytes(test::StoreFilePath()), storeBefore) << int(step);
        EXPECT_EQ(QDir(pictureFolder).entryList({QStringLiteral("*.zvi")}, QDir::Files, QDir::Name),
                  (QStringList{QStringLiteral("a.zvi"), QStringLiteral("b.zvi")}));
    }
    EXPECT_EQ(Titles(), test::OldTitles());
}

// A page of the store fails its checksum: the backup is no backup, and the seller reads why in the damaged
// store's words, which name the repair, after the failure; no part-written copy is left, the store stays
// as it was.
TEST_F(UserDataStoreTest, ABackupOfADamagedStoreFailsNamingTheDamagedStore) {
    // This closes and reopens the store, so it has to come before the bytes are read and before
    // Job takes the store's pointer.
    DamageAGoodsPage();
    const QByteArray storeBefore = test::ReadBytes(test::StoreFilePath());
    const QString folder = test::NewTempFolder();
    const QString backup = folder + QStringLiteral("/bak.db");
    SUserDataImportInfo progress;
    EXPECT_FALSE(RunUserDataWork(Job(kUserDataBackup, backup), progress));
    EXPECT_EQ(progress.StatusText(), GetMainLanguage()->Messages.BackupDBFailed);
    // The status carries the plain failure, while the result text adds the cause on a second line.
    EXPECT_EQ(progress.ResultText(),
              GetMainLanguage()->Messages.BackupDBFailed + u'\n' + QString::fromUtf16(kDamagedStoreText));
    EXPECT_TRUE(UserDataBackupFolderFiles(folder).isEmpty());
    EXPECT_EQ(test::ReadBytes(test::StoreFilePath()), storeBefore);

    // The copy itself says so to any caller.
    QString error;
    // The same destination is used without the backup job around it, which shows that the
    // damaged-store text comes from the copy function and is not added by RunUserDataWork.
    EXPECT_FALSE(CopyDatabaseToFile(store->GetThreadConnection(), backup, EDatabaseCopy::BackupFile, error));
    EXPECT_EQ(error, QString::fromUtf16(kDamagedStoreText));
}

TEST_F(UserDataStoreTest, ACopyTakesOnlyCommittedDataWhileAnotherConnectionWrites) {
    // Another connection in the middle of a transaction: the copy holds the state before it.
    sqlite3xx::SQLite3Database writer = test::OpenStoreFile();
    // The update stays uncommitted until after the copy, so a copy that contained 'half-written'
    // would have read another connection's open transaction.
    writer.BeginTransaction();
    writer.Exec(QStringLiteral("UPDATE Goods SET Title = 'half-written'"));
    const QString copyPath = test::NewTempFolder() + QStringLiteral("/copy.db");
    QString error;
    EXPECT_TRUE(CopyDatabaseToFile(store->GetThreadConnection(), copyPath, EDatabaseCopy::BackupFile, error))
        << error.toStdString();
    // The rollback comes after the copy on purpose; done earlier, there would be no open write for
    // the copy to meet.
    writer.RollbackTransaction();
    writer.Close();
    EXPECT_EQ(test::StoreTitles(copyPath), test::OldTitles());
}

TEST_F(UserDataStoreTest, ACopyIntoAStoreThatAnotherConnectionKeepsLockedFailsAndChangesNothing) {
    const QString sourcePath = test::NewTempFolder() + QStringLiteral("/source.db");
    sqlite3xx::SQLite3Database source(sourcePath);
    // A single title that the store does not hold makes even a partly replaced store visible in
    // the last check.
    source.Exec(QStringLiteral("CREATE TABLE Goods (Title TEXT); INSERT INTO Goods VALUES ('other');"));
    sqlite3xx::SQLite3Database reader = test::OpenStoreFile();
    reader.BeginTransaction();
    // The unfinished query keeps a read lock on the store file, and this is what stops the copy
    // from replacing its pages.
    sqlite3xx::SQLite3Statement rows = reader.Query(QStringLiteral("SELECT Title FROM Goods"));
    QString error;
    EXPECT_FALSE(CopyDatabase(source, store->GetThreadConnection(), EDatabaseCopy::StoreReplace, error));
    EXPECT_FALSE(error.isEmpty());
    // Assigning an empty statement ends the query, so that no open statement stands in the way of
    // closing the connection.
    rows = sqlite3xx::SQLite3Statement();
    reader.RollbackTransaction();
    reader.Close();
    source.Close();
    EXPECT_EQ(Titles(), test::OldTitles());
}

}  // namespace
