// The HTTP operation on a kept-alive connection that a server ends in the middle of a request that
// changes the marketplace: such a request is never sent a second time by the transport (libcurl resends a
// POST by itself when a reused connection closes before any answer), and its outcome counts as unknown,
// never as "not sent", whether the server closed or held the answer past the time-out.

#include "Network/HttpOp.h"
#include "Network/SendOnce.h"

#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the server does with the second request that arrives on one connection (the first is answered and
// the connection kept): it reads the whole request, records it, then closes without a byte or holds its
// answer for a while. Later connections are answered as the first request.
enum class ESecondRequest { Close, Hold };

class CKeptAliveServer {
public:
    CKeptAliveServer(ESecondRequest second, int holdMs) : m_second(second), m_holdMs(holdMs) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~CKeptAliveServer() {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/openapi/rest?").arg(m_port); }
    // The bodies of the requests that arrived whole, in order.
    std::vector<std::string> Bodies() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_bodies;
    }

private:
    // Waits for the descriptor to be readable; false at the deadline or when stopping.
    bool Readable(int descriptor, int milliseconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!m_stopping && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{descriptor, POLLIN, 0};
            if (::poll(&wait, 1, 50) > 0)
                return true;
        }
        return false;
    }

    // Reads one whole request (head and Content-Length body); false when the client went.
    bool ReadRequest(int connection, std::string& pending, std::string& body) {
        for (;;) {
            const size_t headEnd = pending.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                size_t length = 0;
                const size_t field = pending.find("Content-Length: ");
                if (field != std::string::npos && field < headEnd)
                    length = std::stoul(pending.substr(field + 16));
                if (pending.size() >= headEnd + 4 + length) {
                    body = pending.substr(headEnd + 4, length);
                    pending.erase(0, headEnd + 4 + length);
                    return true;
                }
            }
            if (!Readable(connection, 10000))
                return false;
            char buffer[4096];
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            pending.append(buffer, size_t(got));
        }
    }

    void Serve(int connection) {
        std::string pending;
        for (int n = 1;; ++n) {
            std::string body;
            if (!ReadRequest(connection, pending, body))
                break;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_bodies.push_back(body);
            }
            if (n == 2 && m_second == ESecondRequest::Close)
                break;
            if (n == 2 && Readable(connection, m_holdMs))
                break;  // the client gave up and closed
            static const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
            if (::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL) < 0)
                break;
        }
        ::close(connection);
    }

    void Run() {
        while (!m_stopping) {
            if (!Readable(m_listener, 100))
                continue;
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                Serve(connection);
        }
    }

    ESecondRequest m_second;
    int m_holdMs;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_lock;
    std::vector<std::string> m_bodies;
    std::thread m_thread;
};

struct SKeptAliveCase {
    const char* name;
    ESecondRequest second;
    int holdMs;
};

class HttpOpKeptAlive : public testing::TestWithParam<SKeptAliveCase> {
protected:
    void SetUp() override {
        nettest::RecordPauses();
        // The transport's own retries on, and a client that gives up after about two seconds of silence.
        nettest::SetNetworkCfg([](CNetworkCfg& cfg) { cfg.AuctionWSServer.ZopRetryTimes = 3; });
    }
};

TEST_P(HttpOpKeptAlive, AChangeSentOnAReusedConnectionIsSentOnceAndItsOutcomeIsUnknown) {
    const SKeptAliveCase& c = GetParam();
    CKeptAliveServer server(c.second, c.holdMs);
    CHttpOp op;
    op.SetConnectTimeout(2000);
    op.SetSendTimeout(2000);
    op.SetReceiveTimeout(2000);
    QByteArray response;
    int32_t status = 0;
    op.Post(server.Url(), QString(), "method=zanvel.items.onsale.get", response, status);
    ASSERT_EQ(status, 200);

    response.clear();
    status = 0;
    bool unknown = false;
    {
        const CSendOnceScope sendOnce;
        op.Post(server.Url(), QString(), "method=zanvel.item.vip.add&title=once", response, status);
        unknown = sendOnce.OutcomeUnknown() || (status == 0 && op.LastSendMayHaveArrived());
        EXPECT_TRUE(op.LastSendMayHaveArrived()) << c.name;
    }
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_TRUE(unknown) << c.name;
    int adds = 0;
    for (const std::string& body : server.Bodies())
        adds += body == "method=zanvel.item.vip.add&title=once";
    EXPECT_EQ(adds, 1) << c.name << ": the add reached the server " << adds << " times";
}

INSTANTIATE_TEST_SUITE_P(Ends, HttpOpKeptAlive,
                         testing::Values(SKeptAliveCase{"closed after the request arrived", ESecondRequest::Close, 0},
                                         SKeptAliveCase{"answer held past the time-out", ESecondRequest::Hold, 4500}),
                         [](const testing::TestParamInfo<SKeptAliveCase>& info) {
                             return info.param.second == ESecondRequest::Close ? std::string("Closed")
                                                                               : std::string("Held");
                         });

}  // namespace
