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

#include <string>

namespace {

using test::kFaultCases;
using test::SFaultCase;
using test::SoundStore;

const QString kPeer = QStringLiteral(QUILLMATE_PEER_SQLITE3);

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
    const std::map<QString, int64_t> peer =
        test::IntactRowCounts(peerFolder + QStringLiteral("/recovered.db"), original);

    const QString folder = test::NewTempFolder();
    const QString path = folder + QLatin1Char('/') + name;
    ASSERT_TRUE(QFile::copy(damagedCopy, path));
    const test::SRepairRun run = test::RunRepair(path);
    ASSERT_EQ(run.Result.Outcome, ERepairOutcome::Done) << run.Result.Message.toStdString();
    const std::map<QString, int64_t> ours = test::IntactRowCounts(path, original);

    EXPECT_GE(Total(ours), Total(peer)) << "repair: " << Describe(ours) << "\npeer: " << Describe(peer);
    // Table by table too, for the tables of the store: a row the peer puts in its lost-and-found table
    // may sit in its own table here, so those are only counted in the total.
    for (const auto& [table, count] : peer) {
        if (!table.startsWith(QLatin1String("lost_and_found"))) {
            EXPECT_GE(ours.count(table) ? ours.at(table) : 0, count) << table.toStdString();
        }
    }

    // What the repair brought back into the store's own tables was there before.
    test::ExpectOnlyOriginalRows(test::ReadStoredRows(path, nullptr), original);
}

INSTANTIATE_TEST_SUITE_P(PlainCopies, RepairBesidePeer, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
