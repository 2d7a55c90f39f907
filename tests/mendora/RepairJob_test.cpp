// The repair on damaged copies of real stores, plain and scrambled: what comes back is what was there,
// nothing is invented, the damaged file's bytes survive as the backup, and nothing of the work is left.

#include "mendora/RepairJob.h"
#include "mendora/RepairDatabase.h"
#include "support/DamagedStores.h"
#include "tests/mendora/RepairFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using test::EDbFault;

using test::FolderEntries;
using test::IntegrityOf;
using test::RunRepair;
using test::SRepairRun;

// The sound stores, built once for the process.
const QString& SoundStore(EDbStore store) {
    static const QString goods = test::BuildFilledStore(EDbStore::Goods, 1100);
    static const QString trades = test::BuildFilledStore(EDbStore::Trade, 10000);
    return store == EDbStore::Trade ? trades : goods;
}

struct SFaultCase {
    const char* Name;
    EDbStore Store;
    const char* Table;
    EDbFault Fault;
};

const SFaultCase kFaultCases[] = {
    {"ZeroedLeaf", EDbStore::Goods, "Goods", EDbFault::ZeroedLeaf},
    {"TornLeaf", EDbStore::Goods, "Goods", EDbFault::TornLeaf},
    {"ZeroedInterior", EDbStore::Goods, "Goods", EDbFault::ZeroedInterior},
    {"ZeroedRoot", EDbStore::Goods, "Goods", EDbFault::ZeroedRoot},
    {"CutAtPage", EDbStore::Goods, "Goods", EDbFault::CutAtPage},
    {"CutInsidePage", EDbStore::Goods, "Goods", EDbFault::CutInsidePage},
    {"BadMagic", EDbStore::Goods, "Goods", EDbFault::BadMagic},
    {"BadPageSize", EDbStore::Goods, "Goods", EDbFault::BadPageSize},
    {"BadPageCount", EDbStore::Goods, "Goods", EDbFault::BadPageCount},
    {"BrokenIndex", EDbStore::Goods, "Goods", EDbFault::BrokenIndex},
    {"TradesZeroedLeaf", EDbStore::Trade, "Trades", EDbFault::ZeroedLeaf},
    {"TradesZeroedRoot", EDbStore::Trade, "Trades", EDbFault::ZeroedRoot},
};

class RepairOfDamagedStore : public ::testing::TestWithParam<std::tuple<SFaultCase, bool>> {};

TEST_P(RepairOfDamagedStore, BringsBackEveryRowOfSoundPagesAndInventsNone) {
    const auto& [fault, scrambled] = GetParam();
    const QString sound = SoundStore(fault.Store);
    const QString folder = test::NewTempFolder();
    const QString path = folder + QFileInfo(sound).fileName().prepend(QLatin1Char('/'));
    const test::SDamagedCopy damaged =
        test::WriteDamagedCopy(sound, path, fault.Fault, QLatin1String(fault.Table), scrambled);
    const QByteArray digestBefore = test::FileDigest(path);
    const QString name = QFileInfo(path).completeBaseName();

    const SRepairRun run = RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();

    // The damaged bytes are the backup; the repaired file keeps the form and is sound; nothing else is left.
    const QString backup = folder + QStringLiteral("/Backup_") + name + QStringLiteral(".db");
    EXPECT_EQ(test::FileDigest(backup), digestBefore);
    EXPECT_EQ(FolderEntries(folder),
              QStringList({QStringLiteral("Backup_") + name + QStringLiteral(".db"), QFileInfo(path).fileName()}));
    EXPECT_EQ(DetectDbFileForm(path), scrambled ? EDbFileForm::Scrambled : EDbFileForm::Plain);
    const DbPageTransform transform = scrambled ? ScrambleDbPage : nullptr;
    EXPECT_EQ(IntegrityOf(path, transform), QStringLiteral("ok"));

    const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
    const test::StoredRows repaired = test::ReadStoredRows(path, transform);
    int64_t repairedRows = 0;
    bool allBack = true;
    for (const auto& [table, rows] : repaired) {
        repairedRows += int64_t(rows.size());
        if (table.startsWith(QLatin1String("lost_and_found")))
            continue;
        ASSERT_TRUE(original.count(table)) << table.toStdString();
        const auto& originalRows = original.at(table);
        for (const auto& [rowid, row] : rows) {
            const auto it = originalRows.find(rowid);
            ASSERT_TRUE(it != originalRows.end()) << table.toStdString() << " invented rowid " << rowid;
            EXPECT_EQ(row, it->second) << table.toStdString() << " rowid " << rowid;
        }
        allBack = allBack && rows.size() == originalRows.size();
    }
    for (const auto& [table, rows] : original)
        allBack = allBack && repaired.count(table) != 0;

    // Every row on a page the damage left alone; rows whose long text lost an overflow page excepted.
    bool overflowDamaged = false;
    const auto kinds = test::PageKinds(sound);
    for (const uint32_t page : damaged.DamagedPages)
        overflowDamaged = overflowDamaged || (kinds.count(page) && kinds.at(page).Kind == QLatin1String("overflow"));
    const auto& recovered = repaired.at(QLatin1String(fault.Table));
    for (const int64_t rowid : test::RowidsOnSoundPages(sound, QLatin1String(fault.Table), damaged.DamagedPages)) {
        if (overflowDamaged && (rowid - 1) % 7 == 0)
            continue;
        EXPECT_TRUE(recovered.count(rowid)) << "rowid " << rowid << " of a sound page is missing";
    }

    // The counts reported are the rows in the new file; the message claims nothing was lost only when so.
    EXPECT_EQ(run.Result.Copied, repairedRows);
    EXPECT_EQ(run.RowCopiedCalls, run.Result.Copied);
    EXPECT_EQ(run.RowFailedCalls, run.Result.Failed);
    EXPECT_EQ(run.TotalsCalls, 1);
    if (run.Result.Message == QString::fromUtf16(kRepairDoneText)) {
        EXPECT_TRUE(allBack) << "rows were lost but the message says none were";
    }
    for (const STableLoss& loss : run.Result.Losses) {
        if (loss.Lost >= 0 && original.count(loss.Table)) {
            EXPECT_EQ(loss.Lost, int64_t(original.at(loss.Table).size() - repaired.at(loss.Table).size()))
                << loss.Table.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, RepairOfDamagedStore,
                         ::testing::Combine(::testing::ValuesIn(kFaultCases), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "Scrambled" : "Plain");
                         });

TEST(RepairJob, UndamagedStoreComesBackWholeAndSaysSoAlone) {
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("/User4.db");
    QFile::copy(SoundStore(EDbStore::Goods), path);
    const SRepairRun run = RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done);
    EXPECT_EQ(run.Result.Message, QString::fromUtf16(kRepairDoneText));
    EXPECT_TRUE(run.TotalsCounted);
    EXPECT_EQ(run.Result.Failed, 0);
    EXPECT_EQ(test::ReadStoredRows(path, nullptr), test::ReadStoredRows(SoundStore(EDbStore::Goods), nullptr));
}

TEST(RepairJob, AFirstPageGoneLeavesTheFileAsItWasAndSaysWhy) {
    for (const bool scrambled : {false, true}) {
        const QString folder = test::NewTempFolder();
        const QString path = folder + QStringLiteral("/User4.db");
        test::WriteDamagedCopy(SoundStore(EDbStore::Goods), path, EDbFault::ZeroedFirstPage, QStringLiteral("Goods"),
                               scrambled);
        const QByteArray before = test::FileDigest(path);
        const SRepairRun run = RunRepair(path);
        EXPECT_EQ(run.Result.Outcome, ERepairOutcome::Failed);
        EXPECT_EQ(run.Result.Message, QString::fromUtf16(kUnrecognisedFileText));
        EXPECT_EQ(test::FileDigest(path), before);
        EXPECT_EQ(FolderEntries(folder), QStringList({QStringLiteral("User4.db")}));
    }
}

}  // namespace
