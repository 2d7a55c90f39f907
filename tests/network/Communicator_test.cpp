// The communicator's transport modes with a scripted product-server operation and a loopback HTTP
// server: which transport carries a request, the single resend after a renewed session, the direct HTTP
// calls, and what Communicator.log shows.

#include "Network/Communicator.h"
#include "Network/SendOnce.h"

#include "Network/TcpOp.h"

#include "LoopbackHttpServer.h"
#include "NetworkTestSupport.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using test::HttpAnswer;
using test::LoopbackHttpServer;
using test::SRecordedRequest;

namespace {

// What the scripted product-server operation saw and answers.
struct STcpScript {
    // While this is false the scripted Send fails and LastSendMayHaveArrived says no, as if the
    // request never left. A test that wants an answer sets it after SetUp, which resets the
    // script.
    bool loggedIn = false;
    bool lostAfterSending = false;  // logged in, but the answer never comes
    // Differs from the bodies the loopback servers give, so the response alone shows which
    // transport brought it.
    QByteArray answer = "{\"time_get_response\":{\"time\":\"tcp\"}}";
    int sends = 0;
    int logins = 0;
    int logouts = 0;
    // The handler last passed on to the operation. A test clears it first and then looks whether a
    // new communicator sets it again.
    ZopNotifyHandler handler = nullptr;
};
// Shared by the FakeTcpOp objects, because the factory hands them to the communicator and a test
// holds no pointer to one. Counts therefore add up over several communicators until UseFakeTcpOp
// starts a new script.
STcpScript g_tcp;

// Keeps the session id in the object itself, while counts and answers go through g_tcp. The
// overrides with empty bodies leave their output arguments as the caller passed them.
class FakeTcpOp : public CNetworkOpBase {
public:
    const QString& GetSessionId() override { return m_session; }
    void SetSessionId(const QString& id) override { m_session = id; }
    void Post(const QString&, const QString&, const QByteArray&, QByteArray&, int32_t&) override {}
    // Counts the attempt before it decides, so failed sends are counted too. It returns 1 with
    // status 200 and the scripted answer, or 0 with response and status untouched, which lets a
    // test see what the communicator itself does to them on failure.
    int32_t Send(const QString&, const QString&, const QByteArray&, QByteArray& response, int32_t& status) override {
        ++g_tcp.sends;
        // Both kinds of failure return the same 0; LastSendMayHaveArrived is what tells a request
        // never taken from one whose answer was lost.
        if (!g_tcp.loggedIn || g_tcp.lostAfterSending)
            return 0;
        response = g_tcp.answer;
        status = 200;
        return 1;
    }
    void PostMultipart(const QString&, const QString&, const QString&, const QString&, const ZopMultipartParams&,
                       QByteArray&, int32_t&) override {}
    void Download(const QString&, const QString&, const QString&, int32_t&) override {}
    void Get(const QString&, const QString&, QByteArray&, int32_t&) override {}
    void SetNotifyHandler(ZopNotifyHandler handler) override { g_tcp.handler = handler; }
    // Follows loggedIn alone. With loggedIn and lostAfterSending both true, Send returns 0 while
    // this returns true, the one combination in which a send-once request must not go out again by
    // HTTP.
    bool LastSendMayHaveArrived() const override { return g_tcp.loggedIn; }
    // Returns 0, and the tests expect to get that 0 back from LoginProductServer. A result of 1
    // therefore shows that the call did not end here.
    int32_t Login(const QString&, const QString&) override {
        ++g_tcp.logins;
        return 0;
    }
    int32_t Logout() override {
        ++g_tcp.logouts;
        return 0;
    }

private:
    QString m_session;
};

// Resets the script before the factory is installed, so an operation made afterwards starts with
// zero counts, logged out. The tests create their communicators after this call.
void UseFakeTcpOp() {
    g_tcp = STcpScript();
    InstallTcpOpFactory([] { return std::make_unique<FakeTcpOp>(); });
}

// Changes the configuration, not an existing communicator; the tests call it before they construct
// one. The log stays off unless a test passes exactly TRUE.
void UseSettings(const char* networkType, const char* notifyLog = "FALSE") {
    nettest::SetNetworkCfg([&](CNetworkCfg& cfg) {
        cfg.CommunicateMode.NetworkType = QString::fromUtf8(networkType);
        cfg.CommunicateMode.ZopNotifyLog = QString::fromUtf8(notifyLog);
    });
}

// Sent with HTTP status 200, so the expiry shows in the body alone. RenewOnExpiry searches for the
// text "code":27 without a space, so the spelling here has to match it.
const QByteArray kExpired = "{\"error_response\":{\"code\":27,\"msg\":\"Invalid session\"}}";
// Holds three values the log must mask (session, session_uid, sign) next to three it shows as they
// are (api_key, method, v).
const QByteArray kBody =
    "api_key=APP_KEY&method=zanvel.time.get&session=SESSION-VALUE&session_uid=seller_one&sign=0A1B2C&v=2.0";

// The session callback of the tests: renews when the answer says the session expired.
std::atomic<int> g_callbacks{0};
// Returns 1 after it has changed both the parameters and the body, and 0 with both left alone. The
// new body is a fixed text unlike kBody, so a recorded request shows whether it was the first send
// or the resend.
int32_t RenewOnExpiry(const QString& answer, ZopParamMap& params, CNetworkController*, QByteArray& body) {
    // Counted before the answer is examined, so the counter gives the calls made and not the
    // sessions renewed.
    ++g_callbacks;
    if (!answer.contains(QStringLiteral("\"code\":27")))
        return 0;
    params.Set(QStringLiteral("session"), QStringLiteral("NEW-SESSION"));
    body = "api_key=APP_KEY&session=NEW-SESSION&sign=FFEE";
    return 1;
}

class CommunicatorTest : public testing::Test {
protected:
    // g_callbacks is a global and would otherwise carry its count over from an earlier test when
    // the tests share one process.
    void SetUp() override {
        nettest::RecordPauses();
        UseFakeTcpOp();
        g_callbacks = 0;
    }
    // Takes the fake factory out again, so that a later test in the same process does not get it
    // unasked.
    void TearDown() override { InstallTcpOpFactory(nullptr); }
};

TEST_F(CommunicatorTest, TheModeFollowsTheExactSetting) {
    // The texts 1, 2 and 3 give their own number and the other four give mode 2. The entry " 3"
    // shows that a leading space is not trimmed away.
    const std::pair<const char*, int32_t> cases[] = {{"1", 1}, {"2", 2},  {"3", 3},  {"", 2},
                                                     {"4", 2}, {" 3", 2}, {"tcp", 2}};
    for (const auto& [type, mode] : cases) {
        UseSettings(type);
        EXPECT_EQ(CCommunicator().GetMode(), mode) << "NetworkType '" << type << "'";
    }
}

TEST_F(CommunicatorTest, AnUnknownSettingSendsByHttp) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"ok\":1}"); });
    UseSettings("auto");
    // The fake would answer if it were asked, so zero sends below means HTTP was the first choice
    // and not a fallback.
    g_tcp.loggedIn = true;
    CCommunicator communicator;
    QByteArray body = kBody, response;
    int32_t status = 0;
    ZopParamMap params;
    communicator.SendData(server.Url(QStringLiteral("/openapi/rest?")), QString(), body, response, status, params,
                          nullptr, nullptr);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(g_tcp.sends, 0);
}

TEST_F(CommunicatorTest, MixedModeSendsByHttpWhenTheProductServerFails) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"http\":1}"); });
    UseSettings("3", "TRUE");
    CCommunicator communicator;
    ASSERT_TRUE(communicator.HasLog());
    // The second pass shows that one failure does not switch the product server off: it is asked
    // again, which makes two sends, two HTTP requests and two log lines.
    for (int i = 0; i < 2; ++i) {
        QByteArray body = kBody, response;
        int32_t status = 0;
        ZopParamMap params;
        communicator.SendData(server.Url(QStringLiteral("/openapi/rest?")), QString(), body, response, status, params,
                              &RenewOnExpiry, nullptr);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(response, "{\"http\":1}");
    }
    EXPECT_EQ(g_tcp.sends, 2);
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(server.Requests()[0].body, kBody);
    EXPECT_EQ(g_callbacks, 2) << "the callback saw each HTTP answer; it renewed nothing";
    const QStringList lines = nettest::LogMessages(QStringLiteral("Communicator.log"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("SendData失败：api_key=APP_KEY&method=zanvel.time.get&session=***"
                                       "&session_uid=***&sign=***&v=2.0"));
}

// A request that must arrive once (an item add) goes on by HTTP only when the product server never took it;
// when it was handed over and its answer was lost, the failure reaches the caller instead of a second send.
TEST_F(CommunicatorTest, ASendOnceRequestFallsBackToHttpOnlyWhenTheProductServerNeverTookIt) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"http\":1}"); });
    UseSettings("3");
    struct SCase {
        bool loggedIn;
        size_t httpRequests;
        int32_t status;
        bool outcomeUnknown;
    };
    // Logged out, the request was never taken: one HTTP request, status 200, outcome known. Logged
    // in, it was handed over and its answer lost: no HTTP request, status still 0, outcome
    // unknown.
    for (const SCase& c : {SCase{false, 1u, 200, false}, SCase{true, 0u, 0, true}}) {
        g_tcp.loggedIn = c.loggedIn;
        g_tcp.lostAfterSending = true;
        // One server serves both passes, so the requests are counted as a difference: 0 to 1 in
        // the first pass, and 1 to 1 in the second.
        const size_t before = server.RequestCount();
        CCommunicator communicator;
        QByteArray body = kBody, response;
        int32_t status = 0;
        ZopParamMap params;
        // Must be open before SendData, since a note made with no scope open is lost. It ends with
        // the pass, so the next case starts without this one's note.
        const CSendOnceScope sendOnce;
        communicator.SendData(server.Url(QStringLiteral("/openapi/rest?")), QString(), body, response, status, params,
                              &RenewOnExpiry, nullptr);
        EXPECT_EQ(server.RequestCount() - before, c.httpRequests) << "handed over: " << c.loggedIn;
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(sendOnce.OutcomeUnknown(), c.outcomeUnknown) << "handed over: " << c.loggedIn;
    }
}

// Only a request that may have arrived and got no whole answer leaves its outcome unknown; a refusal, an
// error answer and a connection never made are known outcomes. The note reaches the scopes around the
// one the request was sent in, as the data service's scope around the controller's add. A multipart
// upload (a picture into the space) is noted the same way.
TEST_F(CommunicatorTest, ASendOnceScopeLearnsWhetherTheOutcomeIsUnknown) {
    // Mode 2 leaves the product server out, so the outcomes below come from HTTP alone.
    UseSettings("2");
    const QString file = test::NewTempFolder() + QStringLiteral("once.jpg");
    test::WriteBytes(file, "picture");
    struct SCase {
        const char* name;
        QByteArray answer;  // empty: the connection closes without an answer
        bool closedPort;
        int32_t status;
        bool outcomeUnknown;
    };
    // The outcome is unknown in the last two cases alone. The cut answer announces 5000 bytes and
    // brings a few, so the status stays at the caller's 0 although its head said 200.
    const SCase cases[] = {
        {"a whole answer", HttpAnswer(200, "{\"item_vip_add_response\":{}}"), false, 200, false},
        {"an error answer", HttpAnswer(200, "{\"error_response\":{\"code\":530}}"), false, 200, false},
        {"a proxy's refusal", HttpAnswer(503, "busy"), false, 503, false},
        {"a connection never made", QByteArray(), true, 0, false},
        {"an answer cut off after its head",
         "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n{\"item", false, 0, true},
        {"no answer at all", QByteArray(), false, 0, true},
    };
    for (const bool multipart : {false, true}) {
        for (const SCase& c : cases) {
            const std::string name = std::string(c.name) + (multipart ? " (multipart)" : "");
            LoopbackHttpServer server([&](const SRecordedRequest&) { return c.answer; });
            // The case needs a port on which nothing listens, so that the connection is refused
            // before a byte of the request is sent; port 1 on the loopback is used for it.
            const QString url = c.closedPort ? QStringLiteral("http://127.0.0.1:1/openapi/rest?")
                                             : server.Url(QStringLiteral("/openapi/rest?"));
            CCommunicator communicator;
            QByteArray body = kBody, response;
            int32_t status = 0;
            ZopParamMap params;
            ZopMultipartParams fields;
            fields[QStringLiteral("method")] = "zanvel.picture.upload";
            const CSendOnceScope outer;
            {
                const CSendOnceScope inner;
                if (multipart)
                    communicator.PostFileByMultiPart(url, QString(), QStringLiteral("img"), file, fields, response,
                                                     status, nullptr, nullptr);
                else
                    communicator.SendData(url, QString(), body, response, status, params, nullptr, nullptr);
                EXPECT_EQ(inner.OutcomeUnknown(), c.outcomeUnknown) << name;
            }
            EXPECT_EQ(status, c.status) << name;
            // Checked after the inner scope has ended: the note has to stay with the outer scope
            // and not vanish with the inner one.
            EXPECT_EQ(outer.OutcomeUnknown(), c.outcomeUnknown) << name;
            // Outside a scope, the hostile-server tests expect three requests for a cut answer.
            // Here the same kind of answer must bring one, because a repeat could carry out the
            // action twice.
            EXPECT_EQ(server.RequestCount(), c.closedPort ? 0u : 1u) << name << ": sent once";
        }
    }
    // A scope opened later starts without the note, and without any scope nothing is noted.
    CSendOnceScope::NoteOutcomeUnknown();
    // The scopes of the loop have ended by now, so the note just made found none open, and this
    // later scope must not pick it up.
    const CSendOnceScope fresh;
    EXPECT_FALSE(fresh.OutcomeUnknown());
}

TEST_F(CommunicatorTest, MixedModeUsesTheProductServerWhenItAnswers) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"http\":1}"); });
    UseSettings("3");
    g_tcp.loggedIn = true;
    CCommunicator communicator;
    QByteArray body = kBody, response;
    int32_t status = 0;
    ZopParamMap params;
    communicator.SendData(server.Url(QStringLiteral("/")), QString(), body, response, status, params, &RenewOnExpiry,
                          nullptr);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, g_tcp.answer);
    EXPECT_EQ(server.RequestCount(), 0u);
    // RenewOnExpiry was passed to SendData, so a zero count means it was skipped and not that it
    // was absent.
    EXPECT_EQ(g_callbacks, 0) << "no session check on the product server's answers";
}

TEST_F(CommunicatorTest, ProductServerOnlyNeverFallsBackToHttp) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"http\":1}"); });
    UseSettings("1", "TRUE");
    CCommunicator communicator;
    // The old text and the 99 are there to be cleared: the failing fake touches neither, so the
    // empty response and status 0 below are the communicator's own doing.
    QByteArray body = kBody, response = "old";
    int32_t status = 99;
    ZopParamMap params;
    communicator.SendData(server.Url(QStringLiteral("/")), QString(), body, response, status, params, &RenewOnExpiry,
                          nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(response.isEmpty());
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(nettest::LogMessages(QStringLiteral("Communicator.log")).size(), 1);
}

// The real product-server operation before any login: mode 3 sends by HTTP, and a login to an address
// the client cannot read fails after the brief wait.
TEST_F(CommunicatorTest, BeforeAProductServerLoginMixedModeWorksByHttp) {
    // Removes the fake that SetUp installed; this has to come before the communicator is
    // constructed below.
    InstallTcpOpFactory(nullptr);
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"http\":1}"); });
    nettest::SetNetworkCfg([](CNetworkCfg& cfg) {
        cfg.CommunicateMode.NetworkType = QStringLiteral("3");
        cfg.CommunicateMode.ZVQM_URL = QStringLiteral("127.0.0.1:no-port");
        cfg.CommunicateMode.ZVQM_Timeout = QStringLiteral("600");
    });
    CCommunicator communicator;
    QByteArray body = kBody, response;
    int32_t status = 0;
    ZopParamMap params;
    communicator.SendData(server.Url(QStringLiteral("/")), QString(), body, response, status, params, nullptr, nullptr);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, "{\"http\":1}");
    // The failure value is 1 here, where the fake's login would have given 0.
    EXPECT_EQ(communicator.LoginProductServer(QStringLiteral("nick"), QStringLiteral("pw")), 1);
    EXPECT_EQ(communicator.LogoutProductServer(), 1);
}

TEST_F(CommunicatorTest, ARenewedSessionIsResentOnceWithTheRewrittenBody) {
    // Every answer says the session expired: the resend's answer is final all the same.
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, kExpired); });
    UseSettings("3", "TRUE");
    CCommunicator communicator;
    QByteArray body = kBody, response;
    int32_t status = 0;
    ZopParamMap params;
    communicator.SendData(server.Url(QStringLiteral("/openapi/rest?")), QString(), body, response, status, params,
                          &RenewOnExpiry, nullptr);
    EXPECT_EQ(g_callbacks, 1);
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(server.Requests()[0].body, kBody);
    EXPECT_EQ(server.Requests()[1].body, "api_key=APP_KEY&session=NEW-SESSION&sign=FFEE");
    EXPECT_EQ(response, kExpired);
    EXPECT_EQ(params.Value(QStringLiteral("session")), QStringLiteral("NEW-SESSION"));
    const QStringList lines = nettest::LogMessages(QStringLiteral("Communicator.log"));
    // The fake is logged out, so the first line reports the failed product-server send and the
    // second the expired session.
    ASSERT_EQ(lines.size(), 2);
    // Shows the body after the callback rewrote it: method, session_uid and v, which kBody has,
    // are gone.
    EXPECT_EQ(lines[1], QStringLiteral("SendData SessionId无效：api_key=APP_KEY&session=***&sign=***"));
}

TEST_F(CommunicatorTest, HttpOnlyHandsAnExpiredSessionToTheCaller) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, kExpired); });
    UseSettings("2", "TRUE");
    CCommunicator communicator;
    QByteArray body = kBody, response;
    int32_t status = 0;
    ZopParamMap params;
    communicator.SendData(server.Url(QStringLiteral("/")), QString(), body, response, status, params, &RenewOnExpiry,
                          nullptr);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, kExpired);
    EXPECT_EQ(server.RequestCount(), 1u);
    // The callback was passed in but not called. The expired answer comes back as it is, after a
    // single request.
    EXPECT_EQ(g_callbacks, 0);
    EXPECT_EQ(g_tcp.sends, 0);
    EXPECT_TRUE(nettest::LogMessages(QStringLiteral("Communicator.log")).isEmpty());
    EXPECT_EQ(communicator.LoginProductServer(QStringLiteral("nick"), QStringLiteral("pw")), 1);
    EXPECT_EQ(communicator.LogoutProductServer(), 1);
    EXPECT_EQ(g_tcp.logins + g_tcp.logouts, 0) << "mode 2 never contacts the product server";
}

TEST_F(CommunicatorTest, TheProductServerLoginAndPushHandlerGoToTheTcpOperation) {
    UseSettings("3");
    CCommunicator communicator;
    EXPECT_EQ(communicator.LoginProductServer(QStringLiteral("nick"), QStringLiteral("pw")), 0);
    EXPECT_EQ(communicator.LogoutProductServer(), 0);
    EXPECT_EQ(g_tcp.logins, 1);
    EXPECT_EQ(g_tcp.logouts, 1);
    for (const char* type : {"1", "2", "3"}) {
        UseSettings(type);
        // Cleared in each pass, so a handler left by the previous mode cannot satisfy the check.
        // Mode 2 is expected to pass the handler on as well, although its login does not reach the
        // operation.
        g_tcp.handler = nullptr;
        CCommunicator other;
        other.SetNotifyHandler([](const QString&) {});
        EXPECT_NE(g_tcp.handler, nullptr) << "mode " << type;
    }
}

TEST_F(CommunicatorTest, TheSessionIdLivesInTheHttpOperation) {
    UseSettings("3");
    CCommunicator communicator;
    communicator.SetSessionId(QStringLiteral("http-session"), true);
    // Set second on purpose: if both ids shared one place, this call would overwrite the first and
    // the next check would fail.
    communicator.SetSessionId(QStringLiteral("tcp-session"), false);
    EXPECT_EQ(communicator.GetSessionId(true), QStringLiteral("http-session"));
    EXPECT_EQ(communicator.GetSessionId(false), QStringLiteral("tcp-session"));
}

TEST_F(CommunicatorTest, OnlyExactlyTrueSwitchesTheLogOn) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{}"); });
    for (const char* setting : {"true", "True", "1", "TRUE "}) {
        // Near misses of TRUE: other letter case, a number and a trailing space. The fake is
        // logged out, so the send in each pass fails at the product server, which would write a
        // line if the log were on.
        UseSettings("3", setting);
        CCommunicator communicator;
        EXPECT_FALSE(communicator.HasLog()) << setting;
        QByteArray body = kBody, response;
        int32_t status = 0;
        ZopParamMap params;
        communicator.SendData(server.Url(QStringLiteral("/")), QString(), body, response, status, params, nullptr,
                              nullptr);
    }
    // Asks for no file at all, not just an empty one, so it relies on no log being left in the
    // data root by an earlier test.
    EXPECT_FALSE(nettest::LogExists(QStringLiteral("Communicator.log")));
}

// The log masks every credential a request or a login form can carry, whatever its letter case.
TEST_F(CommunicatorTest, TheLogShowsNoCredential) {
    // The names keep the letter case they came in and only the values are replaced; a and nick
    // pass through unmasked.
    EXPECT_EQ(CCommunicator::BodyForLog("a=1&SESSION=s&Session_Uid=u&sign=x&ticket=t&token=k&LGN_password=p"
                                        "&md5_password=m&password=q&nick=n"),
              QStringLiteral("a=1&SESSION=***&Session_Uid=***&sign=***&ticket=***&token=***&LGN_password=***"
                             "&md5_password=***&password=***&nick=n"));
    // Percent-encoded bytes are shown as sent and are not decoded for the log.
    EXPECT_EQ(CCommunicator::BodyForLog("title=%D6%D0"), QStringLiteral("title=%D6%D0"));
}

TEST_F(CommunicatorTest, AMultipartUploadIsResentOnceAfterARenewal) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, kExpired); });
    UseSettings("1", "TRUE");  // multipart uploads go by HTTP in every mode
    const QString file = test::NewTempFolder() + QStringLiteral("a.jpg");
    test::WriteBytes(file, "picture");
    CCommunicator communicator;
    ZopMultipartParams fields;
    fields[QStringLiteral("session")] = "OLD";
    QByteArray response;
    int32_t status = 0;
    // Static, so that the lambda below can count in it without a capture. It keeps its value
    // between runs in one process, hence the reset on the next line.
    static std::atomic<int> renewals{0};
    renewals = 0;
    communicator.PostFileByMultiPart(
        server.Url(QStringLiteral("/openapi/rest?")), QString(), QStringLiteral("image"), file, fields, response,
        status,
        [](const QString&, ZopMultipartParams& textFields, CNetworkController*) -> int32_t {
            ++renewals;
            textFields[QStringLiteral("session")] = "NEW";
            return 1;
        },
        nullptr);
    EXPECT_EQ(renewals, 1);
    ASSERT_EQ(server.RequestCount(), 2u);
    // The blank line that ends the part's head and the line break before the next delimiter
    // enclose the value, so this matches a field that is exactly OLD.
    EXPECT_TRUE(server.Requests()[0].body.contains("\r\n\r\nOLD\r\n"));
    EXPECT_TRUE(server.Requests()[1].body.contains("\r\n\r\nNEW\r\n"));
    // The single line names the file and not the fields. Mode 1 adds no line about a failed
    // product-server send, since the upload does not go that way.
    EXPECT_EQ(nettest::LogMessages(QStringLiteral("Communicator.log")),
              QStringList{QStringLiteral("PostFileByMultiPart SessionId无效：") + file});
}

TEST_F(CommunicatorTest, DirectCallsGoByHttpInEveryMode) {
    LoopbackHttpServer server(
        [](const SRecordedRequest& request) { return HttpAnswer(200, request.method + " " + request.target); });
    // Mode 1 is the strictest choice here: SendData does not fall back to HTTP in it, yet these
    // calls still have to.
    UseSettings("1");
    CCommunicator communicator;
    QByteArray response;
    int32_t status = 0;
    communicator.Post(server.Url(QStringLiteral("/post")), QString(), "a=1", response, status);
    EXPECT_EQ(response, "POST /post");
    communicator.Get(server.Url(QStringLiteral("/get")), QString(), response, status);
    EXPECT_EQ(response, "GET /get");
    const QString file = test::NewTempFolder() + QStringLiteral("d.bin");
    communicator.Download(server.Url(QStringLiteral("/file")), QString(), file, status);
    // The server echoes method and target, so the file's content shows that the download was a GET
    // of /file and that the answer's body was written to disk.
    EXPECT_EQ(test::ReadBytes(file), "GET /file");
    EXPECT_EQ(g_tcp.sends, 0);
}

}  // namespace
