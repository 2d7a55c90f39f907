// The goods list's CSV transfer over the main window's face, where it stops before any transfer: nothing
// is imported, the list is never made busy and the caller is told that no import ran.

#include "goodscsv/widgets/GoodsCsvTransfer.h"

#include "app/widgets/MainFrameFeatures.h"
#include "goodscsv/widgets/GoodsCsvFeature.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app_widgets/RecordingWorkspaceHost.h"
#include "tests/goodscsv/GoodsCsvFixture.h"

#include <gtest/gtest.h>

namespace {

class GoodsCsvTransferTest : public test::GoodsCsvTest {
protected:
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

}  // namespace
