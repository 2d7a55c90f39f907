// A repair whose process ends at any point (SIGKILL, no clean-up of any kind): the path then opens as
// the old or the repaired store, the old bytes survive at the path or as the backup, the next repair
// starts clean, and no backup an earlier repair left is touched by either. A child process runs the
// repair and stops at the point the parent chose.

#include "mendora/RepairJob.h"
#include "mendora/RepairSwap.h"
#include "support/CrashChild.h"
#include "support/DamagedStores.h"
#include "tests/mendora/RepairFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Where the child stops: a row of the copy, or a step of the swap.
constexpr int kRepairCrashInCopy = -1;

// The child's side: repairs the parent's file and stops at the chosen point.
TEST(RepairCrashChild, RunsOneRepairUntilItIsKilled) {
    const QString path = qEnvironmentVariable("QM_MENDORA_CRASH_PATH");
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of the crash test";
    const int at = qEnvironmentVariableIntValue("QM_MENDORA_CRASH_AT");
    InstallSwapProbe([at](ESwapStep step) {
        if (int(step) == at)
            test::SignalKillPointAndWait();
    });
    SRepairCallbacks callbacks;
    int64_t rows = 0;
    callbacks.RowCopied = [&] {
        if (at == kRepairCrashInCopy && ++rows == 200)
            test::SignalKillPointAndWait();
    };
    CRepairJob job(path, callbacks);
    job.Run();
    std::fputs("REPAIR-ENDED\n", stdout);
}

struct SRepairCrashPoint {
    const char* Name;
    int At;
    bool Swapped;      // whether the repaired file is at the path once the child is gone
    bool WithJournal;  // a store left by a crash, with its journal beside it
    bool Earlier;      // the folder already holds the backup and journal of an earlier repair
};

class RepairCrash : public ::testing::TestWithParam<SRepairCrashPoint> {};

TEST_P(RepairCrash, ThePathHoldsTheOldOrTheRepairedStoreAndTheOldBytesSurvive) {
    const SRepairCrashPoint& point = GetParam();
    static const QString sound = test::BuildFilledStore(EDbStore::Goods, 400, test::NewLastingFolder());
    const QString folder = test::NewTempFolder();
    QString path = folder + QStringLiteral("/User4.db");
    test::StoredRows committed;
    if (point.WithJournal)
        path = test::CrashedPlainStore(folder, committed);
    else
        test::WriteDamagedCopy(sound, path, test::EDbFault::ZeroedLeaf, QStringLiteral("Goods"), true);
    const QByteArray oldBytes = test::ReadBytes(path);
    const QByteArray oldJournal = test::ReadBytes(path + QStringLiteral("-journal"));
    // An earlier repair's backup and journal: any bytes, which must stay as they are.
    const QString earlier = folder + QStringLiteral("/Backup_User4.db");
    const QByteArray earlierBytes = test::ReadBytes(sound);
    const QByteArray earlierJournal = QByteArray(3000, '\x5a');
    if (point.Earlier) {
        test::WriteBytes(earlier, earlierBytes);
        test::WriteBytes(earlier + QStringLiteral("-journal"), earlierJournal);
    }
    const DbPageTransform transform = point.WithJournal ? nullptr : ScrambleDbPage;

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QM_MENDORA_CRASH_PATH"), path);
    environment.insert(QStringLiteral("QM_MENDORA_CRASH_AT"), QString::number(point.At));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RepairCrashChild.RunsOneRepairUntilItIsKilled")});
    ASSERT_TRUE(child.waitForStarted(20000));
    QByteArray output;
    for (int waited = 0; !output.contains(test::kKillPointMarker) && waited < 120; ++waited) {
        child.waitForReadyRead(1000);
        output += child.readAllStandardOutput();
        if (child.state() == QProcess::NotRunning)
            break;
    }
    ASSERT_TRUE(output.contains(test::kKillPointMarker)) << output.toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));

    const QByteArray atPath = test::ReadBytes(path);
    const QString backup =
        folder + (point.Earlier ? QStringLiteral("/Backup_User4.1.db") : QStringLiteral("/Backup_User4.db"));
    if (point.Swapped) {
        EXPECT_NE(atPath, oldBytes);
        EXPECT_EQ(test::ReadBytes(backup), oldBytes);
        EXPECT_EQ(test::IntegrityOf(path, transform), QStringLiteral("ok"));
    } else {
        EXPECT_EQ(atPath, oldBytes);
    }
    if (point.WithJournal) {
        // The old file's journal is beside the old file or has gone with the backup, never beside the
        // repaired file.
        const bool journalWithBackup = test::ReadBytes(backup + QStringLiteral("-journal")) == oldJournal;
        const bool journalWithOld = test::ReadBytes(path + QStringLiteral("-journal")) == oldJournal;
        EXPECT_TRUE(point.At == int(ESwapStep::JournalMoved) || point.Swapped ? journalWithBackup : journalWithOld);
        if (point.Swapped) {
            EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
        }
        if (journalWithBackup) {
            EXPECT_EQ(test::ReadBytes(backup), oldBytes);
        }
    }
    // The next repair starts clean: it first puts back the old file's journal wherever the first one left
    // it, so it rebuilds the old store as it was committed. It leaves the store, the old file's backup with
    // the old file's journal beside it, and, where the first repair had swapped, a backup of its own of
    // the file it found at the path under the next number; every earlier backup stays byte for byte.
    const test::SRepairRun again = test::RunRepair(path);
    EXPECT_EQ(again.Result.Outcome, ERepairOutcome::Done) << again.Result.Message.toStdString();
    const QString first = QFileInfo(backup).fileName();
    QStringList left{first, QStringLiteral("User4.db")};
    if (point.WithJournal)
        left << first + QStringLiteral("-journal");
    if (point.Earlier)
        left << QStringLiteral("Backup_User4.db") << QStringLiteral("Backup_User4.db-journal");
    const QString next =
        folder + (point.Earlier ? QStringLiteral("/Backup_User4.2.db") : QStringLiteral("/Backup_User4.1.db"));
    if (point.Swapped)
        left << QFileInfo(next).fileName();
    left.sort();
    EXPECT_EQ(test::FolderEntries(folder), left);
    EXPECT_TRUE(test::ReadBytes(backup) == oldBytes) << "the old file's backup";
    if (point.WithJournal) {
        EXPECT_TRUE(test::ReadBytes(backup + QStringLiteral("-journal")) == oldJournal) << "its journal";
    }
    if (point.Swapped) {
        EXPECT_TRUE(test::ReadBytes(next) == atPath) << "the backup of the repaired file";
    }
    if (point.Earlier) {
        EXPECT_TRUE(test::ReadBytes(earlier) == earlierBytes) << "the earlier backup";
        EXPECT_TRUE(test::ReadBytes(earlier + QStringLiteral("-journal")) == earlierJournal) << "its journal";
    }
    EXPECT_EQ(test::IntegrityOf(path, transform), QStringLiteral("ok"));
    if (point.WithJournal) {
        EXPECT_EQ(test::ReadStoredRows(path, nullptr), committed);
        // The backup, opened with the journal beside it, is the old store as it was committed too.
        const QString opened = test::NewTempFolder() + QStringLiteral("/Backup.db");
        ASSERT_TRUE(QFile::copy(backup, opened));
        if (QFile::exists(backup + QStringLiteral("-journal"))) {
            ASSERT_TRUE(QFile::copy(backup + QStringLiteral("-journal"), opened + QStringLiteral("-journal")));
        }
        EXPECT_EQ(test::ReadStoredRows(opened, nullptr), committed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, RepairCrash,
    ::testing::Values(SRepairCrashPoint{"DuringTheCopy", kRepairCrashInCopy, false, false, false},
                      SRepairCrashPoint{"BackupWritten", int(ESwapStep::BackupWritten), false, false, false},
                      SRepairCrashPoint{"BackupInPlace", int(ESwapStep::BackupInPlace), false, false, false},
                      SRepairCrashPoint{"Swapped", int(ESwapStep::Swapped), true, false, false},
                      SRepairCrashPoint{"JournalBackupInPlace", int(ESwapStep::BackupInPlace), false, true, false},
                      SRepairCrashPoint{"JournalMoved", int(ESwapStep::JournalMoved), false, true, false},
                      SRepairCrashPoint{"JournalSwapped", int(ESwapStep::Swapped), true, true, false},
                      SRepairCrashPoint{"EarlierBackupInPlace", int(ESwapStep::BackupInPlace), false, false, true},
                      SRepairCrashPoint{"EarlierSwapped", int(ESwapStep::Swapped), true, false, true},
                      SRepairCrashPoint{"EarlierJournalMoved", int(ESwapStep::JournalMoved), false, true, true},
                      SRepairCrashPoint{"EarlierJournalSwapped", int(ESwapStep::Swapped), true, true, true}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
