// The transport modes of NetworkType against the stand-in and its product server: with "1" signed
// requests go only through the product server, with "3" through the product server first and by HTTP
// when it fails (not logged in, a refusal, no answer in time).

#include "Network/NetworkController.h"

#include "common/XException.h"

#include "LiveMarketplace.h"

#include <gtest/gtest.h>

namespace {

using live::ProductCommand;
using live::ProductStat;
using live::RequestsTo;

class LiveTransportModes : public live::LiveTest {
protected:
    static void LogInToProductServer(CNetworkController& controller) {
        ASSERT_EQ(controller.LoginProductServer(QStringLiteral("demoseller"), QStringLiteral("demo1234")), 0);
    }

    // The time request's result code; "thrown <code>" when the controller raised its error.
    static std::string TimeGet(CNetworkController& controller) {
        QString time, code, message;
        try {
            controller.GetServerTime(time, code, message);
        } catch (const CXException& exception) {
            return "thrown " + exception.Code.toStdString();
        }
        return code.toStdString();
    }

    static size_t GatewayRequests() { return RequestsTo("/openapi/rest").size(); }
};

TEST_F(LiveTransportModes, ProductServerOnlyNeverFallsBackToHttp) {
    UseNetworkType("1");
    CNetworkController controller;
    EXPECT_EQ(TimeGet(controller), "thrown HTTPCTLERR_GET_SERVERTIME");
    EXPECT_EQ(GatewayRequests(), 0u);

    LogInToProductServer(controller);
    EXPECT_EQ(TimeGet(controller), "1000");
    EXPECT_EQ(ProductStat("requests"), 1);
    EXPECT_EQ(GatewayRequests(), 1u);  // the tunnelled request

    ASSERT_EQ(ProductCommand("answer 5 {\"error_response\":{\"code\":5}}"), "ok");
    EXPECT_EQ(TimeGet(controller), "thrown HTTPCTLERR_GET_SERVERTIME");
    EXPECT_EQ(ProductStat("requests"), 2);
    EXPECT_EQ(GatewayRequests(), 1u);
    EXPECT_EQ(controller.LogoutProductServer(), 0);
}

TEST_F(LiveTransportModes, MixedModeTriesTheProductServerFirstAndHttpWhenItFails) {
    UseNetworkType("3");
    CNetworkController controller;
    // Before the product-server login: straight by HTTP.
    EXPECT_EQ(TimeGet(controller), "1000");
    EXPECT_EQ(ProductStat("requests"), 0);
    EXPECT_EQ(GatewayRequests(), 1u);

    LogInToProductServer(controller);
    EXPECT_EQ(TimeGet(controller), "1000");
    EXPECT_EQ(ProductStat("requests"), 1);
    EXPECT_EQ(GatewayRequests(), 2u);  // tunnelled

    // A refusal by the product server: the same request goes by HTTP.
    ASSERT_EQ(ProductCommand("answer 5 {\"error_response\":{\"code\":5}}"), "ok");
    EXPECT_EQ(TimeGet(controller), "1000");
    EXPECT_EQ(ProductStat("requests"), 2);
    EXPECT_EQ(GatewayRequests(), 3u);

    // No answer within ZVQM_Timeout: HTTP again.
    auto* cfg = new CNetworkCfg(*GetNetworkCfg());
    cfg->CommunicateMode.ZVQM_Timeout = QStringLiteral("1");
    CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);
    ASSERT_EQ(ProductCommand("silent on"), "ok");
    EXPECT_EQ(TimeGet(controller), "1000");
    EXPECT_EQ(ProductStat("requests"), 3);
    EXPECT_EQ(GatewayRequests(), 4u);
    ASSERT_EQ(ProductCommand("silent off"), "ok");

    // After the product server's connection is lost and not re-established: HTTP.
    ASSERT_EQ(ProductCommand("refuse"), "ok");
    ASSERT_EQ(ProductCommand("drop"), "ok 1");
    EXPECT_EQ(TimeGet(controller), "1000");
    EXPECT_EQ(GatewayRequests(), 5u);
}

}  // namespace
