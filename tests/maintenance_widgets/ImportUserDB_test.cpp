/*
 * Runs the dialog that carries out a backup, merge or replace: each test hands it a job, and
 * exec() returns when the work has ended. The tests then read the status text, the bar, the
 * counters and the titles in the store. The fixture's plan steers the import and is set before the
 * dialog is built, to make it wait for a cancel or throw part-way. An import that is cancelled or
 * fails must leave the titles as they were.
 */
#include "maintenance/widgets/ImportUserDB.h"

#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "maintenance/DBInOutRules.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/maintenance/UserDataFixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ImportUserDBTest : public test::UserDataStoreTest {
protected:
    void SetUp() override {
        UserDataStoreTest::SetUp();
        CMainThreadCallWnd::instance().Create();
    }
    // Each call names a file in a new folder and writes nothing there.
    QString OldFile() const { return test::NewTempFolder() + QStringLiteral("/old.db"); }
};

TEST_F(ImportUserDBTest, ABackupShowsItsStatusWithoutACancelButton) {
    const QString backup = test::NewTempFolder() + QStringLiteral("/bak.db");
    // The third argument is true for a backup, which shows no cancel button, and false for the
    // imports below.
    CImportUserDB dialog(nullptr, Job(kUserDataBackup, backup), true, nullptr);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(dialog.IsSuccess());
    EXPECT_TRUE(dialog.GetCancelButton()->isHidden());
    EXPECT_FALSE(dialog.GetProgressBar()->isHidden());
    EXPECT_EQ(dialog.GetStatusLabel()->text(), GetMainLanguage()->Strings.SuccessSavingDB);
    EXPECT_EQ(dialog.GetCancelButton()->text(), GetMainLanguage()->Strings.CloseBtn);
    EXPECT_EQ(test::StoreTitles(backup), test::OldTitles());
}

// A finished backup shows a full bar with its percentage, also when it had no pictures to count (a bar
// of no steps would turn into a moving busy mark without a percentage).
TEST_F(ImportUserDBTest, AFinishedBackupShowsAFullBarWithItsPercentage) {
    for (const int pictures : {0, 3}) {
        SCOPED_TRACE(pictures);
        SUserDataJob job = Job(kUserDataBackup, test::NewTempFolder() + QStringLiteral("/bak.db"));
        // The trailing slash is needed because the picture names are appended directly to the
        // folder.
        job.pictureFolder = test::NewTempFolder() + QStringLiteral("/");
        for (int i = 0; i < pictures; ++i)
            test::WriteBytes(job.pictureFolder + QStringLiteral("p%1.zvi").arg(i), "picture");
        CImportUserDB dialog(nullptr, job, true, nullptr);
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        QProgressBar* bar = dialog.GetProgressBar();
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(bar->isTextVisible());
        EXPECT_EQ(bar->text(), QStringLiteral("100%"));
    }
}

TEST_F(ImportUserDBTest, AMergeShowsItsStepsAndEndsWithOk) {
    CImportUserDB dialog(nullptr, Job(kUserDataMerge, OldFile()), false, nullptr);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetProgress().GoodsStored.load(), 25);
    EXPECT_EQ(dialog.GetStatusLabel()->text(), GetMainLanguage()->Strings.ImportDBFinish);
    EXPECT_EQ(dialog.GetProgressBar()->maximum(), 3);
    // The bar counts steps, not goods: it stands at 2 of 3 after all 25 goods are stored.
    EXPECT_EQ(dialog.GetProgressBar()->value(), 2);
    // The 25 imported goods on top of the 3 that were there: a merge keeps the old ones.
    EXPECT_EQ(Titles().size(), 28);
}

TEST_F(ImportUserDBTest, CancelOnlyAsksTheWorkToStopAndTheDialogEndsWithCancelAfterIt) {
    // Keeps the import going until the cancel arrives, so the work cannot be over before the timer
    // below fires.
    plan.waitForCancel = true;
    CImportUserDB dialog(nullptr, Job(kUserDataMerge, OldFile()), false, nullptr);
    bool visibleAfterClose = false;
    // Fires inside exec(), which blocks this test. With the dialog as its context, the call is
    // dropped if the dialog is gone by then.
    QTimer::singleShot(400, &dialog, [&] {
        EXPECT_TRUE(dialog.IsRunning());
        EXPECT_EQ(dialog.GetCancelButton()->text(), GetMainLanguage()->Strings.CancelBtn);
        dialog.close();  // the close box asks for the stop, like the button
        // Read straight after close(), before the work can have ended the dialog, so it shows that
        // closing only passes on the request.
        visibleAfterClose = dialog.isVisible();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(dialog.GetProgress().Cancel);
    EXPECT_FALSE(dialog.IsSuccess());
    EXPECT_EQ(dialog.GetStatusLabel()->text(), GetMainLanguage()->Strings.CanceledImportDB);
    EXPECT_EQ(Titles(), test::OldTitles()) << "nothing of a cancelled import is kept";
}

TEST_F(ImportUserDBTest, AFailingImportEndsWithCancelAndTheStoreAsItWas) {
    // The import throws after it has begun, so there is work to undo.
    plan.throwAfter = 12;
    CImportUserDB dialog(nullptr, Job(kUserDataReplace, OldFile()), false, nullptr);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(dialog.IsSuccess());
    // A replace takes the place of the old goods, so finding their titles again shows that the
    // whole change was undone.
    EXPECT_EQ(Titles(), test::OldTitles());
}

}  // namespace
