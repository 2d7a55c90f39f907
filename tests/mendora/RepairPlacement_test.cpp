// Where the repair puts the rows it reads from pages: only into a table whose tree is known to miss them.
// Rows of pages no live tree reaches (freed pages of deleted goods, when the free list cannot be read) are
// kept apart and named, never brought back as the seller's goods.

#include "mendora/RepairDatabase.h"
#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"
#include "tests/mendora/RepairFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using test::SoundStore;

uint32_t Big32At(const QByteArray& bytes, qsizetype at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
}

// A copy of the sound goods store whose goods 200 to 500 were deleted, with their pictures and SKUs, by a
// library that leaves freed pages as they were; `left` gets the rows that stay.
QString StoreWithDeletedGoods(test::StoredRows& left) {
    const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
    EXPECT_TRUE(QFile::copy(SoundStore(EDbStore::Goods), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    SetPageCodec(nullptr);
    {
        sqlite3xx::SQLite3Database db(path);
        db.Exec(QStringLiteral("PRAGMA secure_delete = OFF"));
        for (const char* table : {"Goods", "PicUnit", "SkuUnit"})
            db.Exec(QStringLiteral("DELETE FROM \"%1\" WHERE rowid BETWEEN 200 AND 500").arg(QLatin1String(table)));
        db.Close();
    }
    left = test::ReadStoredRows(path, nullptr);
    return path;
}

enum class ELostFreeList { FirstPage, Trunk };

struct SPlacementCase {
    const char* Name;
    ELostFreeList Damage;
    bool Scrambled;
};

class RepairOfDeletedGoods : public ::testing::TestWithParam<SPlacementCase> {};

TEST_P(RepairOfDeletedGoods, NeverComeBackAsGoodsAndAreKeptApartAndNamed) {
    const SPlacementCase& damage = GetParam();
    test::StoredRows left;
    const QString plain = StoreWithDeletedGoods(left);
    QByteArray file = test::ReadBytes(plain);
    const int32_t pageSize = test::PlainPageSize(file);
    const uint32_t trunk = Big32At(file, 32);
    ASSERT_GT(Big32At(file, 36), 10u) << "the delete freed no pages";
    ASSERT_NE(trunk, 0u);
    if (damage.Damage == ELostFreeList::FirstPage)
        file.replace(0, pageSize, QByteArray(pageSize, '\0'));
    else
        file.replace(qsizetype(trunk - 1) * pageSize, pageSize, QByteArray(pageSize, '\0'));
    if (damage.Scrambled)
        ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(file.constData()),
                       reinterpret_cast<uint8_t*>(file.data()), int32_t(file.size()), 0);
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("/User4.db");
    test::WriteBytes(path, file);

    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    const DbPageTransform transform = damage.Scrambled ? ScrambleDbPage : nullptr;
    const test::StoredRows repaired = test::ReadStoredRows(path, transform);
    // Not one deleted row is among the goods, pictures or SKUs; every row that stayed is back.
    test::ExpectOnlyOriginalRows(repaired, left);
    for (const char* table : {"Goods", "PicUnit", "SkuUnit"}) {
        const QString name = QLatin1String(table);
        ASSERT_TRUE(repaired.count(name)) << table;
        EXPECT_EQ(repaired.at(name).size(), left.at(name).size()) << table;
    }
    // The rows of the freed pages are apart, counted, and the report names them with their count.
    EXPECT_GT(run.Result.LostAndFound, 0);
    EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("lost_and_found")));
    EXPECT_TRUE(run.Result.Message.contains(QString::number(run.Result.LostAndFound)));
    EXPECT_NE(run.Result.Message, QString::fromUtf16(kRepairDoneText));
    EXPECT_EQ(test::IntegrityOf(path, transform), QStringLiteral("ok"));
}

constexpr SPlacementCase kPlacementCases[] = {
    {"FirstPagePlain", ELostFreeList::FirstPage, false},
    {"FirstPageScrambled", ELostFreeList::FirstPage, true},
    {"TrunkPlain", ELostFreeList::Trunk, false},
    {"TrunkScrambled", ELostFreeList::Trunk, true},
};

INSTANTIATE_TEST_SUITE_P(FreeListLost, RepairOfDeletedGoods, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
