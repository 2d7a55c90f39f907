#pragma once
// A new connector for the thread strategy in force: the thread-proxy connector of the single-worker
// strategy or the connector of the multi-worker strategy.

#include "zvclient/ZVConnector.h"

class CZVConnectionFactory {
public:
    // 0 with the new connector in `connector` (what it held before is dropped); 1002 with an Error line
    // and `connector` unchanged when no strategy is set yet.
    static int CreateZVServer(CZVConnectorRef& connector, int encrypt);
};
