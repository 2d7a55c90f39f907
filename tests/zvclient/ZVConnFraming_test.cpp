// The two framings against a stand-in socket, and against the stand-in server's own reading of the
// wire format (a second implementation, so that both agreeing shows both follow the format).

#include "zvclient/ZVConnCompressEncrypt.h"
#include "zvclient/ZVConnHeaderOnlyLength.h"
#include "zvclient/ZVTransCheck.h"

#include "sandbox/ProductServerWire.h"
#include "zvclient/ZVTestDoubles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using zvtest::CFakeSocket;
using zvtest::CRecordingSink;

namespace {

// Ties one connection to its own fake socket and recording sink for the length of a test. The
// connection holds only the sink's address, so the destructor disconnects in its body, while all
// members still exist; members are then destroyed in reverse order, the sink before the
// connection. A copy would share the connection, whose sink pointer would still lead to the
// original.
template <class Connection>
struct SConnected {
    CZVRef<CFakeSocket> socket{new CFakeSocket()};
    CZVRef<Connection> connection{new Connection(CZVTransportRef(socket.Get()))};
    CRecordingSink sink;
    SConnected() { connection->OpenWithSink(&sink); }
    ~SConnected() { connection->Disconnect(0); }

    // Returns only the bytes this call wrote: the socket appends to one growing string, so the
    // length before the send marks where the frame starts. It needs a socket that takes data at
    // once; with wouldBlock set nothing is recorded and the answer would be empty.
    std::string Frame(const std::string& message) {
        const std::size_t before = socket->sent.size();
        ZVBlockPtr block = ZVBlockFromBytes(message);
        EXPECT_EQ(connection->SendData(block.get()), 0);
        return socket->sent.substr(before);
    }
};

using SEncrypted = SConnected<CZVConnWithCompressAndEncrypt>;
using SPlain = SConnected<CZVConnSimpleSingle>;

// No length is passed to the decoder, so the frame must hold at least the 20 header bytes.
productserver::FrameHeader HeaderOf(const std::string& frame) {
    productserver::FrameHeader header;
    productserver::DecodeHeader(frame.data(), header);
    return header;
}

// The cipher that matches a connection on which no session key has been set through SetOption.
const productserver::Aes256Ecb& InitialCipher() {
    static productserver::Aes256Ecb cipher;
    // The comma expression makes the keying part of a static's initialization, so it runs once, on
    // the first call, and after the cipher above has been constructed.
    static const bool keyed = (cipher.SetKey("mirth", 0), true);
    (void)keyed;
    return cipher;
}

// The text repeats "a" to "w", so byte 23 is "a" again. As 23 is no multiple of 16, neighbouring
// cipher blocks differ, and as no byte is zero, the fill after a message can be told from the
// message itself.
std::string Message(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
        text.push_back(char('a' + i % 23));
    return text;
}

}  // namespace

TEST(ZVConnFraming, CompressesOnlyAboveOneHundredBytes) {
    SEncrypted side;
    // 100 is the largest size that stays uncompressed: the low flag bit is clear and
    // sizeAfterCompress is 0. The body is still filled to whole blocks of 16, so 100 becomes 7 *
    // 16 = 112.
    const productserver::FrameHeader atLimit = HeaderOf(side.Frame(Message(100)));
    EXPECT_EQ(atLimit.headTag, 19);
    EXPECT_EQ(atLimit.version, 1);
    EXPECT_EQ(atLimit.flags, 0x20);
    EXPECT_EQ(atLimit.sizeBeforeCompress, 100u);
    EXPECT_EQ(atLimit.sizeAfterCompress, 0u);
    EXPECT_EQ(atLimit.packageSize, 112u);
    // The check covers the 100 bytes of the message as given, before encryption and without the 12
    // bytes of fill.
    EXPECT_EQ(atLimit.transCheck, CZVTransCheck::Compute(Message(100)));

    // One byte more sets the low flag bit, 0x20 becoming 0x21. sizeAfterCompress then holds the
    // compressed length, while packageSize is that length filled up to whole blocks.
    const productserver::FrameHeader above = HeaderOf(side.Frame(Message(101)));
    EXPECT_EQ(above.flags, 0x21);
    EXPECT_EQ(above.sizeBeforeCompress, 101u);
    EXPECT_GT(above.sizeAfterCompress, 0u);
    EXPECT_EQ(above.packageSize % 16, 0u);
    EXPECT_LT(above.sizeAfterCompress, 101u) << "a repetitive message shrinks";
}

TEST(ZVConnFraming, BodiesAreWholeBlocksAndTheReceiverKeepsTheFill) {
    SEncrypted sender;
    SEncrypted receiver;
    // A message that already ends on a block boundary gets no extra block: 32 stays 32, while 33
    // grows to 48.
    const std::string whole = sender.Frame(Message(32));
    EXPECT_EQ(whole.size(), 20u + 32);
    const std::string padded = sender.Frame(Message(33));
    EXPECT_EQ(padded.size(), 20u + 48);

    receiver.socket->Deliver(padded);
    ASSERT_EQ(receiver.sink.packages.size(), 1u);
    // An uncompressed package reaches the sink with its fill, here 48 - 33 = 15 zero bytes. That
    // is why other tests compare only the first bytes of such packages; the reader of a package
    // must not take its size for the message's size.
    EXPECT_EQ(receiver.sink.packages[0], Message(33) + std::string(15, '\0'));
}

// Both implementations of the framing read what the other writes, compressed or not.
TEST(ZVConnFraming, ClientAndStandInServerReadEachOther) {
    // The sizes cover an empty message, one shorter than a block, both sides of the compression
    // limit and one of many blocks.
    for (std::size_t size : {std::size_t(0), std::size_t(8), std::size_t(100), std::size_t(101), std::size_t(5000)}) {
        SCOPED_TRACE(size);
        SEncrypted client;
        const std::string frame = client.Frame(Message(size));
        const productserver::FrameHeader header = HeaderOf(frame);
        std::string opened;
        ASSERT_TRUE(productserver::OpenEncryptedBody(header, frame.substr(20), InitialCipher(), opened));
        EXPECT_EQ(opened.substr(0, size), Message(size));

        // The other direction, on the same client: its sink has seen nothing so far, because
        // sending does not touch it, so exactly one package is expected.
        client.socket->Deliver(productserver::EncryptedFrame(Message(size), InitialCipher()));
        ASSERT_EQ(client.sink.packages.size(), 1u);
        EXPECT_EQ(client.sink.packages[0].substr(0, size), Message(size));

        SPlain plain;
        const std::string plainFrame = plain.Frame(Message(size));
        // The plain framing has neither fill nor compression, so frames and packages can be
        // compared whole.
        EXPECT_EQ(plainFrame, productserver::PlainFrame(Message(size)));
        plain.socket->Deliver(productserver::PlainFrame(Message(size)));
        ASSERT_EQ(plain.sink.packages.size(), 1u);
        EXPECT_EQ(plain.sink.packages[0], Message(size));
    }
}

// Two frames cut into chunks at every place still give two packages, in order.
TEST(ZVConnFraming, ChunksSplitAnywhereGiveWholePackagesInOrder) {
    const std::string first = productserver::EncryptedFrame(Message(40), InitialCipher());
    const std::string second = productserver::EncryptedFrame(Message(150), InitialCipher());
    const std::string stream = first + second;
    // The first frame is 20 + 48 = 68 bytes. Cut 1 splits its header, cut 67 leaves it one byte
    // short, and cut 70 ends the first read two bytes into the second header, so leftovers must be
    // kept between reads.
    for (std::size_t cut = 1; cut < stream.size(); cut += 3) {
        SCOPED_TRACE(cut);
        SEncrypted side;
        side.socket->Deliver(stream.substr(0, cut));
        side.socket->Deliver(stream.substr(cut));
        ASSERT_EQ(side.sink.packages.size(), 2u);
        EXPECT_EQ(side.sink.packages[0].substr(0, 40), Message(40));
        // This one can be compared whole: 150 bytes travel compressed, and inflating gives back
        // the exact length without fill.
        EXPECT_EQ(side.sink.packages[1], Message(150));
        EXPECT_TRUE(side.sink.disconnects.empty());
    }
    // Both frames in a single read: the connection must go on cutting after the first package
    // instead of waiting for another read.
    SEncrypted oneChunk;
    oneChunk.socket->Deliver(stream);
    EXPECT_EQ(oneChunk.sink.packages.size(), 2u);
}

// A frame is delivered as soon as the body its header announces is complete, wherever the network cuts
// it: a short body (an acknowledgement, a keep-alive, an empty or well-compressed message) that comes in
// a later read than its header does not wait for the next frame or the receive time-out.
TEST(ZVConnFraming, AFrameIsDeliveredOnceItsBodyIsComplete) {
    using productserver::WireWriter;
    // The checks at the end of the test pick messages 1, 3 and 6 by position, so a new entry
    // belongs at the end.
    const std::vector<std::string> messages = {
        std::string(),
        std::string("a"),
        WireWriter().U32(productserver::kAck).U32(7).Bytes(),
        WireWriter().U32(productserver::kKeepAlive).U32(8).U32(1700000000u).Bytes(),
        Message(16),
        Message(40),
        std::string(120, 'z'),  // compressed to a single block
        Message(150),
    };
    // Every frame in two reads cut at each place, then in reads of one byte.
    const auto check = [](auto makeSide, const std::string& frame, const std::string& message) {
        // The last round has cut equal to the frame size: the whole frame comes in one read, and
        // the second delivery is skipped. Each round needs a fresh side, since the sink's list
        // only grows.
        for (std::size_t cut = 1; cut <= frame.size(); ++cut) {
            SCOPED_TRACE(cut);
            auto side = makeSide();
            side->socket->Deliver(frame.substr(0, cut));
            if (cut < frame.size()) {
                EXPECT_TRUE(side->sink.packages.empty());
                side->socket->Deliver(frame.substr(cut));
            }
            // A failed ASSERT leaves only this lambda; the loop over the messages goes on with the
            // next framing or message.
            ASSERT_EQ(side->sink.packages.size(), 1u);
            EXPECT_EQ(side->sink.packages[0].substr(0, message.size()), message);
            EXPECT_TRUE(side->sink.disconnects.empty());
        }
        auto side = makeSide();
        for (std::size_t at = 0; at < frame.size(); ++at) {
            // Looked at before each byte is handed over, so a package that comes even one byte
            // early is noticed.
            EXPECT_TRUE(side->sink.packages.empty()) << at;
            side->socket->Deliver(frame.substr(at, 1));
        }
        EXPECT_EQ(side->sink.packages.size(), 1u);
    };
    for (const std::string& message : messages) {
        SCOPED_TRACE(message.size());
        check([] { return std::make_unique<SEncrypted>(); }, productserver::EncryptedFrame(message, InitialCipher()),
              message);
        check([] { return std::make_unique<SPlain>(); }, productserver::PlainFrame(message), message);
    }
    // The cases that once waited: a body of one block after its header, a length prefix followed by fewer
    // than 4 bytes.
    EXPECT_EQ(productserver::EncryptedFrame(messages[3], InitialCipher()).size(), 20u + 16);
    EXPECT_EQ(HeaderOf(productserver::EncryptedFrame(messages[6], InitialCipher())).packageSize, 16u);
    EXPECT_EQ(productserver::PlainFrame(messages[1]).size(), 4u + 1);
}

TEST(ZVConnFraming, ATruncatedFrameWaitsWithoutClosing) {
    const std::string frame = productserver::EncryptedFrame(Message(200), InitialCipher());
    SEncrypted side;
    // With one byte missing the connection cannot tell a slow peer from a broken one, so it must
    // stay open and keep the part it has.
    side.socket->Deliver(frame.substr(0, frame.size() - 1));
    EXPECT_TRUE(side.sink.packages.empty());
    EXPECT_TRUE(side.sink.disconnects.empty());
    EXPECT_EQ(side.socket->disconnects, 0);
    EXPECT_EQ(side.connection->State(), CZVConnBase::kOpen);

    // The peer closes with the frame still short: the loss is reported once, the part is never delivered.
    side.connection->OnDisconnect(kZVReasonSocketLost, CZVTransportRef(side.socket.Get()));
    EXPECT_TRUE(side.sink.packages.empty());
    EXPECT_EQ(side.sink.disconnects, std::vector<int>{kZVReasonSocketLost});
}

// Whatever cannot be cut, decrypted, inflated or checked closes the connection and tells the sink once;
// the bytes after it are not read as frames.
TEST(ZVConnFraming, BrokenFramesCloseTheConnectionAndTellTheSink) {
    using productserver::FrameHeader;
    // Takes a valid frame of a 64-byte message apart, lets the case change header or body, and
    // joins them again. Nothing is recomputed: a case that changes the body's length must set
    // packageSize itself.
    const auto rebuild = [](const std::function<void(FrameHeader&, std::string&)>& change) {
        const std::string frame = productserver::EncryptedFrame(Message(64), InitialCipher());
        FrameHeader header = HeaderOf(frame);
        std::string body = frame.substr(20);
        change(header, body);
        return productserver::EncodeHeader(header) + body;
    };
    // All cases end with the same reason code, so the expected part of the log line is what shows
    // which check refused the frame.
    struct Case {
        const char* name;
        std::string bytes;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"bad checksum", rebuild([](FrameHeader& h, std::string&) { h.transCheck ^= 0x10; }), "checksum error"},
        {"oversize body announced", rebuild([](FrameHeader& h, std::string& b) {
             // Must be refused from the header alone, since that many bytes never arrive. Adding
             // the 20 header bytes in 32 bits would wrap round to 4, so a bound tested on such a
             // sum would let it pass.
             h.packageSize = 0xFFFFFFF0u;
             b.clear();
         }),
         "package too large"},
        {"oversize plain length announced",
         rebuild([](FrameHeader& h, std::string&) { h.sizeBeforeCompress = 0x80000000u; }), "package too large"},
        {"bad padding", rebuild([](FrameHeader& h, std::string& b) {
             // 63 bytes, announced as 63: the frame is complete, but its body is not a whole
             // number of blocks.
             b.pop_back();
             h.packageSize = uint32_t(b.size());
         }),
         "encrypt failed, rv=-1"},
        {"not deflated", rebuild([](FrameHeader& h, std::string&) {
             // The body decrypts well, but its letters are no deflate data although the flag now
             // says so.
             h.flags = 0x21;
             h.sizeAfterCompress = 64;
         }),
         "Uncompress error"},
        {"shorter than announced", rebuild([](FrameHeader& h, std::string&) { h.sizeBeforeCompress = 65; }),
         "returnPkgSize=64 sizeBeforeCompress=65"},
        {"header without version", rebuild([](FrameHeader& h, std::string&) { h.version = 0; }),
         "header without version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the side, so it is destroyed after it and also outlives the disconnect
        // in the side's destructor.
        zvtest::CLogCapture log;
        SEncrypted side;
        side.socket->Deliver(c.bytes + productserver::EncryptedFrame(Message(8), InitialCipher()));
        EXPECT_TRUE(side.sink.packages.empty());
        ASSERT_EQ(side.sink.disconnects.size(), 1u);
        EXPECT_EQ(side.sink.disconnects[0], kZVReasonBadFrame);
        EXPECT_EQ(side.socket->disconnects, 1);
        EXPECT_EQ(side.connection->State(), CZVConnBase::kDisconnected);
        EXPECT_TRUE(log.AnyContains(c.line));

        // The fake socket forgot its sink when it was disconnected, so this later read goes
        // nowhere.
        side.socket->Deliver(productserver::EncryptedFrame(Message(8), InitialCipher()));
        EXPECT_TRUE(side.sink.packages.empty());
        EXPECT_EQ(side.sink.disconnects.size(), 1u);
    }
}

TEST(ZVConnFraming, TheAnnouncedBoundIsASetting) {
    // Must come before the connections and stay in scope while they are used. The bound is
    // inclusive: 64 passes and 65 is refused, in both framings.
    const zvtest::CScopedSettings settings([](CZVClientConfig::SProductServer& s) { s.MaxPackageBytes = 64; });
    SEncrypted side;
    side.socket->Deliver(productserver::EncryptedFrame(Message(64), InitialCipher()));
    EXPECT_EQ(side.sink.packages.size(), 1u);
    side.socket->Deliver(productserver::EncryptedFrame(Message(65), InitialCipher()));
    EXPECT_EQ(side.sink.disconnects, std::vector<int>{kZVReasonBadFrame});

    SPlain plain;
    plain.socket->Deliver(productserver::PlainFrame(Message(64)));
    plain.socket->Deliver(productserver::PlainFrame(Message(65)));
    EXPECT_EQ(plain.sink.packages.size(), 1u);
    EXPECT_EQ(plain.sink.disconnects, std::vector<int>{kZVReasonBadFrame});
}

TEST(ZVConnFraming, SessionKeyMustMatchOnBothSides) {
    const std::string sessionKey(16, '\x42');
    SEncrypted sender;
    SEncrypted receiver;
    EXPECT_EQ(sender.connection->SetOption(1, sessionKey), 0);
    // A refused option leaves the key set before in place: the frames sent below still open with
    // it.
    EXPECT_EQ(sender.connection->SetOption(2, sessionKey), -1);
    // 30 bytes are sent uncompressed in a body of 32, so neither the block size nor inflating can
    // reveal the wrong key.
    receiver.socket->Deliver(sender.Frame(Message(30)));
    EXPECT_TRUE(receiver.sink.packages.empty());
    EXPECT_EQ(receiver.sink.disconnects.size(), 1u);

    SEncrypted keyed;
    keyed.connection->SetOption(1, sessionKey);
    keyed.socket->Deliver(sender.Frame(Message(30)));
    ASSERT_EQ(keyed.sink.packages.size(), 1u);
    EXPECT_EQ(keyed.sink.packages[0].substr(0, 30), Message(30));
}

TEST(ZVConnFraming, LengthPrefixEdges) {
    SPlain empty;
    // A length of zero is a complete frame and gives an empty package at once.
    empty.socket->Deliver(std::string(4, '\0'));
    ASSERT_EQ(empty.sink.packages.size(), 1u);
    EXPECT_TRUE(empty.sink.packages[0].empty());

    SPlain split;
    const std::string stream = productserver::PlainFrame("one") + productserver::PlainFrame("second");
    // The reads end inside the first length prefix, then after the "o" of "one"; the third brings
    // "ne" and the whole second frame.
    split.socket->Deliver(stream.substr(0, 2));
    split.socket->Deliver(stream.substr(2, 3));
    EXPECT_TRUE(split.sink.packages.empty());
    split.socket->Deliver(stream.substr(5));
    EXPECT_EQ(split.sink.packages, (std::vector<std::string>{"one", "second"}));

    SPlain oversize;
    // The prefix alone is enough to close; no byte of a body has arrived.
    oversize.socket->Deliver(zvtest::Bytes({0xF0, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(oversize.sink.disconnects, std::vector<int>{kZVReasonBadFrame});
    EXPECT_EQ(oversize.socket->disconnects, 1);
}

TEST(ZVConnFraming, AFullQueueRefusesTheMessage) {
    zvtest::CLogCapture log;
    SPlain side;
    side.socket->wouldBlock = true;
    ZVBlockPtr message = ZVBlockFromBytes("m");
    // The loop includes kMaxPending itself: the queue refuses only once it holds more than that,
    // so a limit of 3 would take 4 messages. A send answered with 0 by the socket counts as
    // accepted and stays queued.
    for (uint32_t i = 0; i <= CZVConnBase::kMaxPending; ++i)
        ASSERT_EQ(side.connection->SendData(message.get()), 0);
    EXPECT_EQ(side.connection->PendingCount(), CZVConnBase::kMaxPending + 1);
    EXPECT_EQ(side.connection->SendData(message.get()), -1);
    EXPECT_EQ(side.connection->PendingCount(), CZVConnBase::kMaxPending + 1);
    EXPECT_TRUE(log.AnyContains("CZVConnBase::SendData: buffer overflow!"));

    // Once the socket drains, the queued messages leave in order.
    side.socket->wouldBlock = false;
    // One call empties the whole queue, with one socket write for each message.
    side.connection->OnSend(CZVTransportRef(side.socket.Get()));
    EXPECT_EQ(side.connection->PendingCount(), 0u);
    EXPECT_EQ(side.socket->messages.size(), std::size_t(CZVConnBase::kMaxPending) + 1);
}

TEST(ZVConnFraming, SendingOnADisconnectedConnectionFails) {
    SPlain side;
    side.connection->Disconnect(0);
    ZVBlockPtr message = ZVBlockFromBytes("m");
    // 2 means the connection is gone, while -1 stands for a socket that refuses or a queue that is
    // full.
    EXPECT_EQ(side.connection->SendData(message.get()), 2);

    SPlain refused;
    refused.socket->refuse = true;
    EXPECT_EQ(refused.connection->SendData(message.get()), -1);

    // A message behind one that waits for the socket is refused too once the connection is gone.
    SPlain waiting;
    waiting.socket->wouldBlock = true;
    EXPECT_EQ(waiting.connection->SendData(message.get()), 0);
    waiting.connection->Disconnect(0);
    EXPECT_EQ(waiting.connection->SendData(message.get()), 2);
}

TEST(ZVConnFraming, ALossReportedByTheSocketReachesTheSinkOnce) {
    SEncrypted side;
    side.connection->OnDisconnect(kZVReasonSocketLost, CZVTransportRef(side.socket.Get()));
    // The second report finds the connection already disconnected and must not reach the sink
    // again.
    side.connection->OnDisconnect(kZVReasonSocketLost, CZVTransportRef(side.socket.Get()));
    EXPECT_EQ(side.sink.disconnects, std::vector<int>{kZVReasonSocketLost});
}
