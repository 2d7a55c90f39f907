#include "TradeManager/widgets/TradePrintCommands.h"

#include "TradeManager/widgets/TradeListModel.h"
#include "TradeManager/widgets/TradeListView.h"
#include "app/core/TradeGrouping.h"
#include "app/core/UserCenter.h"
#include "database/TradeDB.h"
#include "printing/widgets/DesktopScreenDpi.h"
#include "printing/widgets/ExpressagePrintDlgEx.h"
#include "printing/widgets/InvoicePrintDlgEx.h"

namespace {

CTradeDB* TradeStore() {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    return user ? user->GetTradeDB() : nullptr;
}

}  // namespace

void PrintCheckedTrades(CTradeManager& manager, bool waybills) {
    // The manager has checked the rows before it ran this entry (none checked, virtual goods, a merge group
    // chosen in part), so the seller is asked nothing twice.
    CTradeListView& list = manager.List(manager.CurrentTab());
    const std::vector<int64_t> checked = list.Model().GetCheckedRowIds();
    if (checked.empty() || !TradeStore())
        return;

    // The waybill layouts are laid out at the resolution of the screen the seller looks at.
    InstallDesktopScreenDpi();
    int result = QDialog::Rejected;
    if (waybills) {
        CExpressagePrintDlgEx dialog(checked, &manager);
        result = dialog.exec();
    } else {
        CInvoicePrintDlgEx dialog(checked, &manager);
        result = dialog.exec();
    }
    if (result != QDialog::Accepted)
        return;
    // The print marks and numbers are read anew; the printed rows stay checked and only they.
    manager.RefreshCurrentList();
    list.Model().SetChecks(checked, true);
    emit manager.tradeSelected(list.GetFirstSelectedRowId());
}

STradeManagerCommands WithPrintCommands(STradeManagerCommands commands) {
    commands.printExpress = [](CTradeManager& manager) { PrintCheckedTrades(manager, true); };
    commands.printInvoice = [](CTradeManager& manager) { PrintCheckedTrades(manager, false); };
    return commands;
}
