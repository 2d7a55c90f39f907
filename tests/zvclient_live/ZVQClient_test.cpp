// The product-server client against the stand-in product server on 127.0.0.1, with the session's
// timings shortened through the settings.

#include "zvclient/ZVQClient.h"
#include "zvclient/ZVQClientImp.h"

#include "zvclient/ZVTestDoubles.h"
#include "zvclient_live/ProductServerProcess.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <sstream>

using zvtest::CProductServerProcess;
using zvtest::kMember;
using zvtest::kPassword;
using zvtest::WaitUntil;

namespace {

// Records the client's callbacks, which arrive on its framework thread.
class CClientSink : public IZVQClientSink {
public:
    void OnLogin(int result) override {
        std::lock_guard<std::mutex> guard(m_lock);
        logins.push_back(result);
    }
    void OnKeepAlive(uint32_t serverTime) override {
        std::lock_guard<std::mutex> guard(m_lock);
        keepAlives.push_back(serverTime);
    }
    void OnAppData(int result, const std::string& msg) override {
        std::lock_guard<std::mutex> guard(m_lock);
        answers.emplace_back(result, msg);
    }
    void OnZopNotify(const std::string& msg) override {
        std::lock_guard<std::mutex> guard(m_lock);
        notifies.push_back(msg);
    }
    void OnDisconnect() override {
        std::lock_guard<std::mutex> guard(m_lock);
        // The hook runs while m_lock is held, so it must not call the getters of this sink: the
        // mutex is not recursive and the call would block for good. Without a hook a 0 is stored,
        // and the size still counts the reports.
        disconnects.push_back(onDisconnect ? onDisconnect() : 0);
    }

    // The field comes in by reference and is copied only after the lock is taken, so the caller
    // gets a consistent copy that later callbacks cannot change.
    template <class T>
    T Get(const T& field) {
        std::lock_guard<std::mutex> guard(m_lock);
        return field;
    }
    std::vector<int> Logins() { return Get(logins); }
    std::vector<uint32_t> KeepAlives() { return Get(keepAlives); }
    std::vector<std::pair<int, std::string>> Answers() { return Get(answers); }
    std::vector<std::string> Notifies() { return Get(notifies); }
    std::vector<int> Disconnects() { return Get(disconnects); }

    // What to note with each OnDisconnect.
    std::function<int()> onDisconnect;

private:
    std::mutex m_lock;
    std::vector<int> logins;
    std::vector<uint32_t> keepAlives;
    std::vector<std::pair<int, std::string>> answers;
    std::vector<std::string> notifies;
    std::vector<int> disconnects;
};

// Each test gets a reset server, short timings and a new sink, and makes the client itself through
// LogIn or GetZVQClientInstance. The client calls the sink through a plain pointer, so the sink
// must outlive it.
class ZVQClientLive : public testing::Test {
protected:
    void SetUp() override {
        server().Reset();
        zvtest::UseSettings([](CZVClientConfig::SProductServer& p) {
            // The receive time-out is 50 keep-alive intervals (5000 / 100), so an idle but healthy
            // connection is not given up during a test.
            p.StartPauseMs = 0;
            p.ReadyPollMs = 5;
            p.KeepAliveMs = 100;
            p.ReceiveTimeoutMs = 5000;
            p.ReconnectDelayMs = 200;
            p.ConnectTimeoutMs = 2000;
        });
    }
    void TearDown() override {
        // The client goes first; the sink is a member and is destroyed after TearDown, when nobody
        // calls it any more.
        DestroyZVQClientInstance();
        client = nullptr;
    }

    static CProductServerProcess& server() { return CProductServerProcess::Instance(); }
    // The tests need Status, which they read from the implementation class.
    CZVQClientImp* Client() { return static_cast<CZVQClientImp*>(client); }

    // Initialises and logs in; answers whether the login came back 0.
    bool LogIn(bool plain = false) {
        client = GetZVQClientInstance();
        if (client->Initialize(sink.get(), server().Address(), plain, zvtest::ClientLogWhenKept()) != 0)
            return false;
        // 0 only means that the login was accepted for sending; the server's verdict comes later
        // through OnLogin.
        if (client->Login(kMember, kPassword) != 0)
            return false;
        // Waits for any login result first and then looks at the newest, so a refusal answers
        // false at once instead of waiting for the time-out.
        return WaitUntil([&] { return !sink->Logins().empty(); }) && sink->Logins().back() == 0 && client->IsLogined();
    }

    // A request and its answer, so that both sides use the session key from here on.
    void RoundTrip(const std::string& request = "method=ping") {
        // Counted before the request goes out, as the answer may arrive before ZopRequest has
        // returned. The helper thus works however many answers the sink already holds.
        const std::size_t before = sink->Answers().size();
        ASSERT_EQ(client->ZopRequest(request), 0);
        ASSERT_TRUE(WaitUntil([&] { return sink->Answers().size() == before + 1; }));
    }

    // A plain pointer to the one shared instance. It is given back with DestroyZVQClientInstance,
    // not with delete, and has to be cleared afterwards.
    IZVQClient* client = nullptr;
    std::unique_ptr<CClientSink> sink = std::make_unique<CClientSink>();
};

TEST_F(ZVQClientLive, LogsInAndTunnelsARequestOverTheEncryptedFraming) {
    ASSERT_TRUE(LogIn());
    EXPECT_EQ(Client()->Status(), kZVQLoggedIn);
    const std::string request = "method=zanvel.items.get&fields=num_iid,title&session=abc";
    ASSERT_EQ(client->ZopRequest(request), 0);
    ASSERT_TRUE(WaitUntil([&] { return !sink->Answers().empty(); }));
    // The server echoes a request by default, with result 0.
    EXPECT_EQ(sink->Answers()[0], std::make_pair(0, request));
    EXPECT_EQ(server().Command("lastrequest"), "ok " + request);

    // Token, login and the request arrived in order, numbered 1, 2, 3... (keep-alives may come between;
    // the client's Ack of the answer keeps the answer's number); every frame was enciphered.
    const std::string received = server().Command("received");
    // Skips the leading "ok " of the reply; what remains are entries of the form type/sequence,
    // separated by blanks.
    std::istringstream entries(received.substr(3));
    std::string entry;
    std::vector<uint32_t> types;
    uint32_t expected = 1;
    while (entries >> entry) {
        // An entry "7/2" splits into type 7 and sequence 2.
        const uint32_t type = uint32_t(std::stoul(entry.substr(0, entry.find('/'))));
        const uint32_t sequence = uint32_t(std::stoul(entry.substr(entry.find('/') + 1)));
        // Left out before the number is compared, since an Ack repeats a number of the other side
        // and would break the count.
        if (type == kPduAck)
            continue;
        // Keep-alives use up a number like the other requests, so they are counted here and only
        // kept out of the list of types.
        EXPECT_EQ(sequence, expected++) << received;
        if (type != kPduKeepAlive)
            types.push_back(type);
    }
    EXPECT_EQ(types, (std::vector<uint32_t>{kPduGetTokenReq, kPduLoginReq, kPduApp})) << received;
    const std::string frames = server().Command("frames");
    EXPECT_EQ(frames.find(" P/"), std::string::npos) << frames;
    // The lookup needs at least one frame marked E20; the check above alone would also pass on an
    // empty list.
    EXPECT_NE(frames.find(" E20/"), std::string::npos);
}

TEST_F(ZVQClientLive, ScriptedAnswersCarryTheirResult) {
    ASSERT_TRUE(LogIn());
    // The script applies to the request that follows, so it is set first.
    server().Command("answer 5 {\"error_response\":{\"code\":5}}");
    ASSERT_EQ(client->ZopRequest("method=x"), 0);
    ASSERT_TRUE(WaitUntil([&] { return !sink->Answers().empty(); }));
    EXPECT_EQ(sink->Answers()[0], std::make_pair(5, std::string("{\"error_response\":{\"code\":5}}")));
}

TEST_F(ZVQClientLive, LargeMessagesAreCompressedBothWays) {
    ASSERT_TRUE(LogIn());
    // The loop makes the request about 5900 bytes long and very repetitive, so that compression
    // sets in; its frames are then marked E21 and not E20.
    std::string request = "method=zanvel.item.update&desc=";
    for (int i = 0; i < 400; ++i)
        request += "<p>line " + std::to_string(i) + "</p>";
    ASSERT_EQ(client->ZopRequest(request), 0);
    ASSERT_TRUE(WaitUntil([&] { return !sink->Answers().empty(); }));
    EXPECT_EQ(sink->Answers()[0].second, request) << "the echoed answer came back compressed and whole";
    const std::string frames = server().Command("frames");
    EXPECT_NE(frames.find(" E21/"), std::string::npos) << frames;
}

TEST_F(ZVQClientLive, KeepAlivesBringTheServerTimeUnsigned) {
    // 4294967290 is 2^32 - 6 and would read as -6 if it were taken as signed. It is set before the
    // login so that the first keep-alive carries it.
    server().Command("servertime 4294967290");
    ASSERT_TRUE(LogIn());
    ASSERT_TRUE(WaitUntil([&] { return !sink->KeepAlives().empty(); }));
    EXPECT_EQ(sink->KeepAlives()[0], 4294967290u);
    EXPECT_GT(server().Stat("keepalives"), 0);
}

TEST_F(ZVQClientLive, PushesReachTheSink) {
    ASSERT_TRUE(LogIn());
    // Sent at once after the login: the server holds it until the client uses the session key.
    EXPECT_EQ(server().Command("push {\"topic\":\"trade\",\"msg\":\"新订单\"}"), "ok 1");
    // A push comes without a request, so the sink's list is polled.
    ASSERT_TRUE(WaitUntil([&] { return !sink->Notifies().empty(); }));
    EXPECT_EQ(sink->Notifies()[0], "{\"topic\":\"trade\",\"msg\":\"新订单\"}");
}

TEST_F(ZVQClientLive, ThePlainFramingCarriesTheSameSession) {
    zvtest::CLogCapture log;
    // The flag goes to Initialize, so the whole session runs without enciphering, from the first
    // frame to the push.
    ASSERT_TRUE(LogIn(/*plain*/ true));
    RoundTrip(std::string(300, 'q'));
    EXPECT_EQ(sink->Answers()[0].second, std::string(300, 'q'));
    server().Command("push hello");
    ASSERT_TRUE(WaitUntil([&] { return !sink->Notifies().empty(); }));
    const std::string frames = server().Command("frames");
    EXPECT_EQ(frames.find(" E"), std::string::npos) << frames;
    EXPECT_NE(frames.find(" P/"), std::string::npos);
    // Without enciphering the session key cannot be set, and the client logs this but carries on.
    // The line end right after the equals sign shows that no key is printed.
    EXPECT_TRUE(log.AnyContains("CZVQClientImp::HandleLoginRsp: can't set aes key=\n"));
}

TEST_F(ZVQClientLive, ARefusedLoginDropsTheConnectionWithoutReconnecting) {
    client = GetZVQClientInstance();
    ASSERT_EQ(client->Initialize(sink.get(), server().Address(), false, zvtest::ClientLogWhenKept()), 0);
    EXPECT_EQ(Client()->Status(), kZVQConnected);
    // Accepted although the password is wrong: the refusal comes from the server and reaches the
    // sink as result 2.
    ASSERT_EQ(client->Login(kMember, "wrong"), 0);
    ASSERT_TRUE(WaitUntil([&] { return !sink->Logins().empty(); }));
    EXPECT_EQ(sink->Logins()[0], 2);
    EXPECT_EQ(Client()->Status(), kZVQIdle);
    // The server may notice the closed connection a little later than the client, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return server().Stat("connections") == 0; }));
    // Still one accepted connection: the client did not try again with a password that was
    // refused, and it reports the refusal through OnLogin alone, not through OnDisconnect.
    EXPECT_EQ(server().Stat("accepted"), 1);
    EXPECT_TRUE(sink->Disconnects().empty());

    // A new Initialize may follow in status 0.
    ASSERT_EQ(client->Initialize(sink.get(), server().Address(), false, zvtest::ClientLogWhenKept()), 0);
    ASSERT_EQ(client->Login(kMember, kPassword), 0);
    // The sink still holds the first refusal, so the new result is the second entry.
    ASSERT_TRUE(WaitUntil([&] { return sink->Logins().size() == 2; }));
    EXPECT_EQ(sink->Logins()[1], 0);
}

TEST_F(ZVQClientLive, OperationsInTheWrongStatus) {
    zvtest::CLogCapture log;
    client = GetZVQClientInstance();
    // Without a session both operations answer 1 at once.
    EXPECT_EQ(client->ZopRequest("x"), 1);
    EXPECT_EQ(client->Logout(), 1);
    EXPECT_FALSE(client->IsLogined());

    // Login without a connection: accepted, but nothing follows.
    EXPECT_EQ(client->Login(kMember, kPassword), 0);

    // Works on the same instance, so the earlier Login without a connection must not stand in the
    // way.
    ASSERT_TRUE(LogIn());
    EXPECT_EQ(client->Login(kMember, kPassword), -1);
    EXPECT_EQ(log.Count("CZVQClientImp::Login: it has been logined!"), 1);
    // The address leads nowhere and the framing differs, yet the answer is 0: a logged-in client
    // does not look at the new values and keeps its connection.
    EXPECT_EQ(client->Initialize(sink.get(), "127.0.0.1:1", true, zvtest::ClientLogWhenKept()), 0)
        << "logged in: nothing to do";
    EXPECT_EQ(server().Stat("accepted"), 1);
    // Just one result in all: neither the Login before the connection nor the second one after it
    // reached the sink.
    EXPECT_EQ(sink->Logins(), std::vector<int>{0});
}

TEST_F(ZVQClientLive, InitializeReportsBadAddressesAndRefusedConnections) {
    zvtest::CLogCapture log;
    client = GetZVQClientInstance();
    // The port is no number, so this fails before any connection is tried. The answer is -1 here
    // and for the refused connection below; only the log tells them apart.
    EXPECT_EQ(client->Initialize(sink.get(), "127.0.0.1:notaport", false, zvtest::ClientLogWhenKept()), -1);
    EXPECT_TRUE(log.AnyContains("CZVQClientImp::Initialize: IP and port error, rv=-1"));
    // The failed Initialize left the client usable, so the same instance tries again, now with a
    // good address and a server that refuses.
    server().Command("refuse");
    EXPECT_EQ(client->Initialize(sink.get(), server().Address(), false, zvtest::ClientLogWhenKept()), -1);
    EXPECT_TRUE(log.AnyContains("CZVClientThreadProxy::Connect: fail, rv=-1"));
    EXPECT_TRUE(log.AnyContains("CInitializeMsg::ProcessMessage: connect error, rv=-1"));
    // Back in the idle status, from which Initialize can be called again.
    EXPECT_EQ(Client()->Status(), kZVQIdle);
}

TEST_F(ZVQClientLive, LogoutSendsLogoutAndReportsNothing) {
    ASSERT_TRUE(LogIn());
    EXPECT_EQ(client->Logout(), 0);
    // The status changes at once, while the server hears of the logout a little later; the next
    // line therefore waits.
    EXPECT_FALSE(client->IsLogined());
    ASSERT_TRUE(WaitUntil([&] { return server().Stat("logouts") == 1 && server().Stat("connections") == 0; }));
    // Longer than the reconnect delay of 200 ms, so a wrong reconnect or a late report would show
    // before the checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(sink->Disconnects().empty());
    EXPECT_EQ(sink->Logins(), std::vector<int>{0});
}

TEST_F(ZVQClientLive, ALossWhileLoggedInReconnectsAndLogsInAgain) {
    ASSERT_TRUE(LogIn());
    RoundTrip();
    // The server closes the connection from its side, which the client sees as a loss.
    EXPECT_EQ(server().Command("drop"), "ok 1");
    // The test does not call Login again: the second result comes from the client, which repeats
    // the login by itself.
    ASSERT_TRUE(WaitUntil([&] { return sink->Logins().size() == 2; }));
    EXPECT_EQ(sink->Logins()[1], 0);
    EXPECT_TRUE(client->IsLogined());
    // A loss that is repaired by the reconnect is not reported to the sink.
    EXPECT_TRUE(sink->Disconnects().empty());
    EXPECT_EQ(server().Stat("logins"), 2);
    RoundTrip("method=after.reconnect");
    EXPECT_EQ(sink->Answers().back().second, "method=after.reconnect");
}

TEST_F(ZVQClientLive, AnUnreachableServerGetsFiveAttemptsPerSeries) {
    zvtest::CLogCapture log;
    // Notes with each report how many connection attempts had failed by then. It is set before the
    // login because the client's thread reads it later without a lock of its own.
    sink->onDisconnect = [&] { return log.Count("CZVClientThreadProxy::Connect: fail"); };
    ASSERT_TRUE(LogIn());
    // Refusing first makes sure that even the first reconnect after the drop fails.
    server().Command("refuse");
    server().Command("drop");
    ASSERT_TRUE(WaitUntil([&] { return sink->Disconnects().size() >= 2; }));
    const std::vector<int> failuresAtEachReport = sink->Disconnects();
    // One report follows five failed attempts, and the next comes after five more, so the counts
    // are 5 and 10.
    EXPECT_EQ(failuresAtEachReport[0], 5);
    EXPECT_EQ(failuresAtEachReport[1], 10);
    EXPECT_EQ(Client()->Status(), kZVQDisconnected);

    // The client has not given up after two reported series: once the server listens again, a
    // later attempt connects and logs in without help from the test.
    server().Command("listen");
    ASSERT_TRUE(WaitUntil([&] { return sink->Logins().size() == 2; }));
    EXPECT_EQ(sink->Logins()[1], 0);
    EXPECT_TRUE(client->IsLogined());
}

TEST_F(ZVQClientLive, ALossBeforeLoginIsReportedWithoutReconnecting) {
    client = GetZVQClientInstance();
    ASSERT_EQ(client->Initialize(sink.get(), server().Address(), false, zvtest::ClientLogWhenKept()), 0);
    // The server must have taken the connection before the drop, or there would be nothing to
    // close.
    ASSERT_TRUE(WaitUntil([&] { return server().Stat("connections") == 1; }));
    server().Command("drop");
    ASSERT_TRUE(WaitUntil([&] { return sink->Disconnects().size() == 1; }));
    EXPECT_EQ(Client()->Status(), kZVQDisconnected);
    // Outlasts the reconnect delay of 200 ms; the accepted count staying at 1 then proves that no
    // reconnect took place.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server().Stat("accepted"), 1);
    EXPECT_EQ(sink->Disconnects().size(), 1u);
}

TEST_F(ZVQClientLive, ASilentServerTimesOut) {
    // Replaces the fixture's settings before the client is made. 400 ms is four keep-alive
    // intervals, so answered keep-alives hold the connection and only real silence ends it.
    zvtest::UseSettings([](CZVClientConfig::SProductServer& p) {
        p.StartPauseMs = 0;
        p.ReadyPollMs = 5;
        p.KeepAliveMs = 100;
        p.ReceiveTimeoutMs = 400;
        p.ReconnectDelayMs = 200;
    });
    zvtest::CLogCapture log;
    ASSERT_TRUE(LogIn());
    // Switched on after the login, which needs the server's answers.
    server().Command("silent on");
    // The reconnect connects, but the new login is not answered either: the second time-out ends it.
    ASSERT_TRUE(WaitUntil([&] { return !sink->Disconnects().empty(); }));
    EXPECT_FALSE(client->IsLogined());
    // At least two, since the client may go on trying and time out again before the log is read.
    EXPECT_GE(log.Count("CTransportBase::OnTimer: connection timeout, we will remove it"), 2);
}

// A broken frame from the server ends that connection at once; the client logs in again on a new one.
TEST_F(ZVQClientLive, BrokenFramesFromTheServerEndTheConnection) {
    // Each kind runs with a new client and a new sink, so that the expected counts are the same in
    // every round.
    for (const char* kind : {"checksum", "oversize", "unaligned", "unknown"}) {
        SCOPED_TRACE(kind);
        // The accepted count below has to start from zero for each kind.
        server().Reset();
        zvtest::CLogCapture log;
        ASSERT_TRUE(LogIn());
        RoundTrip();
        EXPECT_EQ(server().Command(std::string("badframe ") + kind), "ok 1");
        // The first login is already in the list, so a size of 2 means the client has logged in
        // again after the broken frame.
        ASSERT_TRUE(WaitUntil([&] { return sink->Logins().size() == 2; }));
        EXPECT_EQ(sink->Logins()[1], 0);
        // One connection for the first login and one for the reconnect, with no further attempts
        // between them.
        EXPECT_EQ(server().Stat("accepted"), 2);
        RoundTrip("method=still.working");
        EXPECT_EQ(sink->Answers().back().second, "method=still.working");
        // The client is destroyed before the sink is replaced, because it still holds a pointer to
        // the old one.
        DestroyZVQClientInstance();
        client = nullptr;
        sink = std::make_unique<CClientSink>();
    }
}

TEST_F(ZVQClientLive, TheLogHoldsNoSecretAndNoContent) {
    zvtest::CLogCapture log;
    ASSERT_TRUE(LogIn());
    // Sends a marked session value through the client, so that a log line with the request text
    // would be found below.
    RoundTrip("method=zanvel.trades.sold.get&session=SECRET-SESSION-42");
    const std::string answer = "{\"buyer_phone\":\"13800138000\"}";
    // The scripted answer is fetched by the RoundTrip that follows.
    server().Command("answer 0 " + answer);
    RoundTrip();
    server().Command("push {\"receiver\":\"Zhang San\"}");
    ASSERT_TRUE(WaitUntil([&] { return !sink->Notifies().empty(); }));
    // Destroying the client first brings the lines of its shutdown into the search as well.
    DestroyZVQClientInstance();
    client = nullptr;
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        EXPECT_EQ(line.find("SECRET-SESSION-42"), std::string::npos) << line;
        EXPECT_EQ(line.find("13800138000"), std::string::npos) << line;
        EXPECT_EQ(line.find("Zhang San"), std::string::npos) << line;
    }
    // An empty log would pass the search above, so these checks prove that the handlers did write
    // their lines.
    EXPECT_TRUE(log.AnyContains("CZVQClientImp::HandleAppData: m_pSink="));
    // The log gives the size of the answer in place of its text, here 29 bytes.
    EXPECT_TRUE(log.AnyContains(" msgLength=" + std::to_string(answer.size()) + " result=0"));
    EXPECT_TRUE(log.AnyContains("CZVQClientImp::HandleZopNotifyMsg: m_pSink="));
}

TEST_F(ZVQClientLive, TheClientCanBeMadeAgainAfterItWasDestroyed) {
    // Several rounds in one process show that nothing left from a destroyed client hinders the
    // next one; the server is not reset between them.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(LogIn());
        RoundTrip();
        DestroyZVQClientInstance();
        client = nullptr;
        // A new sink starts with an empty login list; with the old one LogIn would take the
        // previous round's result for the new login.
        sink = std::make_unique<CClientSink>();
    }
}

}  // namespace
