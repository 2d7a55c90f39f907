// The counts and words of the end report are true: a count of rows before is what the store held, never
// what SQLite reads from a damaged tree, and damage whose rows may have changed is named.

#include "mendora/RepairDatabase.h"
#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"
#include "tests/mendora/RepairFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using test::SoundStore;

const QString kMaybeChanged = QStringLiteral("部分数据可能已被改动");

// The sound trade store with one leaf of its trades written over by the bytes of another leaf holding a
// different number of rows; `overwritten` gets the leaf's page.
QByteArray LeafWrittenOver(uint32_t& overwritten) {
    const QString sound = SoundStore(EDbStore::Trade);
    QByteArray file = test::ReadBytes(sound);
    const int32_t pageSize = test::PlainPageSize(file);
    std::vector<uint32_t> leaves;
    for (const auto& [page, info] : test::PageKinds(sound))
        if (info.Name == QLatin1String("Trades") && info.Kind == QLatin1String("leaf"))
            leaves.push_back(page);
    EXPECT_GE(leaves.size(), 3u);
    overwritten = leaves[leaves.size() / 2];
    uint32_t source = 0;
    for (const uint32_t page : leaves)
        if (page != overwritten && test::LeafRowids(file, page).size() != test::LeafRowids(file, overwritten).size())
            source = page;
    EXPECT_NE(source, 0u) << "every leaf holds as many rows";
    file.replace(qsizetype(overwritten - 1) * pageSize, pageSize, file.mid(qsizetype(source - 1) * pageSize, pageSize));
    return file;
}

class RepairOfALeafWrittenOver : public ::testing::TestWithParam<bool> {};

TEST_P(RepairOfALeafWrittenOver, NamesNoCountTheStoreDidNotHoldAndSaysRowsMayHaveChanged) {
    const bool scrambled = GetParam();
    uint32_t overwritten = 0;
    QByteArray file = LeafWrittenOver(overwritten);
    if (scrambled)
        ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(file.constData()),
                       reinterpret_cast<uint8_t*>(file.data()), int32_t(file.size()), 0);
    const QString path = test::NewTempFolder() + QStringLiteral("/Trade.db");
    test::WriteBytes(path, file);

    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    const test::StoredRows original = test::ReadStoredRows(SoundStore(EDbStore::Trade), nullptr);
    const test::StoredRows repaired = test::ReadStoredRows(path, scrambled ? ScrambleDbPage : nullptr);
    test::ExpectOnlyOriginalRows(repaired, original);
    const int64_t before = int64_t(original.at(QStringLiteral("Trades")).size());
    const int64_t back = int64_t(repaired.at(QStringLiteral("Trades")).size());
    ASSERT_LT(back, before);
    const auto loss = std::find_if(run.Result.Losses.begin(), run.Result.Losses.end(),
                                   [](const STableLoss& l) { return l.Table == QLatin1String("Trades"); });
    ASSERT_TRUE(loss != run.Result.Losses.end()) << run.Result.Message.toStdString();
    EXPECT_EQ(loss->Recovered, back);
    // A count it gives is the store's own; otherwise it says the count is not known.
    if (loss->Before >= 0) {
        EXPECT_EQ(loss->Before, before);
        EXPECT_EQ(loss->Lost, before - back);
    }
    EXPECT_TRUE(run.Result.Message.contains(kMaybeChanged)) << run.Result.Message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forms, RepairOfALeafWrittenOver, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Scrambled" : "Plain"); });

// A journal whose second half never reached the disk undoes only part of what the stopped writer did: the
// report says that rows may hold the writer's half-done changes.
TEST(RepairCounts, ATornJournalIsNamed) {
    SetPageCodec(nullptr);
    const QString live = test::NewTempFolder() + QStringLiteral("/User4.db");
    ASSERT_TRUE(QFile::copy(SoundStore(EDbStore::Goods), live));
    QFile::setPermissions(live, QFile::ReadOwner | QFile::WriteOwner);
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("/User4.db");
    {
        sqlite3xx::SQLite3Database writer(live);
        writer.Exec(QStringLiteral("PRAGMA cache_size = 1"));
        writer.BeginTransaction();
        writer.Exec(QStringLiteral("UPDATE Goods SET rowid = rowid + 10000000 WHERE rowid % 3 = 0"));
        test::WriteBytes(path, test::ReadBytes(live));
        const QByteArray journal = test::ReadBytes(live + QStringLiteral("-journal"));
        test::WriteBytes(path + QStringLiteral("-journal"), journal.left(journal.size() / 2));
        writer.RollbackTransaction();
        writer.Close();
    }
    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_TRUE(run.Result.JournalTorn);
    EXPECT_TRUE(run.Result.Message.contains(kMaybeChanged)) << run.Result.Message.toStdString();
}

}  // namespace
