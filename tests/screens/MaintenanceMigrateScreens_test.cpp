// The windows of the old goods migration and the data upgrade.

#include "ScreensSupport.h"

#include "app/widgets/ProcessDlg.h"
#include "common/MainLanguage.h"
#include "maintenance/widgets/DataMovingDlg.h"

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
