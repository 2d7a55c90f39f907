/*
 * Runs a small HTTP server on its own thread. The thread polls the listener, accepts one
 * connection at a time, parses the request, notes it under the lock and then lets the handler
 * write the answer through a stream that enforces the size and time bounds. A handler that returns
 * a whole answer is wrapped into a streaming one, so both kinds take the same path. Since
 * connections are served one after another, a slow handler keeps the next client waiting. The
 * accept loop and the answer stream watch the same stop flag, which the destructor sets before it
 * joins the thread.
 */
#include "LoopbackHttpServer.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace test {

QByteArray SRecordedRequest::Header(const QByteArray& name) const {
    // The stored names are in lower case, so the lookup ignores case. A missing header and an
    // empty one both give an empty result.
    const auto found = headers.find(name.toLower());
    return found != headers.end() ? found->second : QByteArray();
}

QByteArray HttpAnswer(int status, const QByteArray& body, bool withLength, const QByteArray& extraHeaders) {
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nConnection: close\r\n";
    if (withLength)
        answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Extra headers must be whole lines that end in CR LF, because the blank line that ends the
    // head follows directly.
    answer += extraHeaders;
    answer += "\r\n";
    answer += body;
    return answer;
}

CAnswerStream::CAnswerStream(int connection, const std::atomic<bool>& stopping, std::atomic<int64_t>& sentTotal)
    : m_connection(connection),
      m_stopping(stopping),
      m_sentTotal(sentTotal),
      m_deadline(Clock::now() + std::chrono::milliseconds(LoopbackHttpServer::kMaxConnectionMs)) {}

bool CAnswerStream::Open() const { return !m_closed && !m_stopping && Clock::now() < m_deadline; }

bool CAnswerStream::Send(const QByteArray& bytes) {
    // The bound covers all calls on one connection: after 60 MiB, a piece of 10 MiB is cut to 4
    // MiB and the call returns false.
    const qsizetype allowed = qsizetype(std::min<int64_t>(bytes.size(), LoopbackHttpServer::kMaxAnswerBytes - m_sent));
    qsizetype sent = 0;
    while (sent < allowed && Open()) {
        // Short waits, so a client that stops reading cannot hold the server past its bounds.
        pollfd waiting{m_connection, POLLOUT, 0};
        if (::poll(&waiting, 1, 50) == 0)
            continue;
        // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and could
        // end the test process. MSG_DONTWAIT keeps a large piece from blocking past the deadline.
        const ssize_t written =
            ::send(m_connection, bytes.constData() + sent, size_t(allowed - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (written <= 0) {
            m_closed = true;
            break;
        }
        sent += written;
        m_sent += written;
        m_sentTotal += written;
    }
    return sent == bytes.size() && Open();
}

bool CAnswerStream::Pause(int milliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    // Sleeps at most 10 ms at a time, so a stop or the deadline ends a long pause early.
    while (Open() && Clock::now() < end)
        std::this_thread::sleep_for(std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(10)));
    return Open();
}

namespace {

LoopbackHttpServer::StreamHandler WholeAnswer(LoopbackHttpServer::Handler handler) {
    return [handler = std::move(handler)](const SRecordedRequest& request, CAnswerStream& out) {
        out.Send(handler(request));
    };
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : LoopbackHttpServer(WholeAnswer(std::move(handler))) {}

LoopbackHttpServer::LoopbackHttpServer(StreamHandler handler) : m_handler(std::move(handler)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads the chosen one back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback server cannot listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The flag goes first, so the loop finds it set when the shutdown wakes its poll. The listener
    // is closed only after the join, while no thread can still be using its descriptor.
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
}

QString LoopbackHttpServer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

std::vector<SRecordedRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

size_t LoopbackHttpServer::RequestCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requestCount;
}

void LoopbackHttpServer::Serve() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxLifetimeMs);
    while (!m_stopping && std::chrono::steady_clock::now() < end) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        HandleConnection(connection);
        ::close(connection);
    }
}

void LoopbackHttpServer::HandleConnection(int connection) {
    QByteArray received;
    char buffer[4096];
    auto readMore = [&]() {
        if (received.size() >= kMaxAnswerBytes)
            return false;  // a request is never that long
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) <= 0)
            return false;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        received.append(buffer, got);
        return true;
    };
    qsizetype headEnd = -1;
    // Searches everything received so far, so a blank line split over two reads is found. A client
    // that leaves before it is neither recorded nor answered.
    while ((headEnd = received.indexOf("\r\n\r\n")) < 0)
        if (!readMore())
            return;

    SRecordedRequest request;
    request.head = received.left(headEnd + 4);
    // Splitting at LF leaves a CR on each line, which trimmed() removes. value() gives an empty
    // string for a missing part.
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    // Without the header the length is 0 and the body empty; a body cut short is kept as far as it
    // came.
    const qsizetype bodyLength = request.Header("Content-Length").toLongLong();
    while (received.size() - (headEnd + 4) < bodyLength)
        if (!readMore())
            break;
    request.body = received.mid(headEnd + 4, bodyLength);

    {
        // Noted before the handler runs, so a client that has its answer finds the request listed.
        // The lock is released first, so a handler may call Requests().
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_requestCount;
        if (m_recording)
            m_requests.push_back(request);
    }
    CAnswerStream out(connection, m_stopping, m_sentTotal);
    m_handler(request, out);
    ::shutdown(connection, SHUT_WR);
}

}  // namespace test
