// The two framings of the product-server connection.
//
// The first byte of an input picks what it is. Odd: the rest is what a peer sent, and the connection
// must cut from it exactly the messages (and the one closing for a bad frame) that a plain reading of
// the format finds: for the encrypted framing that reading is the stand-in product server's own
// (sandbox/ProductServerWire). Even: the rest is a list of messages (a u16 length and the bytes, each),
// which one connection frames and sends and a second one receives; every message must arrive whole and
// in order, and nothing else. Either way the bytes reach the receiver in chunks of changing sizes, each
// chunk a chain of two blocks where it can be, the sizes drawn from the rest of the first byte.

#include "FuzzCheck.h"
#include "FuzzHarness.h"

#include "sandbox/ProductServerWire.h"
#include "zvclient/ZVConnCompressEncrypt.h"
#include "zvclient/ZVConnHeaderOnlyLength.h"
#include "zvclient/ZVTestDoubles.h"

#include <optional>

namespace {

// Small enough for the fuzzer to reach it, large enough for compressed messages.
constexpr uint32_t kMaxPackageBytes = 4096;
constexpr size_t kMaxMessages = 64;

// Installed again whenever the settings in force lack it: a test program run whole reads the settings
// files again between its tests.
void UseFuzzSettings() {
    if (CAutoLoadConfigIni<CZVClientConfig>::instance().Get()->ProductServer.MaxPackageBytes != kMaxPackageBytes)
        zvtest::UseSettings([](CZVClientConfig::SProductServer& s) { s.MaxPackageBytes = kMaxPackageBytes; });
}

template <class Connection>
struct SEnd {
    CZVRef<zvtest::CFakeSocket> socket{new zvtest::CFakeSocket()};
    CZVRef<Connection> connection{new Connection(CZVTransportRef(socket.Get()))};
    zvtest::CRecordingSink sink;
    SEnd() { connection->OpenWithSink(&sink); }
    ~SEnd() { connection->Disconnect(0); }
};

// Hands the stream to the receiver in chunks whose sizes come from the seed.
template <class Connection>
void DeliverInChunks(SEnd<Connection>& receiver, const std::string& stream, uint8_t seed) {
    uint32_t state = 0x9E3779B9u ^ (uint32_t(seed) * 0x01000193u);
    auto draw = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    size_t at = 0;
    while (at < stream.size()) {
        IZVTransportSink* sink = receiver.socket->GetSink();
        if (!sink)
            return;  // the connection closed the socket
        const uint32_t roll = draw();
        const size_t chunk = (roll & 7) == 0 ? stream.size() - at : std::min<size_t>(stream.size() - at, 1 + roll % 48);
        ZVBlockPtr head = ZVBlockFromBytes(stream.data() + at, chunk);
        if (chunk >= 2) {
            const size_t split = 1 + draw() % (chunk - 1);
            head = ZVBlockFromBytes(stream.data() + at, split);
            head->cont(ZVBlockFromBytes(stream.data() + at + split, chunk - split).release());
        }
        sink->OnReceive(head.get(), CZVTransportRef(receiver.socket.Get()));
        at += chunk;
    }
}

std::vector<std::string> ReadMessages(CFuzzInput& in) {
    std::vector<std::string> messages;
    while (!in.AtEnd() && messages.size() < kMaxMessages)
        messages.push_back(in.Bytes(in.U16() % 2048));
    return messages;
}

// What a reading of the format finds in a stream: the messages, and whether a bad frame closed it.
struct SReading {
    std::vector<std::string> messages;
    bool closed = false;
};

uint32_t U32At(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
    return value;
}

SReading ReadPlainStream(const std::string& stream) {
    SReading reading;
    size_t at = 0;
    while (stream.size() - at >= 4) {
        const uint32_t length = U32At(stream, at);
        if (length > kMaxPackageBytes) {
            reading.closed = true;
            break;
        }
        if (stream.size() - at - 4 < length)
            break;
        reading.messages.push_back(stream.substr(at + 4, length));
        at += 4 + length;
    }
    return reading;
}

const productserver::Aes256Ecb& InitialCipher() {
    static productserver::Aes256Ecb cipher;
    static const bool keyed = (cipher.SetKey(zvdefaults::kInitialKey, zvdefaults::kKeyFiller), true);
    (void)keyed;
    return cipher;
}

SReading ReadEncryptedStream(const std::string& stream) {
    SReading reading;
    size_t at = 0;
    while (stream.size() - at >= productserver::kFrameHeaderSize) {
        productserver::FrameHeader header;
        productserver::DecodeHeader(stream.data() + at, header);
        if (header.version == 0 || header.packageSize > kMaxPackageBytes ||
            header.sizeBeforeCompress > kMaxPackageBytes || header.sizeAfterCompress > kMaxPackageBytes) {
            reading.closed = true;
            break;
        }
        if (stream.size() - at - productserver::kFrameHeaderSize < header.packageSize)
            break;
        std::string message;
        if (!productserver::OpenEncryptedBody(header,
                                              stream.substr(at + productserver::kFrameHeaderSize, header.packageSize),
                                              InitialCipher(), message)) {
            reading.closed = true;
            break;
        }
        reading.messages.push_back(message);
        at += productserver::kFrameHeaderSize + header.packageSize;
    }
    return reading;
}

std::string Describe(const std::vector<std::string>& messages) {
    std::string out = std::to_string(messages.size()) + " messages";
    for (const std::string& message : messages)
        out += " " + FuzzQuote(message, 24);
    return out;
}

template <class Connection>
void CheckReceived(const SEnd<Connection>& receiver, const SReading& expected, const std::string& input) {
    FUZZ_CHECK(receiver.sink.packages == expected.messages,
               "the framing delivered " + Describe(receiver.sink.packages) + " where the format holds " +
                   Describe(expected.messages) + "; input " + FuzzQuote(input));
    const std::vector<int> closings = expected.closed ? std::vector<int>{kZVReasonBadFrame} : std::vector<int>{};
    FUZZ_CHECK(receiver.sink.disconnects == closings,
               std::string("the framing ") + (expected.closed ? "did not close once for" : "closed without") +
                   " a bad frame; input " + FuzzQuote(input));
}

template <class Connection>
int FuzzFraming(const uint8_t* data, size_t size, SReading (*readStream)(const std::string&),
                std::string (*asDelivered)(const std::string&)) {
    UseFuzzSettings();
    CFuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const std::string input(reinterpret_cast<const char*>(data), size);
    SEnd<Connection> receiver;
    if (mode & 1) {
        const std::string stream = in.Rest();
        DeliverInChunks(receiver, stream, uint8_t(mode >> 1));
        CheckReceived(receiver, readStream(stream), input);
        return 0;
    }

    const std::vector<std::string> messages = ReadMessages(in);
    SEnd<Connection> sender;
    SReading expected;
    for (const std::string& message : messages) {
        ZVBlockPtr block = ZVBlockFromBytes(message);
        FUZZ_CHECK(sender.connection->SendData(block.get()) == 0, "a message was not sent");
        expected.messages.push_back(asDelivered(message));
    }
    DeliverInChunks(receiver, sender.socket->sent, uint8_t(mode >> 1));
    CheckReceived(receiver, expected, input);
    return 0;
}

std::string AsSent(const std::string& message) { return message; }

// A body that is not compressed keeps the cipher's zero fill up to whole 16-byte blocks.
std::string WithFill(const std::string& message) {
    if (message.size() > kZVCompressAbove)
        return message;
    return message + std::string((16 - message.size() % 16) % 16, '\0');
}

}  // namespace

int FuzzFramePlain(const uint8_t* data, size_t size) {
    return FuzzFraming<CZVConnSimpleSingle>(data, size, ReadPlainStream, AsSent);
}

int FuzzFrameEncrypted(const uint8_t* data, size_t size) {
    return FuzzFraming<CZVConnWithCompressAndEncrypt>(data, size, ReadEncryptedStream, WithFill);
}
