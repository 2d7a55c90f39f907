// The repair program's window as the seller sees it: idle, in the middle of a repair, and with the result
// of a real repair of a damaged store.

#include "mendora/RepairJob.h"
#include "mendora/widgets/MendoraDlg.h"
#include "support/DamagedStores.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/screens/ScreensSupport.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Draws the repair window in three states, using a new dialog for each so that nothing carries
// over. The idle and running states involve no repair; the last one clicks the real button on a
// damaged store and also draws the recorded result box.
class MendoraScreens : public screens::Screens {};

TEST_F(MendoraScreens, TheRepairDialogIdleRunningAndDone) {
    {
        CMendoraDlg dialog;
        screens::Render(dialog, QStringLiteral("mendora_idle"));
    }
    {
        CMendoraDlg dialog;
        dialog.GetPathEdit()->setText(QStringLiteral("/home/seller/Quillmate/Users/小王的店铺/User4.db"));
        dialog.OnRepairTotals(false, 0);
        // The later progress of 5311 lies below this total of 12840, so the window is caught part
        // way.
        dialog.OnRepairTotals(true, 12840);
        dialog.UpdateProgress(5311, 12);
        // No repair is running to switch the buttons, so the test does it.
        dialog.GetRepairButton()->setEnabled(false);
        dialog.GetCancelButton()->setEnabled(true);
        screens::Render(dialog, QStringLiteral("mendora_running"));
    }
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    const QString sound = test::BuildFilledStore(EDbStore::Goods, 200);
    const QString path = test::NewTempFolder() + QStringLiteral("User4.db");
    test::WriteDamagedCopy(sound, path, test::EDbFault::ZeroedLeaf, QStringLiteral("Goods"), true);
    CMendoraDlg dialog;
    dialog.GetPathEdit()->setText(path);
    dialog.GetRepairButton()->click();
    // Nothing waits after the click, so the result must be recorded before click() returns.
    ASSERT_EQ(services.messageBoxes.size(), 1);
    screens::Render(dialog, QStringLiteral("mendora_done"));
    const std::unique_ptr<QMessageBox> result = CreateMessageBox(services.messageBoxes[0]);
    screens::Render(*result, QStringLiteral("mendora_result_box"));
}

}  // namespace
