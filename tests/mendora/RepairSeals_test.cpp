// The repair of stores whose pages' checksums fail, or were never written: a foreign writer's update
// (its pages keep the seals of their old bytes), its VACUUM and zeroed checksum bytes (pages written
// without seals), a torn leaf with a digit changed elsewhere on it, and a leaf put back from before rows of
// it were deleted or before a lost update of an indexed column, random bytes in the checksum bytes of some
// pages. No row the seller does not have ever reaches the tables; every row that still decodes is in the
// tables or, named and counted, in lost_and_found; a store written without seals is read as one and said
// so.

#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"
#include "tests/mendora/RepairFixture.h"
#include "tests/mendora/SealDamages.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

const QString kTrades = QStringLiteral("Trades");

struct SSealCase {
    const char* Name;
    bool Scrambled;
};

// The rows of the repaired store: those in its own tables, and the count of all the seller's rows found in
// the tables or lost_and_found.
struct SRepaired {
    test::StoredRows Tables;
    int64_t SellersRowsKept = 0;
};

SRepaired ReadRepaired(const QString& path, bool scrambled, const test::StoredRows& seller) {
    SRepaired repaired;
    const DbPageTransform transform = scrambled ? ScrambleDbPage : nullptr;
    for (auto& [table, rows] : test::ReadStoredRows(path, transform))
        if (!table.startsWith(QLatin1String("lost_and_found")))
            repaired.Tables[table] = std::move(rows);
    for (const auto& [table, count] : test::IntactRowCounts(path, seller, transform))
        repaired.SellersRowsKept += count;
    return repaired;
}

int64_t RowCount(const test::StoredRows& rows) {
    int64_t count = 0;
    for (const auto& [table, tableRows] : rows)
        count += int64_t(tableRows.size());
    return count;
}

// Writes the damaged bytes under the store's name in a fresh folder, in the case's form.
QString DamagedStore(const QByteArray& plain, bool scrambled) {
    const QString path = test::NewTempFolder() + QStringLiteral("/Trade.db");
    test::WriteBytes(path, scrambled ? test::Scrambled(plain) : plain);
    return path;
}

TEST(RepairSeals, AForeignWritersUpdateGoesToLostAndFoundAndItsVacuumReadsAsAStoreWithoutSeals) {
    const QString& sound = test::SoundStore(EDbStore::Trade);
    const QString work = test::NewTempFolder() + QStringLiteral("/work.db");
    {
        SCOPED_TRACE("ForeignUpdate");
        const QByteArray updated = test::ForeignWriterBytes(sound, test::ForeignUpdateSql(sound, kTrades, 20), work);
        const QString path = DamagedStore(updated, false);
        const test::StoredRows seller = test::RowsUnchecked(path);
        const test::SRepairRun run = test::RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        const SRepaired repaired = ReadRepaired(path, false, seller);
        test::ExpectOnlyOriginalRows(repaired.Tables, seller);
        EXPECT_EQ(repaired.SellersRowsKept, RowCount(seller));
        EXPECT_GE(run.Result.ChangedKeptApart, 20);
        EXPECT_GT(run.Result.BrokenSealPages, 0);
        EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("可能已被改动")));
        EXPECT_TRUE(run.Result.Message.contains(run.Result.LostAndFoundTable));
    }
    for (const SSealCase& form :
         {SSealCase{"ForeignVacuum", false}, SSealCase{"ReserveZeroed", false}, SSealCase{"ReserveZeroed", true}}) {
        SCOPED_TRACE(testing::Message() << form.Name << (form.Scrambled ? ", scrambled" : ""));
        const bool vacuum = std::string(form.Name) == "ForeignVacuum";
        const QByteArray plain = vacuum ? test::ForeignWriterBytes(sound, QStringLiteral("VACUUM"), work)
                                        : test::ReserveZeroedBytes(test::ReadBytes(sound));
        const QString path = DamagedStore(plain, form.Scrambled);
        test::WriteBytes(work, plain);
        const test::StoredRows seller = test::RowsUnchecked(work);
        const test::SRepairRun run = test::RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        const SRepaired repaired = ReadRepaired(path, form.Scrambled, seller);
        // Every row back in its table, as from a store that never had seals, and said so.
        EXPECT_TRUE(repaired.Tables == seller);
        EXPECT_EQ(run.Result.LostAndFound, 0);
        EXPECT_GT(run.Result.UnsealedPages, 0);
        EXPECT_EQ(run.Result.BrokenSealPages, 0);
        EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("没有校验和"))) << run.Result.Message.toStdString();
    }
}

TEST(RepairSeals, ATornLeafWithAChangedDigitGivesNoneOfItsRowsToTheTables) {
    const QString& sound = test::SoundStore(EDbStore::Trade);
    const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
    const QByteArray plain = test::TornFlipBytes(sound, kTrades);
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        const QString path = DamagedStore(plain, scrambled);
        const test::SRepairRun run = test::RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        const SRepaired repaired = ReadRepaired(path, scrambled, original);
        // The changed row, and the other cells of the torn page, never come back as the seller's.
        test::ExpectOnlyOriginalRows(repaired.Tables, original);
        EXPECT_GT(run.Result.ChangedKeptApart, 0);
        EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("可能已被改动")));
        // Every row but the torn cells' and the changed one is kept: in its table or apart.
        EXPECT_GE(repaired.SellersRowsKept, RowCount(original) - 10);
    }
}

TEST(RepairSeals, RowsAStalePageBroughtBackThatNoSoundIndexHoldsAreKeptApart) {
    const QString& sound = test::SoundStore(EDbStore::Trade);
    const QString work = test::NewTempFolder() + QStringLiteral("/work.db");
    test::StoredRows seller;
    std::vector<int64_t> deleted;
    const QByteArray plain = test::StalePageBytes(sound, kTrades, work, seller, deleted);
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        const QString path = DamagedStore(plain, scrambled);
        const test::SRepairRun run = test::RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        const SRepaired repaired = ReadRepaired(path, scrambled, seller);
        test::ExpectOnlyOriginalRows(repaired.Tables, seller);
        for (const int64_t rowid : deleted)
            EXPECT_EQ(repaired.Tables.at(kTrades).count(rowid), 0u) << "deleted trade " << rowid << " came back";
        EXPECT_EQ(run.Result.StaleKeptApart, int64_t(deleted.size()));
        EXPECT_EQ(repaired.SellersRowsKept, RowCount(seller));
        EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("不在完好的索引中")));
    }
}

// A goods leaf put back as it was before its rows' prices changed: the store's price index holds the new
// prices, so the old rows are kept apart as possibly changed, never given back as the seller's.
TEST(RepairSeals, RowsAStalePageHoldsUnderOtherValuesThanASoundIndexAreKeptApart) {
    const QString& sound = test::SoundStore(EDbStore::Goods);
    const QString work = test::NewTempFolder() + QStringLiteral("/work.db");
    test::StoredRows seller;
    std::vector<int64_t> changed;
    const QByteArray plain =
        test::StaleIndexedBytes(sound, QStringLiteral("Goods"), QStringLiteral("Price"), work, seller, changed);
    ASSERT_GE(changed.size(), 2u);
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
        test::WriteBytes(path, scrambled ? test::Scrambled(plain) : plain);
        const test::SRepairRun run = test::RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        const SRepaired repaired = ReadRepaired(path, scrambled, seller);
        test::ExpectOnlyOriginalRows(repaired.Tables, seller);
        for (const int64_t rowid : changed)
            EXPECT_EQ(repaired.Tables.at(QStringLiteral("Goods")).count(rowid), 0u) << "stale goods " << rowid;
        // The update gave a row with a long description a new overflow chain, whose old pages the stale leaf
        // still names: such a row reads as far as its chain does, and is kept apart for that.
        EXPECT_GT(run.Result.ContradictedKeptApart, 0) << run.Result.Message.toStdString();
        EXPECT_EQ(run.Result.ContradictedKeptApart + run.Result.IncompleteKeptApart, int64_t(changed.size()))
            << run.Result.Message.toStdString();
        EXPECT_EQ(repaired.SellersRowsKept, RowCount(seller) - int64_t(changed.size()));
        EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("与完好的索引中的内容不符")))
            << run.Result.Message.toStdString();
        // Kept apart, not lost: the goods line counts them so.
        ASSERT_EQ(run.Result.Losses.size(), 1u) << run.Result.Message.toStdString();
        EXPECT_EQ(run.Result.Losses.front().Lost, 0);
        EXPECT_EQ(run.Result.Losses.front().KeptApart, int64_t(changed.size()));
    }
}

// Random bytes in the checksum bytes of one page in twenty (data untouched): a row on such a leaf, or whose
// description runs over such an overflow page, goes to lost_and_found whole, none is dropped, and the end
// text counts the pages.
TEST(RepairSeals, RandomChecksumBytesDropNoRowAndEveryRowDecodesIntoTheTablesOrLostAndFound) {
    const QString& sound = test::SoundStore(EDbStore::Goods);
    const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
    std::vector<uint32_t> pages;
    const QByteArray plain = test::ReserveRandomBytes(test::ReadBytes(sound), 20, 96, pages);
    ASSERT_GT(pages.size(), 10u);
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
        test::WriteBytes(path, scrambled ? test::Scrambled(plain) : plain);
        const test::SRepairRun run = test::RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        const SRepaired repaired = ReadRepaired(path, scrambled, original);
        test::ExpectOnlyOriginalRows(repaired.Tables, original);
        EXPECT_EQ(repaired.SellersRowsKept, RowCount(original)) << run.Result.Message.toStdString();
        EXPECT_EQ(run.Result.BrokenSealPages, int64_t(pages.size()));
        EXPECT_GT(run.Result.IncompleteKeptApart, 0) << run.Result.Message.toStdString();
        EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("有 %1 个数据页已损坏").arg(pages.size())))
            << run.Result.Message.toStdString();
    }
}

// Every page's checksum bytes zeroed (a writer that knows no checksums): nothing is dropped, every row is
// in its table, and the end text names no damaged page, only the pages without checksums.
TEST(RepairSeals, ZeroedChecksumBytesDropNoRowAndNameNoDamagedPage) {
    const QString& sound = test::SoundStore(EDbStore::Goods);
    const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
    const QByteArray plain = test::ReserveZeroedBytes(test::ReadBytes(sound));
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
        test::WriteBytes(path, scrambled ? test::Scrambled(plain) : plain);
        const test::SRepairRun run = test::RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        EXPECT_TRUE(test::ReadStoredRows(path, scrambled ? ScrambleDbPage : nullptr) == original)
            << run.Result.Message.toStdString();
        EXPECT_EQ(run.Result.BrokenSealPages, 0);
        EXPECT_TRUE(run.Result.Losses.empty()) << run.Result.Message.toStdString();
        EXPECT_FALSE(run.Result.Message.contains(QStringLiteral("损坏"))) << run.Result.Message.toStdString();
        EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("没有校验和"))) << run.Result.Message.toStdString();
    }
}

// A copy the sqlite3 shell's `.backup` made of a sealed store: its pages come over as they were, but the
// copy's header is the shell's, so page 1 fails its seal and the program refuses the copy. The repair brings
// every row back and says a page failed its checksum, never that there was nothing to repair.
TEST(RepairSeals, ACopyTheShellsBackupMadeIsNamedForItsFirstPage) {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(shell.isEmpty()) << "the sqlite3 shell (Debian package sqlite3) is needed";
    const QString& sound = test::SoundStore(EDbStore::Trade);
    const QString path = test::NewTempFolder() + QStringLiteral("/Trade.db");
    ASSERT_EQ(QProcess::execute(shell, {sound, QStringLiteral(".backup '%1'").arg(path)}), 0);
    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_TRUE(test::ReadStoredRows(path, nullptr) == test::ReadStoredRows(sound, nullptr));
    EXPECT_EQ(run.Result.BrokenSealPages, 1) << run.Result.Message.toStdString();
    EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("有 1 个数据页已损坏"))) << run.Result.Message.toStdString();
}

// A store made before pages carried checksums: the repair says it had none to check, whatever else it says.
TEST(RepairSeals, AStoreWithoutChecksumsIsSaidToHaveHadNoneToCheck) {
    const QString path = test::NewTempFolder() + QStringLiteral("/Trade.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix"),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Trades(tid INTEGER PRIMARY KEY, buyer_nick TEXT);"
                           "CREATE INDEX Trades_buyer_nick_Index ON Trades (buyer_nick);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO Trades(buyer_nick) SELECT printf('买家 %05d', i) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const test::StoredRows before = test::ReadStoredRows(path, nullptr);
    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_TRUE(test::ReadStoredRows(path, nullptr) == before);
    EXPECT_TRUE(run.Result.WithoutChecksums);
    EXPECT_NE(run.Result.Message, QString::fromUtf16(kRepairDoneText));
    EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("没有校验和"))) << run.Result.Message.toStdString();
}

}  // namespace
