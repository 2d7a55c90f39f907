// Bytes a damage took, zeros on the disk wherever they sit in a page and whatever the store's form, or
// changed, one bit of a leaf that still reads as valid values: no row comes back holding them (NULs in
// place of a text, a scrambled store's zeros read as random characters, a digit of a price or a name
// changed), since the page's checksum no longer holds; each row left out is counted in the table's loss.

#include "mendora/RepairDatabase.h"
#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"
#include "tests/mendora/RepairFixture.h"

#include <gtest/gtest.h>

namespace {

using test::EDbFault;
using test::SoundStore;

struct SLostBytesCase {
    const char* Name;
    EDbStore Store;
    const char* Table;
    EDbFault Fault;
    bool Scrambled;  // the zeros are on the disk of a scrambled store
};

class RepairOfLostBytes : public ::testing::TestWithParam<SLostBytesCase> {};

TEST_P(RepairOfLostBytes, NoRowHoldsThemAndEveryRowLeftOutIsCounted) {
    const SLostBytesCase& lost = GetParam();
    const QString sound = SoundStore(lost.Store);
    const QString folder = test::NewTempFolder();
    const QString path = folder + QLatin1Char('/') + QFileInfo(sound).fileName();
    const QString plain = test::NewTempFolder() + QStringLiteral("/damaged.db");
    test::WriteDamagedCopy(sound, plain, lost.Fault, QLatin1String(lost.Table), false);
    test::WriteBytes(path, lost.Scrambled ? test::ScrambledWithZerosOnDisk(sound, plain) : test::ReadBytes(plain));

    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    const DbPageTransform transform = lost.Scrambled ? ScrambleDbPage : nullptr;
    EXPECT_EQ(test::IntegrityOf(path, transform), QStringLiteral("ok"));
    const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
    const test::StoredRows repaired = test::ReadStoredRows(path, transform);
    // Every row in the store's tables is the seller's own, unchanged.
    test::ExpectOnlyOriginalRows(repaired, original);
    const QString table = QLatin1String(lost.Table);
    ASSERT_TRUE(repaired.count(table));
    const int64_t missing = int64_t(original.at(table).size() - repaired.at(table).size());
    EXPECT_GT(missing, 0) << "the damage took no row";
    // The rows left out are the table's loss or kept apart, counted as such, and the report does not say
    // all came back.
    EXPECT_NE(run.Result.Message, QString::fromUtf16(kRepairDoneText));
    bool named = false;
    for (const STableLoss& loss : run.Result.Losses) {
        if (loss.Table != table)
            continue;
        named = true;
        // Lost, or what reads of it kept apart in lost_and_found.
        if (loss.Lost >= 0) {
            EXPECT_EQ(loss.Lost + loss.KeptApart, missing);
        }
    }
    EXPECT_TRUE(named) << run.Result.Message.toStdString();
}

constexpr SLostBytesCase kLostBytesCases[] = {
    {"TradesSectorsInLeafPlain", EDbStore::Trade, "Trades", EDbFault::ZeroedSector, false},
    {"TradesSectorsInLeafScrambled", EDbStore::Trade, "Trades", EDbFault::ZeroedSector, true},
    {"GoodsSectorsInLeafPlain", EDbStore::Goods, "Goods", EDbFault::ZeroedSector, false},
    {"TornLeafScrambled", EDbStore::Goods, "Goods", EDbFault::TornLeaf, true},
    {"TradesTornLeafScrambled", EDbStore::Trade, "Trades", EDbFault::TornLeaf, true},
    {"OverflowTailScrambled", EDbStore::Goods, "Goods", EDbFault::ZeroedOverflowTail, true},
    {"ZeroedPercentScrambled", EDbStore::Goods, "Goods", EDbFault::ZeroedPercent, true},
    {"GoodsFlippedBitPlain", EDbStore::Goods, "Goods", EDbFault::FlippedBitInLeaf, false},
    {"GoodsFlippedBitScrambled", EDbStore::Goods, "Goods", EDbFault::FlippedBitInLeaf, true},
    {"TradesFlippedBitPlain", EDbStore::Trade, "Trades", EDbFault::FlippedBitInLeaf, false},
    {"TradesFlippedBitScrambled", EDbStore::Trade, "Trades", EDbFault::FlippedBitInLeaf, true},
    // Zero sectors of free space must not pass for a lost sector that explains the failed checksum.
    {"TradesFlippedBitBesideFreeSpacePlain", EDbStore::Trade, "Trades", EDbFault::FlippedBitInLastLeaf, false},
    {"TradesFlippedBitBesideFreeSpaceScrambled", EDbStore::Trade, "Trades", EDbFault::FlippedBitInLastLeaf, true},
};

INSTANTIATE_TEST_SUITE_P(Damages, RepairOfLostBytes, ::testing::ValuesIn(kLostBytesCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
