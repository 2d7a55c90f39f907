// The repair beside the sqlite3 shell's `.recover` (the peer, built from source by `make bench`) on the
// same plain damaged copies: the repair brings back at least as many of the original rows as the peer
// does, and none that was not there.

#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"
#include "tests/mendora/RepairFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using test::kFaultCases;
using test::SFaultCase;
using test::SoundStore;

const QString kPeer = QStringLiteral(QUILLMATE_PEER_SQLITE3);

// Rows per table of a plain file that are rows of the original store, internal tables left out. A row of
// a store table counts where it equals the original row of its rowid; a row of a lost-and-found table
// (either side's layout: its rowid in "id", its field count in "nfield", its fields in c0, c1, ...) where
// its fields equal the original row of that rowid in some table. A row read from a torn page can come
// back with zeros for its lost bytes: such a row is not counted, on either side.
std::map<QString, int64_t> IntactRowCounts(const QString& path, const test::StoredRows& original) {
    std::map<QString, int64_t> counts;
    const test::StoredRows rows = test::ReadStoredRows(path, nullptr);
    for (const auto& [table, tableRows] : rows) {
        if (table.startsWith(QLatin1String("lost_and_found")) || !original.count(table))
            continue;
        int64_t& count = counts[table];
        for (const auto& [rowid, row] : tableRows) {
            const auto it = original.at(table).find(rowid);
            count += it != original.at(table).end() && it->second == row;
        }
    }
    sqlite3xx::SQLite3Database db(path);
    for (const auto& [table, tableRows] : rows) {
        if (!table.startsWith(QLatin1String("lost_and_found")))
            continue;
        int fields = 0;
        for (sqlite3xx::SQLite3Statement info = db.Query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
             !info.IsEof(); info.NextRow())
            fields += info.FieldAt(1).AsString().startsWith(QLatin1Char('c'));
        QStringList columns;
        for (int i = 0; i < fields; ++i)
            columns << QStringLiteral("c%1").arg(i);
        int64_t& count = counts[table];
        sqlite3xx::SQLite3Statement lost =
            db.Query(QStringLiteral("SELECT id, nfield, %1 FROM \"%2\"").arg(columns.join(u','), table));
        for (; !lost.IsEof(); lost.NextRow()) {
            const int64_t rowid = lost.FieldAt(0).AsInt64();
            const int used = int(lost.FieldAt(1).AsInt64());
            // The columns past the row's own fields are NULLs, each encoded as "5|".
            QByteArray row = test::EncodeColumns(lost.get()->Statement(), 2);
            const QByteArray unused = QByteArray("5|").repeated(fields - used);
            if (used > fields || !row.endsWith(unused))
                continue;
            row.chop(unused.size());
            count += std::any_of(original.begin(), original.end(), [&](const auto& table) {
                const auto it = table.second.find(rowid);
                return it != table.second.end() && it->second == row;
            });
        }
    }
    return counts;
}

int64_t Total(const std::map<QString, int64_t>& counts) {
    int64_t total = 0;
    for (const auto& [table, count] : counts)
        total += count;
    return total;
}

std::string Describe(const std::map<QString, int64_t>& counts) {
    std::string text;
    for (const auto& [table, count] : counts)
        text += table.toStdString() + "=" + std::to_string(count) + " ";
    return text;
}

// The peer's `.recover` of `damaged` piped into a new database `recovered`, as its own documentation
// shows it; a file the peer cannot open gives an empty database.
void PeerRecover(const QString& damaged, const QString& recovered) {
    QProcess dump;
    QProcess load;
    dump.setStandardOutputProcess(&load);
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    load.start(kPeer, {recovered});
    dump.start(kPeer, {damaged, QStringLiteral(".recover")});
    ASSERT_TRUE(dump.waitForFinished(300000)) << "the peer's .recover did not end";
    ASSERT_TRUE(load.waitForFinished(300000)) << "the peer's load did not end";
    ASSERT_EQ(load.exitStatus(), QProcess::NormalExit);
    if (!QFileInfo::exists(recovered)) {
        QProcess create;
        create.start(kPeer, {recovered, QStringLiteral("VACUUM")});
        ASSERT_TRUE(create.waitForFinished(60000));
    }
}

class RepairBesidePeer : public ::testing::TestWithParam<SFaultCase> {};

TEST_P(RepairBesidePeer, RecoversAtLeastThePeersRowsAndOnlyOriginalOnes) {
    const SFaultCase& fault = GetParam();
    const QString sound = SoundStore(fault.Store);
    const QString name = QFileInfo(sound).fileName();
    const QString damagedCopy = test::NewTempFolder() + QLatin1Char('/') + name;
    test::WriteDamagedCopy(sound, damagedCopy, fault.Fault, QLatin1String(fault.Table), false);

    // Each side works on its own copy of the same damaged bytes.
    const QString peerFolder = test::NewTempFolder();
    ASSERT_TRUE(QFile::copy(damagedCopy, peerFolder + QLatin1Char('/') + name));
    PeerRecover(peerFolder + QLatin1Char('/') + name, peerFolder + QStringLiteral("/recovered.db"));
    const test::StoredRows original = test::ReadStoredRows(sound, nullptr);
    const std::map<QString, int64_t> peer = IntactRowCounts(peerFolder + QStringLiteral("/recovered.db"), original);

    const QString folder = test::NewTempFolder();
    const QString path = folder + QLatin1Char('/') + name;
    ASSERT_TRUE(QFile::copy(damagedCopy, path));
    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    const std::map<QString, int64_t> ours = IntactRowCounts(path, original);

    EXPECT_GE(Total(ours), Total(peer)) << "repair: " << Describe(ours) << "\npeer: " << Describe(peer);
    // Table by table too, for the tables of the store: a row the peer puts in its lost-and-found table
    // may sit in its own table here, so those are only counted in the total.
    for (const auto& [table, count] : peer) {
        if (!table.startsWith(QLatin1String("lost_and_found"))) {
            EXPECT_GE(ours.count(table) ? ours.at(table) : 0, count) << table.toStdString();
        }
    }

    // What the repair brought back into the store's own tables was there before.
    for (const auto& [table, rows] : test::ReadStoredRows(path, nullptr)) {
        if (table.startsWith(QLatin1String("lost_and_found")))
            continue;
        ASSERT_TRUE(original.count(table)) << table.toStdString();
        for (const auto& [rowid, row] : rows) {
            const auto it = original.at(table).find(rowid);
            ASSERT_TRUE(it != original.at(table).end()) << table.toStdString() << " invented rowid " << rowid;
            EXPECT_EQ(row, it->second) << table.toStdString() << " rowid " << rowid;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlainCopies, RepairBesidePeer, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
