/*
 * Serves stored login pages over HTTP to browsers on the same machine, each page once.
 * OnNewConnection wraps every loopback socket in a CAutoLoginConnection, which feeds the arriving
 * bytes to a CAutoLoginRequestReader and, once the header is complete, writes what Answer returns
 * and disconnects. Answer reads the key from the header and takes the page AddTicket stored under
 * it, so a ticket has to be added before its address is opened. The table of pages has no lock: it
 * relies on all calls coming from the thread whose event loop drives the sockets.
 */
#include "Network/SimpleHttpSvrForAutoLogin.h"

#include "Network/AutoLoginTicket.h"

#include "common/CommonConfiguration.h"
#include "common/NetworkCfg.h"
#include "common/ProgramVersion.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

namespace {

constexpr int kKeyLength = 32;

// One accepted connection: reads the request header, answers once and closes. It deletes itself when
// the connection ends, and closes a peer that sends too much or takes too long.
class CAutoLoginConnection : public QObject {
public:
    // The socket is the parent, so deleting the socket deletes this object too, and with it the
    // handlers that use it as context.
    CAutoLoginConnection(QTcpSocket* socket, std::function<QByteArray(const QByteArray&)> answer)
        : QObject(socket), m_socket(socket), m_answer(std::move(answer)) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { OnReceive(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::errorOccurred, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Arriving bytes do not restart the timer, so it bounds the whole connection, the sending
        // of the answer included. If the socket goes first, the timer's context is gone and Drop
        // is not called.
        QTimer::singleShot(CSimpleHttpSvrForAutoLogin::kConnectionTimeoutMs, this, [this] { Drop(); });
    }

private:
    void OnReceive() {
        if (m_reader.State() != CAutoLoginRequestReader::EState::Reading) {
            // Bytes after the decision are read and thrown away, so that they do not pile up in
            // the socket's buffer while it closes.
            m_socket->readAll();
            return;
        }
        // No unread rest can be stranded here: a read that fills ReadSize is one byte over the
        // room, so it ends in Complete or TooLong, and a shorter one has emptied the buffer.
        switch (m_reader.Take(m_socket->read(m_reader.ReadSize()))) {
        case CAutoLoginRequestReader::EState::Reading:
            break;
        case CAutoLoginRequestReader::EState::Complete:
            m_socket->write(m_answer(m_reader.Header()));
            // Closes once everything written has gone out; the page has no length header, the end of the
            // connection marks its end.
            m_socket->disconnectFromHost();
            break;
        case CAutoLoginRequestReader::EState::TooLong:
            Drop();
            break;
        }
    }

    // Unsent data is discarded. Deletion is deferred to the event loop because this runs inside a
    // member of the object that goes with the socket.
    void Drop() {
        m_socket->abort();
        m_socket->deleteLater();
    }

    QTcpSocket* m_socket;
    std::function<QByteArray(const QByteArray&)> m_answer;
    CAutoLoginRequestReader m_reader;
};

// Lower-case digits are refused, since the table is searched by exact match. A key that passes is
// plain ASCII and needs no percent-decoding.
bool IsKey(const QByteArray& text) {
    if (text.size() != kKeyLength)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Text for an HTML attribute value or element content: markup characters and quotes as references.
QByteArray HtmlEscaped(const QByteArray& value) {
    QByteArray out;
    out.reserve(value.size());
    // One pass over the input, so the ampersand of an inserted reference is not escaped again:
    // a&"b becomes a&amp;&quot;b. Bytes of multi-byte UTF-8 characters pass through unchanged.
    for (const char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The login service's address the browser posts to: the secure one unless common.ini asks otherwise.
QByteArray LoginServiceAddress() {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const ref_ptr<CCommonConfiguration> common = GetCommonConfigHolder().Get();
    const bool https = common->Login.IsHttps == u"true";
    return (https ? cfg->LoginServer.RequestLoginURLForHTTPS : cfg->LoginServer.RequestLoginURLForHTTP).toUtf8();
}

std::unique_ptr<CSimpleHttpSvrForAutoLogin>& ProcessServer() {
    static std::unique_ptr<CSimpleHttpSvrForAutoLogin> server;
    return server;
}

// Set on release and not cleared again, so a late instance() call during shutdown gets null
// instead of making a second server.
bool g_released = false;

}  // namespace

CSimpleHttpSvrForAutoLogin::CSimpleHttpSvrForAutoLogin(QObject* parent) : QObject(parent) {}

// Defined here because the header only forward-declares QTcpServer, and unique_ptr needs the
// complete type to delete it.
CSimpleHttpSvrForAutoLogin::~CSimpleHttpSvrForAutoLogin() = default;

CSimpleHttpSvrForAutoLogin* CSimpleHttpSvrForAutoLogin::instance() {
    std::unique_ptr<CSimpleHttpSvrForAutoLogin>& server = ProcessServer();
    if (!server && !g_released)
        server = std::make_unique<CSimpleHttpSvrForAutoLogin>();
    return server.get();
}

CSimpleHttpSvrForAutoLogin* CSimpleHttpSvrForAutoLogin::Existing() { return ProcessServer().get(); }

bool CSimpleHttpSvrForAutoLogin::Start() {
    if (IsStarted())
        return true;
    m_port = 0;
    auto listener = std::make_unique<QTcpServer>();
    listener->setMaxPendingConnections(5);
    if (!listener->listen(QHostAddress::LocalHost, 0))
        return false;
    m_port = listener->serverPort();
    // Connecting after listen() loses no client: newConnection is emitted from the event loop,
    // which does not run before Start returns.
    connect(listener.get(), &QTcpServer::newConnection, this, &CSimpleHttpSvrForAutoLogin::OnNewConnection);
    m_listener = std::move(listener);
    return true;
}

bool CSimpleHttpSvrForAutoLogin::IsStarted() const { return m_listener && m_listener->isListening(); }

QString CSimpleHttpSvrForAutoLogin::PageAddress(const QString& key) const {
    if (!IsStarted() || m_port == 0)
        return QString();
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(key);
}

void CSimpleHttpSvrForAutoLogin::OnNewConnection() {
    // Several connections may be waiting by the time the signal is handled, so all of them are
    // drained.
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        if (socket->peerAddress() != QHostAddress(QHostAddress::LocalHost)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Qt makes the socket a child of the listener, so the connection and the server pointer it
        // captured go when the server deletes its listener.
        new CAutoLoginConnection(socket, [this](const QByteArray& request) { return Answer(request); });
    }
}

QByteArray CSimpleHttpSvrForAutoLogin::RequestedKey(const QByteArray& header) {
    const qsizetype lineEnd = header.indexOf("\r\n");
    // The split is on single spaces, so "GET /<key> HTTP/1.1" gives exactly three parts and a
    // doubled space gives a fourth, which is refused. A query after the key fails later, in IsKey,
    // by its length.
    const QList<QByteArray> parts = header.left(lineEnd < 0 ? header.size() : lineEnd).split(' ');
    if (parts.size() != 3 || parts[0] != "GET" || !parts[2].startsWith("HTTP/") || !parts[1].startsWith('/'))
        return QByteArray();
    const QByteArray key = parts[1].mid(1);
    return IsKey(key) ? key : QByteArray();
}

QByteArray CSimpleHttpSvrForAutoLogin::Answer(const QByteArray& header) {
    const QByteArray key = RequestedKey(header);
    // Empty stands for "no page" all the way through, so a malformed request and an unknown key
    // end in the same answer.
    const QByteArray page = key.isEmpty() ? QByteArray() : TakePage(QString::fromLatin1(key));
    return page.isEmpty() ? NotFoundAnswer() : page;
}

QByteArray CSimpleHttpSvrForAutoLogin::NotFoundAnswer() {
    static const QByteArray body = "<html><body>Not found</body></html>\n";
    return "HTTP/1.0 404 Not Found\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Cache-Control: no-store\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void CSimpleHttpSvrForAutoLogin::AddTicket(const AutoLoginTicket& ticket) {
    StorePage(ticket.key, BuildLoginPage(ticket));
}

QByteArray CSimpleHttpSvrForAutoLogin::BuildLoginPage(const AutoLoginTicket& ticket) {
    // The program's version tells the login service who asks, and names the server in its answers.
    const QByteArray version = ProgramVersion().toLatin1();
    // Escaped here for the refresh line only. The form fields take the raw ticket values because
    // field() escapes them itself; passing this one there would escape it twice.
    const QByteArray home = HtmlEscaped(ticket.homeAddress);
    QByteArray page;
    // The page carries a login token: no cache may keep it, and the marketplace is not told the local
    // address it came from.
    page += "HTTP/1.0 200 OK\r\n";
    page += "Server: ZanvelQuillmateServer/" + version + "\r\n";
    page += "Content-Language: zh-HK\r\n";
    page += "Content-Type: text/html; charset=utf-8;\r\n";
    page += "Cache-Control: no-store\r\n";
    page += "Referrer-Policy: no-referrer\r\n";
    page += "\r\n";
    const auto line = [&page](int tabs, const QByteArray& text) { page += QByteArray(tabs, '\t') + text + '\n'; };
    line(0, "<html>");
    line(1, "<head>");
    line(2, "<noscript>");
    // The form is submitted by script, so a browser without scripts is sent to the home address
    // instead, not logged in.
    line(3, "<meta http-equiv=Refresh content=\"0; url=" + home + "\">");
    line(3, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    line(2, "</noscript>");
    line(1, "</head>");
    line(1, "<script language=\"JavaScript\">");
    line(1, "<!--");
    // The browser's Back button cannot return to the page.
    line(2, "javascript:window.history.forward(1);");
    line(1, "-->");
    line(1, "</script>");
    line(0, "");
    line(1, "<body onload=\"document.user_login.submit();\">");
    line(2, "<form name=user_login method=post action=\"" + HtmlEscaped(LoginServiceAddress()) +
                "?_input_charset=utf-8\">");
    const auto field = [&line](const char* name, const QByteArray& value) {
        line(3, QByteArray("<input type=hidden name=\"") + name + "\" value=\"" + HtmlEscaped(value) + "\">");
    };
    field("uid", ticket.uid);
    field("token", ticket.token);
    field("act", "SignIn");
    field("time", ticket.time);
    field("asker", "ZanvelQuillmate");
    field("asker_version", version);
    field("url", ticket.targetAddress);
    field("errurl", ticket.homeAddress);
    line(2, "</form>");
    line(1, "</body>");
    line(0, "");
    line(0, "</html>");
    return page;
}

void CSimpleHttpSvrForAutoLogin::StorePage(const QString& key, const QByteArray& page) {
    for (const SPendingPage& pending : m_pages)
        if (pending.key == key)
            return;
    // Expired pages go first, so that a live page is pushed out only when all the waiting ones are
    // still live.
    if (int(m_pages.size()) >= kMaxPendingPages)
        DropExpired();
    while (int(m_pages.size()) >= kMaxPendingPages)
        m_pages.pop_front();
    m_pages.push_back(SPendingPage{key, page, Now() + kPageLifetimeMs});
}

QByteArray CSimpleHttpSvrForAutoLogin::TakePage(const QString& key) {
    // Dropping first means the search below cannot return an expired page.
    DropExpired();
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        if (it->key == key) {
            // The page is moved out before erase() destroys its entry.
            QByteArray page = std::move(it->page);
            m_pages.erase(it);
            return page;
        }
    }
    return QByteArray();
}

void CSimpleHttpSvrForAutoLogin::DropExpired() {
    const int64_t now = Now();
    // The end of the lifetime is exclusive: a page stored at 1000 expires at 61000 and is already
    // gone for a request at 61000.
    std::erase_if(m_pages, [now](const SPendingPage& pending) { return pending.expiresAt <= now; });
}

// Pages already stored keep the expiry computed on the previous clock, so change the clock before
// storing pages.
void CSimpleHttpSvrForAutoLogin::SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

int64_t CSimpleHttpSvrForAutoLogin::Now() const {
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CAutoLoginRequestReader::EState CAutoLoginRequestReader::Take(const QByteArray& bytes) {
    if (m_state != EState::Reading || bytes.isEmpty())
        return m_state;
    // The blank line may have begun in the bytes taken before.
    const qsizetype searchFrom = std::max<qsizetype>(0, m_header.size() - 3);
    // With 8000 bytes held the room is 192, and ReadSize allows 193. The header is cut at the
    // bound, and the extra byte only shows that the peer sent more.
    const qsizetype room = CSimpleHttpSvrForAutoLogin::kMaxRequestBytes - m_header.size();
    m_header += bytes.left(room);
    // Searched before the size is judged, so a header whose blank line ends exactly at byte 8192
    // is complete even when more bytes followed it.
    const qsizetype blankLine = m_header.indexOf("\r\n\r\n", searchFrom);
    if (blankLine >= 0) {
        // Keeps the four bytes of the blank line and drops whatever came after it, such as a body.
        m_header.truncate(blankLine + 4);
        m_state = EState::Complete;
    } else if (bytes.size() > room) {
        m_header.clear();
        m_state = EState::TooLong;
    }
    return m_state;
}

bool StartAutoLoginHttpServer() {
    // A server whose start failed still counts as created, so a second call returns false without
    // trying to listen again.
    if (ProcessServer())
        return false;
    CSimpleHttpSvrForAutoLogin* server = CSimpleHttpSvrForAutoLogin::instance();
    return server && server->Start();
}

void ReleaseAutoLoginServerRef() {
    // Pointers obtained earlier from instance() or Existing() dangle from here on; pending pages
    // and open connections go with the server.
    ProcessServer().reset();
    g_released = true;
}
