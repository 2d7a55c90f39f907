// The windows of the member's data import, backup and compression, as the seller sees them.

#include "tests/screens/ScreensSupport.h"

#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "maintenance/DBInOutRules.h"
#include "maintenance/widgets/CompressionDataDlg.h"
#include "maintenance/widgets/DBInOutProcess.h"
#include "maintenance/widgets/ImportUserDB.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/database/GoodsStoreFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>

#include <memory>

namespace {

// Opens a goods store for each test, builds the member's data dialogs around it and hands them to
// Render under a picture name. The backup and compression dialogs really run through exec(), while
// the path dialogs and the half-way progress are set up by hand. Message boxes are recorded in the
// fixture, so a test can rebuild one and draw it as well.
class MaintenanceDataScreens : public Screens {
protected:
    void SetUp() override {
        Screens::SetUp();
        CMainThreadCallWnd::instance().Create();
        store = test::OpenStore();
    }
    void TearDown() override { store.reset(); }

    // Declared before the scope that takes its address, so it is still alive when that scope is
    // destroyed.
    test::CRecordingUiServices ui;
    CScopedUiServices scoped{&ui};
    std::unique_ptr<CUserDB> store;
};

TEST_F(MaintenanceDataScreens, PathDialogForImportAndBackup) {
    const QString member = CAppPathes::instance().GetUserFolder(test::TestNick());
    CDBInOutProcess import(nullptr, true, false, member);
    import.GetPathEdit()->setText(QStringLiteral("/home/seller/备份/userdb_bak.db"));
    Render(import, QStringLiteral("maintenance-import-path"));
    CDBInOutProcess backup(nullptr, false, true, member);
    Render(backup, QStringLiteral("maintenance-backup-path"));
}

TEST_F(MaintenanceDataScreens, ImportProgressWhileCopyingAndAtTheEnd) {
    SUserDataJob job;
    job.mode = kUserDataBackup;
    job.chosenPath = test::NewTempFolder() + QStringLiteral("/bak.db");
    job.pictureFolder = CAppPathes::instance().GetUserImagesFolder(test::TestNick());
    job.memberName = test::TestNick();
    // The job borrows the store; the fixture keeps ownership until TearDown, after both dialogs
    // are gone.
    job.store = store.get();
    {
        CImportUserDB copying(nullptr, job, false, nullptr);
        // As the progress timer shows it part way.
        copying.GetStatusLabel()->setText(GetMainLanguage()->Strings.BackupingPicture);
        copying.GetProgressBar()->show();
        // Step 3 of 8 leaves the bar a little over a third full.
        copying.GetProgressBar()->setRange(0, 8);
        copying.GetProgressBar()->setValue(3);
        Render(copying, QStringLiteral("maintenance-import-progress"));
    }

    CImportUserDB finished(nullptr, job, true, nullptr);
    // Nobody clicks here: exec() returns because the dialog accepts itself when its work ends.
    EXPECT_EQ(finished.exec(), QDialog::Accepted);
    Render(finished, QStringLiteral("maintenance-import-finished"));
}

TEST_F(MaintenanceDataScreens, CompressionProgress) {
    CCompressionDataDlg dialog(*store, CAppPathes::instance().GetUserImagesFolder(test::TestNick()));
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    Render(dialog, QStringLiteral("maintenance-compression"));
    // Has to be fatal, since the next line reads the first entry.
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    std::unique_ptr<QMessageBox> box = CreateMessageBox(ui.messageBoxes[0]);
    Render(*box, QStringLiteral("maintenance-compression-done"));
}

}  // namespace
