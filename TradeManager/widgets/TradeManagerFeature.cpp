#include "TradeManager/widgets/TradeManagerFeature.h"

#include "TradeManager/OrderSortLink.h"
#include "app/widgets/MainFrameFeatures.h"
#include "app/widgets/WorkspaceHost.h"

void InstallTradeManager(SMainFrameFeatures& features, IWorkspaceHost& host, STradeManagerCommands commands) {
    InstallOrderSortSource();
    features.tradeManager = [&host, commands] { ShowTradeManager(host.GetParentWindow(), commands); };
}
