#include "maintenance/widgets/OldGoodsMigrationDlg.h"

#include "app/widgets/ProcessDlg.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/PumpStep.h"
#include "common/XException.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/maintenance/OldGoodsFixture.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Whether a progress dialog is still on the screen.
bool MigrationDialogShown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ProcessDlg*>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

}  // namespace

class OldGoodsMigrationDlgTest : public testing::Test {
protected:
    void SetUp() override {
        CMainThreadCallWnd::instance().Create();
        CPumpStep::SetExceptionReporter([this](const CXException& e) { reports << e.Code; });
        // A dialog that never closes would hang the test: fail it instead.
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            timedOut = true;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<ProcessDlg*>(widget)) {
                    dialog->OnProgressPercent(100);
                    dialog->close();
                }
            }
        });
        watchdog.start(20000);
    }
    void TearDown() override { CPumpStep::SetExceptionReporter(nullptr); }

    QTimer watchdog;
    bool timedOut = false;
    QStringList reports;
};

TEST_F(OldGoodsMigrationDlgTest, AWorkerThatEndsAtOnceStillClosesTheDialog) {
    // It reports and ends before the UI thread has handled a single event of the dialog.
    RunMigrationDialog(QStringLiteral("数据迁移"), [&](const MigrationPercentSink& percent) {
        percent(40);
        percent(100);
    });
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(MigrationDialogShown());

    // One that never reports the end closes it too.
    RunMigrationDialog(QStringLiteral("数据迁移"), [&](const MigrationPercentSink& percent) { percent(10); });
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(MigrationDialogShown());
}

TEST_F(OldGoodsMigrationDlgTest, AWorkerThatFailsClosesTheDialogAndIsReported) {
    RunMigrationDialog(QStringLiteral("数据迁移"), [](const MigrationPercentSink&) {
        CXException(QStringLiteral(__FILE__), __LINE__)
            .Throw(QStringLiteral("DBERR_DATABASE_EXECUTING"), QString(), QStringLiteral("broken"));
    });
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(MigrationDialogShown());
    EXPECT_TRUE(reports.contains(QStringLiteral("DBERR_DATABASE_EXECUTING")));
}

TEST_F(OldGoodsMigrationDlgTest, TheRunnerMigratesAStoreWithoutAMovedFileAndSetsItsDoneEvent) {
    // A detached store has no file moved aside: the copy refuses the empty path and the dialog ends.
    CUserDB store{QString()};
    RunOldGoodsMigration(store, QStringLiteral("数据迁移"));
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(MigrationDialogShown());
}

// A store of an old layout whose copy fails at login: the shop opens without the old goods, and the seller
// is told so once, in words, with the reason and where the old file still is.
TEST_F(OldGoodsMigrationDlgTest, AMigrationThatFailsAtLoginTellsTheSellerOnceWhyAndWhereTheOldFileIs) {
    test::CRecordingUiServices ui;
    CScopedUiServices scoped(&ui);
    const std::unique_ptr<CUserDB> store = test::OpenStoreWhoseMigrationFails(&RunOldGoodsMigration);
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(MigrationDialogShown());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    const SMessageBox& box = ui.messageBoxes[0];
    EXPECT_EQ(box.icon, EMsgIcon::Warning);
    EXPECT_TRUE(box.text.contains(GetMainLanguage()->Strings.ImportDataExcept)) << box.text.toStdString();
    ASSERT_FALSE(store->GetOldFilePath().isEmpty());
    EXPECT_TRUE(box.text.contains(store->GetOldFilePath())) << box.text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(store->GetOldFilePath()));
    EXPECT_EQ(test::CountOf(store->GetThreadConnection(), QStringLiteral("SELECT COUNT(*) FROM Goods")), 0);
}

TEST_F(OldGoodsMigrationDlgTest, TheMapFileNoticeFromAWorkerIsAMessageBoxOnTheUiThread) {
    test::CRecordingUiServices ui;
    CScopedUiServices scoped(&ui);
    std::thread worker([&] { ShowPropertyMapLoadFailure(QStringLiteral("No such file or directory")); });
    while (ui.messageBoxes.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("No such file or directory"));
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Error);
}
