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

// The root page of the table or index `name` in the plain store.
uint32_t RootPageOf(const QString& plain, const QString& name) {
    SetPageCodec(nullptr);
    sqlite3xx::SQLite3Database db(plain);
    sqlite3xx::SQLite3Statement root =
        db.Query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(name));
    return root.IsEof() ? 0 : uint32_t(root.FieldAt(0).AsInt64());
}

class RepairOfALostRoot : public ::testing::TestWithParam<bool> {};

// A table whose root page is gone cannot be counted on its own tree, but its indexes hold one entry per row:
// when a sound one says it held none it is not named, when it held rows the count is theirs; a table whose
// indexes are gone with it may have held rows, and is named so.
TEST_P(RepairOfALostRoot, NamesTheTableOnlyWhenNothingTellsItHeldNoRow) {
    const bool scrambled = GetParam();
    struct SCase {
        const char* Table;
        const char* IndexToo;  // an index whose root page is gone as well, or none
        bool Named;
    };
    const SCase cases[] = {
        {"VideoUnit", nullptr, false},
        {"UpdateData", "sqlite_autoindex_UpdateData_1", true},
        {"PicUnit", nullptr, false},
    };
    const QString sound = SoundStore(EDbStore::Goods);
    const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
    for (const SCase& kase : cases) {
        SCOPED_TRACE(kase.Table);
        const QString table = QLatin1String(kase.Table);
        const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
        test::WriteDamagedCopy(sound, path, test::EDbFault::ZeroedRoot, table, false);
        QByteArray file = test::ReadBytes(path);
        if (kase.IndexToo != nullptr) {
            const int32_t pageSize = test::PlainPageSize(file);
            const uint32_t index = RootPageOf(sound, QLatin1String(kase.IndexToo));
            ASSERT_GT(index, 1u);
            file.replace(qsizetype(index - 1) * pageSize, pageSize, QByteArray(pageSize, '\0'));
        }
        if (scrambled)
            ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(file.constData()),
                           reinterpret_cast<uint8_t*>(file.data()), int32_t(file.size()), 0);
        test::WriteBytes(path, file);

        const test::SRepairRun run = test::RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        const test::StoredRows repaired = test::ReadStoredRows(path, scrambled ? ScrambleDbPage : nullptr);
        test::ExpectOnlyOriginalRows(repaired, original);
        const auto rowsIn = [&](const test::StoredRows& rows) {
            const auto it = rows.find(table);
            return it == rows.end() ? int64_t(0) : int64_t(it->second.size());
        };
        const int64_t before = rowsIn(original);
        EXPECT_EQ(rowsIn(repaired), before) << "every leaf of it is still in the file";
        const auto loss = std::find_if(run.Result.Losses.begin(), run.Result.Losses.end(),
                                       [&](const STableLoss& l) { return l.Table == table; });
        EXPECT_EQ(loss != run.Result.Losses.end(), kase.Named) << run.Result.Message.toStdString();
        if (loss != run.Result.Losses.end()) {
            EXPECT_EQ(loss->Before, -1) << "counted where nothing was left to count";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, RepairOfALostRoot, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Scrambled" : "Plain"); });

// Reads the SQLite varint at `at` of `bytes`, moving `at` past it.
uint64_t ReadVarint(const QByteArray& bytes, int& at) {
    uint64_t value = 0;
    for (int n = 0; n < 9; ++n) {
        const uint8_t byte = uint8_t(bytes[at++]);
        if (n == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0)
            break;
    }
    return value;
}

// A bit that flipped in a record's header can turn a text into a number: in a column of text affinity, where
// SQLite stores every number written as text, no write of the program left one. The row is left out and the
// report says that rows may have changed; every other row comes back as it was.
TEST(RepairCounts, ARowHoldingANumberInATextColumnIsLeftOutAndNamed) {
    const QString sound = SoundStore(EDbStore::Goods);
    QStringList types;
    {
        SetPageCodec(nullptr);
        sqlite3xx::SQLite3Database db(sound);
        for (sqlite3xx::SQLite3Statement info = db.Query(QStringLiteral("PRAGMA table_info(Goods)")); !info.IsEof();
             info.NextRow())
            types << info.FieldAt(2).AsString().toUpper();
    }
    const QByteArray file = test::ReadBytes(sound);
    const int32_t pageSize = test::PlainPageSize(file);
    uint32_t leaf = 0;
    for (const auto& [page, info] : test::PageKinds(sound))
        if (info.Name == QLatin1String("Goods") && info.Kind == QLatin1String("leaf") && leaf == 0)
            leaf = page;
    ASSERT_NE(leaf, 0u);
    // The first cell of the leaf: its first text of a text column, short enough for a one-byte type, becomes
    // a one-byte integer.
    const qsizetype base = qsizetype(leaf - 1) * pageSize;
    int at = (uint8_t(file[base + 8]) << 8) | uint8_t(file[base + 9]);
    const QByteArray page = file.mid(base, pageSize);
    ReadVarint(page, at);
    const int64_t rowid = int64_t(ReadVarint(page, at));
    const int headerStart = at;
    const int headerEnd = headerStart + int(ReadVarint(page, at));
    int typeAt = -1;
    for (int column = 0; at < headerEnd && column < types.size(); ++column) {
        const int here = at;
        const uint64_t type = ReadVarint(page, at);
        const bool text =
            !types[column].contains(QLatin1String("INT")) && types[column].contains(QLatin1String("TEXT"));
        if (text && at == here + 1 && type >= 15 && type % 2 == 1) {
            typeAt = here;
            break;
        }
    }
    ASSERT_GE(typeAt, 0) << "no short text in the first goods";
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        QByteArray damaged = file;
        damaged[base + typeAt] = char(1);
        if (scrambled)
            ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(damaged.constData()),
                           reinterpret_cast<uint8_t*>(damaged.data()), int32_t(damaged.size()), 0);
        const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
        test::WriteBytes(path, damaged);

        const test::SRepairRun run = test::RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
        const test::StoredRows repaired = test::ReadStoredRows(path, scrambled ? ScrambleDbPage : nullptr);
        test::ExpectOnlyOriginalRows(repaired, original);
        const auto& goods = repaired.at(QStringLiteral("Goods"));
        EXPECT_EQ(goods.count(rowid), 0u);
        EXPECT_EQ(goods.size(), original.at(QStringLiteral("Goods")).size() - 1);
        EXPECT_TRUE(run.Result.Message.contains(kMaybeChanged)) << run.Result.Message.toStdString();
    }
}

// A journal whose second half never reached the disk undoes only part of what the stopped writer did: the
// report says that rows may hold the writer's half-done changes, and the rows the writer moved that sit on
// leaves the restored tree bounds to other rowids are not put back into the table as the seller's: they
// are kept apart in the lost-and-found table and named.
TEST(RepairCounts, ATornJournalIsNamedAndTheWritersRowsTheTreeDoesNotPlaceAreKeptApart) {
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
    const test::StoredRows original = test::ReadStoredRows(SoundStore(EDbStore::Goods), nullptr);
    const test::StoredRows repaired = test::ReadStoredRows(path, nullptr);
    test::ExpectOnlyOriginalRows(repaired, original);
    const auto moved = repaired.find(QStringLiteral("Goods"));
    ASSERT_TRUE(moved != repaired.end());
    EXPECT_EQ(std::count_if(moved->second.begin(), moved->second.end(),
                            [](const auto& row) { return row.first >= 10000000; }),
              0);
    EXPECT_GT(run.Result.LostAndFound, 0);
}

}  // namespace
