#include "TradeManager/widgets/BatchTradeCommands.h"

#include "TradeManager/widgets/BatchTradeDlgs.h"
#include "TradeManager/widgets/TradeBatEditMainDlg.h"
#include "TradeManager/widgets/TradeListModel.h"
#include "TradeManager/widgets/TradeListView.h"
#include "app/core/UserCenter.h"
#include "database/TradeDB.h"

#include <algorithm>

namespace {

ILoginedUser* LoggedInMember() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

}  // namespace

void ConsignCheckedTrades(CTradeManager& manager) {
    // The manager has checked the tab, the rows, merge groups and cash on delivery before it ran this entry.
    ILoginedUser* user = LoggedInMember();
    if (!user || !user->GetTradeDB())
        return;
    CTradeListModel& model = manager.List(TradeTabToBeShipped).Model();
    std::vector<int64_t> keys = model.GetCheckedRowIds();
    if (keys.empty())
        return;
    const std::vector<int64_t> checked = keys;
    if (RunBatchConsign(*user, keys, &manager) == 0)
        return;
    // A consigned trade ships alone from now on; the trades not consigned keep their groups.
    std::vector<int64_t> consigned;
    for (const int64_t key : checked)
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            consigned.push_back(key);
    user->GetTradeDB()->MergeTrades(consigned, true);
    manager.RunQuery();
    model.SetChecks(keys, true);
}

void RateCheckedTrades(CTradeManager& manager) {
    ILoginedUser* user = LoggedInMember();
    if (!user)
        return;
    CTradeListModel& model = manager.List(TradeTabToBeRated).Model();
    std::vector<int64_t> keys = model.GetCheckedRowIds();
    if (keys.empty())
        return;
    if (RunBatchRating(*user, keys, &manager) == 0)
        return;
    manager.RunQuery();
    model.SetChecks(keys, true);
}

void EditSelectedTrades(CTradeManager& manager) {
    // The manager has asked about merge groups the selection cuts through before it ran this entry.
    ILoginedUser* user = LoggedInMember();
    CTradeDB* store = user ? user->GetTradeDB() : nullptr;
    if (!store)
        return;
    CTradeBatEditMainDlg dialog(*store, manager.GetBatchEditRowIds(), &manager);
    if (dialog.exec() == QDialog::Accepted)
        manager.RefreshCurrentList();
}

STradeManagerCommands WithBatchTradeCommands(STradeManagerCommands commands) {
    commands.batchConsign = [](CTradeManager& manager) { ConsignCheckedTrades(manager); };
    commands.batchRate = [](CTradeManager& manager) { RateCheckedTrades(manager); };
    commands.batchEdit = [](CTradeManager& manager) { EditSelectedTrades(manager); };
    return commands;
}
