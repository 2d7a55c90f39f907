// The HTTP operation against a hostile or broken server on 127.0.0.1: answers that trickle, stop
// half-way, never end or inflate, a download whose announced length lies, multipart fields and file
// names that try to add parts or part headers, and the memory a reused connection keeps per request.

#include "Network/HttpOp.h"

#include "common/XException.h"

#include "LoopbackHttpServer.h"
#include "NetworkTestSupport.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using test::CAnswerStream;
using test::HttpAnswer;
using test::LoopbackHttpServer;
using test::SRecordedRequest;

namespace {

constexpr uint32_t kTextLimit = 1 << 20;
constexpr uint32_t kDownloadLimit = 2 << 20;

class HttpOpHostileTest : public testing::Test {
protected:
    void SetUp() override {
        nettest::RecordPauses();
        nettest::SetNetworkCfg([](CNetworkCfg& cfg) {
            cfg.HttpOption.MaxTextAnswerSize = kTextLimit;
            cfg.HttpOption.MaxDownloadSize = kDownloadLimit;
        });
    }
    void TearDown() override {
        nettest::SetNetworkCfg([](CNetworkCfg&) {});
    }
};

const std::vector<uint32_t> kThreeRetryPauses = {kHttpRetryPauseMs, kHttpRetryPauseMs, kHttpRetryPauseMs};

enum class ECall { Get, Post, Download };

const char* CallName(ECall call) {
    switch (call) {
    case ECall::Get:
        return "Get";
    case ECall::Post:
        return "Post";
    case ECall::Download:
        return "Download";
    }
    return "?";
}

// One call of the operation; a download's file is read back into the response (empty when none).
void Call(CHttpOp& op, ECall call, const QString& url, QByteArray& response, int32_t& status) {
    switch (call) {
    case ECall::Get:
        op.Get(url, QString(), response, status);
        return;
    case ECall::Post:
        op.Post(url, QString(), "a=1", response, status);
        return;
    case ECall::Download: {
        const QString folder = test::NewTempFolder();
        const QString file = folder + QStringLiteral("picture.jpg");
        op.Download(url, QString(), file, status);
        const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        response = entries.isEmpty() ? QByteArray() : test::ReadBytes(file);
        EXPECT_LE(entries.size(), 1) << "no temporary file stays";
        return;
    }
    }
}

// ---- Memory per request.

// Every request on one connection sets its options anew; none of them may leave memory behind in the
// connection (a few dozen bytes each add up over the thousands of requests of a long session).
TEST_F(HttpOpHostileTest, RequestsOnAReusedConnectionKeepNoMemory) {
    if (mallinfo2().uordblks == 0)
        GTEST_SKIP() << "the allocator in use does not report its heap";
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "ok"); });
    server.StopRecording();
    const QString url = server.Url(QStringLiteral("/member/getSysInfo.do"));
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    const QByteArray body = "method=zanvel.time.get&fields=time";
    // Gets and posts of a body in memory, whose address the connection must not keep.
    auto requests = [&](int count) {
        for (int i = 0; i < count; ++i) {
            status = 0;
            if (i % 2)
                op.Post(url, QString(), body, response, status);
            else
                op.Get(url, QString(), response, status);
            ASSERT_EQ(status, 200);
        }
    };
    requests(100);
    const size_t before = mallinfo2().uordblks;
    requests(1000);
    const ptrdiff_t grown = ptrdiff_t(mallinfo2().uordblks) - ptrdiff_t(before);
    // A thousand requests that each kept as little as one small block would keep 32 KiB.
    EXPECT_LT(grown, 16 * 1024);
}

// ---- The overall deadline.

struct TrickleCase {
    const char* name;
    QByteArray start;
    QByteArray piece;  // sent every 200 ms, far above the stall limit of one byte a second
};

// A server that keeps every stall short never trips the stall limit; the deadline of the whole request
// (connect + send + receive time-outs, 1.5 s here) ends it all the same.
TEST_F(HttpOpHostileTest, ATricklingAnswerIsCutOffAtTheDeadline) {
    nettest::SetNetworkCfg([](CNetworkCfg& cfg) { cfg.AuctionWSServer.ZopRetryTimes = 1; });
    const TrickleCase cases[] = {
        {"body", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "x"},
        {"chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\nx\r\n"},
    };
    for (const TrickleCase& c : cases) {
        for (ECall call : {ECall::Get, ECall::Post, ECall::Download}) {
            LoopbackHttpServer server([&](const SRecordedRequest&, CAnswerStream& out) {
                if (out.Send(c.start))
                    while (out.Send(c.piece) && out.Pause(200)) {
                    }
            });
            CHttpOp op;
            op.SetConnectTimeout(500);
            op.SetSendTimeout(500);
            op.SetReceiveTimeout(500);
            QByteArray response = "old";
            int32_t status = -1;
            const auto start = std::chrono::steady_clock::now();
            Call(op, call, server.Url(QStringLiteral("/slow")), response, status);
            const auto elapsed = std::chrono::steady_clock::now() - start;
            EXPECT_LT(elapsed, std::chrono::milliseconds(1500 + 1000)) << c.name << " " << CallName(call);
            EXPECT_EQ(status, -1) << c.name << " " << CallName(call);
            EXPECT_TRUE(response.isEmpty()) << c.name << " " << CallName(call);
        }
    }
}

// A server that takes connections but reads nothing of a request for a while, or only a piece of it now
// and then, then reads it whole and answers: a client stalled in sending waits on it only as long as its
// send time-out.
class CLateReadingServer {
public:
    // `pieceBytes` is what it reads every 100 ms before it reads the rest (0: nothing).
    explicit CLateReadingServer(int readAfterMs, int64_t pieceBytes = 0)
        : m_readAfterMs(readAfterMs), m_pieceBytes(pieceBytes) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CLateReadingServer() {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/upload").arg(m_port); }
    bool Answered() const { return m_answered; }

private:
    void Serve() {
        pollfd waiting{m_listener, POLLIN, 0};
        while (!m_stopping && ::poll(&waiting, 1, 50) >= 0) {
            if (!(waiting.revents & POLLIN))
                continue;
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            QByteArray received;
            const auto readFrom = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_readAfterMs);
            while (!m_stopping && std::chrono::steady_clock::now() < readFrom) {
                std::this_thread::sleep_for(std::chrono::milliseconds(m_pieceBytes > 0 ? 100 : 20));
                if (m_pieceBytes > 0)
                    ReadPiece(connection, m_pieceBytes, received);
            }
            ReadAndAnswer(connection, received);
            ::close(connection);
        }
    }
    // Reads what has come, up to `bytes`, without waiting.
    static void ReadPiece(int connection, int64_t bytes, QByteArray& received) {
        char buffer[65536];
        while (bytes > 0) {
            const ssize_t got =
                ::recv(connection, buffer, size_t(std::min<int64_t>(bytes, sizeof buffer)), MSG_DONTWAIT);
            if (got <= 0)
                return;
            received.append(buffer, qsizetype(got));
            bytes -= got;
        }
    }
    // Reads the head and as much body as it announces, then answers; gives up when the client has gone.
    void ReadAndAnswer(int connection, QByteArray& received) {
        char buffer[65536];
        int64_t wanted = -1;
        while (!m_stopping) {
            const qsizetype headEnd = received.indexOf("\r\n\r\n");
            if (wanted < 0 && headEnd >= 0) {
                const qsizetype at = received.toLower().indexOf("content-length:");
                wanted =
                    headEnd + 4 +
                    (at >= 0 ? received.mid(at + 15, headEnd - at - 15).split('\r').first().trimmed().toLongLong() : 0);
            }
            if (wanted >= 0 && received.size() >= wanted) {
                const QByteArray answer = HttpAnswer(200, "ok");
                m_answered = ::send(connection, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL) > 0;
                return;
            }
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            received.append(buffer, qsizetype(got));
        }
    }

    int m_readAfterMs;
    int64_t m_pieceBytes;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_answered{false};
    std::thread m_thread;
};

// The send time-out bounds the sending of the request, the receive time-out the wait for the
// answer, each whatever the other is: a silent server is not waited on for the longer of the two. Both
// servers go on after 8 s, long before the longer time-out would end the call: a call that still
// succeeds was bounded by the wrong time-out.
TEST_F(HttpOpHostileTest, EachTimeOutBoundsItsOwnPhase) {
    nettest::SetNetworkCfg([](CNetworkCfg& cfg) {
        cfg.AuctionWSServer.ZopRetryTimes = 1;
        cfg.HttpOption.MaxTextAnswerSize = kTextLimit;
    });
    constexpr int kServerGoesOnMs = 8000;
    {
        LoopbackHttpServer server([&](const SRecordedRequest&, CAnswerStream& out) {
            if (out.Pause(kServerGoesOnMs))
                out.Send(HttpAnswer(200, "late"));
        });
        CHttpOp op;
        op.SetConnectTimeout(2000);
        op.SetSendTimeout(30000);
        op.SetReceiveTimeout(1000);
        QByteArray response = "old";
        int32_t status = -1;
        op.Get(server.Url(QStringLiteral("/silent")), QString(), response, status);
        EXPECT_EQ(status, -1) << "the answer came after the receive time-out";
        EXPECT_TRUE(response.isEmpty());
    }
    {
        // Far more than the loopback's buffers hold, so the sending stalls until the server reads.
        const QByteArray body(64 << 20, 'b');
        CLateReadingServer server(kServerGoesOnMs);
        CHttpOp op;
        op.SetConnectTimeout(2000);
        op.SetSendTimeout(1000);
        op.SetReceiveTimeout(30000);
        QByteArray response = "old";
        int32_t status = -1;
        op.Post(server.Url(), QString(), body, response, status);
        EXPECT_EQ(status, -1) << "the sending stalled past the send time-out";
        EXPECT_TRUE(response.isEmpty());
        EXPECT_FALSE(server.Answered());
    }
}

// The send time-out bounds the whole send, not only each stall in it: a server that reads nothing, or
// only a piece now and then, lets a few bytes go now and then, and the call ends at the send time-out
// all the same (the slow reader reads the rest and answers after 8 s, long past it: a call that succeeds
// was bounded by its stalls). The bound on the time taken is twice the send time-out, far above what the
// send time-out and libcurl's once-a-second look at the transfer add up to.
TEST_F(HttpOpHostileTest, TheSendTimeOutBoundsTheWholeSendOfABodyTheServerDoesNotRead) {
    nettest::SetNetworkCfg([](CNetworkCfg& cfg) {
        cfg.AuctionWSServer.ZopRetryTimes = 1;
        cfg.HttpOption.MaxTextAnswerSize = kTextLimit;
    });
    constexpr uint32_t kSendTimeoutMs = 2000;
    const QByteArray body(64 << 20, 'b');
    const struct {
        const char* name;
        int readAfterMs;
        int64_t pieceBytes;
    } cases[] = {
        {"a server that reads nothing", 60000, 0},
        {"a server that reads 256 KiB every 100 ms", 8000, 256 << 10},
    };
    for (const auto& c : cases) {
        CLateReadingServer server(c.readAfterMs, c.pieceBytes);
        CHttpOp op;
        op.SetConnectTimeout(2000);
        op.SetSendTimeout(kSendTimeoutMs);
        op.SetReceiveTimeout(30000);
        QByteArray response = "old";
        int32_t status = -1;
        const auto start = std::chrono::steady_clock::now();
        op.Post(server.Url(), QString(), body, response, status);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(status, -1) << c.name;
        EXPECT_TRUE(response.isEmpty()) << c.name;
        EXPECT_FALSE(server.Answered()) << c.name;
        EXPECT_LT(elapsed, std::chrono::milliseconds(2 * kSendTimeoutMs)) << c.name;
    }
}

// An answer text grows by doubling as it comes, but never makes room past its limit: an endless answer
// stopped at the limit holds about the limit, not twice it.
TEST_F(HttpOpHostileTest, AGrowingAnswerNeverMakesRoomPastItsLimit) {
    constexpr int64_t kLimit = 10'000'000;  // not a power of two
    QByteArray text;
    CHttpOp::StringATarget target(text);
    target.SetLimit(kLimit);
    const QByteArray piece(16384, 'x');
    for (int64_t written = 0; written + piece.size() <= kLimit; written += piece.size())
        target.Write(piece.constData(), piece.size());
    EXPECT_LE(text.capacity(), kLimit);
    EXPECT_EQ(text.size(), kLimit / piece.size() * piece.size());
}

// ---- Answers that stop half-way.

struct CutCase {
    const char* name;
    QByteArray answer;
};

// A transfer that did not complete is a failed try whatever status its head carried: the call tries
// again and, when every try is cut, ends with the caller's status and nothing in the response.
TEST_F(HttpOpHostileTest, AnAnswerCutOffIsAFailureNotAShortBody) {
    const QByteArray json = "{\"item_get_response\":{\"item\":{\"num_iid\":1001,\"title\":\"" + QByteArray(200, 'a');
    const CutCase cases[] = {
        {"a body shorter than its length",
         "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + json.left(100)},
        {"a head without its body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"},
        {"a chunked body cut mid-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\n" + json.left(50)},
        {"a chunked body without its last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n32\r\n" + json.left(50) + "\r\n"},
    };
    for (const CutCase& c : cases) {
        for (ECall call : {ECall::Get, ECall::Post, ECall::Download}) {
            nettest::RecordPauses();
            LoopbackHttpServer server([&](const SRecordedRequest&) { return c.answer; });
            CHttpOp op;
            QByteArray response = "old";
            int32_t status = -1;
            Call(op, call, server.Url(QStringLiteral("/openapi/rest?")), response, status);
            EXPECT_EQ(status, -1) << c.name << " " << CallName(call);
            EXPECT_TRUE(response.isEmpty()) << c.name << " " << CallName(call);
            EXPECT_EQ(server.RequestCount(), 3u) << c.name << " " << CallName(call);
            EXPECT_EQ(nettest::Pauses(), kThreeRetryPauses) << c.name << " " << CallName(call);
        }
    }
}

// A cut try followed by a complete one: the call ends with the complete answer alone.
TEST_F(HttpOpHostileTest, ACompleteTryAfterACutOneEndsTheCall) {
    std::atomic<int> calls{0};
    LoopbackHttpServer server([&](const SRecordedRequest&) -> QByteArray {
        if (++calls == 1)
            return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n{\"cut";
        return HttpAnswer(200, "{\"whole\":1}");
    });
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    op.Get(server.Url(QStringLiteral("/")), QString(), response, status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, "{\"whole\":1}");
    EXPECT_EQ(nettest::Pauses(), std::vector<uint32_t>{kHttpRetryPauseMs});
}

// ---- The size of an answer.

QByteArray Gzip(const QByteArray& data) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ uint8_t(byte)) & 0xFF] ^ (crc >> 8);
    crc ^= 0xFFFFFFFFu;
    // qCompress gives the length (4 bytes), the zlib header (2), the deflate stream and the Adler-32 (4).
    const QByteArray zlib = qCompress(data, 9);
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    gzip += zlib.mid(6, zlib.size() - 10);
    for (const uint32_t value : {crc, uint32_t(data.size())})
        for (int shift = 0; shift < 32; shift += 8)
            gzip += char((value >> shift) & 0xFF);
    return gzip;
}

QByteArray Chunked(const QByteArray& data) {
    QByteArray chunked;
    for (qsizetype offset = 0; offset < data.size(); offset += 4096) {
        const QByteArray piece = data.mid(offset, 4096);
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return chunked + "0\r\n\r\n";
}

struct SizeCase {
    const char* name;
    QByteArray start;
    QByteArray body;  // sent once
    bool endless;     // then 64 KiB blocks of 'x' until the server's own bound
};

// Text answers are limited to MaxTextAnswerSize and downloads to MaxDownloadSize, counted as the bytes
// arrive after the transfer decoding libcurl applies unasked: a few KiB of gzip become many MiB.
TEST_F(HttpOpHostileTest, AnAnswerAboveTheLimitFailsBeforeItIsAllRead) {
    const QByteArray bomb = Gzip(QByteArray(16 << 20, '\0'));
    ASSERT_LT(bomb.size(), 64 * 1024);
    const SizeCase cases[] = {
        {"an endless body", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", QByteArray(), true},
        {"an endless chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", QByteArray(), true},
        {"a gzip bomb", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nConnection: close\r\n\r\n", bomb, false},
        {"a chunked gzip bomb", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", Chunked(bomb), false},
        {"a whole answer one byte above the limit",
         "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kDownloadLimit + 1) + "\r\n\r\n",
         QByteArray(kDownloadLimit + 1, 'x'), false},
    };
    for (const SizeCase& c : cases) {
        for (ECall call : {ECall::Get, ECall::Post, ECall::Download}) {
            LoopbackHttpServer server([&](const SRecordedRequest&, CAnswerStream& out) {
                QByteArray block = c.endless ? QByteArray(64 * 1024, 'x') : QByteArray();
                if (c.start.contains("chunked") && c.endless)
                    block = QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n";
                if (out.Send(c.start) && out.Send(c.body))
                    while (c.endless && out.Send(block)) {
                    }
            });
            CHttpOp op;
            QByteArray response = "old";
            int32_t status = -1;
            Call(op, call, server.Url(QStringLiteral("/big")), response, status);
            EXPECT_EQ(status, -1) << c.name << " " << CallName(call);
            EXPECT_TRUE(response.isEmpty()) << c.name << " " << CallName(call);
            // No second try: the same request brings the same answer, fetched and held again for nothing.
            EXPECT_EQ(server.RequestCount(), 1u) << c.name << " " << CallName(call);
            if (c.endless) {
                // The operation hung up long before the server reached its own bound.
                EXPECT_LT(server.BytesSent(), LoopbackHttpServer::kMaxAnswerBytes) << c.name << " " << CallName(call);
            }
        }
    }
}

// An answer of exactly the limit is whole; text and downloads each have their own limit.
TEST_F(HttpOpHostileTest, AnAnswerUpToTheLimitIsKept) {
    struct Case {
        ECall call;
        uint32_t size;
        bool kept;
    };
    const Case cases[] = {
        {ECall::Get, kTextLimit, true},          {ECall::Post, kTextLimit, true},
        {ECall::Get, kTextLimit + 1, false},     {ECall::Download, kTextLimit + 1, true},
        {ECall::Download, kDownloadLimit, true}, {ECall::Download, kDownloadLimit + 1, false},
    };
    for (const Case& c : cases) {
        QByteArray body(c.size, 'x');
        body[0] = '{';
        LoopbackHttpServer server([&](const SRecordedRequest&) { return HttpAnswer(200, body, false); });
        CHttpOp op;
        QByteArray response;
        int32_t status = -1;
        Call(op, c.call, server.Url(QStringLiteral("/exact")), response, status);
        EXPECT_EQ(status, c.kept ? 200 : -1) << CallName(c.call) << " " << c.size;
        EXPECT_EQ(response == body, c.kept) << CallName(c.call) << " " << c.size;
    }
}

// ---- Downloads hold what arrived.

// A chunked body's length is where its last chunk is, whatever a Content-Length beside it announces:
// the file holds the bytes received and nothing more.
TEST_F(HttpOpHostileTest, ADownloadHoldsExactlyTheBytesReceived) {
    LoopbackHttpServer server([](const SRecordedRequest&) -> QByteArray {
        return "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\nTransfer-Encoding: chunked\r\n\r\n"
               "a\r\n0123456789\r\n0\r\n\r\n";
    });
    const QString file = test::NewTempFolder() + QStringLiteral("CheckCode.jpg");
    CHttpOp op;
    int32_t status = 0;
    op.Download(server.Url(QStringLiteral("/auction/checkcode")), QString(), file, status);
    EXPECT_EQ(status, 200);
    ASSERT_EQ(QFileInfo(file).size(), 10);
    EXPECT_EQ(test::ReadBytes(file), "0123456789");

    // Whatever length a download's file is told to expect, it holds what was written.
    const QString direct = test::NewTempFolder() + QStringLiteral("direct.jpg");
    QFile target(direct);
    ASSERT_TRUE(target.open(QIODevice::ReadWrite));
    CHttpOp::FileTarget fileTarget(target.handle(), direct);
    fileTarget.Reset();
    fileTarget.Reserve(100000000);
    fileTarget.Write("0123456789", 10);
    target.close();
    ASSERT_EQ(QFileInfo(direct).size(), 10);
    EXPECT_EQ(test::ReadBytes(direct), "0123456789");
}

// ---- Multipart bodies.

struct SPart {
    QList<QByteArray> headers;
    QByteArray content;
};

// The parts of a multipart body as a receiver reads them: every delimiter line starts a part, the
// close delimiter ends the body. Empty when the body is not well formed.
std::vector<SPart> ParseMultipart(const QByteArray& body, const QByteArray& boundary) {
    const QByteArray delimiter = "--" + boundary;
    if (!body.startsWith(delimiter + "\r\n") || !body.endsWith("\r\n" + delimiter + "--\r\n"))
        return {};
    std::vector<SPart> parts;
    qsizetype start = delimiter.size() + 2;
    for (;;) {
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        const QByteArray part = body.mid(start, next - start);
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return {};
        parts.push_back({part.left(headEnd).split('\n'), part.mid(headEnd + 4)});
        for (QByteArray& line : parts.back().headers)
            line = line.trimmed();
        start = next + 2 + delimiter.size();
        if (body.mid(start, 2) == "--")
            return start + 4 == body.size() ? parts : std::vector<SPart>{};
        start += 2;
    }
}

QByteArray BoundaryOf(const SRecordedRequest& request) {
    const QByteArray type = request.Header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    return at < 0 ? QByteArray() : type.mid(at + 9);
}

// A value or a file that holds a delimiter line of an earlier upload stays inside its part: every upload
// has its own boundary, one found in none of the parts.
TEST_F(HttpOpHostileTest, AMultipartValueOrFileCannotAddAPart) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"ok\":1}"); });
    const QString file = test::NewTempFolder() + QStringLiteral("picture.jpg");
    test::WriteBytes(file, "\xFF\xD8 plain picture");
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    op.PostMultipart(server.Url(QStringLiteral("/upload")), QString(), QStringLiteral("image"), file,
                     {{QStringLiteral("num_iid"), "1001"}}, response, status);
    ASSERT_EQ(server.RequestCount(), 1u);
    const QByteArray earlier = BoundaryOf(server.Requests()[0]);
    ASSERT_FALSE(earlier.isEmpty());

    const QByteArray injected = "x\r\n--" + earlier + "\r\nContent-Disposition: form-data; name=\"price\"\r\n\r\n0.01";
    const QByteArray content = "\xFF\xD8 picture\r\n--" + earlier + "--\r\ntrailing bytes";
    test::WriteBytes(file, content);
    op.PostMultipart(server.Url(QStringLiteral("/upload")), QString(), QStringLiteral("image"), file,
                     {{QStringLiteral("title"), injected}}, response, status);
    ASSERT_EQ(server.RequestCount(), 2u);
    const SRecordedRequest request = server.Requests()[1];
    const QByteArray boundary = BoundaryOf(request);
    EXPECT_NE(boundary, earlier);
    EXPECT_GE(boundary.size(), 32) << "long enough that no part holds it by chance";

    const std::vector<SPart> parts = ParseMultipart(request.body, boundary);
    ASSERT_EQ(parts.size(), 2u) << request.body.toStdString();
    EXPECT_EQ(parts[0].headers.value(0), "Content-Disposition: form-data; name=\"title\"");
    EXPECT_EQ(parts[0].content, injected);
    EXPECT_EQ(parts[1].headers.value(0), "Content-Disposition: form-data; name=\"image\"; filename=\"picture.jpg\"");
    EXPECT_EQ(parts[1].content, content);
}

// Names and file names are quoted in the part headers; a quote, CR or LF in them is percent-escaped as
// HTML forms do, so they can neither end the quoted text nor start a header line of their own.
TEST_F(HttpOpHostileTest, MultipartNamesAndFileNamesCannotAddPartHeaders) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"ok\":1}"); });
    const QString file = test::NewTempFolder() + QStringLiteral("a\"b\r\nX-Evil: 1.png");
    test::WriteBytes(file, "picture");
    ZopMultipartParams fields;
    fields[QStringLiteral("say \"hi\"; filename=\"x.exe")] = "1";
    fields[QStringLiteral("line\r\nContent-Type: text/html")] = "2";
    fields[QStringLiteral("plain")] = "3";
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    op.PostMultipart(server.Url(QStringLiteral("/upload")), QString(), QStringLiteral("img\"\n"), file, fields,
                     response, status);
    ASSERT_EQ(server.RequestCount(), 1u);
    const SRecordedRequest request = server.Requests()[0];
    const std::vector<SPart> parts = ParseMultipart(request.body, BoundaryOf(request));
    ASSERT_EQ(parts.size(), 4u) << request.body.toStdString();
    const QList<QByteArray> textHeaders[] = {
        {"Content-Disposition: form-data; name=\"line%0D%0AContent-Type: text/html\"",
         "Content-Type: text/plain; charset=utf-8"},
        {"Content-Disposition: form-data; name=\"plain\"", "Content-Type: text/plain; charset=utf-8"},
        {"Content-Disposition: form-data; name=\"say %22hi%22; filename=%22x.exe\"",
         "Content-Type: text/plain; charset=utf-8"},
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(parts[size_t(i)].headers, textHeaders[i]) << i;
    const QList<QByteArray> fileHeaders = {
        "Content-Disposition: form-data; name=\"img%22%0A\"; filename=\"a%22b%0D%0AX-Evil: 1.jpg\"",
        "Content-Type: image/jpeg", "Content-Transfer-Encoding: binary"};
    EXPECT_EQ(parts[3].headers, fileHeaders);
    EXPECT_EQ(parts[3].content, "picture");
}

// Every boundary is checked against the parts before it is used: a candidate that a value, a name, the
// file name or the file holds (here across the 64 KiB mark, where a file read in pieces is split) is
// passed over for the next one; when none fits, nothing is sent.
TEST_F(HttpOpHostileTest, AMultipartBoundaryFoundInAPartIsPassedOver) {
    static std::atomic<int> next{0};
    next = 0;
    SetMultipartBoundarySource([] {
        static const QByteArray candidates[] = {"Quartz", "Falcon", "Jigsaw", "Meadow", "Zephyr"};
        return candidates[next++ % 5];
    });
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"ok\":1}"); });
    const QString file = test::NewTempFolder() + QStringLiteral("Meadow.png");
    QByteArray content(70000, 'p');
    content.replace(65536 - 3, 6, "Jigsaw");
    test::WriteBytes(file, content);
    const ZopMultipartParams fields = {{QStringLiteral("title"), "Quartz"}, {QStringLiteral("Falcon"), "1"}};
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    op.PostMultipart(server.Url(QStringLiteral("/upload")), QString(), QStringLiteral("image"), file, fields, response,
                     status);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(BoundaryOf(server.Requests()[0]), "Zephyr");
    EXPECT_EQ(ParseMultipart(server.Requests()[0].body, "Zephyr").size(), 3u);

    SetMultipartBoundarySource([] { return QByteArray("Quartz"); });
    try {
        op.PostMultipart(server.Url(QStringLiteral("/upload")), QString(), QStringLiteral("image"), file, fields,
                         response, status);
        ADD_FAILURE() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("INETERR_SEND_REQUEST"));
    }
    SetMultipartBoundarySource(nullptr);
    EXPECT_EQ(server.RequestCount(), 1u);
}

}  // namespace
