/*
 * Runs the data upgrade's progress dialog with work functions written in the tests, so no upgrade
 * takes place. RunModal runs the work on another thread while the dialog handles events on the
 * main one, and returns the end code made from what the work returned or threw. The work reports
 * through the percent sink and reaches the dialog only by blocking calls to the main thread, whose
 * call window SetUp has to create first.
 */
#include "maintenance/widgets/DataMovingDlg.h"

#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/widgets/ControlIds.h"
#include "support/widgets/RecordingUiServices.h"

#include <QApplication>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <thread>

class DataMovingDlgTest : public testing::Test {
protected:
    void SetUp() override { CMainThreadCallWnd::instance().Create(); }
};

TEST_F(DataMovingDlgTest, ShowsTheWorkersProgressAndEndsWithItsCode) {
    CDataMoving dialog;
    dialog.SetRows({1, 2, 3});
    dialog.SetMode(kDataMovingRows);
    std::vector<int> seen;
    const int32_t code = dialog.RunModal([&](CDataUpgrade&, int32_t mode, const CDataUpgrade::PercentSink& percent) {
        EXPECT_EQ(mode, kDataMovingRows);
        percent(33);
        // Wait until the dialog shows it: the worker talks to it only by queued signals.
        CMainThreadCallWnd::instance().Call([&] { seen.push_back(dialog.GetPercent()); }, kInfiniteWait);
        percent(-5);  // ignored
        percent(66);
        CMainThreadCallWnd::instance().Call([&] { seen.push_back(dialog.GetPercent()); }, kInfiniteWait);
        return 1;
    });
    EXPECT_EQ(code, kDataMovingDone);
    EXPECT_EQ(seen, (std::vector<int>{33, 66}));
    // The work last reported 66; the dialog fills the bar to 100 itself when the work is done.
    EXPECT_EQ(dialog.GetPercent(), 100);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.GetStatusText(), GetMainLanguage()->Strings.DataMovingStatus);
}

TEST_F(DataMovingDlgTest, TheSellerCannotCloseItWhileTheWorkerRuns) {
    CDataMoving dialog;
    dialog.SetMode(kDataMovingWholeStore);
    bool visibleAfterEscape = false;
    const int32_t code = dialog.RunModal([&](CDataUpgrade&, int32_t, const CDataUpgrade::PercentSink&) {
        // Widgets may be touched only on the main thread. The worker waits for the call, so the
        // flag is set before the work returns.
        CMainThreadCallWnd::instance().Call(
            [&] {
                dialog.reject();
                dialog.close();
                visibleAfterEscape = dialog.isVisible();
            },
            kInfiniteWait);
        return 1;
    });
    EXPECT_TRUE(visibleAfterEscape);
    EXPECT_EQ(code, kDataMovingDone);
}

TEST_F(DataMovingDlgTest, AWorkerThatDoesNotEndNormallyStillEndsTheDialogAsAnError) {
    CDataMoving dialog;
    // An exception that left a thread's function would end the whole program, so it has to be
    // caught and turned into the error code.
    const int32_t code = dialog.RunModal(
        [](CDataUpgrade&, int32_t, const CDataUpgrade::PercentSink&) -> int32_t { throw std::runtime_error("lost"); });
    EXPECT_EQ(code, kDataMovingError);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DataMovingDlgTest, ResultTextsOfEveryEndCode) {
    const auto& strings = GetMainLanguage()->Strings;
    CDataMoving dialog;
    EXPECT_EQ(dialog.ResultText(kDataMovingDone), strings.AfterDataMovingAdvise);
    EXPECT_EQ(dialog.ResultText(kDataMovingError), strings.DataMovingError + strings.dataMovingerrorHappen);
    // No upgrade has run, so the count of failed rows in the text is 0.
    EXPECT_EQ(dialog.ResultText(kDataMovingSomeFailed), QStringLiteral("数据升级已完成，有0条未成功，已放入回收站"));
    // A code without a text of its own gives an empty string.
    EXPECT_EQ(dialog.ResultText(7), QString());

    test::CRecordingUiServices ui;
    CScopedUiServices scoped(&ui);
    dialog.ShowResult(kDataMovingDone);
    dialog.ShowResult(0);
    // Two calls but one box: code 0 shows nothing.
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, strings.AfterDataMovingAdvise);
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Information);
}
