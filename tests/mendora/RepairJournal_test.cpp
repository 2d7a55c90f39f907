// A hot journal beside a store is rolled back only when it is that store's: another store's journal put
// beside a sound store is kept with the backup, unapplied, and the report says so. A scrambled store's own
// journal, its images scrambled as this version writes them or plain as an earlier one did (and such a
// journal already played back plain by a SQLite without the scrambler), brings every row back; an image
// changed on the disk gives no row to the tables.

#include "dbcommon/JournalImage.h"
#include "mendora/RepairDatabase.h"
#include "mendora/RepairJob.h"
#include "mendora/RepairSwap.h"
#include "support/DamagedStores.h"
#include "tests/mendora/RepairFixture.h"
#include "tests/mendora/SealDamages.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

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

uint32_t JournalBig32(const QByteArray& bytes, qsizetype at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

// Where the images of the records the journal's headers count lie, segment by segment (each sync of the
// journal starts a segment at a sector boundary), and which pages they are of.
std::vector<std::pair<qsizetype, uint32_t>> CountedJournalImages(const QByteArray& journal, int32_t& pageSize) {
    pageSize = int32_t(JournalBig32(journal, 24));
    const qsizetype sector = JournalBig32(journal, 20);
    std::vector<std::pair<qsizetype, uint32_t>> images;
    for (qsizetype segment = 0; segment + 28 <= journal.size();) {
        const uint32_t records = JournalBig32(journal, segment + 8);
        if (JournalBig32(journal, segment) != 0xd9d505f9u || records == 0 || records == 0xFFFFFFFFu)
            break;
        for (uint32_t i = 0; i < records; ++i) {
            const qsizetype at = segment + sector + qsizetype(i) * (pageSize + 8);
            if (at + pageSize + 8 > journal.size())
                return images;
            images.emplace_back(at + 4, JournalBig32(journal, at));
        }
        const qsizetype end = segment + sector + qsizetype(records) * (pageSize + 8);
        segment = (end + sector - 1) / sector * sector;
    }
    return images;
}

// A scrambled goods store whose writer stopped in the middle of a transaction that changed every title,
// its changed pages in the file: the file and its journal at `path`, the rows committed before.
QString CrashedScrambledStore(const QString& folder, test::StoredRows& committed) {
    const QString live = test::NewTempFolder() + QStringLiteral("/live.db");
    test::WriteBytes(live, test::Scrambled(test::ReadBytes(SoundStore(EDbStore::Goods))));
    committed = test::ReadStoredRows(live, ScrambleDbPage);
    SetPageCodec(ScrambleDbPage);
    sqlite3xx::SQLite3Database writer(live);
    writer.Exec(QStringLiteral("PRAGMA cache_size = 1"));
    writer.BeginTransaction();
    writer.Exec(QStringLiteral("UPDATE Goods SET Title = 'stopped ' || Title"));
    const QString path = folder + QStringLiteral("/User4.db");
    EXPECT_TRUE(QFile::copy(live, path));
    EXPECT_TRUE(QFile::copy(live + QStringLiteral("-journal"), path + QStringLiteral("-journal")));
    writer.RollbackTransaction();
    writer.Close();
    SetPageCodec(nullptr);
    return path;
}

// Rewrites the journal's images plain, their records' checks made true for them: an earlier version's.
void MakeImagesPlain(const QString& journalPath) {
    QByteArray journal = test::ReadBytes(journalPath);
    int32_t pageSize = 0;
    const auto images = CountedJournalImages(journal, pageSize);
    ASSERT_FALSE(images.empty());
    for (const auto& [at, page] : images) {
        auto* image = reinterpret_cast<uint8_t*>(journal.data() + at);
        const uint32_t before = JournalImageSampleSum(image, pageSize);
        ASSERT_EQ(TakeJournalImage(image, pageSize, page, ScrambleDbPage), EJournalImageForm::Scrambled);
        const uint32_t sum = JournalBig32(journal, at + pageSize) + JournalImageSampleSum(image, pageSize) - before;
        for (int i = 0; i < 4; ++i)
            journal[at + pageSize + i] = char(uint8_t(sum >> (24 - 8 * i)));
    }
    test::WriteBytes(journalPath, journal);
}

enum class EJournalWay { AsWritten, EarlierVersion, EarlierVersionPlayedByTheShell };

class RepairOfAScrambledStoresJournal : public ::testing::TestWithParam<EJournalWay> {};

TEST_P(RepairOfAScrambledStoresJournal, BringsEveryCommittedRowBack) {
    const QString folder = test::NewTempFolder();
    test::StoredRows committed;
    const QString path = CrashedScrambledStore(folder, committed);
    if (GetParam() != EJournalWay::AsWritten)
        MakeImagesPlain(path + QStringLiteral("-journal"));
    if (GetParam() == EJournalWay::EarlierVersionPlayedByTheShell) {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        ASSERT_FALSE(shell.isEmpty()) << "the sqlite3 shell (Debian package sqlite3) is needed";
        QProcess::execute(shell, {path, QStringLiteral("PRAGMA integrity_check;")});
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
        // Page 1 and the pages the journal held now lie plain in the scrambled file.
        ASSERT_TRUE(test::ReadBytes(path).startsWith("SQLite format 3"));
    }
    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_TRUE(run.Result.Losses.empty()) << run.Result.Message.toStdString();
    EXPECT_EQ(run.Result.BrokenSealPages, 0) << run.Result.Message.toStdString();
    EXPECT_FALSE(run.Result.JournalSetAside);
    EXPECT_TRUE(test::ReadStoredRows(path, ScrambleDbPage) == committed) << run.Result.Message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, RepairOfAScrambledStoresJournal,
                         ::testing::Values(EJournalWay::AsWritten, EJournalWay::EarlierVersion,
                                           EJournalWay::EarlierVersionPlayedByTheShell),
                         [](const auto& info) {
                             return std::string(info.param == EJournalWay::AsWritten        ? "AsWritten"
                                                : info.param == EJournalWay::EarlierVersion ? "EarlierVersion"
                                                                                            : "PlayedByTheShell");
                         });

// A bit flipped in a journal image of a page of the goods table: played back, the page keeps the flip and
// fails its seal, so none of its rows reaches the tables; every other committed row does.
TEST(RepairJournal, AnImageChangedOnTheDiskGivesNoRowToTheTables) {
    const QString folder = test::NewTempFolder();
    test::StoredRows committed;
    const QString path = CrashedScrambledStore(folder, committed);
    const QString journalPath = path + QStringLiteral("-journal");
    QByteArray journal = test::ReadBytes(journalPath);
    int32_t pageSize = 0;
    const auto images = CountedJournalImages(journal, pageSize);
    ASSERT_GT(images.size(), 2u);
    // An image past page 1, half-way into its bytes.
    const qsizetype flipped = images[images.size() / 2].first + pageSize / 2;
    journal[flipped] = char(uint8_t(journal[flipped]) ^ 0x10);
    test::WriteBytes(journalPath, journal);

    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_GE(run.Result.BrokenSealPages, 1) << run.Result.Message.toStdString();
    EXPECT_NE(run.Result.Message, QString::fromUtf16(kRepairDoneText));
    const test::StoredRows repaired = test::ReadStoredRows(path, ScrambleDbPage);
    test::ExpectOnlyOriginalRows(repaired, committed);
    int64_t intact = 0;
    for (const auto& [table, count] : test::IntactRowCounts(path, committed, ScrambleDbPage))
        intact += count;
    int64_t all = 0;
    for (const auto& [table, rows] : committed)
        all += int64_t(rows.size());
    // Tables and lost_and_found together: every row but those the flip changed.
    EXPECT_GE(intact, all - 1);
}

}  // namespace
