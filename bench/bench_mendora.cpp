// The repair of damaged member stores beside the sqlite3 shell's `.recover` in the same run, on two stores:
// a realistic goods store (16,000 goods with long Chinese descriptions, five pictures and four SKUs each,
// about 220 MB) and a small trade store (20,000 trades with their orders). Each store is damaged thirteen
// ways (test::EDbFault of tests/support/DamagedStores.h, and two journals):
// - FirstPage, HalfFirstPage, FirstTwoPages: page 1 all zeros, its second half zeros, pages 1 and 2 zeros;
// - Interior, InteriorAndLeaf, Leaf: an interior page of the main table below its root, that page and a
//   leaf below it, one of its leaves;
// - BitFlips: one bit flipped in 1 % of the pages; ZeroedPercent: 5 % of the pages zeroed;
// - Cut: the file ends at 60 % of its pages; IndexPage: a leaf page of an index of the main table;
// - Sectors: an eighth of a leaf page of the main table zeros, inside the page (sectors a write lost);
// - HotJournal: a writer stopped mid-transaction, its changed pages in the file and the old ones in the
//   journal beside it; TornJournal: the same with the journal's second half never written;
// and five ways a page's checksum meets, each with the seller's rows as the store held them after the tool's
// work (the lost-and-found table's rows equal to them count too):
// - ForeignUpdate: twenty rows of the main table changed by SQLite's own file layer (as the sqlite3 shell
//   would), their pages keeping the checksums of their old bytes; ForeignVacuum: the store VACUUMed so, every
//   page's checksum bytes zeros; ReserveZeroed: every page's checksum bytes zeroed;
// - TornFlip: a leaf of the main table torn (a sector among its cells zeros) with a digit of another cell
//   changed; StalePage: a leaf put back as it was before four of its rows were deleted;
// - ReserveRandom: random bytes in the checksum bytes of one page in twenty, their data untouched;
//   StaleIndexed: a leaf put back as it was before an indexed column of its rows changed (a lost update);
// - ScrambledPlayback: a writer stopped in the middle of a transaction, its journal as an earlier version
//   wrote it (the scrambled store's images plain) played back by the sqlite3 shell (the plain twin: the
//   shell's playback of the plain store's journal); JournalFlip: a writer stopped so, one bit of one image
//   of its journal flipped.
// Per store and damage: BM_Baseline_PeerRecover/<store>/<damage> (the peer's `.recover | sqlite3 new.db`,
// both processes to their end, built by `make bench`, scripts/build-peer.sh) and
// BM_MendoraRepair/<store>/<damage> (the whole repair job on the plain copy, swap and backup included);
// BM_MendoraRepairScrambled/Goods/BitFlips, and the twins of ReserveZeroed, TornFlip and StalePage of both
// stores, run the job on the scrambled twin of the same bytes (no foreign writer writes the scrambled form). Each
// iteration works on a fresh copy of the damaged file (and its journal); making it is not timed. The rows
// each side brought back that equal a row of the sound store count, lost-and-found rows included
// (tests/support/DamagedStores.h), and so do the rows in the store's own tables that are not the sound
// store's (wrong: a seller would take them for his); the end prints them and the times side by side. Target:
// no wrong row in any damage; within 1.5 times the peer's time wherever the peer brought rows back (one that
// gives up at a lost header takes milliseconds and is no baseline), within 1.0 times for the five kinds a
// page's checksum meets; at least the peer's rows wherever no page's bytes were changed in place (BitFlips
// alone: a page whose checksum fails gives its rows to the tables never, and to lost_and_found only where they
// decode soundly, where the peer returns them, the changed ones among them). The kinds ReserveZeroed,
// ReserveRandom, StaleIndexed, ScrambledPlayback and JournalFlip are held to 0.3 times the peer's time, in
// either form; their rows in the tables and lost_and_found together to at least the peer's intact rows.
// QUILLMATE_BENCH_ON_DISK=1 runs them on the disk. Without the peer the repairs
// alone are printed. The peer takes about a minute for each copy of the goods store: the filter
// --benchmark_filter='Foreign|ReserveZeroed|TornFlip|StalePage' runs the checksum's kinds alone, and the end
// counts the damages it left out.

#include "database/DatabaseCfg.h"
#include "database/StoreSchemas.h"
#include "dbcommon/JournalImage.h"
#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"
#include "tests/mendora/SealDamages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kGoods = 16000;
constexpr int kPicturesPerGoods = 5;
constexpr int kSkusPerGoods = 4;
constexpr int kTrades = 20000;

const QString kPeer = QStringLiteral(QUILLMATE_PEER_SQLITE3);

struct SDamage {
    std::string Name;
    QString Plain;             // the damaged plain store
    QString Scrambled;         // its scrambled twin
    QString Journal;           // the journal beside it, empty for none
    QString ScrambledJournal;  // the journal beside the scrambled twin, where it has one of its own
    // The seller's rows where a tool changed the store before the damage (a foreign writer's update or
    // VACUUM, rows deleted since the stale page was current); empty for the store's own.
    test::StoredRows Sound;
    // Whether its targets are those of the kinds a foreign writer or a page's own checksum tells apart:
    // time at most the peer's, and the scrambled twin held to the same.
    bool SealKind = false;
    // The most of the peer's time the repair may take where the peer brought rows back; 0: the kind's own
    // (1.0 for the kinds a page's checksum meets, 1.5 else).
    double TimeLimit = 0;
};

struct SStore {
    std::string Name;
    QString FileName;  // the store's usual file name, which the repair may tell the store by
    QString Table;     // the table the damage aims at
    // Its interior damage: a page below the root, or the root where the tree has no other interior page.
    test::EDbFault Interior = test::EDbFault::ZeroedInterior;
    QString IndexedColumn;  // a column of the table one of its indexes holds
    test::StoredRows Original;
    qint64 Rows = 0;
    qint64 Bytes = 0;
    std::vector<SDamage> Damages;
};

QString g_folder;
std::vector<SStore> g_stores;
std::map<std::string, qint64> g_intact;  // benchmark name → rows brought back intact
std::map<std::string, qint64> g_wrong;   // benchmark name → rows in the store's tables that are not the store's

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_mendora: %s failed\n", what);
        std::exit(1);
    }
}

bool PeerBuilt() { return QFileInfo(kPeer).isExecutable(); }

// The rows of the file equal to a row of the sound store, lost-and-found rows included.
qint64 IntactRows(const QString& path, const test::StoredRows& original, DbPageTransform transform) {
    qint64 rows = 0;
    for (const auto& [table, count] : test::IntactRowCounts(path, original, transform))
        rows += count;
    return rows;
}

// The rows of the file's tables of the store (lost-and-found tables left out) that no row of the sound store
// is: a rowid it never had, or values that differ from its row of that rowid. A seller would take them for
// his own.
qint64 WrongRows(const QString& path, const test::StoredRows& original, DbPageTransform transform) {
    qint64 wrong = 0;
    for (const auto& [table, rows] : test::ReadStoredRows(path, transform)) {
        if (table.startsWith(QLatin1String("lost_and_found")))
            continue;
        const auto sound = original.find(table);
        for (const auto& [rowid, row] : rows) {
            if (sound == original.end()) {
                ++wrong;
                continue;
            }
            const auto it = sound->second.find(rowid);
            wrong += it == sound->second.end() || it->second != row;
        }
    }
    return wrong;
}

// A goods store as a seller's grows: the store's own schema, goods with long descriptions, and the
// pictures and SKUs of each goods.
QString BuildRealisticStore(const QString& folder) {
    SetPageCodec(nullptr);
    const QString path = folder + QStringLiteral("/User4.db");
    sqlite3xx::SQLite3Database db(path);
    for (const EDbText id : StoreBuildStatements(EDbStore::Goods).Texts)
        db.Exec(CDatabaseCfg::BuiltIn().Text(id));
    test::FillTable(db, QStringLiteral("Goods"), kGoods);
    test::FillTable(db, QStringLiteral("PicUnit"), kGoods * kPicturesPerGoods, false);
    test::FillTable(db, QStringLiteral("SkuUnit"), kGoods * kSkusPerGoods, false);
    db.Close();
    return path;
}

void AddDamage(SStore& store, const std::string& name, const QByteArray& plain, const QByteArray& journal = {},
               bool scrambledToo = false) {
    const QString base =
        g_folder + QStringLiteral("/%1-%2").arg(QString::fromStdString(store.Name), QString::fromStdString(name));
    SDamage damage{name, base + QStringLiteral("-plain.db"), base + QStringLiteral("-scrambled.db"), {}, {}, {}, false,
                   0};
    test::WriteBytes(damage.Plain, plain);
    if (name == "BitFlips" || scrambledToo)
        test::WriteBytes(damage.Scrambled, test::Scrambled(plain));
    if (!journal.isEmpty()) {
        damage.Journal = base + QStringLiteral("-journal");
        test::WriteBytes(damage.Journal, journal);
    }
    store.Damages.push_back(damage);
}

// The file and journal of a writer stopped in the middle of a transaction on a copy of the sound store (in
// the scrambled form where asked): the transaction changes a third of the main table's rows and adds as many
// again, with a page cache of one page so that the changed pages reach the file before the commit.
std::pair<QByteArray, QByteArray> StoppedWriter(const QString& sound, const QString& table, bool scrambled = false) {
    const QString live = g_folder + QStringLiteral("/live.db");
    QFile::remove(live);
    test::WriteBytes(live, scrambled ? test::Scrambled(test::ReadBytes(sound)) : test::ReadBytes(sound));
    SetPageCodec(scrambled ? ScrambleDbPage : nullptr);
    std::pair<QByteArray, QByteArray> stopped;
    {
        sqlite3xx::SQLite3Database writer(live);
        writer.Exec(QStringLiteral("PRAGMA cache_size = 1"));
        writer.BeginTransaction();
        writer.Exec(QStringLiteral("UPDATE \"%1\" SET rowid = rowid + 10000000 WHERE rowid % 3 = 0").arg(table));
        stopped = {test::ReadBytes(live), test::ReadBytes(live + QStringLiteral("-journal"))};
        writer.RollbackTransaction();
        writer.Close();
    }
    SetPageCodec(nullptr);
    QFile::remove(live);
    QFile::remove(live + QStringLiteral("-journal"));
    return stopped;
}

uint32_t JournalField(const QByteArray& journal, qsizetype at) {
    return (uint32_t(uint8_t(journal[at])) << 24) | (uint32_t(uint8_t(journal[at + 1])) << 16) |
           (uint32_t(uint8_t(journal[at + 2])) << 8) | uint32_t(uint8_t(journal[at + 3]));
}

// Where the images the journal's headers count lie, segment by segment, and which pages they are of. A
// writer that spills its cache syncs the journal and starts a new segment each time, so the first segment
// may count a single image; a segment whose count is not written yet is not played back.
std::vector<std::pair<qsizetype, uint32_t>> JournalImages(const QByteArray& journal) {
    std::vector<std::pair<qsizetype, uint32_t>> images;
    const int32_t pageSize = int32_t(JournalField(journal, 24));
    const qsizetype sector = JournalField(journal, 20);
    for (qsizetype segment = 0; segment + 28 <= journal.size();) {
        const uint32_t records = JournalField(journal, segment + 8);
        if (JournalField(journal, segment) != 0xd9d505f9u || records == 0 || records == 0xFFFFFFFFu)
            break;
        for (uint32_t i = 0; i < records; ++i) {
            const qsizetype at = segment + sector + qsizetype(i) * (pageSize + 8);
            if (at + pageSize + 8 > journal.size())
                return images;
            images.emplace_back(at + 4, JournalField(journal, at));
        }
        const qsizetype end = segment + sector + qsizetype(records) * (pageSize + 8);
        segment = (end + sector - 1) / sector * sector;
    }
    return images;
}

// The scrambled store's journal as an earlier version wrote it: its images plain, each record's check
// made true for its bytes.
QByteArray EarlierVersionJournal(QByteArray journal) {
    const int32_t pageSize = int32_t(JournalField(journal, 24));
    for (const auto& [at, page] : JournalImages(journal)) {
        auto* image = reinterpret_cast<uint8_t*>(journal.data() + at);
        const uint32_t before = JournalImageSampleSum(image, pageSize);
        Check(TakeJournalImage(image, pageSize, page, ScrambleDbPage) == EJournalImageForm::Scrambled,
              "reading a scrambled journal image");
        const uint32_t sum = JournalField(journal, at + pageSize) + JournalImageSampleSum(image, pageSize) - before;
        for (int i = 0; i < 4; ++i)
            journal[at + pageSize + i] = char(uint8_t(sum >> (24 - 8 * i)));
    }
    return journal;
}

// The file after the sqlite3 shell (the peer where it is built, else the system's) played its journal back.
QByteArray PlayedBackByTheShell(const QByteArray& file, const QByteArray& journal) {
    const QString path = g_folder + QStringLiteral("/played.db");
    test::WriteBytes(path, file);
    test::WriteBytes(path + QStringLiteral("-journal"), journal);
    const QString shell = PeerBuilt() ? kPeer : QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    Check(!shell.isEmpty(), "finding a sqlite3 shell");
    QProcess::execute(shell, {path, QStringLiteral("PRAGMA quick_check;")});
    Check(!QFile::exists(path + QStringLiteral("-journal")), "the shell's playback");
    const QByteArray played = test::ReadBytes(path);
    QFile::remove(path);
    return played;
}

// The kinds of a writer stopped with its journal hot: an earlier version's journal of the scrambled store
// played back by the shell, and a journal with one bit of an image flipped.
void AddJournalKinds(SStore& store, const QString& sound) {
    const auto [plainFile, plainJournal] = StoppedWriter(sound, store.Table);
    const auto [scrambledFile, scrambledJournal] = StoppedWriter(sound, store.Table, true);
    const QString base = g_folder + QStringLiteral("/%1-").arg(QString::fromStdString(store.Name));

    SDamage played{"ScrambledPlayback",
                   base + QStringLiteral("ScrambledPlayback-plain.db"),
                   base + QStringLiteral("ScrambledPlayback-scrambled.db"),
                   {},
                   {},
                   {},
                   true,
                   0.3};
    test::WriteBytes(played.Plain, PlayedBackByTheShell(plainFile, plainJournal));
    test::WriteBytes(played.Scrambled, PlayedBackByTheShell(scrambledFile, EarlierVersionJournal(scrambledJournal)));
    store.Damages.push_back(played);

    // The same bit of the same image in both forms: an image half-way into the journal, half-way into its
    // page, the bit none of SQLite's record check takes.
    SDamage flipped{"JournalFlip",
                    base + QStringLiteral("JournalFlip-plain.db"),
                    base + QStringLiteral("JournalFlip-scrambled.db"),
                    base + QStringLiteral("JournalFlip-journal"),
                    base + QStringLiteral("JournalFlip-scrambled-journal"),
                    {},
                    true,
                    0.3};
    const auto flip = [](QByteArray journal) {
        const std::vector<std::pair<qsizetype, uint32_t>> images = JournalImages(journal);
        Check(images.size() > 2, "a journal of several images");
        const qsizetype at = images[images.size() / 2].first + qsizetype(JournalField(journal, 24)) / 2 + 1;
        journal[at] = char(uint8_t(journal[at]) ^ 0x04);
        return journal;
    };
    test::WriteBytes(flipped.Plain, plainFile);
    test::WriteBytes(flipped.Journal, flip(plainJournal));
    test::WriteBytes(flipped.Scrambled, scrambledFile);
    test::WriteBytes(flipped.ScrambledJournal, flip(scrambledJournal));
    store.Damages.push_back(flipped);
}

// The kinds a page's checksum meets (tests/mendora/SealDamages.h), each with the seller's rows where a tool
// changed them; the foreign writers' files have no scrambled twin.
void AddSealKinds(SStore& store, const QString& sound) {
    const QString work = g_folder + QStringLiteral("/seal-work.db");
    const auto add = [&store](const std::string& name, const QByteArray& plain, bool scrambledToo,
                              test::StoredRows seller) {
        AddDamage(store, name, plain, {}, scrambledToo);
        store.Damages.back().Sound = std::move(seller);
        store.Damages.back().SealKind = true;
    };
    const auto rowsOf = [&work](const QByteArray& bytes) {
        test::WriteBytes(work, bytes);
        test::StoredRows rows = test::RowsUnchecked(work);
        QFile::remove(work);
        return rows;
    };
    const QByteArray updated = test::ForeignWriterBytes(sound, test::ForeignUpdateSql(sound, store.Table, 20), work);
    add("ForeignUpdate", updated, false, rowsOf(updated));
    const QByteArray vacuumed = test::ForeignWriterBytes(sound, QStringLiteral("VACUUM"), work);
    add("ForeignVacuum", vacuumed, false, rowsOf(vacuumed));
    add("ReserveZeroed", test::ReserveZeroedBytes(test::ReadBytes(sound)), true, {});
    store.Damages.back().TimeLimit = 0.3;
    std::vector<uint32_t> randomised;
    add("ReserveRandom", test::ReserveRandomBytes(test::ReadBytes(sound), 20, 96, randomised), true, {});
    store.Damages.back().TimeLimit = 0.3;
    add("TornFlip", test::TornFlipBytes(sound, store.Table), true, {});
    test::StoredRows seller;
    std::vector<int64_t> deleted;
    const QByteArray stale = test::StalePageBytes(sound, store.Table, work, seller, deleted);
    add("StalePage", stale, true, std::move(seller));
    test::StoredRows afterUpdate;
    std::vector<int64_t> changed;
    const QByteArray staleIndexed =
        test::StaleIndexedBytes(sound, store.Table, store.IndexedColumn, work, afterUpdate, changed);
    add("StaleIndexed", staleIndexed, true, std::move(afterUpdate));
    store.Damages.back().TimeLimit = 0.3;
}

// The store and its damaged copies.
void PrepareStore(SStore& store, const QString& sound) {
    store.Original = test::ReadStoredRows(sound, nullptr);
    for (const auto& [table, rows] : store.Original)
        store.Rows += qint64(rows.size());
    store.Bytes = QFileInfo(sound).size();
    const std::pair<const char*, test::EDbFault> faults[] = {
        {"FirstPage", test::EDbFault::ZeroedFirstPage},
        {"HalfFirstPage", test::EDbFault::HalfFirstPage},
        {"FirstTwoPages", test::EDbFault::ZeroedFirstTwoPages},
        {"Interior", store.Interior},
        {"InteriorAndLeaf", test::EDbFault::InteriorAndLeaf},
        {"Leaf", test::EDbFault::ZeroedLeaf},
        {"BitFlips", test::EDbFault::BitFlips},
        {"ZeroedPercent", test::EDbFault::ZeroedPercent},
        {"Cut", test::EDbFault::CutAtShare},
        {"IndexPage", test::EDbFault::BrokenIndex},
        {"Sectors", test::EDbFault::ZeroedSector},
    };
    const QString made = g_folder + QStringLiteral("/made.db");
    for (const auto& [name, fault] : faults) {
        test::WriteDamagedCopy(sound, made, fault, store.Table, false);
        AddDamage(store, name, test::ReadBytes(made));
        QFile::remove(made);
    }
    const auto [file, journal] = StoppedWriter(sound, store.Table);
    AddDamage(store, "HotJournal", file, journal);
    AddDamage(store, "TornJournal", file, journal.left(journal.size() / 2));
    AddSealKinds(store, sound);
    AddJournalKinds(store, sound);
    std::printf("%s store: %.1f MB, %lld rows\n", store.Name.c_str(), double(store.Bytes) / 1048576,
                static_cast<long long>(store.Rows));
}

void PrepareStores() {
    const QString goodsFolder = g_folder + QStringLiteral("/sound-goods");
    Check(QDir().mkpath(goodsFolder), "making the sound folder");
    SStore goods{"Goods",
                 QStringLiteral("User4.db"),
                 QStringLiteral("Goods"),
                 test::EDbFault::ZeroedInterior,
                 QStringLiteral("Price"),
                 {},
                 0,
                 0,
                 {}};
    PrepareStore(goods, BuildRealisticStore(goodsFolder));
    g_stores.push_back(std::move(goods));
    const QString tradeFolder = g_folder + QStringLiteral("/sound-trades");
    Check(QDir().mkpath(tradeFolder), "making the sound folder");
    // The stale leaf's column is one the built store indexes: the buyer's nick is indexed only by the
    // program's opening of a store, and without an index nothing in the file tells the stale rows.
    SStore trades{"Trades",
                  QStringLiteral("Trade.db"),
                  QStringLiteral("Trades"),
                  test::EDbFault::ZeroedRoot,
                  QStringLiteral("shipping"),
                  {},
                  0,
                  0,
                  {}};
    PrepareStore(trades, test::BuildFilledStore(EDbStore::Trade, kTrades, tradeFolder));
    g_stores.push_back(std::move(trades));
}

// The rows the repaired store should hold of the damage: the seller's.
const test::StoredRows& SoundOf(const SStore& store, const SDamage& damage) {
    return damage.Sound.empty() ? store.Original : damage.Sound;
}

// A fresh folder holding a copy of the damaged store (and its journal) under the store's file name; its
// path.
QString FreshCopy(const SStore& store, const SDamage& damage, const QString& damaged, int iteration, const char* side) {
    const QString folder = g_folder + QStringLiteral("/%1-%2").arg(QLatin1String(side)).arg(iteration);
    Check(QDir().mkpath(folder), "making an iteration's folder");
    const QString path = folder + QLatin1Char('/') + store.FileName;
    Check(QFile::copy(damaged, path), "copying the damaged store");
    const QString journal =
        damaged == damage.Scrambled && !damage.ScrambledJournal.isEmpty() ? damage.ScrambledJournal : damage.Journal;
    if (!journal.isEmpty())
        Check(QFile::copy(journal, path + QStringLiteral("-journal")), "copying the journal");
    return path;
}

// The rows intact are counted once per case, on its first run: every run of a case works on the same bytes.
void CountIntact(const std::string& name, const std::function<qint64()>& count) {
    if (g_intact.count(name) == 0)
        g_intact[name] = count();
}

void RunRepairs(benchmark::State& state, const std::string& name, const SStore& store, const SDamage& damage,
                bool scrambled) {
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path =
            FreshCopy(store, damage, scrambled ? damage.Scrambled : damage.Plain, iteration++, "mendora");
        state.ResumeTiming();
        CRepairJob job(path, {});
        const SRepairResult result = job.Run();
        state.PauseTiming();
        if (result.Outcome != ERepairOutcome::Done)
            std::fprintf(stderr, "%s: %s\n", name.c_str(), qPrintable(result.Message));
        Check(result.Outcome == ERepairOutcome::Done, "the repair");
        const test::StoredRows& sound = SoundOf(store, damage);
        CountIntact(name, [&] { return IntactRows(path, sound, scrambled ? ScrambleDbPage : nullptr); });
        if (g_wrong.count(name) == 0)
            g_wrong[name] = WrongRows(path, sound, scrambled ? ScrambleDbPage : nullptr);
        Check(ownfolder::RemoveTree(QFileInfo(path).absolutePath()), "removing the copy's folder");
        state.ResumeTiming();
    }
    state.counters["intact_rows"] = benchmark::Counter(double(g_intact[name]));
}

void PeerRecover(benchmark::State& state, const std::string& name, const SStore& store, const SDamage& damage) {
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = FreshCopy(store, damage, damage.Plain, iteration++, "peer");
        const QString target = QFileInfo(path).absolutePath() + QStringLiteral("/recovered.db");
        state.ResumeTiming();
        QProcess dump;
        QProcess load;
        dump.setStandardOutputProcess(&load);
        load.start(kPeer, {target});
        dump.start(kPeer, {path, QStringLiteral(".recover")});
        Check(dump.waitForFinished(-1) && load.waitForFinished(-1) && load.exitStatus() == QProcess::NormalExit,
              "the peer's .recover");
        state.PauseTiming();
        // A file the peer could not read at all leaves no database behind: nothing came back.
        const test::StoredRows& sound = SoundOf(store, damage);
        CountIntact(name, [&] { return QFileInfo::exists(target) ? IntactRows(target, sound, nullptr) : qint64(0); });
        if (g_wrong.count(name) == 0)
            g_wrong[name] = QFileInfo::exists(target) ? WrongRows(target, sound, nullptr) : 0;
        Check(ownfolder::RemoveTree(QFileInfo(path).absolutePath()), "removing the copy's folder");
        state.ResumeTiming();
    }
    state.counters["intact_rows"] = benchmark::Counter(double(g_intact[name]));
}

// Three repetitions; QUILLMATE_BENCH_REPETITIONS sets another count for a quicker look.
void Configure(benchmark::internal::Benchmark* b) {
    const int repetitions = qEnvironmentVariableIntValue("QUILLMATE_BENCH_REPETITIONS");
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions > 0 ? repetitions : 3);
}

std::string NameOf(const char* benchmark, const SStore& store, const SDamage& damage) {
    return std::string(benchmark) + "/" + store.Name + "/" + damage.Name;
}

}  // namespace

int main(int argc, char** argv) {
    const ownfolder::COwnFolder root = MemoryTempDir(QStringLiteral("bench_mendora"));
    g_folder = root.Path();
    PrepareStores();

    for (const SStore& store : g_stores) {
        for (const SDamage& damage : store.Damages) {
            const std::string repair = NameOf("BM_MendoraRepair", store, damage);
            benchmark::RegisterBenchmark(repair.c_str(), [&store, &damage, repair](benchmark::State& state) {
                RunRepairs(state, repair, store, damage, false);
            })->Apply(Configure);
            if (!damage.Scrambled.isEmpty() && QFileInfo::exists(damage.Scrambled) &&
                (store.Name == "Goods" || damage.SealKind)) {
                const std::string scrambled = NameOf("BM_MendoraRepairScrambled", store, damage);
                benchmark::RegisterBenchmark(scrambled.c_str(), [&store, &damage, scrambled](benchmark::State& state) {
                    RunRepairs(state, scrambled, store, damage, true);
                })->Apply(Configure);
            }
            const std::string peer = NameOf("BM_Baseline_PeerRecover", store, damage);
            if (PeerBuilt())
                benchmark::RegisterBenchmark(peer.c_str(), [&store, &damage, peer](benchmark::State& state) {
                    PeerRecover(state, peer, store, damage);
                })->Apply(Configure);
        }
    }
    if (!PeerBuilt())
        std::printf("no peer sqlite3 at %s (`make bench` builds it): its baseline is left out\n", qPrintable(kPeer));

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    const auto rowsOf = [](const std::string& name) {
        const auto it = g_intact.find(name);
        return it == g_intact.end() ? std::string("-") : std::to_string(it->second);
    };
    const auto wrongOf = [](const std::string& name) {
        const auto it = g_wrong.find(name);
        return it == g_wrong.end() ? std::string("-") : std::to_string(it->second);
    };
    const auto msOf = [&reporter](const std::string& name) {
        const auto it = reporter.times.find(name);
        return it == reporter.times.end() ? std::string("-") : std::to_string(qint64(it->second + 0.5));
    };
    bool allMet = true;
    int notRun = 0;
    for (const SStore& store : g_stores) {
        std::printf(
            "\n%s store (%.1f MB, %lld rows): rows brought back equal to the sound store's, rows in its tables "
            "that are not its own (wrong), lost-and-found rows counted, and fastest time (ms); targets no wrong row, "
            "time <= 1.5 x peer (1.0 x for the checksum's kinds, ForeignUpdate to StalePage; 0.3 x for ReserveZeroed, "
            "ReserveRandom, StaleIndexed, ScrambledPlayback and JournalFlip) where the peer brought rows back, rows "
            ">= peer where no page's bytes were changed\n",
            store.Name.c_str(), double(store.Bytes) / 1048576, static_cast<long long>(store.Rows));
        std::printf("  %-16s %10s %7s %10s %10s %10s %10s %7s %s\n", "damage", "rows", "wrong", "peer rows",
                    "peer wrong", "ms", "peer ms", "ratio", "met");
        for (const SDamage& damage : store.Damages) {
            const std::string ours = NameOf("BM_MendoraRepair", store, damage);
            const std::string peer = NameOf("BM_Baseline_PeerRecover", store, damage);
            const bool timed = reporter.times.count(ours) && reporter.times.count(peer) && reporter.times.at(peer) > 0;
            const double ratio = timed ? reporter.times.at(ours) / reporter.times.at(peer) : 0;
            // A peer that brought nothing back gave up at the header: its time is no baseline for a repair.
            const bool peerWorked = g_intact.count(peer) && g_intact.at(peer) > 0;
            // Where bytes were changed in place, the rows of a page whose checksum fails are left out and counted
            // lost, where the peer returns them, the changed ones among them.
            const bool changedBytes = damage.Name == "BitFlips";
            // The kinds a page's checksum meets hold the repair to the peer's time, in either form.
            const double limit = damage.TimeLimit > 0 ? damage.TimeLimit : damage.SealKind ? 1.0 : 1.5;
            const auto meets = [&](const std::string& name, double ratioOf) {
                return g_intact.count(name) && g_intact.count(peer) && g_wrong[name] == 0 &&
                       (changedBytes || g_intact.at(name) >= g_intact.at(peer)) && (!peerWorked || ratioOf <= limit);
            };
            const bool met = timed && meets(ours, ratio);
            // A damage a filter left out has no line to meet; it is counted apart.
            if (!reporter.times.count(ours)) {
                ++notRun;
                continue;
            }
            allMet = allMet && met;
            std::printf("  %-16s %10s %7s %10s %10s %10s %10s %7s %s\n", damage.Name.c_str(), rowsOf(ours).c_str(),
                        wrongOf(ours).c_str(), rowsOf(peer).c_str(), wrongOf(peer).c_str(), msOf(ours).c_str(),
                        msOf(peer).c_str(), timed ? QByteArray::number(ratio, 'f', 2).constData() : "-",
                        timed ? (met ? "yes" : "NO") : "-");
            const std::string scrambled = NameOf("BM_MendoraRepairScrambled", store, damage);
            if (reporter.times.count(scrambled)) {
                const double scrambledRatio = timed ? reporter.times.at(scrambled) / reporter.times.at(peer) : 0;
                // The scrambled twins of the checksum's kinds are held to the same targets.
                const bool scrambledMet = timed && meets(scrambled, scrambledRatio);
                if (damage.SealKind)
                    allMet = allMet && scrambledMet;
                std::printf("  %-16s %10s %7s %10s %10s %10s %10s %7s %s\n", (damage.Name + "*").c_str(),
                            rowsOf(scrambled).c_str(), wrongOf(scrambled).c_str(), rowsOf(peer).c_str(),
                            wrongOf(peer).c_str(), msOf(scrambled).c_str(), msOf(peer).c_str(),
                            timed ? QByteArray::number(scrambledRatio, 'f', 2).constData() : "-",
                            damage.SealKind && timed ? (scrambledMet ? "yes" : "NO") : "");
            }
        }
    }
    std::printf("\n* the scrambled twin of the same bytes\n");
    if (notRun > 0)
        std::printf("%d damages left out by the filter\n", notRun);
    if (PeerBuilt())
        std::printf("%s\n", allMet ? "every damage run met its targets" : "some damage missed a target (NO above)");
    return 0;
}
