// An import into an empty store, which makes the goods table's indexes once after its rows, killed at any
// point: a child process imports a file and is killed (SIGKILL) among the rows, while the indexes are made
// again, or not at all; the store must then be sound with every index as it was defined, and hold none of
// the file's goods or all of them.

#include "app/core/groups/GoodsGroupMgr.h"
#include "goodscsv/GoodsCsvWriter.h"
#include "support/CrashChild.h"
#include "support/GoodsTableIndexes.h"
#include "tests/goodscsv/GoodsCsvFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kCrashImportRows = 400;

enum class ECrashImportPoint { AmongTheRows, WhileTheIndexesAreMade, Nowhere };

int g_crashImportSeen = 0;
int g_crashImportAt = 0;

// Counts the goods rows the import stores; stops at the chosen one.
void OnCrashImportRow(void*, int operation, const char*, const char* table, sqlite3_int64) {
    if (operation == SQLITE_INSERT && qstrcmp(table, "Goods") == 0 && ++g_crashImportSeen == g_crashImportAt)
        test::SignalKillPointAndWait();
}

// Counts the indexes made again (each is authorised as it is compiled, after the ones before it were made);
// stops at the chosen one. Everything else is allowed.
int OnCrashImportAuthorise(void*, int action, const char*, const char*, const char*, const char*) {
    if (action == SQLITE_CREATE_INDEX && ++g_crashImportSeen == g_crashImportAt)
        test::SignalKillPointAndWait();
    return SQLITE_OK;
}

// The child's side: imports the parent's file into the stock group of the parent's member and stops where
// the parent chose.
TEST(GoodsCsvImportCrashChild, ImportsUntilItIsKilled) {
    const QByteArray root = qgetenv("QM_CSVCRASH_ROOT");
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of the crash test";
    CAppPathes::SetDataRoot(QString::fromUtf8(root));
    const auto point = ECrashImportPoint(qEnvironmentVariableIntValue("QM_CSVCRASH_POINT"));
    g_crashImportAt = qEnvironmentVariableIntValue("QM_CSVCRASH_AT");

    std::unique_ptr<CUserDB> store = test::OpenStore();
    CGoodsGroupMgr manager(*store);
    manager.Load();
    // The import runs on this thread, on the connection the store gives it.
    sqlite3* connection = store->GetThreadConnection().get()->Connection();
    if (point == ECrashImportPoint::AmongTheRows)
        sqlite3_update_hook(connection, &OnCrashImportRow, nullptr);
    else if (point == ECrashImportPoint::WhileTheIndexesAreMade)
        sqlite3_set_authorizer(connection, &OnCrashImportAuthorise, nullptr);

    SGoodsCsvJob job;
    job.Mode = SGoodsCsvJob::kImport;
    job.Group = manager.GetBuiltinGroup(goodsgroup::kStockGroup);
    job.FilePath = QString::fromUtf8(qgetenv("QM_CSVCRASH_FILE"));
    job.Store = store.get();
    job.Nick = test::TestNick();
    const bool imported = goodscsv::ImportGoodsCsv(job) && job.Imported == kCrashImportRows;
    std::fputs(imported ? "IMPORT-DONE\n" : "IMPORT-FAILED\n", stdout);
    std::fflush(stdout);
}

struct SCrashImportCase {
    const char* name;
    ECrashImportPoint point;
    int at;  // the goods row or the index made again
};

class GoodsCsvImportCrash : public test::GoodsCsvTest, public testing::WithParamInterface<SCrashImportCase> {};

TEST_P(GoodsCsvImportCrash, KilledAtAnyPointTheStoreHasEveryIndexAndNoneOrAllOfTheGoods) {
    const SCrashImportCase& crash = GetParam();
    const QStringList indexes = test::GoodsIndexDefinitions(store->GetThreadConnection());
    ASSERT_GT(indexes.size(), 20);
    ASSERT_EQ(Stock()->GetGoodsCount(), 0);

    QString text = GetMainLanguage()->Strings.CSVRowTitle + u'\n';
    for (int i = 0; i < kCrashImportRows; ++i) {
        SGoodsRecord goods;
        goods.Title = QStringLiteral("崩溃测试 %1").arg(i);
        goods.Price = 10 + i;
        goods.City = QStringLiteral("杭州");
        SSkuUnit sku;
        sku.Price = goods.Price;
        sku.Quantity = 2;
        sku.Properties = QStringLiteral("1627207:28320");
        text += goodscsv::BuildGoodsCsvLine(goods, {}, {}, {sku}) + u'\n';
    }
    WriteUnicodeFile(CsvPath(), text);
    // The child is the only one working on the store.
    manager.reset();
    member.reset();
    store.reset();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QM_CSVCRASH_ROOT"), CAppPathes::instance().RootFolder);
    environment.insert(QStringLiteral("QM_CSVCRASH_FILE"), CsvPath());
    environment.insert(QStringLiteral("QM_CSVCRASH_POINT"), QString::number(int(crash.point)));
    environment.insert(QStringLiteral("QM_CSVCRASH_AT"), QString::number(crash.at));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=GoodsCsvImportCrashChild.ImportsUntilItIsKilled")});
    ASSERT_TRUE(child.waitForStarted(20000));
    QByteArray output;
    const QByteArray awaited = crash.point == ECrashImportPoint::Nowhere ? "IMPORT-" : test::kKillPointMarker;
    for (int waited = 0; !output.contains(awaited) && waited < 120; ++waited) {
        child.waitForReadyRead(1000);
        output += child.readAllStandardOutput();
        if (child.state() == QProcess::NotRunning)
            break;
    }
    output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains(awaited)) << output.toStdString();
    if (crash.point != ECrashImportPoint::Nowhere)
        child.kill();  // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(child.waitForFinished(60000));

    // What the next start finds.
    store = test::OpenStore();
    sqlite3xx::SQLite3Database db = store->GetThreadConnection();
    EXPECT_EQ(db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
    EXPECT_EQ(test::GoodsIndexDefinitions(db), indexes);
    const int64_t goods = db.Query(QStringLiteral("SELECT count(*) FROM Goods")).FieldAt(0).AsInt64();
    const int64_t skus = db.Query(QStringLiteral("SELECT count(*) FROM SkuUnit")).FieldAt(0).AsInt64();
    if (crash.point == ECrashImportPoint::Nowhere) {
        EXPECT_TRUE(output.contains("IMPORT-DONE")) << output.toStdString();
        EXPECT_EQ(goods, kCrashImportRows);
        EXPECT_EQ(skus, kCrashImportRows);
    } else {
        // Every kill point lies before the import's one transaction commits.
        EXPECT_EQ(goods, 0);
        EXPECT_EQ(skus, 0);
    }
    // The store works again, with its indexes in use.
    SGoodsRecord after;
    after.Title = QStringLiteral("after");
    EXPECT_GT(store->InsertGoods(store->GetSpecialGroupId(goodsgroup::kStockGroup), after), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EmptyStore, GoodsCsvImportCrash,
    testing::Values(SCrashImportCase{"AmongTheRows", ECrashImportPoint::AmongTheRows, kCrashImportRows / 2},
                    SCrashImportCase{"AtTheLastRow", ECrashImportPoint::AmongTheRows, kCrashImportRows},
                    SCrashImportCase{"WhileTheIndexesAreMadeAgain", ECrashImportPoint::WhileTheIndexesAreMade, 10},
                    SCrashImportCase{"RunsToItsEnd", ECrashImportPoint::Nowhere, 0}),
    [](const testing::TestParamInfo<SCrashImportCase>& info) { return std::string(info.param.name); });

}  // namespace
