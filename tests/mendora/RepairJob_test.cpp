// The repair on damaged copies of real stores, plain and scrambled: what comes back is what was there,
// nothing is invented, the damaged file's bytes survive as the backup, and nothing of the work is left.

#include "mendora/RepairJob.h"
#include "mendora/RepairDatabase.h"
#include "mendora/RepairSwap.h"
#include "mendora/SellerTableNames.h"
#include "support/DamagedStores.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/mendora/RepairFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using test::EDbFault;
using test::kFaultCases;
using test::SFaultCase;
using test::SoundStore;

using test::FolderEntries;
using test::IntegrityOf;
using test::RunRepair;
using test::SRepairRun;

class RepairOfDamagedStore : public ::testing::TestWithParam<std::tuple<SFaultCase, bool>> {};

// The line of the end text that names the goods rows of the sound store that did not come back: how many,
// and the first five titles in the order of the store's title index (their bytes; a NULL title first, empty).
QString GoodsGoneLine(const QString& sound, const test::StoredRows& original, const test::StoredRows& repaired) {
    std::vector<QByteArray> titles;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(sound.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* title = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT Title FROM Goods WHERE rowid = ?", -1, &title, nullptr), SQLITE_OK);
    const auto& back = repaired.at(QStringLiteral("Goods"));
    for (const auto& [rowid, row] : original.at(QStringLiteral("Goods"))) {
        if (back.count(rowid))
            continue;
        sqlite3_bind_int64(title, 1, rowid);
        EXPECT_EQ(sqlite3_step(title), SQLITE_ROW);
        titles.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(title, 0)),
                            sqlite3_column_bytes(title, 0));
        sqlite3_reset(title);
    }
    sqlite3_finalize(title);
    sqlite3_close(db);
    if (titles.empty())
        return QString();
    std::sort(titles.begin(), titles.end());
    QStringList named;
    for (size_t i = 0; i < titles.size() && i < 5; ++i)
        named << QStringLiteral("“%1”").arg(QString::fromUtf8(titles[i]));
    return QStringLiteral("\n有 %1 个宝贝未能恢复（%2%3）：已上传的宝贝会在下次下载宝贝时重新下载。")
        .arg(titles.size())
        .arg(named.join(QStringLiteral("、")), titles.size() > 5 ? QStringLiteral(" 等") : QString());
}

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

    // Every row on a page the damage left alone; rows whose overflow chain lost a page excepted: the long
    // texts of every seventh row, and at most one other row per overflow page lost.
    int64_t overflowDamaged = 0;
    const auto kinds = test::PageKinds(sound);
    for (const uint32_t page : damaged.DamagedPages)
        overflowDamaged += kinds.count(page) && kinds.at(page).Kind == QLatin1String("overflow");
    const auto& recovered = repaired.at(QLatin1String(fault.Table));
    int64_t missingWithOverflow = 0;
    for (const int64_t rowid : test::RowidsOnSoundPages(sound, QLatin1String(fault.Table), damaged.DamagedPages)) {
        if (overflowDamaged > 0 && (rowid - 1) % 7 == 0)
            continue;
        if (overflowDamaged > 0 && !recovered.count(rowid) && ++missingWithOverflow <= overflowDamaged)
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
    // A row missing from its table is lost or kept apart in lost_and_found, and counted as one of them.
    for (const STableLoss& loss : run.Result.Losses) {
        if (loss.Lost >= 0 && original.count(loss.Table)) {
            EXPECT_EQ(loss.Lost + loss.KeptApart,
                      int64_t(original.at(loss.Table).size() - repaired.at(loss.Table).size()))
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

// Goods the seller stored through the goods store, every fifth with a NUL character inside its description,
// enough of them for the table to span many leaf pages; returns the plain copy of the store file.
QString StoreGoodsWithNulTexts(const QString& nick) {
    {
        std::unique_ptr<CUserDB> store = test::OpenStore(nick);
        for (int i = 0; i < 240; ++i) {
            SGoodsRecord goods = test::FullGoodsRecord(i);
            goods.ClientId = QStringLiteral("NUL-%1").arg(i);
            if (i % 5 == 0)
                goods.Description = QStringLiteral("<p>尺码表") + QChar(0) + QStringLiteral("S/M/L %1</p>").arg(i);
            goods.Description += QStringLiteral("面料说明").repeated(30);
            store->StoreNewGoods(QStringLiteral("G-nul"), goods);
        }
    }
    // The store writes in the form the configuration names; the damage is written on the plain twin.
    const QString stored = test::StoreFilePath(nick);
    QByteArray bytes = test::ReadBytes(stored);
    if (DetectDbFileForm(stored) == EDbFileForm::Scrambled)
        ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(bytes.constData()),
                       reinterpret_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), 0);
    const QString plain = test::NewTempFolder() + QStringLiteral("/User4.db");
    test::WriteBytes(plain, bytes);
    return plain;
}

// A row SQLite reads without error comes back with its bytes unchanged, a NUL inside its text included,
// whether it is read through the table or, its table's root gone, from its page.
TEST(RepairJob, AStoredTextWithANulCharacterComesBackUnchanged) {
    // A member of its own per run: a repeated run stores its goods anew.
    static int runs = 0;
    const QString sound = StoreGoodsWithNulTexts(QStringLiteral("卖家nul%1").arg(++runs));
    const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
    int withNul = 0;
    // In the store's encoding, whichever it is.
    for (const auto& [rowid, row] : original.at(QStringLiteral("Goods")))
        withNul += row.contains(QByteArray("\0S/M/L", 6)) || row.contains(QByteArray("\0\0S\0/\0M\0/\0L\0", 12));
    ASSERT_EQ(withNul, 48);
    struct SCase {
        const char* Name;
        bool Damaged;
    };
    for (const SCase& kase : {SCase{"undamaged", false}, SCase{"root page zeroed", true}}) {
        SCOPED_TRACE(kase.Name);
        const QString folder = test::NewTempFolder();
        const QString path = folder + QStringLiteral("/User4.db");
        if (kase.Damaged)
            test::WriteDamagedCopy(sound, path, EDbFault::ZeroedRoot, QStringLiteral("Goods"), false);
        else
            ASSERT_TRUE(QFile::copy(sound, path));
        const SRepairRun run = RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        EXPECT_EQ(run.Result.LostAndFound, 0);
        EXPECT_EQ(test::ReadStoredRows(path, nullptr, QStringLiteral("Goods")).at(QStringLiteral("Goods")),
                  original.at(QStringLiteral("Goods")));
        if (!kase.Damaged) {
            EXPECT_EQ(run.Result.Failed, 0);
            EXPECT_EQ(run.Result.Message, QString::fromUtf16(kRepairDoneText));
        }
    }
}

// The end report names only tables that lost rows, by the names the seller knows, with the rows before
// (counted on the table's own b-tree, or on its indexes when that lost a leaf) and the rows back: damage
// every row survives is no loss, and a table that was empty before is never named.
TEST(RepairJob, TheEndReportNamesOnlyRealLossesWithTheRowsBeforeAndAfter) {
    struct SCase {
        const char* Name;
        EDbFault Fault;
        int RowsLost;    // 0 none, 1 some, 2 whatever the torn half held
        bool Countable;  // whether the table's b-tree or its indexes' can still be counted
    };
    const SCase cases[] = {
        {"an index page zeroed", EDbFault::BrokenIndex, 0, true},
        {"an interior page zeroed", EDbFault::ZeroedInterior, 0, false},
        {"a leaf page zeroed", EDbFault::ZeroedLeaf, 1, true},
        {"a leaf page torn", EDbFault::TornLeaf, 2, true},
    };
    const QString sound = SoundStore(EDbStore::Goods);
    const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
    const int64_t goodsBefore = int64_t(original.at(QStringLiteral("Goods")).size());
    for (const SCase& kase : cases) {
        SCOPED_TRACE(kase.Name);
        const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
        test::WriteDamagedCopy(sound, path, kase.Fault, QStringLiteral("Goods"), false);
        const SRepairRun run = RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        const test::StoredRows repaired = test::ReadStoredRows(path, nullptr);
        const int64_t goodsBack = int64_t(repaired.at(QStringLiteral("Goods")).size());
        EXPECT_FALSE(run.Result.Message.contains(QStringLiteral("连续读取失败过多")))
            << run.Result.Message.toStdString();
        if (kase.RowsLost == 0) {
            EXPECT_EQ(goodsBack, goodsBefore);
        }
        // The damaged page is named, and an index whose tree it was is named as made anew from the rows.
        EXPECT_EQ(run.Result.BrokenSealPages, 1);
        ASSERT_EQ(run.Result.RebuiltIndexes.size(), kase.Fault == EDbFault::BrokenIndex ? 1 : 0);
        QString damage = QStringLiteral("\n有 1 个数据页已损坏（校验和不符）。");
        if (!run.Result.RebuiltIndexes.isEmpty())
            damage += QStringLiteral("\n以下索引已损坏，已按恢复的数据重建：") + run.Result.RebuiltIndexes.front();
        if (goodsBack == goodsBefore && kase.RowsLost != 1) {
            EXPECT_EQ(repaired, original);
            EXPECT_EQ(run.Result.Message, QString::fromUtf16(kRepairDoneText) + damage);
            EXPECT_TRUE(run.Result.Losses.empty());
            continue;
        }
        ASSERT_LT(goodsBack, goodsBefore);
        ASSERT_EQ(run.Result.Losses.size(), 1u) << run.Result.Message.toStdString();
        const STableLoss& loss = run.Result.Losses.front();
        EXPECT_EQ(loss.Table, QStringLiteral("Goods"));
        EXPECT_EQ(loss.Recovered, goodsBack);
        const QString heading =
            QString::fromUtf16(kRepairDoneText) + damage + QStringLiteral("\n以下数据未能全部恢复：\n");
        // The rows of a torn leaf that still decode are kept apart, named.
        const QString apart =
            run.Result.ChangedKeptApart == 0
                ? QString()
                : QStringLiteral(
                      "\n有 %1 条数据所在的页校验和不符，可能已被改动，未放回原表，另存入表 lost_and_found，"
                      "不会被上传，请核对后自行决定")
                      .arg(run.Result.ChangedKeptApart);
        if (kase.Fault != EDbFault::TornLeaf) {
            EXPECT_EQ(run.Result.ChangedKeptApart, 0);
        }
        // The goods rows that did not come back are named by their titles, for the download to add again.
        const QString gone = GoodsGoneLine(sound, original, repaired);
        if (kase.Countable) {
            EXPECT_EQ(loss.Before, goodsBefore);
            EXPECT_EQ(loss.Lost, goodsBefore - goodsBack);
            EXPECT_EQ(run.Result.Message, heading +
                                              QStringLiteral("商品：原有 %1 条，已恢复 %2 条，丢失 %3 条")
                                                  .arg(goodsBefore)
                                                  .arg(goodsBack)
                                                  .arg(goodsBefore - goodsBack) +
                                              apart + gone);
        } else {
            EXPECT_EQ(loss.Before, -1);
            EXPECT_EQ(run.Result.Message,
                      heading + QStringLiteral("商品：已恢复 %1 条，原有数量无法统计，可能有数据丢失").arg(goodsBack) +
                          apart + gone);
        }
    }
}

QStringList SchemaObjectNames(const QString& path, DbPageTransform transform) {
    SetPageCodec(transform);
    QStringList names;
    {
        sqlite3xx::SQLite3Database db(path);
        for (sqlite3xx::SQLite3Statement list = db.Query(QStringLiteral(
                 "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
             !list.IsEof(); list.NextRow())
            names << list.FieldAt(0).AsString();
    }
    SetPageCodec(nullptr);
    names.sort();
    return names;
}

// With the cells of the schema table gone from page 1, the schema is rebuilt from the rows of it that
// other pages keep and from the store's known schema, and every row of every table comes back.
TEST(RepairJob, ASchemaPageWithItsCellsGoneIsRebuiltAndEveryRowComesBack) {
    for (const EDbStore store : {EDbStore::Goods, EDbStore::Trade}) {
        for (const bool scrambled : {false, true}) {
            SCOPED_TRACE(std::string(store == EDbStore::Goods ? "goods" : "trades") + (scrambled ? " scrambled" : ""));
            const QString sound = SoundStore(store);
            const QString path = test::NewTempFolder() + QLatin1Char('/') + QFileInfo(sound).fileName();
            test::WriteDamagedCopy(sound, path, EDbFault::HalfFirstPage,
                                   store == EDbStore::Goods ? QStringLiteral("Goods") : QStringLiteral("Trades"),
                                   scrambled);
            const SRepairRun run = RunRepair(path);
            ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
            EXPECT_TRUE(run.Result.SchemaRebuilt);
            const DbPageTransform transform = scrambled ? ScrambleDbPage : nullptr;
            EXPECT_EQ(IntegrityOf(path, transform), QStringLiteral("ok"));
            EXPECT_EQ(test::ReadStoredRows(path, transform), test::ReadStoredRows(sound, nullptr));
            EXPECT_EQ(SchemaObjectNames(path, transform), SchemaObjectNames(sound, nullptr));
            EXPECT_EQ(run.Result.LostAndFound, 0);
            EXPECT_TRUE(run.Result.Losses.empty()) << run.Result.Message.toStdString();
        }
    }
}

// The free space is asked for before anything is written, and a disk too full is said so with the space
// needed; the private copy is gone before the backup is written, so the repair never needs more than it
// asked for.
TEST(RepairJob, AsksForTheSpaceItNeedsFirstAndNeverHoldsThePrivateCopyBesideTheBackup) {
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("/User4.db");
    test::WriteDamagedCopy(SoundStore(EDbStore::Goods), path, EDbFault::ZeroedLeaf, QStringLiteral("Goods"), false);
    const QByteArray before = test::FileDigest(path);
    const qint64 size = QFileInfo(path).size();
    const qint64 needed = RepairSpaceNeeded(path);
    EXPECT_GE(needed, 2 * size);
    EXPECT_LT(needed, 3 * size);

    InstallFreeSpaceProbe([needed](const QString&) { return needed - 1; });
    const SRepairRun full = RunRepair(path);
    InstallFreeSpaceProbe(nullptr);
    EXPECT_EQ(full.Result.Outcome, ERepairOutcome::Failed);
    EXPECT_EQ(full.Result.Message, DiskFullMessage(needed, needed - 1));
    EXPECT_TRUE(full.Result.Message.contains(QString::number((needed + 1024 * 1024 - 1) / (1024 * 1024)) +
                                             QStringLiteral(" MB")));
    EXPECT_EQ(test::FileDigest(path), before);
    EXPECT_EQ(FolderEntries(folder), QStringList({QStringLiteral("User4.db")}));

    const SRepairPaths paths = RepairPathsFor(path);
    qint64 largestHeld = 0;
    bool copyBesideBackup = false;
    InstallSwapProbe([&](ESwapStep) {
        qint64 held = 0;
        for (const QString& file : {paths.Copy, paths.Temp, BackupPartOf(paths), paths.Backup})
            held += QFileInfo(file).size();
        largestHeld = std::max(largestHeld, held);
        copyBesideBackup = copyBesideBackup || QFile::exists(paths.Copy);
    });
    const SRepairRun run = RunRepair(path);
    InstallSwapProbe(nullptr);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    EXPECT_FALSE(copyBesideBackup);
    EXPECT_LE(largestHeld, needed);
}

// Progress is one share of the whole repair, from 0 at the start to the whole at the end, never going
// back, whether or not the rows could be counted: the private copy and the page scan that come before the
// totals are told too.
TEST(RepairJob, TellsItsShareDoneFromNoneToAllEvenWhenTheRowsCannotBeCounted) {
    for (const EDbFault fault : {EDbFault::ZeroedLeaf, EDbFault::HalfFirstPage}) {
        SCOPED_TRACE(fault == EDbFault::ZeroedLeaf ? "a leaf zeroed" : "the schema half zeroed");
        const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
        test::WriteDamagedCopy(SoundStore(EDbStore::Goods), path, fault, QStringLiteral("Goods"), false);
        std::vector<std::pair<int64_t, int64_t>> reports;
        size_t reportsAtTotals = 0;
        bool counted = true;
        SRepairCallbacks callbacks;
        callbacks.Progress = [&](int64_t done, int64_t total) { reports.emplace_back(done, total); };
        callbacks.Totals = [&](bool rowsCounted, int64_t) {
            counted = rowsCounted;
            reportsAtTotals = reports.size();
        };
        CRepairJob job(path, callbacks);
        ASSERT_EQ(job.Run().Outcome, ERepairOutcome::Done);
        EXPECT_FALSE(counted);
        ASSERT_GE(reports.size(), 10u);
        EXPECT_EQ(reports.front().first, 0);
        const int64_t total = reports.front().second;
        EXPECT_GT(total, 0);
        for (size_t i = 1; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].second, total);
            EXPECT_GT(reports[i].first, reports[i - 1].first);
        }
        EXPECT_EQ(reports.back().first, total);
        // Before the totals the bar has moved, and the reading of the rows still has most of it.
        ASSERT_GE(reportsAtTotals, 2u);
        EXPECT_GT(reports[reportsAtTotals - 1].first, 0);
        EXPECT_LT(reports[reportsAtTotals - 1].first, total / 2);
    }
}

// The first seconds of a large repair are its private copy and its page scan: the bar moves through both
// before any row is read, in many steps, not at once.
TEST(RepairJob, TheBarMovesThroughThePrivateCopyAndThePageScanBeforeAnyRowIsRead) {
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
        test::WriteDamagedCopy(SoundStore(EDbStore::Goods), path, EDbFault::ZeroedLeaf, QStringLiteral("Goods"),
                               scrambled);
        const qint64 size = QFileInfo(path).size();
        ASSERT_GT(size, 4 << 20) << "a store too small to take time";
        CRepairJob* running = nullptr;
        int64_t rowsRead = 0;
        int duringCopy = 0;          // reports while the private copy was not whole
        int afterCopy = 0;           // reports after it was whole and before the first row was read
        int64_t lastBeforeRows = 0;  // the share done when the first row was read
        SRepairCallbacks callbacks;
        callbacks.RowCopied = [&] { ++rowsRead; };
        callbacks.Progress = [&](int64_t done, int64_t) {
            if (done == 0 || rowsRead > 0)
                return;
            lastBeforeRows = done;
            const QFileInfo copy(running->Paths().Copy);
            ++(copy.exists() && copy.size() < size ? duringCopy : afterCopy);
        };
        CRepairJob job(path, callbacks);
        running = &job;
        ASSERT_EQ(job.Run().Outcome, ERepairOutcome::Done);
        EXPECT_GE(duringCopy, 3);
        EXPECT_GE(afterCopy, 3);
        EXPECT_GT(lastBeforeRows, 0);
    }
}

// With the whole first page gone (and the second with it), the pages after it still tell the file's form
// and page size: the header and the schema are rebuilt, and every row of every sound page comes back into
// its own table, in the file's own form.
TEST(RepairJob, AFirstPageGoneIsRebuiltFromTheLaterPagesAndEveryRowOfThemComesBack) {
    for (const EDbStore store : {EDbStore::Goods, EDbStore::Trade}) {
        for (const EDbFault fault : {EDbFault::ZeroedFirstPage, EDbFault::ZeroedFirstTwoPages}) {
            for (const bool scrambled : {false, true}) {
                SCOPED_TRACE(std::string(store == EDbStore::Goods ? "goods" : "trades") +
                             (fault == EDbFault::ZeroedFirstPage ? " page 1" : " pages 1 and 2") +
                             (scrambled ? " scrambled" : " plain"));
                const QString sound = SoundStore(store);
                const QString folder = test::NewTempFolder();
                const QString path = folder + QLatin1Char('/') + QFileInfo(sound).fileName();
                const test::SDamagedCopy damaged = test::WriteDamagedCopy(
                    sound, path, fault, store == EDbStore::Goods ? QStringLiteral("Goods") : QStringLiteral("Trades"),
                    scrambled);
                const QByteArray before = test::FileDigest(path);
                const SRepairRun run = RunRepair(path);
                ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
                EXPECT_TRUE(run.Result.SchemaRebuilt);
                EXPECT_EQ(test::FileDigest(folder + QStringLiteral("/Backup_") + QFileInfo(sound).completeBaseName() +
                                           QStringLiteral(".db")),
                          before);
                EXPECT_EQ(DetectDbFileForm(path), scrambled ? EDbFileForm::Scrambled : EDbFileForm::Plain);
                const DbPageTransform transform = scrambled ? ScrambleDbPage : nullptr;
                EXPECT_EQ(IntegrityOf(path, transform), QStringLiteral("ok"));
                const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
                const test::StoredRows repaired = test::ReadStoredRows(path, transform);
                test::ExpectOnlyOriginalRows(repaired, original);
                for (const auto& [table, rows] : original) {
                    const std::set<int64_t> kept = test::RowidsOnSoundPages(sound, table, damaged.DamagedPages);
                    const auto back = repaired.find(table);
                    for (const int64_t rowid : kept)
                        EXPECT_TRUE(back != repaired.end() && back->second.count(rowid))
                            << table.toStdString() << " rowid " << rowid << " of a sound page is missing";
                }
                EXPECT_EQ(run.Result.LostAndFound, 0);
            }
        }
    }
}

TEST(RepairJob, AFileOfNeitherFormLeavesTheFileAsItWasAndSaysWhy) {
    QByteArray noise(64 * 1024, '\0');
    std::mt19937 random(64);
    for (char& byte : noise)
        byte = char(random());
    for (const QByteArray& bytes : {noise, QByteArray("货号,标题\nA-1,羊毛衫\n").repeated(3000)}) {
        const QString folder = test::NewTempFolder();
        const QString path = folder + QStringLiteral("/User4.db");
        test::WriteBytes(path, bytes);
        const SRepairRun run = RunRepair(path);
        EXPECT_EQ(run.Result.Outcome, ERepairOutcome::Failed);
        EXPECT_EQ(run.Result.Message, QString::fromUtf16(kUnrecognisedFileText));
        EXPECT_EQ(test::ReadBytes(path), bytes);
        EXPECT_EQ(FolderEntries(folder), QStringList({QStringLiteral("User4.db")}));
    }
}

// Every table that came back with fewer rows is named: with its rows before and after where its own
// b-tree could still be counted, else as possibly incomplete. A tree that lost an interior page and a
// leaf below it, and a file cut short, hide leaves no walk reaches.
TEST(RepairJob, EveryTableWithFewerRowsIsNamedWithItsCountOrAsPossiblyIncomplete) {
    struct SCase {
        const char* Name;
        EDbStore Store;
        EDbFault Fault;
    };
    const SCase cases[] = {
        {"interior page and a leaf below it", EDbStore::Goods, EDbFault::InteriorAndLeaf},
        {"goods store cut at 60 %", EDbStore::Goods, EDbFault::CutAtShare},
        {"trade store cut at 60 %", EDbStore::Trade, EDbFault::CutAtShare},
    };
    for (const SCase& kase : cases) {
        for (const bool scrambled : {false, true}) {
            SCOPED_TRACE(std::string(kase.Name) + (scrambled ? " scrambled" : " plain"));
            const QString sound = SoundStore(kase.Store);
            const QString path = test::NewTempFolder() + QLatin1Char('/') + QFileInfo(sound).fileName();
            test::WriteDamagedCopy(sound, path, kase.Fault,
                                   kase.Store == EDbStore::Goods ? QStringLiteral("Goods") : QStringLiteral("Trades"),
                                   scrambled);
            const SRepairRun run = RunRepair(path);
            ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
            const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
            const test::StoredRows repaired = test::ReadStoredRows(path, scrambled ? ScrambleDbPage : nullptr);
            test::ExpectOnlyOriginalRows(repaired, original);
            int shorter = 0;
            for (const auto& [table, rows] : original) {
                const int64_t back = repaired.count(table) ? int64_t(repaired.at(table).size()) : 0;
                if (back >= int64_t(rows.size()))
                    continue;
                ++shorter;
                SCOPED_TRACE(table.toStdString());
                const auto loss = std::find_if(run.Result.Losses.begin(), run.Result.Losses.end(),
                                               [&, name = table](const STableLoss& l) { return l.Table == name; });
                ASSERT_TRUE(loss != run.Result.Losses.end()) << run.Result.Message.toStdString();
                EXPECT_EQ(loss->Recovered, back);
                if (loss->Before >= 0) {
                    EXPECT_EQ(loss->Before, int64_t(rows.size()));
                    EXPECT_EQ(loss->Lost, int64_t(rows.size()) - back);
                } else {
                    EXPECT_TRUE(
                        run.Result.Message.contains(QStringLiteral("%1：已恢复 %2 条，原有数量无法统计，可能有数据丢失")
                                                        .arg(SellerTableName(table))
                                                        .arg(back)))
                        << run.Result.Message.toStdString();
                }
            }
            EXPECT_GT(shorter, 0);
            EXPECT_NE(run.Result.Message, QString::fromUtf16(kRepairDoneText));
        }
    }
}

// A row whose overflow chain lost its last page reads without error, its lost bytes as zeros: it never
// comes back into its table with NULs an upload would send, nor is it dropped whole: what reads of it goes
// to lost_and_found, counted with its table and named.
TEST(RepairJob, ARowWhoseOverflowPageIsGoneGoesAsFarAsItReadsToLostAndFoundNeverBackWithZeros) {
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        const QString sound = SoundStore(EDbStore::Goods);
        const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
        test::WriteDamagedCopy(sound, path, EDbFault::ZeroedOverflowTail, QStringLiteral("Goods"), scrambled);
        const SRepairRun run = RunRepair(path);
        ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
        const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
        const test::StoredRows repaired = test::ReadStoredRows(path, scrambled ? ScrambleDbPage : nullptr);
        test::ExpectOnlyOriginalRows(repaired, original);
        const int64_t before = int64_t(original.at(QStringLiteral("Goods")).size());
        EXPECT_EQ(int64_t(repaired.at(QStringLiteral("Goods")).size()), before - 1);
        ASSERT_EQ(run.Result.Losses.size(), 1u) << run.Result.Message.toStdString();
        const STableLoss& loss = run.Result.Losses.front();
        EXPECT_EQ(loss.Table, QStringLiteral("Goods"));
        EXPECT_EQ(loss.Before, before);
        EXPECT_EQ(loss.Lost, 0);
        EXPECT_EQ(loss.KeptApart, 1);
        EXPECT_EQ(run.Result.IncompleteKeptApart, 1);
        EXPECT_TRUE(run.Result.Message.contains(
            QStringLiteral("商品：原有 %1 条，已恢复 %2 条，丢失 0 条，另有 1 条存入表 lost_and_found")
                .arg(before)
                .arg(before - 1)))
            << run.Result.Message.toStdString();
        EXPECT_TRUE(run.Result.Message.contains(QStringLiteral("有 1 条数据的部分内容所在的页已损坏或丢失")))
            << run.Result.Message.toStdString();
        // The row kept apart is the one missing from the table, its values up to the lost page as stored.
        ASSERT_EQ(repaired.count(QStringLiteral("lost_and_found")), 1u);
        const auto& apart = repaired.at(QStringLiteral("lost_and_found"));
        ASSERT_EQ(apart.size(), 1u);
        SetPageCodec(scrambled ? ScrambleDbPage : nullptr);
        sqlite3xx::SQLite3Database db(path);
        const int64_t id = db.Query(QStringLiteral("SELECT id FROM lost_and_found")).FieldAt(0).AsInt64();
        EXPECT_EQ(repaired.at(QStringLiteral("Goods")).count(id), 0u);
        EXPECT_EQ(original.at(QStringLiteral("Goods")).count(id), 1u);
        // The other tables come back whole.
        for (const auto& [table, rows] : original)
            if (table != QLatin1String("Goods")) {
                EXPECT_EQ(repaired.at(table), rows) << table.toStdString();
            }
    }
}

}  // namespace
