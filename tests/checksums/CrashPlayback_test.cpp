// A writer of a real goods or trade store killed in the middle of a transaction (SIGKILL, in a child
// process), its hot journal then played back by SQLite's own shell, which knows nothing of the seals: the
// program opens the store after it with every committed row and every page holding its seal. The page
// images a journal holds come from SQLite's page cache, so the cache must hold each page sealed as the
// file does; pages the writer changed in its earlier transactions, still in its cache, are the ones
// journaled in the killed one. The scrambled form, which no plain SQLite can play back, is played back
// by the program itself.

#include "common/XException.h"
#include "dbcommon/DbPageScrambler.h"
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

namespace {

// One killed writer: which store, how many transactions it commits before the killed one, which rows
// each changes, and the form of the file.
struct SCrashRound {
    EDbStore Store = EDbStore::Goods;
    int Committed = 1;
    int Stride = 3;
    bool Scrambled = false;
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

// Plays the hot journal back with SQLite's own shell, as a seller's tool would on its first look.
QString PlayBackWithTheShell(const QString& path) {
    QProcess shell;
    shell.start(QStandardPaths::findExecutable(QStringLiteral("sqlite3")),
                {path, QStringLiteral("PRAGMA integrity_check;")});
    EXPECT_TRUE(shell.waitForFinished(120000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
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
    // Twenty kills played back by the shell (goods and trades), and the scrambled form played back by
    // the program.
    std::vector<SCrashRound> rounds;
    for (int i = 0; i < 20; ++i)
        rounds.push_back({i % 2 ? EDbStore::Trade : EDbStore::Goods, 1 + i % 4, 2 + i % 5, false});
    for (int i = 0; i < 4; ++i)
        rounds.push_back({i % 2 ? EDbStore::Trade : EDbStore::Goods, 1 + i, 3, true});
    for (const SCrashRound& round : rounds) {
        SCOPED_TRACE(testing::Message() << TableOf(round.Store).toStdString() << ", " << round.Committed
                                        << " committed, stride " << round.Stride
                                        << (round.Scrambled ? ", scrambled" : ", plain"));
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
        if (!round.Scrambled) {
            EXPECT_EQ(PlayBackWithTheShell(path), QStringLiteral("ok"));
            EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
            ++playedByShell;
        }
        test::StoredRows rows;
        if (!ProgramOpens(path, transform, rows)) {
            ++refused;
            continue;
        }
        EXPECT_TRUE(rows == committed) << "the store does not hold the committed rows";
        EXPECT_EQ(PagesWithoutSeal(path, transform), std::vector<uint32_t>{});
    }
    SetPageCodec(nullptr);
    std::printf("checksums: %d stores crashed and played back by sqlite3, %d refused\n", playedByShell, refused);
    std::fflush(stdout);
    EXPECT_EQ(refused, 0);
}

}  // namespace
