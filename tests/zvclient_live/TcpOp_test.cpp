// The product-server request operation against the stand-in product server.

#include "zvclient/TcpOp.h"

#include "common/ExactlyTime.h"
#include "common/NetworkCfg.h"

#include "zvclient/ZVTestDoubles.h"
#include "zvclient_live/ProductServerProcess.h"

#include <gtest/gtest.h>

using zvtest::CProductServerProcess;
using zvtest::WaitUntil;

namespace {

// The notification handler is a plain function without a context, so it has to record into
// globals. The lock guards them against the test thread, which reads while notices arrive.
std::mutex g_noticeLock;
std::vector<QString> g_notices;

void RecordNotice(const QString& text) {
    std::lock_guard<std::mutex> guard(g_noticeLock);
    g_notices.push_back(text);
}

// Answers a copy, so the caller can look through it without holding the lock.
std::vector<QString> Notices() {
    std::lock_guard<std::mutex> guard(g_noticeLock);
    return g_notices;
}

// Gives each test a reset server, an empty notice list, short timings and a network configuration
// that points at this run's server. All of it is in place before the test makes its CTcpOp; a test
// that needs other network values replaces them first.
class TcpOpLive : public testing::Test {
protected:
    void SetUp() override {
        server().Reset();
        {
            std::lock_guard<std::mutex> guard(g_noticeLock);
            g_notices.clear();
        }
        zvtest::UseSettings([](CZVClientConfig::SProductServer& p) {
            p.StartPauseMs = 0;
            p.ReadyPollMs = 5;
            p.KeepAliveMs = 100;
            p.ReconnectDelayMs = 200;
        });
        UseNetwork("10", "TRUE");
    }

    static CProductServerProcess& server() { return CProductServerProcess::Instance(); }

    // Installs a fresh configuration, so nothing set by an earlier test stays behind. The time-out
    // and the encryption switch are texts here, as in the configuration itself.
    static void UseNetwork(const char* timeout, const char* encrypt) {
        auto* cfg = new CNetworkCfg();
        cfg->CommunicateMode.ZVQM_URL = QString::fromStdString(server().Address());
        cfg->CommunicateMode.ZVQM_Timeout = QString::fromLatin1(timeout);
        cfg->CommunicateMode.Encrypt = QString::fromLatin1(encrypt);
        CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);
    }
};

}  // namespace

TEST_F(TcpOpLive, SendBeforeAnyLoginFailsAtOnce) {
    CTcpOp op;
    // Both outputs start with values that no answer would bring, which proves that a failed Send
    // leaves them alone.
    QByteArray response = "untouched";
    int32_t status = -7;
    EXPECT_EQ(op.Send(QString(), QString(), "method=x", response, status), 0);
    EXPECT_EQ(response, "untouched");
    EXPECT_EQ(status, -7);
    // 1 stands for not logged in; a Logout that ends a session answers 0.
    EXPECT_EQ(op.Logout(), 1);
}

TEST_F(TcpOpLive, LogsInSendsAndLogsOut) {
    CTcpOp op;
    ASSERT_EQ(op.Login(QString::fromLatin1(zvtest::kMember), QString::fromLatin1(zvtest::kPassword)), 0);

    QByteArray response;
    int32_t status = 0;
    const QByteArray body = "method=zanvel.user.get&fields=nick&session=s";
    // Send answers 1 for success, the reverse of Login and Logout. The address given here does not
    // decide where the request goes: the configured server still echoes the body.
    EXPECT_EQ(op.Send(QStringLiteral("http://ignored"), QString(), body, response, status), 1);
    // The server's result 0 comes out as status 200; other results, such as the 5 below, are
    // passed on as they are.
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, body);

    server().Command("answer 5 {\"error_response\":{\"msg\":\"无效\"}}");
    // A result other than 0 makes Send answer 0, yet the status and the response text are still
    // filled in for the caller.
    EXPECT_EQ(op.Send(QString(), QString(), body, response, status), 0);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(response, QByteArray("{\"error_response\":{\"msg\":\"无效\"}}"));

    EXPECT_EQ(op.Logout(), 0);
    EXPECT_EQ(op.Logout(), 1);
    // After Logout the operation is back where it began, and Send fails without a session.
    EXPECT_EQ(op.Send(QString(), QString(), body, response, status), 0);
}

TEST_F(TcpOpLive, ARefusedLoginReturnsTheServersResult) {
    CTcpOp op;
    // 2 is the server's own refusal, unlike the 1 that the tests below get when no answer is
    // waited for.
    EXPECT_EQ(op.Login(QString::fromLatin1(zvtest::kMember), QStringLiteral("wrong")), 2);
}

TEST_F(TcpOpLive, APlainFramingSettingIsHonoured) {
    // Has to come before Login, which sets up the connection with the framing.
    UseNetwork("10", "FALSE");
    CTcpOp op;
    ASSERT_EQ(op.Login(QString::fromLatin1(zvtest::kMember), QString::fromLatin1(zvtest::kPassword)), 0);
    QByteArray response;
    int32_t status = 0;
    EXPECT_EQ(op.Send(QString(), QString(), "method=p", response, status), 1);
    const std::string frames = server().Command("frames");
    // Enciphered frames are listed with an E, so not one of them may appear, the login's included.
    EXPECT_EQ(frames.find(" E"), std::string::npos) << frames;
}

TEST_F(TcpOpLive, AZeroWaitFailsAtOnce) {
    UseNetwork("0", "TRUE");
    CTcpOp op;
    // Even the right password gives 1, because no time is left for the answer.
    EXPECT_EQ(op.Login(QString::fromLatin1(zvtest::kMember), QString::fromLatin1(zvtest::kPassword)), 1);
}

TEST_F(TcpOpLive, AnUnreadableAddressWaitsOnlyBriefly) {
    auto* cfg = new CNetworkCfg();
    cfg->CommunicateMode.ZVQM_URL = QStringLiteral("127.0.0.1:port");
    // A long wait on purpose, 600 against the usual 10: a login that sat it out would hold up the
    // whole suite.
    cfg->CommunicateMode.ZVQM_Timeout = QStringLiteral("600");
    CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);
    CTcpOp op;
    EXPECT_EQ(op.Login(QString::fromLatin1(zvtest::kMember), QString::fromLatin1(zvtest::kPassword)), 1);
}

TEST_F(TcpOpLive, PushesAndLossesReachTheNotificationHandler) {
    CTcpOp op;
    op.SetNotifyHandler(&RecordNotice);
    op.SetNotifyHandler(nullptr);  // keeps the handler
    ASSERT_EQ(op.Login(QString::fromLatin1(zvtest::kMember), QString::fromLatin1(zvtest::kPassword)), 0);
    server().Command("push 新订单 ready");
    // The push arrives on its own, so the test waits for the list to fill before it reads the
    // first entry.
    ASSERT_TRUE(WaitUntil([] { return !Notices().empty(); }));
    EXPECT_EQ(Notices()[0], QStringLiteral("新订单 ready"));

    // Refusing comes before dropping; otherwise the client could reconnect after 200 ms and the
    // loss would not be reported.
    server().Command("refuse");
    server().Command("drop");
    ASSERT_TRUE(WaitUntil([] { return Notices().size() >= 2; }));
    EXPECT_EQ(Notices()[1], QStringLiteral("连接断开"));
}

TEST_F(TcpOpLive, KeepAlivesSetTheServerClock) {
    // As a signed 32-bit number this would be negative, since the largest is 2147483647.
    const uint32_t serverTime = 4000000000u;  // beyond 2038: taken unsigned
    // Set before the login, so that the first keep-alive already brings this time.
    server().Command("servertime " + std::to_string(serverTime));
    CTcpOp op;
    ASSERT_EQ(op.Login(QString::fromLatin1(zvtest::kMember), QString::fromLatin1(zvtest::kPassword)), 0);
    ASSERT_TRUE(WaitUntil([] {
        CTime now = 0;
        CExactlyTime::instance()->GetTime(now);
        // The clock goes on running after it was set, so a window of 60 is accepted instead of one
        // exact value.
        return now >= CTime(4000000000u) && now < CTime(4000000000u) + 60;
    }));
}
