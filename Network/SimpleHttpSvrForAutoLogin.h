#pragma once
// The local auto-login server: a small HTTP server on 127.0.0.1 that opens marketplace pages in the
// member's browser already logged in. A ticket (Network/AutoLoginTicket.h) registers a one-shot page under
// a fresh key; the browser is opened on "http://127.0.0.1:<port>/<key>", and the server answers that one
// request with a page that posts the login form to the marketplace's login service, which then shows the
// wanted page. No credential ever appears on a command line.
//
// A page is served once: the first request that names its key takes it. Pages the browser never asks
// for expire after kPageLifetimeMs. At most kMaxPendingPages wait; a new one then pushes out the oldest,
// never the others. Any other request (another path, another method, a used or expired key, a malformed
// request) gets a fixed 404 answer that does not repeat what was asked. Peers other than the loopback
// address are closed without an answer; every connection is bounded in bytes and time.
//
// One process-wide server (StartAutoLoginHttpServer) runs on the UI thread's event loop; tests make
// their own. Everything, tickets included, is used on the thread that owns the server.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
struct AutoLoginTicket;

class CSimpleHttpSvrForAutoLogin : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPendingPages = 16;
    // Long enough for a browser to start and ask, short enough that a page left behind is soon useless.
    static constexpr int64_t kPageLifetimeMs = 60000;
    // A request that has not ended its header within these bounds is closed without an answer.
    static constexpr int kMaxRequestBytes = 8192;
    static constexpr int kConnectionTimeoutMs = 10000;

    explicit CSimpleHttpSvrForAutoLogin(QObject* parent = nullptr);
    ~CSimpleHttpSvrForAutoLogin() override;

    // The process-wide server, made on first use; null after ReleaseAutoLoginServerRef.
    static CSimpleHttpSvrForAutoLogin* instance();
    // The process-wide server when it has been made, else null (makes none).
    static CSimpleHttpSvrForAutoLogin* Existing();

    // Starts listening on 127.0.0.1 at a port the system chooses; true when listening (also when it
    // already was). A failed start leaves the port 0.
    bool Start();
    bool IsStarted() const;
    uint16_t Port() const { return m_port; }

    // The local address of a key, "http://127.0.0.1:<port>/<key>"; empty while the server does not listen,
    // so that nobody is sent to port 0.
    QString PageAddress(const QString& key) const;

    // Builds the ticket's page and stores it under the ticket's key.
    void AddTicket(const AutoLoginTicket& ticket);
    // The whole answer for a ticket: status line, headers, and the document that posts the login form.
    // Every value is escaped for HTML.
    static QByteArray BuildLoginPage(const AutoLoginTicket& ticket);
    // Puts key -> page into the table. A key already pending keeps its page. When the table is full, the
    // expired pages go, and then the oldest pending page if still needed.
    void StorePage(const QString& key, const QByteArray& page);
    // Removes and returns the page of a key; empty for an unknown, used or expired key.
    QByteArray TakePage(const QString& key);
    int PendingPageCount() const { return int(m_pages.size()); }

    // The monotonic milliseconds that page lifetimes are measured on; tests move it. Null restores the
    // steady clock.
    void SetClock(std::function<int64_t()> clock);

    // The fixed answer to every request that does not name a pending page.
    static QByteArray NotFoundAnswer();
    // The key a request header asks for: the path of "GET /<key> HTTP/..." in its first line when that is
    // a key's form (32 upper-case hex digits); empty for anything else.
    static QByteArray RequestedKey(const QByteArray& header);
    // The answer to a complete request header: the page of the key it asks for, which is taken, or
    // NotFoundAnswer.
    QByteArray Answer(const QByteArray& header);

private:
    struct SPendingPage {
        QString key;
        QByteArray page;
        int64_t expiresAt = 0;
    };

    void OnNewConnection();
    int64_t Now() const;
    void DropExpired();

    std::unique_ptr<QTcpServer> m_listener;
    std::deque<SPendingPage> m_pages;  // oldest first
    uint16_t m_port = 0;
    std::function<int64_t()> m_clock;
};

// The header of one request as its bytes arrive, read up to the blank line that ends it. A header longer
// than kMaxRequestBytes (its blank line included) is refused, however its bytes were cut into reads.
class CAutoLoginRequestReader {
public:
    enum class EState {
        Reading,   // the header has not ended yet
        Complete,  // Header() holds it, its blank line included; later bytes are not read
        TooLong,   // the peer is to be closed without an answer
    };

    // Takes the next bytes that arrived; gives the state after them. Once the state is no longer
    // Reading, further bytes change nothing.
    EState Take(const QByteArray& bytes);
    EState State() const { return m_state; }
    const QByteArray& Header() const { return m_header; }
    // How many bytes the next read needs at most: one more than the header still has room for, so that a
    // header that outgrows its bound is seen at once.
    qsizetype ReadSize() const { return CSimpleHttpSvrForAutoLogin::kMaxRequestBytes - m_header.size() + 1; }

private:
    QByteArray m_header;
    EState m_state = EState::Reading;
};

// Creates the process-wide server once and starts it; the start's result, false when it was already
// created. Called once the member has logged in.
bool StartAutoLoginHttpServer();
// Stops and deletes the process-wide server (at exit, before the application object goes).
void ReleaseAutoLoginServerRef();
