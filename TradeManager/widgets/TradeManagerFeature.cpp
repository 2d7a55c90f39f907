#include "TradeManager/widgets/TradeManagerFeature.h"

#include "TradeManager/OrderSortLink.h"
#include "app/widgets/MainFrameFeatures.h"
#include "app/widgets/SenderDlg.h"
#include "app/widgets/WorkspaceHost.h"
#include "printing/widgets/TemplateDesignDlg.h"

STradeManagerCommands GetTradeManagerCommands() {
    STradeManagerCommands commands;
    commands.templates = [](CTradeManager& manager) { ShowTemplateDesignDlg(&manager); };
    return commands;
}

void InstallTradeManager(SMainFrameFeatures& features, IWorkspaceHost& host, STradeManagerCommands commands) {
    InstallOrderSortSource();
    // The sender details are the workspace's own dialog: the manager opens it unless the program hands in
    // another entry.
    if (!commands.sender)
        commands.sender = [](CTradeManager& manager) { RunSenderDlg(&manager); };
    features.tradeManager = [&host, commands] { ShowTradeManager(host.GetParentWindow(), commands); };
}
