// A hot journal beside a store is rolled back only when it is that store's: another store's journal put
// beside a sound store is kept with the backup, unapplied, and the report says so.

#include "mendora/RepairDatabase.h"
#include "mendora/RepairJob.h"
#include "mendora/RepairSwap.h"
#include "support/DamagedStores.h"
#include "tests/mendora/RepairFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using test::SoundStore;

// The journal of a writer stopped in the middle of a transaction on another member's trade store: one that
// began as a copy of the same sound store and took a few commits since.
QByteArray AnotherStoresHotJournal() {
    SetPageCodec(nullptr);
    const QString other = test::NewTempFolder() + QStringLiteral("/Trade.db");
    EXPECT_TRUE(QFile::copy(SoundStore(EDbStore::Trade), other));
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
    QByteArray journal;
    sqlite3xx::SQLite3Database writer(other);
    for (int commit = 0; commit < 3; ++commit)
        writer.Exec(QStringLiteral("DELETE FROM Trades WHERE rowid % 10 = %1").arg(commit));
    writer.Exec(QStringLiteral("PRAGMA cache_size = 1"));
    writer.BeginTransaction();
    writer.Exec(QStringLiteral("UPDATE Trades SET rowid = rowid + 10000000 WHERE rowid % 3 = 0"));
    journal = test::ReadBytes(other + QStringLiteral("-journal"));
    writer.RollbackTransaction();
    writer.Close();
    return journal;
}

class RepairBesideAForeignJournal : public ::testing::TestWithParam<bool> {};

TEST_P(RepairBesideAForeignJournal, LeavesTheSoundStoreWholeAndKeepsTheJournalWithTheBackup) {
    const bool scrambled = GetParam();
    const QString sound = SoundStore(EDbStore::Trade);
    QByteArray file = test::ReadBytes(sound);
    if (scrambled)
        ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(file.constData()),
                       reinterpret_cast<uint8_t*>(file.data()), int32_t(file.size()), 0);
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("/Trade.db");
    test::WriteBytes(path, file);
    const QByteArray journal = AnotherStoresHotJournal();
    ASSERT_FALSE(journal.isEmpty());
    test::WriteBytes(path + QStringLiteral("-journal"), journal);
    EXPECT_EQ(
        HotJournalFit(path, scrambled ? EDbFileForm::Scrambled : EDbFileForm::Plain, path + QStringLiteral("-journal")),
        EJournalFit::Foreign);

    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_TRUE(run.Result.JournalSetAside);
    EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("日志文件")));
    // Every trade of the sound store, as it was; the journal beside the backup, byte for byte.
    EXPECT_EQ(test::ReadStoredRows(path, scrambled ? ScrambleDbPage : nullptr), test::ReadStoredRows(sound, nullptr));
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/Backup_Trade.db-journal")), journal);
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/Backup_Trade.db")), file);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
}

INSTANTIATE_TEST_SUITE_P(Forms, RepairBesideAForeignJournal, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Scrambled" : "Plain"); });

TEST(RepairJournal, TheStoresOwnHotJournalIsTakenAsItsOwn) {
    const QString folder = test::NewTempFolder();
    test::StoredRows committed;
    const QString path = test::CrashedPlainStore(folder, committed);
    EXPECT_EQ(HotJournalFit(path, EDbFileForm::Plain, path + QStringLiteral("-journal")), EJournalFit::Fits);
}

// A seller who put an earlier backup back by a copy, then repairs again: the earlier backup keeps its own
// journal, under its own name, byte for byte.
TEST(RepairJournal, ABackupPutBackByACopyKeepsItsJournal) {
    const QString folder = test::NewTempFolder();
    test::StoredRows committed;
    const QString path = test::CrashedPlainStore(folder, committed);
    ASSERT_EQ(test::RunRepair(path).Result.Outcome, ERepairOutcome::Done);
    const QString backup = folder + QStringLiteral("/Backup_User4.db");
    const QByteArray backupJournal = test::ReadBytes(backup + QStringLiteral("-journal"));
    ASSERT_FALSE(backupJournal.isEmpty());
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(backup, path));

    ASSERT_EQ(test::RunRepair(path).Result.Outcome, ERepairOutcome::Done);
    EXPECT_EQ(test::ReadBytes(backup + QStringLiteral("-journal")), backupJournal);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Backup_User4.1.db-journal")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Backup_User4.1.db")));
}

}  // namespace
