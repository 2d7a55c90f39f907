// The product-server request operation against the stand-in's product server: login, tunnelled
// requests that reach the stand-in's gateway, refusals, the framing setting, the waits, pushes and
// losses for the notification handler, and the server clock from keep-alives.

#include "Network/TcpOp.h"

#include "Network/ZopParamMap.h"

#include "common/ExactlyTime.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"

#include "zvclient/ZVTestDoubles.h"

#include "LiveMarketplace.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

using live::ProductCommand;
using live::RequestsTo;
using live::Sandbox;
using zvtest::WaitUntil;

const QString kMember = QStringLiteral("demoseller");
const QString kPassword = QStringLiteral("demo1234");

std::mutex g_noticeLock;
std::vector<QString> g_notices;

void RecordNotice(const QString& text) {
    std::lock_guard<std::mutex> guard(g_noticeLock);
    g_notices.push_back(text);
}

std::vector<QString> Notices() {
    std::lock_guard<std::mutex> guard(g_noticeLock);
    return g_notices;
}

// A request body for the method signed with the suite's application secret, as the network controller
// signs it, so that the stand-in's gateway answers it under the method's own answer key.
QByteArray SignedBody(const QString& method) {
    ZopParamMap params;
    params.Set(QStringLiteral("method"), method);
    params.Set(QStringLiteral("api_key"), live::kAppKey);
    params.Set(QStringLiteral("timestamp"), QStringLiteral("2024-05-01 10:00:00"));
    params.Set(QStringLiteral("format"), QStringLiteral("json"));
    params.Set(QStringLiteral("v"), QStringLiteral("2.0"));
    CMd5 md5;
    md5.Update(Md5Hex(live::kAppSecret.toLatin1()).toLatin1());
    md5.Update(params.BuildSignBase().toUtf8());
    params.Set(QStringLiteral("sign"), md5.FinishHex().toUpper());
    return params.BuildQuery().toLatin1();
}

class LiveTcpOp : public live::LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        std::lock_guard<std::mutex> guard(g_noticeLock);
        g_notices.clear();
    }

    // The product-server settings of network.ini as the stand-in wrote them, with these changes.
    static void UseProductSettings(const char* timeout, const char* encrypt) {
        auto* cfg = new CNetworkCfg(*GetNetworkCfg());
        cfg->CommunicateMode.ZVQM_Timeout = QString::fromLatin1(timeout);
        cfg->CommunicateMode.Encrypt = QString::fromLatin1(encrypt);
        CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);
    }
};

TEST_F(LiveTcpOp, SendBeforeAnyLoginFailsAtOnce) {
    CTcpOp op;
    QByteArray response = "untouched";
    int32_t status = -7;
    EXPECT_EQ(op.Send(QString(), QString(), "method=x", response, status), 0);
    EXPECT_EQ(response, "untouched");
    EXPECT_EQ(status, -7);
    EXPECT_EQ(op.Logout(), 1);
    EXPECT_EQ(live::ProductStat("accepted"), 0);
}

TEST_F(LiveTcpOp, ATunnelledRequestReachesTheGatewayAndItsAnswerComesBack) {
    CTcpOp op;
    ASSERT_EQ(op.Login(kMember, kPassword), 0);

    QByteArray response;
    int32_t status = 0;
    const QByteArray body = "fields=time&method=zanvel.time.get&v=2.0";
    EXPECT_EQ(op.Send(QStringLiteral("http://ignored"), QString(), body, response, status), 1);
    EXPECT_EQ(status, 200);
    // The gateway refuses the unsigned request; its answer arrives as it was written.
    EXPECT_TRUE(response.startsWith("{\"error_response\"")) << response.toStdString();
    const auto gateway = RequestsTo("/openapi/rest");
    ASSERT_EQ(gateway.size(), 1u);
    EXPECT_EQ(gateway[0]["params"]["method"], "zanvel.time.get");

    // A non-zero result stays in the status, with its text.
    ASSERT_EQ(ProductCommand("answer 5 {\"error_response\":{\"msg\":\"无效\"}}"), "ok");
    EXPECT_EQ(op.Send(QString(), QString(), body, response, status), 0);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(response, QByteArray("{\"error_response\":{\"msg\":\"无效\"}}"));

    EXPECT_EQ(op.Logout(), 0);
    EXPECT_EQ(op.Logout(), 1);
    response = "kept";
    EXPECT_EQ(op.Send(QString(), QString(), body, response, status), 0);
    EXPECT_EQ(response, "kept");
}

// A request that timed out gets its answer later, while the next request waits: the next request takes its
// own answer, not that one, whether the late answer names a method or is a refusal, and whether the two
// requests call the same method or not. The request after them is not disturbed either.
TEST_F(LiveTcpOp, ALateAnswerDoesNotReachTheNextRequest) {
    struct Case {
        const char* name;
        QByteArray late;
        QByteArray next;
        const char* nextAnswer;
    };
    const Case cases[] = {
        {"a late refusal, then a request of another method", "method=zanvel.user.get&v=2.0",
         SignedBody(QStringLiteral("zanvel.time.get")), "{\"time_get_response\""},
        {"a late answer, then a refused request of the same method", SignedBody(QStringLiteral("zanvel.time.get")),
         "method=zanvel.time.get&v=2.0", "{\"error_response\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox().Reset();
        UseProductSettings("10", "TRUE");
        CTcpOp op;
        ASSERT_EQ(op.Login(kMember, kPassword), 0);

        // The first request waits one second; its answer comes after two. The tunnel answers requests side
        // by side, so the next one is held for three: the late answer arrives while it waits.
        Sandbox().AddFault({{"kind", "delay"}, {"ms", 2000}, {"path", "/openapi/rest"}, {"count", 1}});
        Sandbox().AddFault({{"kind", "delay"}, {"ms", 3000}, {"path", "/openapi/rest"}, {"count", 1}});
        UseProductSettings("1", "TRUE");
        QByteArray response = "untouched";
        int32_t status = -7;
        EXPECT_EQ(op.Send(QString(), QString(), c.late, response, status), 0);
        EXPECT_EQ(response, "untouched");

        // The next one is sent while the stand-in still works on the first, so the late answer arrives
        // while it waits.
        UseProductSettings("10", "TRUE");
        EXPECT_EQ(op.Send(QString(), QString(), c.next, response, status), 1);
        EXPECT_EQ(status, 200);
        EXPECT_TRUE(response.startsWith(c.nextAnswer)) << response.toStdString();

        const QByteArray after = SignedBody(QStringLiteral("zanvel.time.get"));
        EXPECT_EQ(op.Send(QString(), QString(), after, response, status), 1);
        EXPECT_TRUE(response.startsWith("{\"time_get_response\"")) << response.toStdString();

        const auto gateway = RequestsTo("/openapi/rest");
        ASSERT_EQ(gateway.size(), 3u);
        EXPECT_EQ(gateway[0].value("fault_delay_ms", 0), 2000);
        EXPECT_EQ(op.Logout(), 0);
    }
}

TEST_F(LiveTcpOp, ARefusedLoginReturnsTheServersResult) {
    ASSERT_EQ(ProductCommand("login-result 2"), "ok");
    CTcpOp op;
    EXPECT_EQ(op.Login(kMember, QStringLiteral("wrong")), 2);
}

TEST_F(LiveTcpOp, OnlyTheExactFalseSelectsThePlainFraming) {
    for (const char* encrypt : {"FALSE", "false"}) {
        ASSERT_EQ(ProductCommand("clear"), "ok");
        UseProductSettings("10", encrypt);
        CTcpOp op;
        ASSERT_EQ(op.Login(kMember, kPassword), 0) << encrypt;
        QByteArray response;
        int32_t status = 0;
        EXPECT_EQ(op.Send(QString(), QString(), "method=p", response, status), 1) << encrypt;
        const std::string frames = ProductCommand("frames");
        const bool plain = std::string(encrypt) == "FALSE";
        EXPECT_EQ(frames.find(" E") == std::string::npos, plain) << encrypt << ": " << frames;
    }
}

TEST_F(LiveTcpOp, AZeroWaitFailsAtOnce) {
    UseProductSettings("0", "TRUE");
    CTcpOp op;
    EXPECT_EQ(op.Login(kMember, kPassword), 1);
}

TEST_F(LiveTcpOp, AnUnreadableAddressWaitsOnlyBriefly) {
    auto* cfg = new CNetworkCfg(*GetNetworkCfg());
    cfg->CommunicateMode.ZVQM_URL = QStringLiteral("127.0.0.1:port");
    cfg->CommunicateMode.ZVQM_Timeout = QStringLiteral("600");
    CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);
    CTcpOp op;
    EXPECT_EQ(op.Login(kMember, kPassword), 1);
}

TEST_F(LiveTcpOp, PushesAndLossesReachTheNotificationHandler) {
    CTcpOp op;
    op.SetNotifyHandler(&RecordNotice);
    op.SetNotifyHandler(nullptr);  // keeps the handler
    ASSERT_EQ(op.Login(kMember, kPassword), 0);
    ASSERT_EQ(ProductCommand("push 新订单 ready"), "ok 1");
    ASSERT_TRUE(WaitUntil([] { return !Notices().empty(); }));
    EXPECT_EQ(Notices()[0], QStringLiteral("新订单 ready"));

    ProductCommand("refuse");
    ProductCommand("drop");
    ASSERT_TRUE(WaitUntil([] { return Notices().size() >= 2; }));
    EXPECT_EQ(Notices()[1], QStringLiteral("连接断开"));
}

TEST_F(LiveTcpOp, KeepAlivesSetTheServerClock) {
    const uint32_t serverTime = 4000000000u;  // beyond 2038: taken unsigned
    ASSERT_EQ(ProductCommand("servertime " + std::to_string(serverTime)), "ok");
    CTcpOp op;
    ASSERT_EQ(op.Login(kMember, kPassword), 0);
    ASSERT_TRUE(WaitUntil([] {
        CTime now = 0;
        CExactlyTime::instance()->GetTime(now);
        return now >= CTime(4000000000u) && now < CTime(4000000000u) + 60;
    }));
}

}  // namespace
