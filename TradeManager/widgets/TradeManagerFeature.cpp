#include "TradeManager/widgets/TradeManagerFeature.h"

#include "app/widgets/MainFrameFeatures.h"
#include "app/widgets/WorkspaceHost.h"
#include "printing/widgets/TemplateDesignDlg.h"

STradeManagerCommands GetTradeManagerCommands() {
    STradeManagerCommands commands;
    commands.templates = [](CTradeManager& manager) { ShowTemplateDesignDlg(&manager); };
    return commands;
}

void InstallTradeManager(SMainFrameFeatures& features, IWorkspaceHost& host, STradeManagerCommands commands) {
    features.tradeManager = [&host, commands] { ShowTradeManager(host.GetParentWindow(), commands); };
}
