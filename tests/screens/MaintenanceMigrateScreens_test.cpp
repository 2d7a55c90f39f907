// The windows of the old goods migration and the data upgrade.

#include "ScreensSupport.h"

#include "app/widgets/ProcessDlg.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "maintenance/widgets/DataMovingDlg.h"
#include "maintenance/widgets/OldGoodsMigrationDlg.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/maintenance/OldGoodsFixture.h"

#include <QMessageBox>

#include <memory>

class MaintenanceMigrateScreens : public Screens {};

TEST_F(MaintenanceMigrateScreens, LayoutMigrationProgress) {
    ProcessDlg dialog;
    dialog.SetTitle(GetMainLanguage()->Misc.ProcessBarTitle);
    dialog.OnProgressPercent(66);
    Render(dialog, QStringLiteral("maintenance_layout_migration"));
}

TEST_F(MaintenanceMigrateScreens, DataUpgradeProgress) {
    CDataMoving dialog;
    dialog.SetRows({1, 2, 3});
    dialog.OnDataMovingPercent(40);
    Render(dialog, QStringLiteral("maintenance_data_upgrade"));
}

// The notice after a layout migration that failed at login: why, and where the old file still is.
TEST_F(MaintenanceMigrateScreens, LayoutMigrationFailedNotice) {
    CMainThreadCallWnd::instance().Create();
    test::CRecordingUiServices ui;
    CScopedUiServices scoped(&ui);
    const std::unique_ptr<CUserDB> store = test::OpenStoreWhoseMigrationFails(&RunOldGoodsMigration);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(ui.messageBoxes[0]);
    Render(*box, QStringLiteral("maintenance_layout_migration_failed"));
}
