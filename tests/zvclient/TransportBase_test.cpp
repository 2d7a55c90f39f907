// The PDU session over a stand-in connection, with a clock the tests move and the keep-alive timer fired
// by hand.

#include "zvclient/source/TransportBase.h"

#include "zvclient/ZVCdr.h"
#include "zvclient/ZVTestDoubles.h"

#include <gtest/gtest.h>

using zvtest::CFakeSocket;

namespace {

// Stands in for a concrete session: it overrides the hooks of CTransportBase to record what
// reaches them and to supply the time, while sending, acknowledging and timeout handling stay
// those of the base class.
class CTestSession : public CTransportBase {
public:
    void HandlePdu(CPduBase* pdu) override {
        seen.push_back(pdu->m_type);
        // Notes how many messages had gone out by the time this PDU was handed over, which lets a
        // test check the order of acknowledging and handling.
        sentWhenSeen.push_back(socket ? socket->messages.size() : 0);
    }
    void HandleDisconnect() override { ++disconnects; }
    int64_t CurrentTimeMs() const override { return now; }

    void HandleTimer(CZVTimer*) override { ++otherTimers; }
    // Passes the base class its own timer, because OnTimer tells the keep-alive timer from others
    // by the object it is given.
    void FireKeepAlive() { OnTimer(&KeepAliveTimer()); }

    std::vector<uint32_t> seen;
    std::vector<std::size_t> sentWhenSeen;
    int disconnects = 0;
    // Milliseconds. The start is well above zero, so a test can set the clock back and still have
    // a positive time.
    int64_t now = 1000000;
    // Not owned; it stays null until SSession fills it in, hence the test in HandlePdu.
    CFakeSocket* socket = nullptr;
    int otherTimers = 0;
};

// Connects a session to a fake socket. The socket is declared before the session and therefore
// outlives it on destruction, which keeps the session's plain pointer valid.
struct SSession {
    CZVRef<CFakeSocket> socket{new CFakeSocket()};
    CTestSession session;
    CZVTimer otherTimer;

    SSession() {
        session.socket = socket.Get();
        session.SetTransport_i(CZVTransportRef(socket.Get()));
    }
    // Detaches the connection while all members still exist.
    ~SSession() { session.Disconnect_i(); }

    // Type and sequence number of every PDU the session sent.
    std::vector<std::pair<uint32_t, uint32_t>> Sent() {
        // Reads only the leading eight bytes of each message, which hold the same two fields for
        // every PDU type.
        std::vector<std::pair<uint32_t, uint32_t>> pdus;
        for (const std::string& message : socket->messages) {
            CZVInputCDR in(message.data(), message.size());
            uint32_t type = 0;
            uint32_t sequence = 0;
            in.ReadU32(type);
            in.ReadU32(sequence);
            pdus.emplace_back(type, sequence);
        }
        return pdus;
    }

    // Sends the PDU through encoding and OnReceive, so the session handles a decoded copy rather
    // than this object. The reference takes over the pointer, so callers pass a newly created PDU
    // and do not use it afterwards.
    void Receive(CPduBase* pdu) {
        CPduRef hold(pdu);
        ZVBlockPtr block = ZVNewBlock(pdu->GetLength());
        pdu->StreamTo(block.get());
        session.OnReceive(block.get(), CZVTransportRef(socket.Get()));
    }
};

}  // namespace

// The ack goes out with the received number 7 and uses up none of the session's own, so the
// keep-alive after it gets 2, not 3.
TEST(TransportBase, NumbersPdusFromOneAndAcksKeepTheAcknowledgedNumber) {
    SSession s;
    s.session.SendPdu(new CPduGetTokenReq());
    auto* app = new CPduApp("u", "answer", 0, 0);
    app->m_sequenceID = 7;
    s.Receive(app);
    s.session.SendPdu(new CPduKeepAlive(1));
    const auto sent = s.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], std::make_pair(uint32_t(kPduGetTokenReq), 1u));
    EXPECT_EQ(sent[1], std::make_pair(uint32_t(kPduAck), 7u));
    EXPECT_EQ(sent[2], std::make_pair(uint32_t(kPduKeepAlive), 2u));
}

// One message already sent when the handler runs means the ack went first; had the handler come
// first, the recorded count would be 0.
TEST(TransportBase, AnAppPduIsAcknowledgedBeforeTheSessionSeesIt) {
    SSession s;
    auto* app = new CPduApp("u", "answer", 0, 0);
    app->m_sequenceID = 7;
    s.Receive(app);
    ASSERT_EQ(s.session.seen, std::vector<uint32_t>{kPduApp});
    EXPECT_EQ(s.session.sentWhenSeen[0], 1u);
}

// Answering an ack with another could go on forever between two peers, so nothing may be sent
// here.
TEST(TransportBase, AReceivedAckIsOnlyLogged) {
    zvtest::CLogCapture log;
    SSession s;
    s.Receive(new CPduAck(3));
    EXPECT_TRUE(s.session.seen.empty());
    EXPECT_TRUE(s.socket->messages.empty());
    EXPECT_EQ(log.Count("CTransportBase::HandleRecvAck: sequenceID=3"), 1);
}

TEST(TransportBase, OtherPdusGoToTheSession) {
    SSession s;
    s.Receive(new CPduKeepAlive(5));
    auto* token = new CPduGetTokenRsp();
    token->m_token = "t";
    s.Receive(token);
    EXPECT_EQ(s.session.seen, (std::vector<uint32_t>{kPduKeepAlive, kPduGetTokenRsp}));
}

// One bad payload costs the whole connection: the session is told once, the socket is closed once,
// and no current transport remains.
TEST(TransportBase, AnUndecodablePayloadDropsTheConnection) {
    zvtest::CLogCapture log;
    SSession s;
    ZVBlockPtr block = ZVBlockFromBytes(zvtest::Bytes({0x20, 0x4E, 0, 0, 1, 0, 0, 0}));  // type 20000
    s.session.OnReceive(block.get(), CZVTransportRef(s.socket.Get()));
    EXPECT_EQ(s.session.disconnects, 1);
    EXPECT_EQ(s.socket->disconnects, 1);
    EXPECT_FALSE(s.session.CurrentTransport());
    EXPECT_TRUE(log.AnyContains("CTransportBase::OnReceive: receive an unknown package, we will disconnect it"));
}

// The limit is strict: 120000 ms of silence is still allowed and 120001 is not. Setting the clock
// back by 500000 makes the elapsed time -379999, which must count as no timeout rather than wrap
// to a huge unsigned value.
TEST(TransportBase, SilenceOfExactlyTheTimeOutKeepsTheConnection) {
    const zvtest::CScopedSettings settings([](CZVClientConfig::SProductServer& p) { p.ReceiveTimeoutMs = 120000; });
    SSession s;
    s.session.now += 120000;
    EXPECT_FALSE(s.session.IsTimeout_i());
    s.session.now += 1;
    EXPECT_TRUE(s.session.IsTimeout_i());
    s.session.now -= 500000;  // the clock was set back
    EXPECT_FALSE(s.session.IsTimeout_i());
}

TEST(TransportBase, TheKeepAliveTickSendsTheTimeOrDropsASilentConnection) {
    zvtest::CLogCapture log;
    const zvtest::CScopedSettings settings([](CZVClientConfig::SProductServer& p) { p.ReceiveTimeoutMs = 120000; });
    SSession s;
    // A timer that is not the keep-alive timer is the derived class's business.
    s.session.OnTimer(&s.otherTimer);
    EXPECT_TRUE(s.socket->messages.empty());
    EXPECT_EQ(s.session.otherTimers, 1);

    // The time goes out as the lower 32 bits of the seconds.
    s.session.now = int64_t(0x1'2345'6789) * 1000 + 500;
    // The clock has just jumped far past the 120000 ms limit, so without this receipt the tick
    // would drop the connection instead of sending. A received keep-alive gets no ack, so the
    // single message counted below is the tick's own.
    s.Receive(new CPduKeepAlive(9));
    s.session.FireKeepAlive();
    ASSERT_EQ(s.socket->messages.size(), 1u);
    CZVInputCDR in(s.socket->messages[0].data(), s.socket->messages[0].size());
    uint32_t type = 0, sequence = 0, time = 0;
    in.ReadU32(type);
    in.ReadU32(sequence);
    in.ReadU32(time);
    EXPECT_EQ(type, uint32_t(kPduKeepAlive));
    EXPECT_EQ(time, 0x23456789u);

    // Anything received restarts the count.
    s.session.now += 100000;
    // This receipt splits 200000 ms into two silences of 100000 ms, each within the limit, so the
    // next tick sends its second message.
    s.Receive(new CPduKeepAlive(10));
    s.session.now += 100000;
    s.session.FireKeepAlive();
    EXPECT_EQ(s.socket->messages.size(), 2u);
    EXPECT_EQ(s.session.disconnects, 0);

    // The silence is now 220001 ms since the last receipt and 120001 ms since the last send, over
    // the limit either way. The tick then disconnects without sending, and the message count stays
    // at 2.
    s.session.now += 120001;
    s.session.FireKeepAlive();
    EXPECT_EQ(s.socket->messages.size(), 2u);
    EXPECT_EQ(s.session.disconnects, 1);
    EXPECT_EQ(s.socket->disconnects, 1);
    EXPECT_TRUE(log.AnyContains("CTransportBase::OnTimer: connection timeout, we will remove it"));
}

// Sending without a connection returns 0, not an error, and takes no sequence number, so numbering
// has not advanced past 0.
TEST(TransportBase, WithoutAConnectionPdusAreDropped) {
    SSession s;
    s.session.Disconnect_i();
    EXPECT_EQ(s.session.SendPdu(new CPduKeepAlive(1)), 0);
    EXPECT_TRUE(s.socket->messages.empty());
    EXPECT_EQ(s.session.LastSequenceID(), 0u);
}

// Here a connection exists but refuses the message, and the caller gets -1, unlike the 0 returned
// when there is no connection.
TEST(TransportBase, ARefusedSendIsReported) {
    zvtest::CLogCapture log;
    SSession s;
    s.socket->refuse = true;
    EXPECT_EQ(s.session.SendPdu(new CPduKeepAlive(1)), -1);
    EXPECT_TRUE(log.AnyContains("CTransportBase::SendPdu: rv=-1"));
}

// A late report from a socket that is not the current one must not end the live connection, so the
// session compares the reported transport with its own before acting.
TEST(TransportBase, ReportsOfAReplacedConnectionAreIgnored) {
    SSession s;
    CZVRef<CFakeSocket> old(new CFakeSocket());
    s.session.OnDisconnect(kZVReasonSocketLost, CZVTransportRef(old.Get()));
    EXPECT_EQ(s.session.disconnects, 0);
    s.session.OnDisconnect(kZVReasonSocketLost, CZVTransportRef(s.socket.Get()));
    EXPECT_EQ(s.session.disconnects, 1);
}
