/*
 * Starts one sandbox process for the whole run and puts client and sandbox back to a known state
 * before each test. A global GoogleTest environment starts and stops the process; LiveTest::SetUp
 * then resets it, shortens the client's pauses, installs a recorder for HTTP retry pauses and
 * loads fresh settings. The helpers let tests read what happened: the recorded pauses, the
 * requests received and the product server's counters. The sandbox, the pause list and the loaded
 * settings are shared by the whole process, so a test sees only its own effects because SetUp runs
 * first.
 */
#include "LiveMarketplace.h"

#include "Network/ZopAppConfig.h"

#include "common/ServiceHooks.h"
#include "zvclient/ZVTestDoubles.h"

#include <mutex>

namespace live {

namespace {

// Constructed on the first call, so it does not depend on the order in which static objects of
// different source files are initialised.
test::SandboxProcess& SuiteSandbox() {
    static test::SandboxProcess sandbox;
    return sandbox;
}

class LiveEnvironment : public testing::Environment {
public:
    void SetUp() override {
        const bool started =
            SuiteSandbox().Start(QString(), {QStringLiteral("--app-key"), kAppKey, QStringLiteral("--app-secret"),
                                             kAppSecret, QStringLiteral("--product-port"), QStringLiteral("0")});
        ASSERT_TRUE(started) << SuiteSandbox().Error().toStdString();
    }
    void TearDown() override { SuiteSandbox().Stop(); }
};

// Registered during static initialisation, before main can run the tests. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new LiveEnvironment);

std::mutex g_pauseLock;
std::vector<uint32_t> g_pauses;

void RecordPause(uint32_t milliseconds) {
    std::lock_guard<std::mutex> guard(g_pauseLock);
    g_pauses.push_back(milliseconds);
}

}  // namespace

test::SandboxProcess& Sandbox() { return SuiteSandbox(); }

// Returns a copy made under the lock, so a caller's list stays fixed while later pauses are
// recorded.
std::vector<uint32_t> Pauses() {
    std::lock_guard<std::mutex> guard(g_pauseLock);
    return g_pauses;
}

std::string ProductCommand(const std::string& command) {
    const nlohmann::json answer = Sandbox().ControlPost("/__control/product", {{"command", command}});
    // Without a "reply" member the whole answer is returned as text, so a failed comparison shows
    // what came back.
    return answer.value("reply", answer.dump());
}

int ProductStat(const std::string& name) {
    const std::string stats = ProductCommand("stats");
    // The leading space and the "=" stop a match inside a longer name. For "ok logins=3" and
    // "logins" the match is at 2, and 2 + 6 + 2 = 10 is the index of the 3.
    const std::size_t at = stats.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::atoi(stats.c_str() + at + name.size() + 2);
}

std::vector<nlohmann::json> RequestsTo(const std::string& pathPrefix) {
    std::vector<nlohmann::json> matching;
    const nlohmann::json requests = Sandbox().Requests();
    // Accepts a bare array or an object holding it under "requests". The conditional yields a
    // temporary, which the const reference keeps alive for the loop.
    const nlohmann::json& list = requests.is_array() ? requests : requests.value("requests", nlohmann::json::array());
    for (const nlohmann::json& request : list)
        if (request.value("path", std::string()).rfind(pathPrefix, 0) == 0)
            matching.push_back(request);
    return matching;
}

// A fatal failure here makes GoogleTest skip the test body, so no test runs against a sandbox that
// is down or was not reset.
void LiveTest::SetUp() {
    ASSERT_TRUE(Sandbox().IsRunning()) << Sandbox().Error().toStdString();
    Sandbox().Reset();
    {
        std::lock_guard<std::mutex> guard(g_pauseLock);
        g_pauses.clear();
    }
    ASSERT_EQ(ProductCommand("reset"), "ok");
    // The product-server client's pauses scaled down, so logins and reconnects take milliseconds.
    zvtest::UseSettings([](CZVClientConfig::SProductServer& p) {
        p.StartPauseMs = 0;
        p.ReadyPollMs = 5;
        p.KeepAliveMs = 100;
        p.ReconnectDelayMs = 200;
    });
    SetHttpRetryPause(&RecordPause);
    UseNetworkType("2");
    UseApp(kAppKey, kAppSecret);
}

// Removes the recorder that SetUp installed, so later code in this process does not go on adding
// to the pause list.
void LiveTest::TearDown() { SetHttpRetryPause(nullptr); }

void LiveTest::UseNetworkType(const char* networkType) {
    ASSERT_TRUE(Sandbox().WriteNetworkIni(GetNetworkIniPath()));
    CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
    holder.LoadFromFile(GetNetworkIniPath());
    // Edits a copy of the settings just loaded and hands it to the holder, so the transport mode
    // changes in memory while the file stays as the sandbox wrote it.
    auto* cfg = new CNetworkCfg(*holder.Get());
    cfg->CommunicateMode.NetworkType = QString::fromLatin1(networkType);
    holder.Reset(cfg);
}

void LiveTest::UseApp(const QString& key, const QString& secret) {
    auto* config = new CZopAppConfig();
    config->ZopApp.AppKey = key;
    config->ZopApp.AppSecret = secret;
    CAutoLoadConfigIni<CZopAppConfig>::instance().Reset(config);
}

}  // namespace live
