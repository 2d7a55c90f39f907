#pragma once
// A small HTTP server on 127.0.0.1 for the transport tests: it records every request byte for byte and
// answers each with the raw bytes a handler gives, then closes the connection. Raw answers let a test
// send what the marketplace's gateway never would (no Content-Length, a cut-off body, an odd status).

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace test {

struct SRecordedRequest {
    QByteArray method;
    QByteArray target;                       // path and query
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray head;                           // the request line and headers as sent
    QByteArray body;

    QByteArray Header(const QByteArray& name) const;
};

// A whole answer: status line, headers (with Content-Length unless `withLength` is false; then the
// end of the body is the end of the connection), the body.
QByteArray HttpAnswer(int status, const QByteArray& body, bool withLength = true,
                      const QByteArray& extraHeaders = QByteArray());

class LoopbackHttpServer {
public:
    using Handler = std::function<QByteArray(const SRecordedRequest&)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    QString Url(const QString& path) const;

    std::vector<SRecordedRequest> Requests() const;
    size_t RequestCount() const;

private:
    void Serve();
    void HandleConnection(int connection);

    Handler m_handler;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_lock;
    std::vector<SRecordedRequest> m_requests;
    std::thread m_thread;
};

}  // namespace test
