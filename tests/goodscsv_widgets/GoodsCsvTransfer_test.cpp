// The goods list's CSV transfer over the main window's face, where it stops before any transfer: nothing
// is imported, the list is never made busy and the caller is told that no import ran.

#include "goodscsv/widgets/GoodsCsvTransfer.h"

#include "app/widgets/MainFrameFeatures.h"
#include "common/ConfigHolder.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/TextFormat.h"
#include "database/DatabaseCfg.h"
#include "goodscsv/widgets/GoodsCsvFeature.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app_widgets/RecordingWorkspaceHost.h"
#include "tests/goodscsv/GoodsCsvFixture.h"

#include <numeric>

#include <gtest/gtest.h>

namespace {

class GoodsCsvTransferTest : public test::GoodsCsvTest {
protected:
    void SetUp() override {
        GoodsCsvTest::SetUp();
        CMainThreadCallWnd::instance().Create();
    }

    test::CRecordingWorkspaceHost host;
    test::CRecordingUiServices ui;
    CScopedUiServices scoped{&ui};
};

TEST_F(GoodsCsvTransferTest, AnImportThatCannotStartRunsNoneAndLeavesTheListAlone) {
    const QString unreadable = CsvPath(QStringLiteral("missing.csv"));
    struct SCase {
        const char* name;
        bool withGroup;
        QStringList chosen;  // the file dialog's answer; empty: cancelled
        int messages;        // message boxes shown
    };
    for (const SCase& c : {SCase{"no group shown", false, {CsvPath()}, 0}, SCase{"dialog cancelled", true, {}, 0},
                           SCase{"no csv ending", true, {CsvPath(QStringLiteral("goods.txt"))}, 0},
                           SCase{"file cannot be opened", true, {unreadable}, 1}}) {
        host.shown = c.withGroup ? Stock() : nullptr;
        host.log.clear();
        ui.messageBoxes.clear();
        ui.fileDialogAnswers = {c.chosen};
        EXPECT_EQ(ImportGoodsCsv(host), -1) << c.name;
        EXPECT_TRUE(host.log.isEmpty()) << c.name;
        EXPECT_EQ(ui.messageBoxes.size(), c.messages) << c.name;
        EXPECT_EQ(Stock()->GetGoodsCount(), 0) << c.name;
    }
}

TEST_F(GoodsCsvTransferTest, AnExportWithoutSelectedGoodsAsksForNoFile) {
    SMainFrameFeatures features;
    InstallGoodsCsv(features, host);
    ASSERT_TRUE(bool(features.exportCsv));
    ASSERT_TRUE(bool(features.importCsv));
    host.shown = Stock();
    features.exportCsv();
    EXPECT_TRUE(ui.fileDialogs.isEmpty());
    host.shown = nullptr;
    ui.fileDialogAnswers = {{CsvPath()}};
    EXPECT_EQ(features.importCsv(), -1);
    EXPECT_TRUE(ui.fileDialogs.isEmpty()) << "without a group shown nothing is asked";
}

// The seller exports the shop's goods and imports the file again into the same marketplace group: the
// goods keep their numeric ids, so nothing waits for the data upgrade and the message says plainly what
// was imported. Only goods that really lack their numeric ids are named as waiting for the upgrade.
TEST_F(GoodsCsvTransferTest, ReimportingAnExportedFileAsksNoUpgradeOnlyGoodsWithoutNumericIdsWaitForOne) {
    const auto catalogue = GetMainLanguage();
    // Titles of different lengths give the goods different numeric ids.
    const std::vector<int64_t> rowIds =
        StoreGoods(OnlineSelling()->GetId(), {QStringLiteral("甲"), QStringLiteral("乙乙"), QStringLiteral("丙丙丙")});
    Reload();
    host.shown = OnlineSelling();
    host.positions.resize(3);
    std::iota(host.positions.begin(), host.positions.end(), 0);
    member->config.Updater.LastDataMoving = 1;

    ui.fileDialogAnswers = {{CsvPath()}};
    ExportSelectedGoodsToCsv(host);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes.back().text, FormatStringText(*catalogue, &SStringTexts::ExportCSVsuccess, {3}));

    ui.fileDialogAnswers = {{CsvPath()}};
    EXPECT_EQ(ImportGoodsCsv(host), 3);
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes.back().text, FormatStringText(*catalogue, &SStringTexts::ImportCSVSuccess, {3}));
    EXPECT_EQ(member->config.Updater.LastDataMoving, 1) << "no upgrade is prepared";

    // Two goods stored before the marketplace gave numeric ids, named in a file by their item ids.
    store->GetThreadConnection().Exec(
        QStringLiteral("UPDATE Goods SET NumberId = 0 WHERE rowid IN (%1, %2)").arg(rowIds[0]).arg(rowIds[1]));
    Reload();
    host.shown = OnlineSelling();
    const QStringList all = Titles();
    const QString byItemId = CsvPath(QStringLiteral("byitemid.csv"));
    WriteUnicodeFile(byItemId,
                     QStringList{all[0], all[44]}.join(u'\t') +
                         QStringLiteral("\n\"甲\"\t\"S-甲\"\t\n\"乙\"\t\"S-乙乙\"\t\n\"丙\"\t\"S-丙丙丙\"\t\n"));
    ui.fileDialogAnswers = {{byItemId}};
    EXPECT_EQ(ImportGoodsCsv(host), 3);
    ASSERT_EQ(ui.messageBoxes.size(), 3);
    EXPECT_EQ(ui.messageBoxes.back().text, FormatStringText(*catalogue, &SStringTexts::ImportCSVSuccessNew, {3, 2}));
    EXPECT_EQ(member->config.Updater.LastDataMoving, 0);
}

// The goods waiting for the upgrade cannot be counted when the store's read fails: the seller is told the
// goods imported and why the waiting ones are not known, never a count made up from the goods updated, and
// the upgrade is still prepared to look for them.
TEST_F(GoodsCsvTransferTest, AnImportWhoseWaitingGoodsCannotBeCountedSaysWhyInsteadOfAFigure) {
    const auto catalogue = GetMainLanguage();
    const std::vector<int64_t> rowIds =
        StoreGoods(OnlineSelling()->GetId(), {QStringLiteral("甲"), QStringLiteral("乙乙"), QStringLiteral("丙丙丙")});
    store->GetThreadConnection().Exec(
        QStringLiteral("UPDATE Goods SET NumberId = 0 WHERE rowid IN (%1, %2)").arg(rowIds[0]).arg(rowIds[1]));
    Reload();
    host.shown = OnlineSelling();
    member->config.Updater.LastDataMoving = 1;
    const QStringList all = Titles();
    const QString byItemId = CsvPath(QStringLiteral("byitemid.csv"));
    WriteUnicodeFile(byItemId,
                     QStringList{all[0], all[44]}.join(u'\t') +
                         QStringLiteral("\n\"甲\"\t\"S-甲\"\t\n\"乙\"\t\"S-乙乙\"\t\n\"丙\"\t\"S-丙丙丙\"\t\n"));
    // The read of the goods without numeric ids fails; the import's own statements stay as they are.
    std::unique_ptr<CDatabaseCfg> failing(CreateDatabaseCfg());
    failing->GoodsSqls.GetRowIdByNumberID = QStringLiteral("SELECT rowid FROM NoGoodsHere WHERE NumberId=:NumberId");
    CAutoLoadConfigIni<CDatabaseCfg>::instance().Reset(failing.release());
    ui.fileDialogAnswers = {{byItemId}};
    EXPECT_EQ(ImportGoodsCsv(host), 3);
    CAutoLoadConfigIni<CDatabaseCfg>::instance().Reset(CreateDatabaseCfg());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    const QString told = ui.messageBoxes.back().text;
    const QString imported = FormatStringText(*catalogue, &SStringTexts::ImportCSVSuccess, {3});
    EXPECT_TRUE(told.startsWith(imported)) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("无法读出有多少宝贝等待升级"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("NoGoodsHere"))) << told.toStdString();
    EXPECT_EQ(member->config.Updater.LastDataMoving, 0) << "the upgrade looks for the waiting goods itself";
}

// The seller exports the shop's goods and imports the file again: the goods the file gives as they are
// stored stay as they were, their upload state included, so nothing waits for an upload; a goods the seller
// changed locally since the export takes the file's values again and is marked as changed.
TEST_F(GoodsCsvTransferTest, AnExportImportedAgainLeavesUnchangedGoodsAsTheyWere) {
    const std::vector<int64_t> rowIds =
        StoreGoods(OnlineSelling()->GetId(), {QStringLiteral("甲"), QStringLiteral("乙乙"), QStringLiteral("丙丙丙")});
    constexpr int32_t kUploaded = 100;
    constexpr int32_t kChangedLocally = 200;
    store->GetThreadConnection().Exec(QStringLiteral("UPDATE Goods SET UploadStatus = %1").arg(kUploaded));
    Reload();
    host.shown = OnlineSelling();
    host.positions.resize(3);
    std::iota(host.positions.begin(), host.positions.end(), 0);
    ui.fileDialogAnswers = {{CsvPath()}};
    ExportSelectedGoodsToCsv(host);

    // After the export the seller renames one goods.
    const int64_t renamed = rowIds[1];
    store->GetThreadConnection().Exec(
        QStringLiteral("UPDATE Goods SET Title = '改过的标题' WHERE rowid = %1").arg(renamed));
    std::vector<SGoodsRecord> before;
    for (const int64_t rowId : rowIds)
        before.push_back(StoredGoods(rowId));
    Reload();
    host.shown = OnlineSelling();
    ui.fileDialogAnswers = {{CsvPath()}};
    EXPECT_EQ(ImportGoodsCsv(host), 3);
    for (size_t i = 0; i < rowIds.size(); ++i) {
        const SGoodsRecord after = StoredGoods(rowIds[i]);
        if (rowIds[i] == renamed) {
            EXPECT_EQ(after.Title, QStringLiteral("乙乙"));
            EXPECT_EQ(after.UploadStatus, kChangedLocally);
        } else {
            EXPECT_EQ(after.UploadStatus, kUploaded) << after.Title.toStdString();
            EXPECT_EQ(after.Title, before[i].Title);
            EXPECT_EQ(after.LastModifyTime, before[i].LastModifyTime);
        }
    }
}

}  // namespace
