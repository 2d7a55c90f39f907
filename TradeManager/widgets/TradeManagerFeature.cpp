#include "TradeManager/widgets/TradeManagerFeature.h"

#include "app/widgets/MainFrameFeatures.h"
#include "app/widgets/WorkspaceHost.h"

void InstallTradeManager(SMainFrameFeatures& features, IWorkspaceHost& host, STradeManagerCommands commands) {
    features.tradeManager = [&host, commands] { ShowTradeManager(host.GetParentWindow(), commands); };
}
