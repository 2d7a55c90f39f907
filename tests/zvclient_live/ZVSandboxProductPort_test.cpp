// zvsandbox with --product-port: the client logs in to its product server, and the requests it tunnels
// reach the stand-in's own ZOP gateway.

#include "zvclient/ZVQClient.h"

#include "support/SandboxProcess.h"
#include "zvclient/ZVTestDoubles.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class CSandboxSink : public IZVQClientSink {
public:
    void OnLogin(int result) override {
        Store([&] { logins.push_back(result); });
    }
    void OnKeepAlive(uint32_t serverTime) override {
        Store([&] { keepAliveTimes.push_back(serverTime); });
    }
    void OnAppData(int result, const std::string& msg) override {
        Store([&] { answers.emplace_back(result, msg); });
    }
    void OnZopNotify(const std::string& msg) override {
        Store([&] { notices.push_back(msg); });
    }
    void OnDisconnect() override {}

    template <class T>
    T Read(const T& field) {
        std::lock_guard<std::mutex> guard(lock);
        return field;
    }

    std::mutex lock;
    std::vector<int> logins;
    std::vector<std::pair<int, std::string>> answers;
    std::vector<std::string> notices;
    std::vector<uint32_t> keepAliveTimes;

private:
    template <class Change>
    void Store(Change change) {
        std::lock_guard<std::mutex> guard(lock);
        change();
    }
};

}  // namespace

// Starts the stand-in with its product port (its clock pinned at `pinnedClock` when given) and logs the client
// in there; the sink has the login's answer.
void StartAndLogIn(test::SandboxProcess& sandbox, CSandboxSink& sink, IZVQClient*& client,
                   const char* pinnedClock = nullptr) {
    zvtest::UseSettings([](CZVClientConfig::SProductServer& p) {
        p.StartPauseMs = 0;
        p.ReadyPollMs = 5;
        p.KeepAliveMs = 100;
    });
    ASSERT_TRUE(sandbox.Start(QString(), {QStringLiteral("--product-port"), QStringLiteral("0")}))
        << sandbox.Error().toStdString();
    if (pinnedClock)
        sandbox.ControlPost("/__control/clock", {{"now", pinnedClock}});
    const std::string portReply = sandbox.ControlPost("/__control/product", {{"command", "port"}})["reply"];
    ASSERT_EQ(portReply.rfind("ok ", 0), 0u) << portReply;

    client = GetZVQClientInstance();
    ASSERT_EQ(client->Initialize(&sink, "127.0.0.1:" + portReply.substr(3), false, zvtest::ClientLogWhenKept()), 0);
    ASSERT_EQ(client->Login("demoseller", "demo1234"), 0);
    ASSERT_TRUE(zvtest::WaitUntil([&] { return !sink.Read(sink.logins).empty(); }));
}

TEST(ZVSandboxProductPort, RequestsTunnelIntoTheStandInGateway) {
    test::SandboxProcess sandbox;
    CSandboxSink sink;
    IZVQClient* client = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(sandbox, sink, client));
    EXPECT_EQ(sink.Read(sink.logins)[0], 0);

    // Unsigned: the gateway's own refusal comes back through the tunnel as the answer.
    sandbox.ClearRequests();
    ASSERT_EQ(client->ZopRequest("method=zanvel.time.get&api_key=QUILLMATE_DEMO_APP&timestamp=1"), 0);
    ASSERT_TRUE(zvtest::WaitUntil([&] { return !sink.Read(sink.answers).empty(); }));
    const auto answer = sink.Read(sink.answers)[0];
    EXPECT_EQ(answer.first, 0);
    EXPECT_NE(answer.second.find("error_response"), std::string::npos) << answer.second;
    EXPECT_NE(sandbox.Requests().dump().find("/openapi/rest"), std::string::npos);

    EXPECT_EQ(sandbox.ControlPost("/__control/product", {{"command", "push hello"}})["reply"], "ok 1");
    ASSERT_TRUE(zvtest::WaitUntil([&] { return !sink.Read(sink.notices).empty(); }));
    EXPECT_EQ(sink.Read(sink.notices)[0], "hello");

    DestroyZVQClientInstance();
    sandbox.Stop();
}

// The key and the filler are settings on both sides: with the same non-default values the client logs
// in; with the built-in ones against that server it never does.
TEST(ZVSandboxProductPort, TheInitialKeyAndFillerAreSettingsOnBothSides) {
    test::SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.Start(QString(),
                              {QStringLiteral("--product-port"), QStringLiteral("0"), QStringLiteral("--product-key"),
                               QStringLiteral("quill"), QStringLiteral("--product-key-filler"), QStringLiteral("7")}))
        << sandbox.Error().toStdString();
    const std::string portReply = sandbox.ControlPost("/__control/product", {{"command", "port"}})["reply"];
    ASSERT_EQ(portReply.rfind("ok ", 0), 0u) << portReply;
    const std::string address = "127.0.0.1:" + portReply.substr(3);

    for (const bool sameKey : {true, false}) {
        zvtest::UseSettings([&](CZVClientConfig::SProductServer& p) {
            p.StartPauseMs = 0;
            p.ReadyPollMs = 5;
            p.KeepAliveMs = 100;
            if (sameKey) {
                p.InitialKey = QStringLiteral("quill");
                p.KeyFiller = 7;
            }
        });
        CSandboxSink sink;
        IZVQClient* client = GetZVQClientInstance();
        ASSERT_EQ(client->Initialize(&sink, address, false, zvtest::ClientLogWhenKept()), 0);
        ASSERT_EQ(client->Login("demoseller", "demo1234"), 0);
        if (sameKey) {
            ASSERT_TRUE(zvtest::WaitUntil([&] { return !sink.Read(sink.logins).empty(); }));
            EXPECT_EQ(sink.Read(sink.logins)[0], 0);
        } else {
            const auto loggedIn = [&] {
                const std::vector<int> logins = sink.Read(sink.logins);
                return !logins.empty() && logins[0] == 0;
            };
            EXPECT_FALSE(zvtest::WaitUntil(loggedIn, std::chrono::milliseconds(500)));
        }
        DestroyZVQClientInstance();
    }
    sandbox.Stop();
}

// A pinned stand-in clock holds on the product port too: its keep-alives carry the pinned time, which the
// client adopts as the server's, not the machine's.
TEST(ZVSandboxProductPort, KeepAlivesCarryThePinnedClock) {
    test::SandboxProcess sandbox;
    CSandboxSink sink;
    IZVQClient* client = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(sandbox, sink, client, "2020-03-15 12:00:00"));
    EXPECT_EQ(sandbox.ControlPost("/__control/product", {{"command", "keepalive"}})["reply"], "ok 1");
    ASSERT_TRUE(zvtest::WaitUntil([&] { return !sink.Read(sink.keepAliveTimes).empty(); }));

    // The pinned text is local time; a day's margin either side covers every time zone, and the
    // machine's clock is years from it.
    const QDateTime pinned =
        QDateTime::fromString(QStringLiteral("2020-03-15 12:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const qint64 expected = pinned.toSecsSinceEpoch();
    for (const uint32_t seen : sink.Read(sink.keepAliveTimes))
        EXPECT_LE(std::llabs(qint64(seen) - expected), 86400) << seen;

    DestroyZVQClientInstance();
    sandbox.Stop();
}

// A tunnel that cannot reach the gateway answers a result code and no text, whether the gateway carried
// the request out before the road broke or never saw it; the request log tells the two apart.
TEST(ZVSandboxProductPort, ACutTunnelAnswersAResultCodeWhetherOrNotTheGatewayGotTheRequest) {
    zvtest::UseSettings([](CZVClientConfig::SProductServer& p) {
        p.StartPauseMs = 0;
        p.ReadyPollMs = 5;
        p.KeepAliveMs = 100;
    });
    test::SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.Start(QString(), {QStringLiteral("--product-port"), QStringLiteral("0")}))
        << sandbox.Error().toStdString();
    const std::string portReply = sandbox.ControlPost("/__control/product", {{"command", "port"}})["reply"];
    ASSERT_EQ(portReply.rfind("ok ", 0), 0u) << portReply;

    CSandboxSink sink;
    IZVQClient* client = GetZVQClientInstance();
    ASSERT_EQ(client->Initialize(&sink, "127.0.0.1:" + portReply.substr(3), false, zvtest::ClientLogWhenKept()), 0);
    ASSERT_EQ(client->Login("demoseller", "demo1234"), 0);
    ASSERT_TRUE(zvtest::WaitUntil([&] { return !sink.Read(sink.logins).empty(); }));

    struct Case {
        bool carried;
        int result;  // 0: the default
    };
    for (const Case& c : {Case{true, 0}, Case{false, 0}, Case{true, 12}}) {
        SCOPED_TRACE(testing::Message() << "carried " << c.carried << ", result " << c.result);
        sandbox.ClearRequests();
        nlohmann::json fault = {{"kind", "tunnel_cut"}, {"method", "zanvel.time.get"}, {"carried", c.carried}};
        if (c.result)
            fault["result"] = c.result;
        sandbox.AddFault(fault);
        const size_t before = sink.Read(sink.answers).size();
        ASSERT_EQ(client->ZopRequest("method=zanvel.time.get&api_key=QUILLMATE_DEMO_APP&timestamp=1"), 0);
        ASSERT_TRUE(zvtest::WaitUntil([&] { return sink.Read(sink.answers).size() > before; }));
        const auto answer = sink.Read(sink.answers)[before];
        EXPECT_EQ(answer.first, c.result ? c.result : 1);
        EXPECT_EQ(answer.second, "");
        const nlohmann::json requests = sandbox.Requests();
        ASSERT_EQ(requests.size(), 1u) << requests.dump();
        EXPECT_EQ(requests[0].value("zop_method", ""), "zanvel.time.get");
        EXPECT_EQ(requests[0].value("fault", ""), c.carried ? "" : "tunnel_cut") << requests.dump();
    }
    // Used up: the next request goes through.
    const size_t before = sink.Read(sink.answers).size();
    ASSERT_EQ(client->ZopRequest("method=zanvel.time.get&api_key=QUILLMATE_DEMO_APP&timestamp=1"), 0);
    ASSERT_TRUE(zvtest::WaitUntil([&] { return sink.Read(sink.answers).size() > before; }));
    EXPECT_EQ(sink.Read(sink.answers)[before].first, 0);

    DestroyZVQClientInstance();
    sandbox.Stop();
}

// The tunnel carries several requests at once, as the marketplace's does: a request the gateway holds
// holds no other, so a later request is answered (and carried out) while the first is still held.
TEST(ZVSandboxProductPort, ARequestTheGatewayHoldsHoldsNoOtherRequest) {
    test::SandboxProcess sandbox;
    CSandboxSink sink;
    IZVQClient* client = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(sandbox, sink, client));
    sandbox.ClearRequests();
    sandbox.AddFault({{"kind", "delay"}, {"method", "zanvel.time.get"}, {"ms", 5000}, {"count", 1}});
    ASSERT_EQ(client->ZopRequest("method=zanvel.time.get&api_key=QUILLMATE_DEMO_APP&timestamp=1"), 0);
    ASSERT_EQ(client->ZopRequest("method=zanvel.user.get&api_key=QUILLMATE_DEMO_APP&timestamp=1"), 0);
    ASSERT_TRUE(zvtest::WaitUntil([&] { return !sink.Read(sink.answers).empty(); }));
    // The gateway logs a request once it has answered it: at the first answer only the later one is there.
    const nlohmann::json log = sandbox.Requests();
    const nlohmann::json& first = log.is_array() ? log : log.value("requests", nlohmann::json::array());
    ASSERT_EQ(first.size(), 1u) << log.dump();
    EXPECT_EQ(first[0].value("zop_method", ""), "zanvel.user.get") << log.dump();
    ASSERT_TRUE(zvtest::WaitUntil([&] { return sink.Read(sink.answers).size() == 2; }));

    DestroyZVQClientInstance();
    sandbox.Stop();
}
