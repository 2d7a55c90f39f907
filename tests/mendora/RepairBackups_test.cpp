// The backups of repeated repairs: each repair keeps the old bytes under a name of its own, and nothing an
// earlier repair (or an earlier version of the program) left beside the store is replaced or deleted.

#include "mendora/RepairJob.h"
#include "mendora/RepairSwap.h"
#include "support/DamagedStores.h"
#include "tests/mendora/RepairFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

namespace {

// Every file of the folder but the store itself and its journal, with the digest of its bytes.
std::map<QString, QByteArray> FilesBesideTheStore(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (const QString& name : test::FolderEntries(folder)) {
        if (name != QStringLiteral("User4.db") && name != QStringLiteral("User4.db-journal"))
            files[name] = test::FileDigest(folder + u'/' + name).toHex();
    }
    return files;
}

ino_t InodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

struct SRepeatCase {
    const char* Name;
    bool WithJournal;  // the first repair finds the journal of a crashed writer beside the store
};

// A seller who finds something missing after a repair and runs it again: each run's backup holds what
// the path held before that run (its journal beside it), and every file an earlier run left stays.
TEST(RepairBackups, EachRepairKeepsItsOwnBackupAndEveryEarlierOneStaysByteForByte) {
    for (const SRepeatCase& c : {SRepeatCase{"damaged store", false}, SRepeatCase{"store with a journal", true}}) {
        SCOPED_TRACE(c.Name);
        const QString folder = test::NewTempFolder();
        QString path = folder + QStringLiteral("/User4.db");
        test::StoredRows committed;
        if (c.WithJournal)
            path = test::CrashedPlainStore(folder, committed);
        else
            test::WriteDamagedCopy(test::SoundStore(EDbStore::Goods), path, test::EDbFault::ZeroedLeaf,
                                   QStringLiteral("Goods"), true);
        const SRepairPaths paths = RepairPathsFor(path);
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            const std::map<QString, QByteArray> earlier = FilesBesideTheStore(folder);
            const QByteArray atPath = test::FileDigest(path);
            const QString journal = JournalOf(path);
            const bool hadJournal = QFileInfo::exists(journal);
            const QByteArray journalBytes = test::FileDigest(journal);

            const test::SRepairRun repaired = test::RunRepair(path);
            ASSERT_EQ(repaired.Result.Outcome, ERepairOutcome::Done) << repaired.Result.Message.toStdString();

            const QString backup = BackupPathOf(paths, run);
            EXPECT_EQ(NewestBackupPath(paths), backup);
            EXPECT_EQ(test::FileDigest(backup), atPath);
            EXPECT_EQ(QFileInfo::exists(JournalOf(backup)), hadJournal);
            if (hadJournal) {
                EXPECT_EQ(test::FileDigest(JournalOf(backup)), journalBytes);
            }
            EXPECT_FALSE(QFileInfo::exists(journal));
            std::map<QString, QByteArray> now = FilesBesideTheStore(folder);
            now.erase(QFileInfo(backup).fileName());
            now.erase(QFileInfo(JournalOf(backup)).fileName());
            EXPECT_EQ(now, earlier);
            if (c.WithJournal) {
                EXPECT_EQ(test::ReadStoredRows(path, nullptr), committed);
            }
        }
        const QStringList names = {QStringLiteral("Backup_User4.1.db"), QStringLiteral("Backup_User4.2.db"),
                                   QStringLiteral("Backup_User4.db")};
        QStringList expected = names;
        if (c.WithJournal)
            expected << QStringLiteral("Backup_User4.db-journal");
        expected << QStringLiteral("User4.db");
        expected.sort();
        EXPECT_EQ(test::FolderEntries(folder), expected);
    }
}

// Backups an earlier version or the seller left, numbered with gaps, a journal whose backup is gone,
// names that only look numbered and another store's backup: the new backup takes the number above the
// highest, and not one of those files changes.
TEST(RepairBackups, ANewBackupTakesTheNumberAboveTheHighestAndLeavesEveryOtherFileAlone) {
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("/User4.db");
    test::WriteDamagedCopy(test::SoundStore(EDbStore::Goods), path, test::EDbFault::ZeroedLeaf, QStringLiteral("Goods"),
                           true);
    const QByteArray old = test::FileDigest(path);
    const QStringList others = {QStringLiteral("Backup_User4.db"),           QStringLiteral("Backup_User4.db-journal"),
                                QStringLiteral("Backup_User4.3.db-journal"), QStringLiteral("Backup_User4.07.db"),
                                QStringLiteral("Backup_User4.x.db"),         QStringLiteral("Backup_User40.db"),
                                QStringLiteral("Backup_User4.db.1"),         QStringLiteral("Backup_User4.2.db")};
    for (int i = 0; i < others.size(); ++i)
        test::WriteBytes(folder + u'/' + others[i], QByteArray(1000 + i, char('a' + i)));
    const std::map<QString, QByteArray> before = FilesBesideTheStore(folder);
    const SRepairPaths paths = RepairPathsFor(path);
    EXPECT_EQ(NewestBackupNumber(paths), 3);

    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_EQ(test::FileDigest(folder + QStringLiteral("/Backup_User4.4.db")), old);
    std::map<QString, QByteArray> after = FilesBesideTheStore(folder);
    after.erase(QStringLiteral("Backup_User4.4.db"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(NewestBackupNumber(paths), 4);
}

TEST(RepairBackups, NamesEachBackupByItsNumber) {
    const struct {
        const char* Source;
        int Number;
        const char* Backup;
    } cases[] = {
        {"/m/User4.db", 0, "/m/Backup_User4.db"},     {"/m/User4.db", 1, "/m/Backup_User4.1.db"},
        {"/m/User4.db", 12, "/m/Backup_User4.12.db"}, {"/m/Trade.db", 2, "/m/Backup_Trade.2.db"},
        {"/m/a.b/store", 0, "/m/a.b/Backup_.db"},     {"/m/a.b/store", 3, "/m/a.b/Backup_.3.db"},
        {"/m/店铺.sqlite", 1, "/m/Backup_店铺.1.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        EXPECT_EQ(BackupPathOf(RepairPathsFor(QString::fromUtf8(c.Source)), c.Number), QString::fromUtf8(c.Backup));
    }
    EXPECT_EQ(NewestBackupNumber(RepairPathsFor(test::NewTempFolder() + QStringLiteral("/User4.db"))), -1);
    EXPECT_EQ(NewestBackupPath(RepairPathsFor(test::NewTempFolder() + QStringLiteral("/User4.db"))), QString());
}

// The backup costs no copy: it is the old file itself under a second name, so the old bytes are never
// read or written again, and nothing else is left beside the store.
TEST(RepairBackups, TheBackupIsTheOldFileItselfUnderASecondName) {
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("/User4.db");
    test::WriteDamagedCopy(test::SoundStore(EDbStore::Goods), path, test::EDbFault::ZeroedLeaf, QStringLiteral("Goods"),
                           true);
    const ino_t old = InodeOf(path);
    ASSERT_NE(old, ino_t(0));
    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_EQ(InodeOf(folder + QStringLiteral("/Backup_User4.db")), old);
    EXPECT_NE(InodeOf(path), old);
    EXPECT_EQ(test::FolderEntries(folder),
              QStringList({QStringLiteral("Backup_User4.db"), QStringLiteral("User4.db")}));
}

// The copy a file system without links gets instead: the same bytes, through a partial file that is
// gone afterwards.
TEST(RepairBackups, ASyncedCopyHoldsTheSameBytes) {
    for (const qsizetype size : {qsizetype(0), qsizetype(5), qsizetype(3 << 20) + 17}) {
        SCOPED_TRACE(size);
        const QString folder = test::NewTempFolder();
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 131) % 251);
        test::WriteBytes(folder + QStringLiteral("/from.db"), bytes);
        ASSERT_TRUE(CopyFileSynced(folder + QStringLiteral("/from.db"), folder + QStringLiteral("/to.db")));
        EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/to.db")), bytes);
        EXPECT_EQ(test::FolderEntries(folder), QStringList({QStringLiteral("from.db"), QStringLiteral("to.db")}));
    }
    const QString folder = test::NewTempFolder();
    EXPECT_FALSE(CopyFileSynced(folder + QStringLiteral("/missing.db"), folder + QStringLiteral("/to.db")));
    EXPECT_TRUE(test::FolderEntries(folder).isEmpty());
}

}  // namespace
