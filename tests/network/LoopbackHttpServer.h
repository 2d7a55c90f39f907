#pragma once
// A small HTTP server on 127.0.0.1 for the transport tests: it records every request byte for byte and
// answers each with the raw bytes a handler gives, then closes the connection. Raw answers let a test
// send what the marketplace's gateway never would (no Content-Length, a cut-off body, an odd status).
//
// A streaming handler writes its answer piece by piece with pauses in between, which lets a test play a
// hostile server: one that trickles, never ends its body or closes half-way. Every connection is bounded
// whatever its handler does: at most kMaxAnswerBytes are sent (and read of a request) and kMaxConnectionMs
// after the request has arrived the connection closes; the server takes no connection kMaxLifetimeMs after
// it started. So a hostile answer ends by itself even when the client under test never stops reading.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace test {

struct SRecordedRequest {
    QByteArray method;
    QByteArray target;                         // path and query
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray head;                           // the request line and headers as sent
    QByteArray body;

    QByteArray Header(const QByteArray& name) const;
};

// A whole answer: status line, headers (with Content-Length unless `withLength` is false; then the
// end of the body is the end of the connection), the body.
QByteArray HttpAnswer(int status, const QByteArray& body, bool withLength = true,
                      const QByteArray& extraHeaders = QByteArray());

// What a streaming handler writes one connection's answer through.
class CAnswerStream {
public:
    using Clock = std::chrono::steady_clock;

    CAnswerStream(int connection, const std::atomic<bool>& stopping, std::atomic<int64_t>& sentTotal);

    // Sends the bytes. False once the client has gone, a bound of the connection is reached (then only
    // the part within the bound went out) or the server is stopping: the handler should return.
    bool Send(const QByteArray& bytes);
    // Waits; false when the connection's time is up or the server is stopping.
    bool Pause(int milliseconds);
    int64_t Sent() const { return m_sent; }

private:
    bool Open() const;

    int m_connection;
    const std::atomic<bool>& m_stopping;
    std::atomic<int64_t>& m_sentTotal;
    Clock::time_point m_deadline;
    int64_t m_sent = 0;
    bool m_closed = false;
};

class LoopbackHttpServer {
public:
    static constexpr int64_t kMaxAnswerBytes = int64_t(64) << 20;
    static constexpr int kMaxConnectionMs = 20000;
    static constexpr int kMaxLifetimeMs = 300000;

    using Handler = std::function<QByteArray(const SRecordedRequest&)>;
    using StreamHandler = std::function<void(const SRecordedRequest&, CAnswerStream&)>;

    explicit LoopbackHttpServer(Handler handler);
    explicit LoopbackHttpServer(StreamHandler handler);
    ~LoopbackHttpServer();

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    QString Url(const QString& path) const;

    std::vector<SRecordedRequest> Requests() const;
    size_t RequestCount() const;
    // Later requests are counted but not kept (a test that measures the process's memory over many
    // requests must not count the server's records).
    void StopRecording() { m_recording = false; }
    // The answer bytes sent on all connections so far.
    int64_t BytesSent() const { return m_sentTotal; }

private:
    void Serve();
    void HandleConnection(int connection);

    StreamHandler m_handler;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int64_t> m_sentTotal{0};
    std::atomic<bool> m_recording{true};
    mutable std::mutex m_lock;
    std::vector<SRecordedRequest> m_requests;
    size_t m_requestCount = 0;
    std::thread m_thread;
};

}  // namespace test
