/*
 * Chooses the connector class by the thread manager's strategy and passes the encrypt value on to
 * it. For any other strategy it answers 1002 and leaves the caller's connector as it was.
 */
#include "zvclient/ZVConnectionFactory.h"

#include "zvclient/ZVLog.h"
#include "zvclient/ZVMultiWorker.h"
#include "zvclient/ZVThreadManager.h"
#include "zvclient/ZVThreadProxy.h"

int CZVConnectionFactory::CreateZVServer(CZVConnectorRef& connector, int encrypt) {
    switch (CZVThreadManager::Instance()->Strategy()) {
    case kZVStrategySingleWorker:
        connector = new CZVClientThreadProxy(encrypt);
        return 0;
    case kZVStrategyMultiWorker:
        connector = new CZVClient(encrypt);
        return 0;
    default:
        ZV_LOG_ERROR("CZVConnectionFactory::CreateZVServer: framework is not initialized!");
        return 1002;
    }
}
