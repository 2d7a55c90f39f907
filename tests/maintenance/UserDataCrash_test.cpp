// The member's store survives the end of the process at any point of an import: a child process runs
// the import and is killed (SIGKILL) at a chosen point; the store must then be sound and hold either the
// goods it held before or all of the imported ones, never a mixture.

#include "maintenance/DBInOutRules.h"
#include "maintenance/ImportUserDBWork.h"
#include "maintenance/UserDataBackup.h"
#include "support/CrashChild.h"
#include "tests/maintenance/UserDataFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

constexpr int kUserDataCrashGoods = 120;
constexpr int kUserDataCrashDescription = 3000;
// The import copies and the point inside the importer, as the child takes them.
constexpr int kUserDataCrashInImporter = -1;
constexpr int kUserDataCrashNowhere = -2;

QStringList UserDataCrashNewTitles() {
    QStringList titles;
    for (int i = 0; i < kUserDataCrashGoods; ++i)
        titles << QStringLiteral("new-%1").arg(i, 2, 10, QChar(u'0'));
    return titles;
}

// The child's side: runs one import of the parent's store and stops at the point the parent chose.
TEST(UserDataCrashChild, RunsOneImportUntilItIsKilled) {
    const QByteArray root = qgetenv("QM_USERDATA_CRASH_ROOT");
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of the crash test";
    CAppPathes::SetDataRoot(QString::fromUtf8(root));
    const int32_t mode = qEnvironmentVariableIntValue("QM_USERDATA_CRASH_MODE");
    const int copy = qEnvironmentVariableIntValue("QM_USERDATA_CRASH_COPY");
    const int at = qEnvironmentVariableIntValue("QM_USERDATA_CRASH_AT");

    std::unique_ptr<CUserDB> store = test::OpenStore();
    test::SFakeImportPlan plan;
    plan.goods = kUserDataCrashGoods;
    plan.descriptionLength = kUserDataCrashDescription;
    if (copy == kUserDataCrashInImporter) {
        plan.afterGoods = [at](int goods) {
            if (goods == at)
                test::SignalKillPointAndWait();
        };
    } else if (copy >= 0) {
        InstallDatabaseCopyProbe([copy, at](EDatabaseCopy kind, int32_t batch) {
            if (int(kind) == copy && batch == at)
                test::SignalKillPointAndWait();
            return true;
        });
    }
    InstallOldGoodsImporter(test::FakeOldGoodsImporter(plan));
    SUserDataJob job;
    job.mode = mode;
    job.chosenPath = test::NewTempFolder() + QStringLiteral("/old.db");
    job.pictureFolder = CAppPathes::instance().GetUserImagesFolder(test::TestNick());
    job.memberName = test::TestNick();
    job.groupId = store->GetSpecialGroupId(2);
    job.store = store.get();
    SUserDataImportInfo progress;
    // The store's connection on a worker, as in the program.
    bool result = false;
    std::thread worker([&] { result = RunUserDataWork(job, progress); });
    worker.join();
    std::fputs(result ? "IMPORT-DONE\n" : "IMPORT-FAILED\n", stdout);
    std::fflush(stdout);
}

struct SUserDataCrashPoint {
    const char* name;
    int32_t mode;
    int copy;  // an EDatabaseCopy, kUserDataCrashInImporter or kUserDataCrashNowhere
    int at;    // the batch of the copy, or the goods of the importer
};

class UserDataCrash : public test::UserDataStoreTest, public testing::WithParamInterface<SUserDataCrashPoint> {};

TEST_P(UserDataCrash, KilledAtAnyPointTheStoreIsSoundWithTheOldOrTheNewGoods) {
    const SUserDataCrashPoint& point = GetParam();
    store.reset();  // the child is the only one working on the store

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QM_USERDATA_CRASH_ROOT"), CAppPathes::instance().RootFolder);
    environment.insert(QStringLiteral("QM_USERDATA_CRASH_MODE"), QString::number(point.mode));
    environment.insert(QStringLiteral("QM_USERDATA_CRASH_COPY"), QString::number(point.copy));
    environment.insert(QStringLiteral("QM_USERDATA_CRASH_AT"), QString::number(point.at));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=UserDataCrashChild.RunsOneImportUntilItIsKilled")});
    ASSERT_TRUE(child.waitForStarted(20000));

    QByteArray output;
    const QByteArray awaited = point.copy == kUserDataCrashNowhere ? "IMPORT-" : test::kKillPointMarker;
    for (int waited = 0; !output.contains(awaited) && waited < 120; ++waited) {
        child.waitForReadyRead(1000);
        output += child.readAllStandardOutput();
        if (child.state() == QProcess::NotRunning)
            break;
    }
    ASSERT_TRUE(output.contains(awaited)) << output.toStdString();
    if (point.copy != kUserDataCrashNowhere)
        child.kill();  // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(child.waitForFinished(60000));

    const QString path = test::StoreFilePath();
    EXPECT_EQ(test::StoreIntegrity(path), QStringLiteral("ok"));
    const QStringList titles = test::StoreTitles(path);
    const QStringList imported =
        point.mode == kUserDataReplace ? UserDataCrashNewTitles() : test::OldTitles() + UserDataCrashNewTitles();
    if (point.copy == kUserDataCrashNowhere) {
        EXPECT_TRUE(output.contains("IMPORT-DONE")) << output.toStdString();
        EXPECT_EQ(titles, imported);
    } else {
        // Every kill point lies before the store's one transaction commits.
        EXPECT_EQ(titles, test::OldTitles()) << titles.size();
    }
    // The store opens and works again.
    store = test::OpenStore();
    SGoodsRecord goods;
    goods.Title = QStringLiteral("after");
    EXPECT_GT(store->InsertGoods(stockId, goods), 0);
}

INSTANTIATE_TEST_SUITE_P(
    UserDataImport, UserDataCrash,
    testing::Values(
        SUserDataCrashPoint{"MergeRunsToItsEnd", kUserDataMerge, kUserDataCrashNowhere, 0},
        SUserDataCrashPoint{"ReplaceRunsToItsEnd", kUserDataReplace, kUserDataCrashNowhere, 0},
        SUserDataCrashPoint{"MergeInTheWorkingCopy", kUserDataMerge, int(EDatabaseCopy::WorkingCopy), 0},
        SUserDataCrashPoint{"MergeInTheImporter", kUserDataMerge, kUserDataCrashInImporter, 55},
        SUserDataCrashPoint{"MergeAtTheStartOfTheReplace", kUserDataMerge, int(EDatabaseCopy::StoreReplace), 0},
        SUserDataCrashPoint{"MergeInTheMiddleOfTheReplace", kUserDataMerge, int(EDatabaseCopy::StoreReplace), 2},
        SUserDataCrashPoint{"ReplaceInTheSafetyCopy", kUserDataReplace, int(EDatabaseCopy::SafetyCopy), 0},
        SUserDataCrashPoint{"ReplaceAfterTheClear", kUserDataReplace, kUserDataCrashInImporter, 5},
        SUserDataCrashPoint{"ReplaceInTheMiddleOfTheReplace", kUserDataReplace, int(EDatabaseCopy::StoreReplace), 3}),
    [](const testing::TestParamInfo<SUserDataCrashPoint>& info) { return std::string(info.param.name); });

}  // namespace
