#pragma once
// The live suite runs the network code against zvsandbox, the stand-in marketplace: one stand-in for the
// whole suite, started with an application key and secret of the suite's own, which the client reads
// from its ZopApp.ini settings, and with its product server on a port of its own. Every test starts from
// the demo shop's state and the product server's defaults, with the client's network.ini written by the
// stand-in itself.

#include "Network/HttpOp.h"

#include "common/NetworkCfg.h"
#include "support/SandboxProcess.h"

#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace live {

inline const QString kAppKey = QStringLiteral("LIVE_TEST_APP_KEY1");
inline const QString kAppSecret = QStringLiteral("{C0FFEE00112233445566778899AaBbCc}");

// The suite's stand-in.
test::SandboxProcess& Sandbox();

// The retry pauses taken since the test began (recorded, not slept).
std::vector<uint32_t> Pauses();

// Runs one control command of the stand-in's product server; its reply line ("ok ...", "error ...").
std::string ProductCommand(const std::string& command);
// The number after "name=" in the product server's "stats" reply; -1 when absent.
int ProductStat(const std::string& name);

// The requests the stand-in received for paths that begin with the prefix.
std::vector<nlohmann::json> RequestsTo(const std::string& pathPrefix);

class LiveTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // network.ini as the stand-in writes it, with the transport mode.
    static void UseNetworkType(const char* networkType);
    // The client's application credentials (ZopApp.ini).
    static void UseApp(const QString& key, const QString& secret);
};

}  // namespace live
