// A writer of a real goods or trade store killed in the middle of a transaction (SIGKILL, in a child
// process), its hot journal then played back by SQLite's own shell, which knows nothing of the seals nor
// of the scrambler: the program opens the store after it with every committed row and every page holding
// its seal. The page images a journal holds come from SQLite's page cache, so the cache must hold each page
// sealed as the file does; pages the writer changed in its earlier transactions, still in its cache, are
// the ones journaled in the killed one. A scrambled store's images lie in the journal scrambled, so the
// shell writes back what the file held; a journal an earlier version wrote, its images plain, plays back
// right through the program and leaves pages the program takes after the shell. A journal whose image
// changed on the disk (a flipped bit) is never played back as sound: the program refuses the store and
// keeps the journal for the repair.

#include "common/StoreFault.h"
#include "common/XException.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/JournalImage.h"
#include "dbcommon/PageChecksum.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/CrashChild.h"
#include "support/DamagedStores.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

namespace {

// One killed writer: which store, how many transactions it commits before the killed one, which rows
// each changes, and the form of the file.
// Who plays the hot journal back: SQLite's own shell, or the program at its next opening.
enum class EPlayer { Shell, Program };

struct SCrashRound {
    EDbStore Store = EDbStore::Goods;
    int Committed = 1;
    int Stride = 3;
    bool Scrambled = false;
    EPlayer Player = EPlayer::Shell;
    // The journal is rewritten as an earlier version wrote it, its images plain.
    bool EarlierJournal = false;
};

QString TableOf(EDbStore store) {
    return store == EDbStore::Trade ? QStringLiteral("Trades") : QStringLiteral("Goods");
}

// The first text column of the table that is no key: the one the writer's transactions change.
QString TextColumn(sqlite3xx::SQLite3Database& db, const QString& table) {
    sqlite3xx::SQLite3Statement info = db.Query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    for (; !info.IsEof(); info.NextRow())
        if (info.FieldAt(2).AsString().toUpper().contains(QLatin1String("TEXT")) && info.FieldAt(5).AsInt() == 0)
            return info.FieldAt(1).AsString();
    ADD_FAILURE() << "no text column in " << table.toStdString();
    return {};
}

// The transactions the writer commits, each on its own rows of the table: the same statements on a copy
// give the rows the store must hold after the kill.
void CommitTransactions(sqlite3xx::SQLite3Database& db, const SCrashRound& round) {
    const QString table = TableOf(round.Store);
    const QString column = TextColumn(db, table);
    for (int t = 0; t < round.Committed; ++t)
        db.Exec(QStringLiteral("BEGIN; UPDATE \"%1\" SET \"%2\" = coalesce(\"%2\", '') || '·改%3' "
                               "WHERE rowid % %4 = %5; COMMIT;")
                    .arg(table, column)
                    .arg(t)
                    .arg(round.Stride)
                    .arg(t % round.Stride));
}

SCrashRound RoundFromEnvironment() {
    SCrashRound round;
    round.Store = qEnvironmentVariableIntValue("QM_CHECKSUMS_CRASH_TRADES") ? EDbStore::Trade : EDbStore::Goods;
    round.Committed = qEnvironmentVariableIntValue("QM_CHECKSUMS_CRASH_COMMITTED");
    round.Stride = qEnvironmentVariableIntValue("QM_CHECKSUMS_CRASH_STRIDE");
    round.Scrambled = qEnvironmentVariableIntValue("QM_CHECKSUMS_CRASH_SCRAMBLED") != 0;
    return round;
}

// The child's side: commits its transactions through the program's database layer, then changes the
// same rows again and writes enough more that SQLite spills changed pages into the file, and waits there
// to be killed with the journal hot.
TEST(CrashPlaybackChild, CommitsThenStopsInTheMiddleOfATransaction) {
    const QString path = qEnvironmentVariable("QM_CHECKSUMS_CRASH_PATH");
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of the playback test";
    const SCrashRound round = RoundFromEnvironment();
    SetPageCodec(round.Scrambled ? ScrambleDbPage : nullptr);
    sqlite3xx::SQLite3Database db(path);
    // A cache that keeps every page the committed transactions change, and that the killed one outgrows.
    db.Exec(QStringLiteral("PRAGMA cache_size = 300"));
    CommitTransactions(db, round);
    const QString table = TableOf(round.Store);
    const QString column = TextColumn(db, table);
    db.Exec(QStringLiteral("BEGIN; UPDATE \"%1\" SET \"%2\" = 'killed ' || coalesce(\"%2\", '');"
                           "CREATE TABLE Spill(v BLOB);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO Spill SELECT randomblob(4000) FROM n;")
                .arg(table, column));
    test::SignalKillPointAndWait();
}

// Runs the child on `path` until it stands in its transaction, and kills it.
void KillWriterMidTransaction(const QString& path, const SCrashRound& round) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QM_CHECKSUMS_CRASH_PATH"), path);
    environment.insert(QStringLiteral("QM_CHECKSUMS_CRASH_TRADES"), round.Store == EDbStore::Trade ? "1" : "0");
    environment.insert(QStringLiteral("QM_CHECKSUMS_CRASH_COMMITTED"), QString::number(round.Committed));
    environment.insert(QStringLiteral("QM_CHECKSUMS_CRASH_STRIDE"), QString::number(round.Stride));
    environment.insert(QStringLiteral("QM_CHECKSUMS_CRASH_SCRAMBLED"), round.Scrambled ? "1" : "0");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CrashPlaybackChild.CommitsThenStopsInTheMiddleOfATransaction")});
    ASSERT_TRUE(child.waitForStarted(20000));
    QByteArray output;
    while (!output.contains(test::kKillPointMarker) && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(1000);
        output += child.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains(test::kKillPointMarker))
        << output.toStdString() << child.readAllStandardError().toStdString();
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished(60000));
}

// Plays the hot journal back with SQLite's own shell, as a seller's tool would on its first look. A
// scrambled store is no database the shell can read: it plays the journal back, then fails.
QString PlayBackWithTheShell(const QString& path, bool scrambled = false) {
    QProcess shell;
    shell.start(QStandardPaths::findExecutable(QStringLiteral("sqlite3")),
                {path, QStringLiteral("PRAGMA integrity_check;")});
    EXPECT_TRUE(shell.waitForFinished(120000));
    const QString errors = QString::fromUtf8(shell.readAllStandardError());
    EXPECT_EQ(shell.exitCode() == 0, !scrambled) << errors.toStdString();
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

uint32_t Big32At(const QByteArray& bytes, qsizetype at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

void PutBig32At(QByteArray& bytes, qsizetype at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(uint8_t(value >> (24 - 8 * i)));
}

// One page image of a journal: where its bytes start and which page it is of.
struct SJournalImage {
    qsizetype At = 0;
    uint32_t Page = 0;
};

// The images of the records a hot journal counts in its headers, segment by segment (a segment's count is
// written once its records are synced; a segment that counts none is not played back).
std::vector<SJournalImage> CountedImages(const QByteArray& journal, int32_t& pageSize) {
    std::vector<SJournalImage> images;
    pageSize = journal.size() >= 28 ? int32_t(Big32At(journal, 24)) : 0;
    const uint32_t sector = journal.size() >= 28 ? Big32At(journal, 20) : 0;
    if (pageSize == 0 || sector == 0)
        return images;
    for (qsizetype segment = 0; segment + 28 <= journal.size();) {
        const uint32_t records = Big32At(journal, segment + 8);
        if (Big32At(journal, segment) != 0xd9d505f9u || records == 0 || records == 0xFFFFFFFFu)
            break;
        for (uint32_t i = 0; i < records; ++i) {
            const qsizetype at = segment + sector + qsizetype(i) * (pageSize + 8);
            if (at + pageSize + 8 > journal.size())
                return images;
            images.push_back({at + 4, Big32At(journal, at)});
        }
        const qsizetype end = segment + sector + qsizetype(records) * (pageSize + 8);
        segment = (end + sector - 1) / sector * sector;
    }
    return images;
}

// How many of the journal's counted images hold their seals as they lie: plain copies of their pages.
int JournalImagesHoldingSealsPlain(const QString& journalPath) {
    const QByteArray journal = test::ReadBytes(journalPath);
    int32_t pageSize = 0;
    int plain = 0;
    for (const SJournalImage& image : CountedImages(journal, pageSize))
        plain += PageSealHolds(reinterpret_cast<const uint8_t*>(journal.constData() + image.At), pageSize, image.Page);
    return plain;
}

// The journal as a version that journaled a scrambled store's images plain wrote it: each image
// unscrambled, its record's check made true for it as SQLite made it then.
void WriteJournalAsAnEarlierVersion(const QString& journalPath) {
    QByteArray journal = test::ReadBytes(journalPath);
    int32_t pageSize = 0;
    const std::vector<SJournalImage> images = CountedImages(journal, pageSize);
    ASSERT_FALSE(images.empty());
    for (const SJournalImage& image : images) {
        auto* bytes = reinterpret_cast<uint8_t*>(journal.data() + image.At);
        const uint32_t before = JournalImageSampleSum(bytes, pageSize);
        ASSERT_EQ(TakeJournalImage(bytes, pageSize, image.Page, ScrambleDbPage), EJournalImageForm::Scrambled)
            << "page " << image.Page << " is not journaled scrambled";
        const qsizetype sumAt = image.At + pageSize;
        PutBig32At(journal, sumAt, Big32At(journal, sumAt) + JournalImageSampleSum(bytes, pageSize) - before);
    }
    test::WriteBytes(journalPath, journal);
}

// The pages of the file, as SQLite holds them, whose seal does not hold.
std::vector<uint32_t> PagesWithoutSeal(const QString& path, DbPageTransform transform) {
    QByteArray bytes = test::ReadBytes(path);
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    if (transform)
        transform(0, 0, data, data, int32_t(bytes.size()), 0);
    const int size = test::PlainPageSize(bytes);
    std::vector<uint32_t> broken;
    for (qsizetype at = 0; at + size <= bytes.size(); at += size)
        if (!PageSealHoldsAs(data + at, size, uint32_t(at / size) + 1, kPageSealFormNow))
            broken.push_back(uint32_t(at / size) + 1);
    return broken;
}

// The store as the program opens it: the integrity check reads every page through the seals' check;
// any page that fails it is a refusal.
bool ProgramOpens(const QString& path, DbPageTransform transform, test::StoredRows& rows) {
    try {
        SetPageCodec(transform);
        {
            sqlite3xx::SQLite3Database db(path);
            const QString integrity = db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString();
            EXPECT_EQ(integrity, QStringLiteral("ok"));
        }
        rows = test::ReadStoredRows(path, transform);
        return true;
    } catch (const CXException& e) {
        ADD_FAILURE() << "the program refused the store: " << e.ExtraDesc.toStdString();
        SetPageCodec(nullptr);
        return false;
    }
}

TEST(CrashPlaybackTest, AStoreWhoseWriterWasKilledOpensWithEveryCommittedRowAfterAnySqlitePlaysItsJournalBack) {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(shell.isEmpty()) << "the sqlite3 shell (Debian package sqlite3) is needed";
    const QString goods = test::BuildFilledStore(EDbStore::Goods, 240);
    const QString trades = test::BuildFilledStore(EDbStore::Trade, 3000);
    int playedByShell = 0;
    int refused = 0;
    // Forty kills played back by the shell, twenty of them scrambled (goods and trades); scrambled ones
    // played back by the program; and journals as an earlier version wrote them, with plain images,
    // played back by the program and by the shell.
    std::vector<SCrashRound> rounds;
    for (int i = 0; i < 40; ++i)
        rounds.push_back({i % 2 ? EDbStore::Trade : EDbStore::Goods, 1 + i % 4, 2 + i % 5, i % 4 >= 2});
    for (int i = 0; i < 4; ++i)
        rounds.push_back({i % 2 ? EDbStore::Trade : EDbStore::Goods, 1 + i, 3, true, EPlayer::Program});
    for (int i = 0; i < 4; ++i)
        rounds.push_back({i % 2 ? EDbStore::Trade : EDbStore::Goods, 1 + i, 3, true,
                          i < 2 ? EPlayer::Program : EPlayer::Shell, true});
    for (const SCrashRound& round : rounds) {
        SCOPED_TRACE(testing::Message() << TableOf(round.Store).toStdString() << ", " << round.Committed
                                        << " committed, stride " << round.Stride
                                        << (round.Scrambled ? ", scrambled" : ", plain")
                                        << (round.Player == EPlayer::Shell ? ", the shell" : ", the program")
                                        << (round.EarlierJournal ? ", an earlier version's journal" : ""));
        const DbPageTransform transform = round.Scrambled ? ScrambleDbPage : nullptr;
        const QString folder = test::NewTempFolder();
        const QString path = folder + QStringLiteral("User4.db");
        const QString expected = folder + QStringLiteral("expected.db");
        const QByteArray plainBytes = test::ReadBytes(round.Store == EDbStore::Trade ? trades : goods);
        QByteArray bytes = plainBytes;
        if (transform) {
            auto* data = reinterpret_cast<uint8_t*>(bytes.data());
            transform(0, 0, data, data, int32_t(bytes.size()), 0);
        }
        test::WriteBytes(path, bytes);
        test::WriteBytes(expected, bytes);
        {
            SetPageCodec(transform);
            sqlite3xx::SQLite3Database db(expected);
            CommitTransactions(db, round);
        }
        const test::StoredRows committed = test::ReadStoredRows(expected, transform);

        KillWriterMidTransaction(path, round);
        ASSERT_TRUE(QFile::exists(path + QStringLiteral("-journal")));
        if (round.Scrambled) {
            EXPECT_EQ(JournalImagesHoldingSealsPlain(path + QStringLiteral("-journal")), 0)
                << "a scrambled store's page lies plain in its journal";
        }
        if (round.EarlierJournal)
            WriteJournalAsAnEarlierVersion(path + QStringLiteral("-journal"));
        if (round.Player == EPlayer::Shell) {
            const QString integrity = PlayBackWithTheShell(path, round.Scrambled);
            if (!round.Scrambled) {
                EXPECT_EQ(integrity, QStringLiteral("ok"));
            }
            EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
            ++playedByShell;
        }
        test::StoredRows rows;
        if (!ProgramOpens(path, transform, rows)) {
            ++refused;
            continue;
        }
        EXPECT_TRUE(rows == committed) << "the store does not hold the committed rows";
        // Pages the shell played back from an earlier version's plain images lie plain until written.
        if (!round.EarlierJournal || round.Player == EPlayer::Program) {
            EXPECT_EQ(PagesWithoutSeal(path, transform), std::vector<uint32_t>{});
        }
    }
    SetPageCodec(nullptr);
    std::printf("checksums: %d stores crashed and played back by sqlite3, %d refused\n", playedByShell, refused);
    std::fflush(stdout);
    EXPECT_EQ(refused, 0);
}

// A bit of one page image of a hot journal flipped on the disk (a random image, a random bit: data,
// header or seal), the journal then played back by the program or by the shell: the program never opens
// the store as sound. Played back by the program, the store is refused with the damaged-store text and
// the journal kept; played back by the shell, the page it wrote from the image fails its seal, and the
// program reads no row that was not committed (the page may be one no table holds any more).
TEST(CrashPlaybackTest, AJournalWhosePageImageChangedOnTheDiskIsNeverPlayedBackAsSound) {
    const QString goods = test::BuildFilledStore(EDbStore::Goods, 240);
    const QString trades = test::BuildFilledStore(EDbStore::Trade, 3000);
    std::mt19937 random(96);
    int cases = 0;
    int openedAsSound = 0;
    for (int i = 0; i < 8; ++i) {
        const SCrashRound round{i % 2 ? EDbStore::Trade : EDbStore::Goods, 1 + i % 3, 3, (i / 2) % 2 == 1,
                                i < 4 ? EPlayer::Program : EPlayer::Shell};
        SCOPED_TRACE(testing::Message() << TableOf(round.Store).toStdString()
                                        << (round.Scrambled ? ", scrambled" : ", plain")
                                        << (round.Player == EPlayer::Shell ? ", the shell" : ", the program"));
        const DbPageTransform transform = round.Scrambled ? ScrambleDbPage : nullptr;
        const QString path = test::NewTempFolder() + QStringLiteral("User4.db");
        const QString journalPath = path + QStringLiteral("-journal");
        QByteArray bytes = test::ReadBytes(round.Store == EDbStore::Trade ? trades : goods);
        if (transform)
            transform(0, 0, reinterpret_cast<uint8_t*>(bytes.data()), reinterpret_cast<uint8_t*>(bytes.data()),
                      int32_t(bytes.size()), 0);
        test::WriteBytes(path, bytes);
        const QString expected = path + QStringLiteral(".expected");
        test::WriteBytes(expected, bytes);
        {
            SetPageCodec(transform);
            sqlite3xx::SQLite3Database db(expected);
            CommitTransactions(db, round);
        }
        const test::StoredRows committed = test::ReadStoredRows(expected, transform);
        KillWriterMidTransaction(path, round);
        QByteArray journal = test::ReadBytes(journalPath);
        int32_t pageSize = 0;
        const std::vector<SJournalImage> images = CountedImages(journal, pageSize);
        ASSERT_FALSE(images.empty()) << "the killed writer synced no page image";
        const SJournalImage& image = images[random() % images.size()];
        const int bit = int(random() % (uint32_t(pageSize) * 8));
        journal[image.At + bit / 8] = char(uint8_t(journal[image.At + bit / 8]) ^ (1u << (bit % 8)));
        test::WriteBytes(journalPath, journal);
        SCOPED_TRACE(testing::Message() << "page " << image.Page << ", bit " << bit);
        if (round.Player == EPlayer::Shell)
            PlayBackWithTheShell(path, round.Scrambled);
        ++cases;
        try {
            SetPageCodec(transform);
            sqlite3xx::SQLite3Database db(path);
            const QString integrity = db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString();
            // The integrity check names a page that fails its read; a store it finds whole must hold the
            // committed rows and no other.
            const bool changedRowsRead =
                integrity == QStringLiteral("ok") && !(test::ReadStoredRows(path, transform) == committed);
            if (round.Player == EPlayer::Program || changedRowsRead) {
                ++openedAsSound;
                ADD_FAILURE() << "the store opened as sound: " << integrity.toStdString();
            }
        } catch (const CXException& e) {
            EXPECT_TRUE(e.ExtraDesc.contains(QString::fromUtf16(kDamagedStoreText))) << e.ExtraDesc.toStdString();
        }
        SetPageCodec(nullptr);
        if (round.Player == EPlayer::Program) {
            EXPECT_TRUE(QFile::exists(journalPath)) << "the journal was not kept for the repair";
            EXPECT_EQ(test::ReadBytes(journalPath), journal) << "the journal changed";
        }
    }
    std::printf("journal-flip: %d cases, %d opened as sound\n", cases, openedAsSound);
    std::fflush(stdout);
}

}  // namespace
