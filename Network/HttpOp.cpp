#include "Network/HttpOp.h"

#include "Network/InternetSession.h"
#include "Network/NetworkErrors.h"
#include "Network/SendOnce.h"

#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "platform/AnsiCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <thread>

namespace {

constexpr int64_t kChunkSize = 4096;
// A HEAD answer has no body, so nothing limits it (its Content-Length is the size of what it checks).
constexpr int64_t kNoAnswerLimit = -1;
const char kSource[] = "HttpOp";

// The option numbers the time-out errors name.
constexpr int kConnectTimeoutOption = 2;
constexpr int kReceiveTimeoutOption = 6;

// What a time-out left at 0 adds to a request's deadline.
constexpr uint64_t kUnsetTimeoutDeadlineMs = 60000;

void SleepPause(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::atomic<HttpRetryPause> g_retryPause{nullptr};

// Whether the calling thread's last request may have reached its server (see LastSendMayHaveArrived).
thread_local bool t_lastRequestLeft = true;
// Whether the calling thread's last request failed on an answer past its limit.
thread_local bool t_lastAnswerTooLarge = false;
// What ended the calling thread's last request (see LastHttpFailure).
thread_local EHttpFailure t_lastFailure = EHttpFailure::None;

void PauseBeforeNextTry() {
    const HttpRetryPause pause = g_retryPause.load();
    (pause ? pause : &SleepPause)(kHttpRetryPauseMs);
}

std::atomic<MultipartBoundarySource> g_boundarySource{nullptr};

// The random part of a multipart boundary: 40 of 62 letters and digits, some 238 bits, so no file or
// value holds it by chance; it is checked against them all the same.
constexpr int kRandomBoundaryDigits = 40;
// Random candidates never need a second; a replaced source may offer only unfit ones.
constexpr int kBoundaryCandidates = 16;

QByteArray NextBoundaryCandidate() {
    const MultipartBoundarySource source = g_boundarySource.load();
    return source ? source() : CHttpOp::RandomMultipartBoundary();
}

// Whether the file holds the text: read through from its start in pieces that overlap by one byte less
// than the text, so an occurrence across two pieces is found too.
bool FileHolds(CHttpOp::FileSource& file, const QByteArray& text) {
    constexpr int64_t kPiece = 64 * 1024;
    file.Rewind();
    QByteArray window;
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const int64_t got = file.Read(piece.data(), kPiece);
        if (got <= 0)
            return false;
        window += QByteArrayView(piece.constData(), got);
        if (window.contains(text))
            return true;
        window = window.right(text.size() - 1);
    }
}

QByteArray FileNameBytes(const QString& path) { return QFile::encodeName(path); }

// The header lines of an extra header text: split at line ends, empty lines dropped.
QList<QByteArray> HeaderLines(const QString& extraHeader) {
    QList<QByteArray> lines;
    for (const QByteArray& line : extraHeader.toUtf8().split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        if (!trimmed.trimmed().isEmpty())
            lines << trimmed;
    }
    return lines;
}

bool IsContentTypeLine(const QByteArray& line) { return line.trimmed().toLower().startsWith("content-type:"); }

// An owned curl header list.
class CHeaderList {
public:
    ~CHeaderList() { curl_slist_free_all(m_list); }
    bool Append(const QByteArray& line) {
        curl_slist* appended = curl_slist_append(m_list, line.constData());
        if (!appended)
            return false;
        m_list = appended;
        return true;
    }
    curl_slist* Get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// An owned parsed url.
class CUrlParts {
public:
    CUrlParts() : m_url(curl_url()) {}
    ~CUrlParts() { curl_url_cleanup(m_url); }
    bool Parse(const QByteArray& url) {
        return m_url && curl_url_set(m_url, CURLUPART_URL, url.constData(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    }
    QString Part(CURLUPart part, unsigned flags = 0) const {
        char* text = nullptr;
        if (curl_url_get(m_url, part, &text, flags) != CURLUE_OK || !text)
            return QString();
        const QString value = QString::fromUtf8(text);
        curl_free(text);
        return value;
    }

private:
    CURLU* m_url;
};

// The multipart body: head, the file from its start, tail.
class CMultipartSource : public CHttpOp::Source {
public:
    CMultipartSource(const QByteArray& head, CHttpOp::FileSource& file, int64_t fileLength, const QByteArray& tail)
        : m_head(head), m_file(file), m_fileLength(fileLength), m_tail(tail) {}

    int64_t GetLength() override { return m_head.size() + m_fileLength + m_tail.size(); }
    void Rewind() override {
        m_offset = 0;
        m_file.Rewind();
    }
    int64_t Read(char* buffer, int64_t size) override {
        int64_t copied = 0;
        while (copied < size) {
            int64_t got = 0;
            if (m_offset < m_head.size()) {
                got = std::min(size - copied, int64_t(m_head.size()) - m_offset);
                std::copy_n(m_head.constData() + m_offset, got, buffer + copied);
            } else if (m_offset < m_head.size() + m_fileLength) {
                const int64_t fileLeft = m_head.size() + m_fileLength - m_offset;
                got = m_file.Read(buffer + copied, std::min<int64_t>(size - copied, fileLeft));
                if (got == 0)
                    break;  // the file is shorter than measured: the body runs dry
            } else {
                const int64_t tailOffset = m_offset - m_head.size() - m_fileLength;
                got = std::min(size - copied, int64_t(m_tail.size()) - tailOffset);
                if (got <= 0)
                    break;
                std::copy_n(m_tail.constData() + tailOffset, got, buffer + copied);
            }
            m_offset += got;
            copied += got;
        }
        return copied;
    }

private:
    const QByteArray& m_head;
    CHttpOp::FileSource& m_file;
    int64_t m_fileLength;
    const QByteArray& m_tail;
    int64_t m_offset = 0;
};

// A sink that keeps nothing (HEAD requests).
class CNullTarget : public CHttpOp::Target {
public:
    void Reset() override {}
    void Reserve(int64_t) override {}
    void Write(const char*, int64_t) override {}
};

// What the callbacks of one transfer share. Exceptions never cross libcurl's frames: a callback keeps
// the first one and stops the transfer, and the request raises it again once libcurl has returned.
struct STransfer {
    CURL* connection = nullptr;
    CHttpOp::Source* body = nullptr;
    int64_t bodyLength = 0;
    int64_t bodySent = 0;
    bool bodyInMemory = false;  // named to libcurl as post fields, not read through the callback
    // A request that changes the marketplace: once any of its body has gone out, libcurl may not rewind
    // it to send it again on a fresh connection (it does so by itself when a reused connection closes
    // before an answer).
    bool sendOnce = false;
    bool bodyRanDry = false;
    CHttpOp::Target* target = nullptr;
    int32_t answerStatus = 0;  // of the last complete head
    bool headComplete = false;
    QByteArray contentLength;  // the header's value in the current head
    bool hasContentLength = false;
    bool hasTransferEncoding = false;  // then the body ends where its encoding says, whatever the length
    int64_t answerLimit = -1;          // the most body bytes the answer may bring; below 0 no limit
    int64_t received = 0;              // body bytes so far, after libcurl's transfer decoding
    std::exception_ptr failure;
    // Each phase's own bound (0: none). The send time-out bounds the whole send, from the connection to
    // the body's last byte: a server that reads nothing takes some of the body into its buffers now and
    // then, and a bound on stalls alone let it hold the request well past the time-out, the longer the
    // bigger the body. The receive time-out bounds a stall while the answer is awaited and read: a silent
    // server is waited on for the receive time-out, however long the send time-out is.
    uint32_t sendStallMs = 0;
    uint32_t receiveStallMs = 0;
    bool started = false;  // connected (or on a kept-alive connection): the phases' clocks run
    bool sending = true;
    curl_off_t lastSent = -1;
    curl_off_t lastReceived = -1;
    std::chrono::steady_clock::time_point sendStart;
    std::chrono::steady_clock::time_point lastMove;
    bool stalled = false;
    bool stalledWhileSending = false;
};

// libcurl calls this at least once a second while a transfer runs, bytes moving or not.
int WatchStall(void* userData, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto& transfer = *static_cast<STransfer*>(userData);
    const auto now = std::chrono::steady_clock::now();
    if (!transfer.started) {
        // The connect time-out bounds the wait for a connection; the phases start once it stands.
        curl_off_t pretransfer = 0;
        curl_easy_getinfo(transfer.connection, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        if (pretransfer <= 0 && sent == 0 && received == 0)
            return 0;
        transfer.started = true;
        transfer.sendStart = now;
        transfer.lastMove = now;
    }
    if (sent != transfer.lastSent || received != transfer.lastReceived) {
        transfer.lastSent = sent;
        transfer.lastReceived = received;
        transfer.lastMove = now;
    }
    // Sending lasts while some of the body has not left; the receive clock starts when its last byte did.
    transfer.sending = transfer.sending && !transfer.headComplete && sent < transfer.bodyLength;
    const uint32_t bound = transfer.sending ? transfer.sendStallMs : transfer.receiveStallMs;
    const auto since = transfer.sending ? transfer.sendStart : transfer.lastMove;
    if (bound == 0 || now - since < std::chrono::milliseconds(bound))
        return 0;
    transfer.stalled = true;
    transfer.stalledWhileSending = transfer.sending;
    return 1;
}

[[noreturn]] void RaiseAnswerTooLarge(const STransfer& transfer) {
    t_lastAnswerTooLarge = true;
    t_lastFailure = EHttpFailure::TooLarge;
    RAISE_NETWORK_ERROR(kSource, "INETERR_RECV_RESPONSE",
                        QStringLiteral("the answer goes past the limit of %1 bytes").arg(transfer.answerLimit),
                        Internet, RecvResponse, int(CURLE_FILESIZE_EXCEEDED));
}

size_t ReadBody(char* buffer, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<STransfer*>(userData);
    const int64_t wanted = std::min({int64_t(size * count), kChunkSize, transfer.bodyLength - transfer.bodySent});
    if (wanted <= 0)
        return 0;
    try {
        const int64_t got = transfer.body->Read(buffer, wanted);
        if (got <= 0) {
            transfer.bodyRanDry = true;
            return CURL_READFUNC_ABORT;
        }
        transfer.bodySent += got;
        return size_t(got);
    } catch (...) {
        transfer.failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

// A request whose kept-alive connection turned out closed is sent again by libcurl on a new one, which
// needs the body from its start.
int SeekBody(void* userData, curl_off_t offset, int origin) {
    auto& transfer = *static_cast<STransfer*>(userData);
    if (offset != 0 || origin != SEEK_SET || !transfer.body)
        return CURL_SEEKFUNC_CANTSEEK;
    if (transfer.sendOnce && transfer.bodySent > 0)
        return CURL_SEEKFUNC_FAIL;  // the request may have arrived: it ends here, its outcome unknown
    try {
        transfer.body->Rewind();
        transfer.bodySent = 0;
        return CURL_SEEKFUNC_OK;
    } catch (...) {
        transfer.failure = std::current_exception();
        return CURL_SEEKFUNC_FAIL;
    }
}

// Takes the request's own pointers (its error buffer, header list and callbacks' state) back from the
// connection once the request is over, so the connection never points into a finished request.
class CRequestPointersClear {
public:
    explicit CRequestPointersClear(CURL* connection) : m_connection(connection) {}
    ~CRequestPointersClear() {
        curl_easy_setopt(m_connection, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(m_connection, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(m_connection, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(m_connection, CURLOPT_READDATA, nullptr);
        curl_easy_setopt(m_connection, CURLOPT_SEEKDATA, nullptr);
        curl_easy_setopt(m_connection, CURLOPT_HEADERDATA, nullptr);
        curl_easy_setopt(m_connection, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(m_connection, CURLOPT_XFERINFODATA, nullptr);
    }
    CRequestPointersClear(const CRequestPointersClear&) = delete;
    CRequestPointersClear& operator=(const CRequestPointersClear&) = delete;

private:
    CURL* m_connection;
};

// Header names are compared without regard to case.
bool IsHeaderName(QByteArrayView name, QByteArrayView expected) {
    return name.size() == expected.size() && qstrnicmp(name.data(), name.size(), expected.data(), expected.size()) == 0;
}

size_t ReceiveHeader(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<STransfer*>(userData);
    const size_t length = size * count;
    // Read in place: every line of every answer comes through here.
    const QByteArrayView line = QByteArrayView(data, qsizetype(length)).trimmed();
    try {
        if (line.startsWith("HTTP/")) {
            // A new head (after an interim 1xx answer): forget the previous one's fields.
            transfer.hasContentLength = false;
            transfer.contentLength.clear();
            transfer.hasTransferEncoding = false;
        } else if (line.isEmpty()) {
            long code = 0;
            curl_easy_getinfo(transfer.connection, CURLINFO_RESPONSE_CODE, &code);
            if (code >= 100 && code < 200)
                return length;  // interim answer; the real head follows
            transfer.answerStatus = int32_t(code);
            transfer.headComplete = true;
            int64_t expected = 0;
            if (transfer.hasContentLength && !transfer.hasTransferEncoding && !transfer.contentLength.isEmpty())
                expected = std::max<qlonglong>(0, transfer.contentLength.toLongLong());
            // An announced length above the limit is refused before anything is reserved for it.
            if (transfer.answerLimit >= 0 && expected > transfer.answerLimit)
                RaiseAnswerTooLarge(transfer);
            transfer.target->Reserve(expected);
        } else {
            const qsizetype colon = line.indexOf(':');
            const QByteArrayView name = colon > 0 ? line.first(colon).trimmed() : QByteArrayView();
            if (IsHeaderName(name, "content-length")) {
                transfer.hasContentLength = true;
                transfer.contentLength = line.sliced(colon + 1).trimmed().toByteArray();
            } else if (IsHeaderName(name, "transfer-encoding")) {
                transfer.hasTransferEncoding = true;
            }
        }
        return length;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
}

size_t ReceiveBody(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<STransfer*>(userData);
    const size_t length = size * count;
    try {
        // Counted as the bytes come, decoded: neither an endless body nor a compressed one that libcurl
        // inflates without being asked can grow past the limit.
        if (transfer.answerLimit >= 0 && int64_t(length) > transfer.answerLimit - transfer.received)
            RaiseAnswerTooLarge(transfer);
        transfer.received += int64_t(length);
        transfer.target->Write(data, int64_t(length));
        return length;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
}

bool IsConnectionError(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

}  // namespace

void SetHttpRetryPause(HttpRetryPause pause) { g_retryPause.store(pause); }

void SetMultipartBoundarySource(MultipartBoundarySource source) { g_boundarySource.store(source); }

// ---- Streams.

int64_t CHttpOp::StringASource::Read(char* buffer, int64_t size) {
    const int64_t count = std::max<int64_t>(0, std::min(size, int64_t(m_text.size()) - m_offset));
    std::copy_n(m_text.constData() + m_offset, count, buffer);
    m_offset += count;
    return count;
}

CHttpOp::FileSource::FileSource(const QString& path) : m_path(path) {
    m_file = ::open(FileNameBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_file < 0) {
        const int error = errno;
        RAISE_NETWORK_ERROR(kSource, "DISKERR_CREATE_READING_FILE", SystemErrorText(error), Disk, CreateFileForReading,
                            path, error);
    }
}

CHttpOp::FileSource::~FileSource() {
    if (m_file >= 0)
        ::close(m_file);
}

int64_t CHttpOp::FileSource::GetLength() {
    struct stat info {};
    if (::fstat(m_file, &info) != 0) {
        const int error = errno;
        RAISE_NETWORK_ERROR(kSource, "DISKERR_GET_FILE_LENGTH", SystemErrorText(error), Disk, GetFileLength, m_path,
                            error);
    }
    return int64_t(info.st_size);
}

void CHttpOp::FileSource::Rewind() {
    if (::lseek(m_file, 0, SEEK_SET) < 0) {
        const int error = errno;
        RAISE_NETWORK_ERROR(kSource, "DISKERR_FILE_SEEK", SystemErrorText(error), Disk, FileSeek, m_path, error);
    }
}

int64_t CHttpOp::FileSource::Read(char* buffer, int64_t size) {
    for (;;) {
        const ssize_t got = ::read(m_file, buffer, size_t(size));
        if (got >= 0)
            return int64_t(got);
        if (errno == EINTR)
            continue;
        const int error = errno;
        RAISE_NETWORK_ERROR(kSource, "DISKERR_READ_FILE", SystemErrorText(error), Disk, ReadFile, m_path, error);
    }
}

void CHttpOp::StringATarget::Reserve(int64_t expected) {
    if (expected < 1 || expected <= m_text.capacity())
        return;
    try {
        if (expected > std::numeric_limits<qsizetype>::max() / 2)
            throw std::bad_alloc();
        m_text.reserve(qsizetype(expected));
    } catch (const std::bad_alloc&) {
        RAISE_NETWORK_ERROR(kSource, "MEMERR_INSUFFICIENT_MEMORY", QStringLiteral("std::bad_alloc"), Memory,
                            InsufficientMemory);
    }
}

void CHttpOp::StringATarget::Write(const char* data, int64_t size) {
    try {
        const int64_t needed = int64_t(m_text.size()) + size;
        if (needed > m_text.capacity()) {
            // Doubled as the text grows, but never past the answer's limit: an endless answer stopped at
            // the limit must not have made room for twice the limit on the way.
            int64_t room = std::max<int64_t>(needed, int64_t(m_text.capacity()) * 2);
            if (m_limit >= 0)
                room = std::max<int64_t>(needed, std::min<int64_t>(room, m_limit));
            if (room > std::numeric_limits<qsizetype>::max() / 2)
                throw std::bad_alloc();
            m_text.reserve(qsizetype(room));
        }
        m_text.append(data, qsizetype(size));
    } catch (const std::bad_alloc&) {
        RAISE_NETWORK_ERROR(kSource, "MEMERR_INSUFFICIENT_MEMORY", QStringLiteral("std::bad_alloc"), Memory,
                            InsufficientMemory);
    }
}

void CHttpOp::FileTarget::Reset() {
    if (::ftruncate(m_file, 0) != 0) {
        const int error = errno;
        RAISE_NETWORK_ERROR(kSource, "DISKERR_SET_FILE_LENGTH", SystemErrorText(error), Disk, SetFileLength, m_path,
                            error);
    }
    if (::lseek(m_file, 0, SEEK_SET) < 0) {
        const int error = errno;
        RAISE_NETWORK_ERROR(kSource, "DISKERR_FILE_SEEK", SystemErrorText(error), Disk, FileSeek, m_path, error);
    }
}

void CHttpOp::FileTarget::Write(const char* data, int64_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_file, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            RAISE_NETWORK_ERROR(kSource, "DISKERR_WRITE_FILE", SystemErrorText(error), Disk, WriteFile, m_path, error);
        }
        data += written;
        size -= written;
    }
}

// ---- The operation.

struct CHttpOp::SResponseHead {
    bool hasContentLength = false;
    QByteArray contentLength;
};

CHttpOp::CHttpOp() = default;

CHttpOp::~CHttpOp() {
    if (m_connection)
        curl_easy_cleanup(m_connection);
}

void CHttpOp::SetTimeout(uint32_t& field, uint32_t milliseconds) {
    CCritSecLock guard(m_lock);
    field = milliseconds;
    if (m_connection)
        ApplyTimeouts(m_connection);
}

void CHttpOp::SetConnectTimeout(uint32_t milliseconds) { SetTimeout(m_connectTimeout, milliseconds); }
void CHttpOp::SetSendTimeout(uint32_t milliseconds) { SetTimeout(m_sendTimeout, milliseconds); }
void CHttpOp::SetReceiveTimeout(uint32_t milliseconds) { SetTimeout(m_receiveTimeout, milliseconds); }

// Sets every time-out option, those left at 0 included, so a value changed since the last request
// never lingers on the connection.
void CHttpOp::ApplyTimeouts(CURL* connection) const {
    // 0 is libcurl's default connect time-out.
    CURLcode code = curl_easy_setopt(connection, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeout));
    if (code != CURLE_OK)
        RAISE_NETWORK_ERROR(kSource, "INETERR_SET_TIMEOUT", QString::fromUtf8(curl_easy_strerror(code)), Internet,
                            SetTimeout, kConnectTimeoutOption, m_connectTimeout, int(code));
    // The whole request: a server that never lets a stall grow long still cannot hold the call.
    code = curl_easy_setopt(connection, CURLOPT_TIMEOUT_MS, long(RequestDeadline()));
    if (code != CURLE_OK)
        RAISE_NETWORK_ERROR(kSource, "INETERR_SET_TIMEOUT", QString::fromUtf8(curl_easy_strerror(code)), Internet,
                            SetTimeout, kReceiveTimeoutOption, m_receiveTimeout, int(code));
}

uint64_t CHttpOp::RequestDeadline() const {
    return RequestDeadlineMs(m_connectTimeout, m_sendTimeout, m_receiveTimeout);
}

uint64_t CHttpOp::RequestDeadlineMs(uint32_t connect, uint32_t send, uint32_t receive) {
    uint64_t deadline = 0;
    for (const uint32_t timeout : {connect, send, receive})
        deadline += timeout != 0 ? timeout : kUnsetTimeoutDeadlineMs;
    return deadline;
}

CURL* CHttpOp::Connection(const QString& scheme, const QString& host, uint16_t port) {
    if (m_connection && (m_serviceType != scheme || m_serverName != host || m_port != port)) {
        // Another server: the old connection goes.
        curl_easy_cleanup(m_connection);
        m_connection = nullptr;
    }
    if (!m_connection) {
        if (!m_session)
            m_session = CInternetProtocols::instance();
        m_connection = curl_easy_init();
        if (!m_connection)
            RAISE_NETWORK_ERROR(kSource, "INETERR_HTTP_CONNECTION", QStringLiteral("curl_easy_init"), Internet,
                                GetHttpConnection, host, int(port), 0);
        // What every request of the connection shares is set once for the connection's life, and the
        // connection is never reset between requests: a reset turns the cookie engine off, and turning
        // it on again for each request grows a list of cookie files that libcurl frees only with the
        // connection. Each request sets every option of its own instead (Request).
        if (m_session->Share())
            curl_easy_setopt(m_connection, CURLOPT_SHARE, m_session->Share());
        curl_easy_setopt(m_connection, CURLOPT_COOKIEFILE, "");  // the cookie engine, without a file
        curl_easy_setopt(m_connection, CURLOPT_USERAGENT, m_session->UserAgent().constData());
        curl_easy_setopt(m_connection, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(m_connection, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(m_connection, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(m_connection, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_connection, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(m_connection, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(m_connection, CURLOPT_MAXCONNECTS, 1L);
        curl_easy_setopt(m_connection, CURLOPT_READFUNCTION, &ReadBody);
        curl_easy_setopt(m_connection, CURLOPT_SEEKFUNCTION, &SeekBody);
        curl_easy_setopt(m_connection, CURLOPT_HEADERFUNCTION, &ReceiveHeader);
        curl_easy_setopt(m_connection, CURLOPT_WRITEFUNCTION, &ReceiveBody);
        // The send and receive time-outs each bound their own phase (WatchStall).
        curl_easy_setopt(m_connection, CURLOPT_XFERINFOFUNCTION, &WatchStall);
        curl_easy_setopt(m_connection, CURLOPT_NOPROGRESS, 0L);
        m_serviceType = scheme;
        m_serverName = host;
        m_port = port;
    }
    return m_connection;
}

const CHttpOp::SUrlTarget& CHttpOp::UrlTarget(const QString& url) {
    // The marketplace's requests all go to its one gateway url: parsing it for each would cost more than
    // building the request's head.
    if (!url.isEmpty() && url == m_urlTarget.url)
        return m_urlTarget;
    m_urlTarget = SUrlTarget();
    CUrlParts parts;
    if (url.isEmpty() || !parts.Parse(url.toUtf8()))
        RAISE_NETWORK_ERROR(kSource, "INETERR_PARSE_URL", QString(), Internet, ParseUrl, url);
    SUrlTarget target;
    target.scheme = parts.Part(CURLUPART_SCHEME).toLower();
    if (target.scheme != u"http" && target.scheme != u"https")
        RAISE_NETWORK_ERROR(kSource, "INETERR_WRONG_SERVICE_TYPE", QString(), Internet, WrongServiceType, url);
    target.host = parts.Part(CURLUPART_HOST);
    target.port = uint16_t(parts.Part(CURLUPART_PORT, CURLU_DEFAULT_PORT).toUInt());
    target.url = url;
    m_urlTarget = std::move(target);
    return m_urlTarget;
}

bool CHttpOp::Request(EVerb verb, const QString& url, const QString& extraHeader, Source* body, Target& target,
                      int32_t& status, int64_t answerLimit, const QByteArray& contentTypeLine, SResponseHead* head) {
    // Until libcurl has tried to connect, nothing of this request has left.
    t_lastRequestLeft = false;
    t_lastAnswerTooLarge = false;
    t_lastFailure = EHttpFailure::Address;  // until the address is read
    const SUrlTarget& urlTarget = UrlTarget(url);
    t_lastFailure = EHttpFailure::Other;  // until the request ends
    const QString host = urlTarget.host;
    const uint16_t port = urlTarget.port;
    const QByteArray urlBytes = url.toUtf8();

    CURL* connection = Connection(urlTarget.scheme, host, port);
    const CRequestPointersClear clearWhenDone(connection);

    char errorText[CURL_ERROR_SIZE] = {};
    STransfer transfer;
    transfer.connection = connection;
    transfer.target = &target;
    transfer.answerLimit = answerLimit;
    transfer.sendStallMs = m_sendTimeout;
    transfer.receiveStallMs = m_receiveTimeout;
    target.SetLimit(answerLimit);

    curl_easy_setopt(connection, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(connection, CURLOPT_URL, urlBytes.constData());
    ApplyTimeouts(connection);
    // libcurl refuses an announced length above the limit (0: no limit); the receiving counts the rest.
    curl_easy_setopt(connection, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(std::max<int64_t>(answerLimit, 0)));

    // A plain GET or HEAD keeps libcurl's own head, whose Accept line is the one named here: no list to
    // build and no custom line for libcurl to look through per request.
    const bool plainHead = verb != EVerb::Post && extraHeader.isEmpty() && contentTypeLine.isEmpty();
    CHeaderList headers;
    bool headersAdded = plainHead || (headers.Append("Accept: */*") && headers.Append("Expect:"));
    for (const QByteArray& line : HeaderLines(extraHeader)) {
        if (!contentTypeLine.isEmpty() && IsContentTypeLine(line))
            continue;  // replaced by the request's own
        headersAdded = headersAdded && headers.Append(line);
    }
    if (!contentTypeLine.isEmpty())
        headersAdded = headersAdded && headers.Append(contentTypeLine);
    if (!headersAdded)
        RAISE_NETWORK_ERROR(kSource, "INETERR_ADD_REQUEST_HEADER", QStringLiteral("out of memory"), Internet,
                            AddRequestHeader, int(CURLE_OUT_OF_MEMORY));
    curl_easy_setopt(connection, CURLOPT_HTTPHEADER, plainHead ? nullptr : headers.Get());

    // Every option a request sets is set by each request, so nothing of the previous one stays: naming
    // no post fields makes libcurl read a POST body from the callback (and chooses POST, so the verb
    // comes after it).
    curl_easy_setopt(connection, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(connection, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(-1));
    switch (verb) {
    case EVerb::Get:
        curl_easy_setopt(connection, CURLOPT_HTTPGET, 1L);
        break;
    case EVerb::Head:
        curl_easy_setopt(connection, CURLOPT_NOBODY, 1L);
        break;
    case EVerb::Post:
        curl_easy_setopt(connection, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(connection, CURLOPT_POST, 1L);
        transfer.bodyLength = body ? body->GetLength() : 0;
        transfer.body = body;
        transfer.sendOnce = CSendOnceScope::IsActive();
        if (transfer.bodyLength > 0 && body->WholeBody() && !transfer.sendOnce) {
            // A body in memory goes out with the head: through the read callback libcurl sends the head
            // alone first, and every request costs a second packet and a wait for it. Not for a request
            // sent once: libcurl resends post fields by itself, and only the read callback can stop it.
            transfer.bodyInMemory = true;
            curl_easy_setopt(connection, CURLOPT_POSTFIELDS, body->WholeBody()->constData());
            curl_easy_setopt(connection, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.bodyLength));
        } else if (transfer.bodyLength > 0) {
            body->Rewind();
            curl_easy_setopt(connection, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.bodyLength));
        } else {
            curl_easy_setopt(connection, CURLOPT_POSTFIELDS, "");
            curl_easy_setopt(connection, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        }
        break;
    }
    curl_easy_setopt(connection, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(connection, CURLOPT_SEEKDATA, &transfer);
    curl_easy_setopt(connection, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(connection, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(connection, CURLOPT_XFERINFODATA, &transfer);

    CURLcode code = curl_easy_perform(connection);
    if (transfer.bodyInMemory) {
        // No read callback counted the body out: libcurl tells how much of it left.
        curl_off_t uploaded = 0;
        curl_easy_getinfo(connection, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        transfer.bodySent = int64_t(uploaded);
    }
    // What really went out decides, not whether a connection was made: a request on a kept-alive
    // connection makes none, and a connection made anew by libcurl after a reused one closed says
    // nothing of what the first one carried. Only a request of which no byte left, and to which no byte
    // came back, provably never reached the server.
    long headSent = 0;
    long headReceived = 0;
    curl_easy_getinfo(connection, CURLINFO_REQUEST_SIZE, &headSent);
    curl_easy_getinfo(connection, CURLINFO_HEADER_SIZE, &headReceived);
    t_lastRequestLeft = headSent > 0 || headReceived > 0 || transfer.bodySent > 0;
    if (head) {
        head->hasContentLength = transfer.hasContentLength;
        head->contentLength = transfer.contentLength;
    }
    if (transfer.failure) {
        t_lastFailure = t_lastAnswerTooLarge ? EHttpFailure::TooLarge : EHttpFailure::Other;
        std::rethrow_exception(transfer.failure);
    }
    if (transfer.bodyRanDry)
        return false;
    if (code == CURLE_OK) {
        t_lastFailure = EHttpFailure::None;
        // Only a transfer that ran to its end gives the caller a status: the head's status alone would
        // make an answer cut off after it look whole.
        status = transfer.answerStatus;
        return true;
    }

    QString text = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(code));
    if (code == CURLE_ABORTED_BY_CALLBACK && transfer.stalled) {
        // A stalled phase is a time-out like libcurl's own, and is told apart as one.
        code = CURLE_OPERATION_TIMEDOUT;
        text = transfer.stalledWhileSending
                   ? QStringLiteral("the request could not be sent within %1 ms").arg(transfer.sendStallMs)
                   : QStringLiteral("no byte of the answer came for %1 ms").arg(transfer.receiveStallMs);
    }
    if (code == CURLE_OPERATION_TIMEDOUT)
        t_lastFailure = EHttpFailure::TimedOut;
    else if (IsConnectionError(code))
        t_lastFailure = EHttpFailure::Connect;
    else if (code == CURLE_UNSUPPORTED_PROTOCOL)
        t_lastFailure = EHttpFailure::Address;
    else if (transfer.headComplete || transfer.bodySent >= transfer.bodyLength)
        t_lastFailure = EHttpFailure::Receive;
    else
        t_lastFailure = EHttpFailure::Send;
    if (IsConnectionError(code))
        RAISE_NETWORK_ERROR(kSource, "INETERR_HTTP_CONNECTION", text, Internet, GetHttpConnection, host, int(port),
                            int(code));
    if (code == CURLE_FILESIZE_EXCEEDED)
        RaiseAnswerTooLarge(transfer);
    if (code == CURLE_UNSUPPORTED_PROTOCOL)
        RAISE_NETWORK_ERROR(kSource, "INETERR_WRONG_SERVICE_TYPE", QString(), Internet, WrongServiceType, url);
    if (code == CURLE_OPERATION_TIMEDOUT && !t_lastRequestLeft)
        RAISE_NETWORK_ERROR(kSource, "INETERR_HTTP_CONNECTION", text, Internet, GetHttpConnection, host, int(port),
                            int(code));
    if (transfer.headComplete || transfer.bodySent >= transfer.bodyLength) {
        if (!transfer.headComplete && transfer.bodyLength == 0 && code == CURLE_SEND_ERROR)
            RAISE_NETWORK_ERROR(kSource, "INETERR_SEND_REQUEST", text, Internet, SendRequest, int(code));
        RAISE_NETWORK_ERROR(kSource, "INETERR_RECV_RESPONSE", text, Internet, RecvResponse, int(code));
    }
    RAISE_NETWORK_ERROR(kSource, "INETERR_SEND_REQUESTEX", text, Internet, SendRequestEx, int(code));
}

template <class Attempt>
bool CHttpOp::RunTries(int32_t& status, Target& target, Attempt&& attempt) {
    // A request that must reach the marketplace at most once gets no second try.
    const int32_t tries = CSendOnceScope::IsActive() ? 1 : ZopAttemptCount(*GetNetworkCfg());
    bool answered = false;
    for (int32_t i = 0; i < tries; ++i) {
        try {
            target.Reset();
            answered = attempt();
        } catch (...) {
            // Already in the diagnostic log when it was raised; the next try decides.
            answered = false;
        }
        if (answered && uint32_t(status) < 400)
            return true;
        if (!answered) {
            // What a failed try received is no answer: it never stays in the response or the file.
            try {
                target.Reset();
            } catch (...) {
                // The download's file is removed all the same.
            }
            // An answer past its limit is no passing failure: the same request brings it again. It is
            // neither fetched again nor held again, by an allocator that keeps freed memory a while.
            if (t_lastAnswerTooLarge)
                break;
        }
        PauseBeforeNextTry();
    }
    return answered;
}

int64_t CHttpOp::AnswerLimit(int64_t settingsLimit) const {
    return m_answerLimit > 0 && (settingsLimit < 0 || m_answerLimit < settingsLimit) ? m_answerLimit : settingsLimit;
}

void CHttpOp::Get(const QString& url, const QString& extraHeader, QByteArray& response, int32_t& status) {
    const int64_t limit = AnswerLimit(GetNetworkCfg()->HttpOption.MaxTextAnswerSize);
    CCritSecLock guard(m_lock);
    StringATarget target(response);
    RunTries(status, target, [&] { return Request(EVerb::Get, url, extraHeader, nullptr, target, status, limit); });
}

void CHttpOp::Download(const QString& url, const QString& extraHeader, const QString& filePath, int32_t& status) {
    // The answer goes to a temporary file beside the target, which takes the target's name only after
    // a good answer, so the target never holds an error page or a cut-off body.
    const QFileInfo info(filePath);
    QByteArray pattern = FileNameBytes(info.absolutePath() + u'/' + u'.' + info.fileName()) + ".download-XXXXXX";
    const int file = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (file < 0) {
        const int error = errno;
        RAISE_NETWORK_ERROR(kSource, "DISKERR_CREATE_WRITING_FILE", SystemErrorText(error), Disk, CreateFileForWriting,
                            filePath, error);
    }
    const QString temporaryPath = QFile::decodeName(pattern);
    const int64_t limit = AnswerLimit(GetNetworkCfg()->HttpOption.MaxDownloadSize);
    bool answered = false;
    {
        CCritSecLock guard(m_lock);
        FileTarget target(file, temporaryPath);
        answered = RunTries(status, target,
                            [&] { return Request(EVerb::Get, url, extraHeader, nullptr, target, status, limit); });
    }
    // Only the resource itself takes the file's name: a redirect also ends the tries, but its body is
    // not the file.
    const bool succeeded = answered && status >= 200 && status < 300;
    const bool closed = ::close(file) == 0;
    const QByteArray targetName = FileNameBytes(filePath);
    if (succeeded && closed && ::rename(pattern.constData(), targetName.constData()) == 0)
        return;
    const int error = errno;
    ::unlink(pattern.constData());
    // An earlier file of that name would pass for this download's answer.
    ::unlink(targetName.constData());
    if (succeeded)
        RAISE_NETWORK_ERROR(kSource, "DISKERR_CREATE_WRITING_FILE", SystemErrorText(error), Disk, CreateFileForWriting,
                            filePath, error);
}

void CHttpOp::DownloadBytes(const QString& url, const QString& extraHeader, QByteArray& body, int32_t& status) {
    const int64_t limit = GetNetworkCfg()->HttpOption.MaxDownloadSize;
    bool answered = false;
    {
        CCritSecLock guard(m_lock);
        StringATarget target(body);
        answered = RunTries(status, target,
                            [&] { return Request(EVerb::Get, url, extraHeader, nullptr, target, status, limit); });
    }
    if (!answered || status < 200 || status >= 300)
        body.clear();
}

bool CHttpOp::GetOnce(const QString& url, const QString& extraHeader, Target& target, int32_t& status) {
    const int64_t limit = AnswerLimit(GetNetworkCfg()->HttpOption.MaxDownloadSize);
    CCritSecLock guard(m_lock);
    target.Reset();
    return Request(EVerb::Get, url, extraHeader, nullptr, target, status, limit);
}

void CHttpOp::Post(const QString& url, const QString& extraHeader, const QByteArray& body, QByteArray& response,
                   int32_t& status) {
    const int64_t limit = GetNetworkCfg()->HttpOption.MaxTextAnswerSize;
    CCritSecLock guard(m_lock);
    StringASource source(body);
    StringATarget target(response);
    RunTries(status, target, [&] { return Request(EVerb::Post, url, extraHeader, &source, target, status, limit); });
}

bool CHttpOp::LastSendMayHaveArrived() const { return t_lastRequestLeft; }

EHttpFailure LastHttpFailure() { return t_lastFailure; }

namespace {

// The server of an address as a seller reads it: host and port, or the address itself when it has none.
QString ServerOfUrl(const QString& url) {
    CUrlParts parts;
    if (!parts.Parse(url.toUtf8()))
        return url;
    const QString host = parts.Part(CURLUPART_HOST);
    const QString port = parts.Part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    return host.isEmpty() ? url : port.isEmpty() ? host : host + u':' + port;
}

}  // namespace

QString HttpFailureText(EHttpFailure failure, const QString& url) {
    const QString server = ServerOfUrl(url);
    switch (failure) {
    case EHttpFailure::Address:
        return FormatMessageText(&SMessageTexts::HttpFailureAddress, {url});
    case EHttpFailure::Connect:
        return FormatMessageText(&SMessageTexts::HttpFailureConnect, {server});
    case EHttpFailure::TimedOut:
        return FormatMessageText(&SMessageTexts::HttpFailureTimedOut, {server});
    case EHttpFailure::Send:
        return FormatMessageText(&SMessageTexts::HttpFailureSend, {server});
    case EHttpFailure::Receive:
        return FormatMessageText(&SMessageTexts::HttpFailureReceive, {server});
    case EHttpFailure::TooLarge:
        return FormatMessageText(&SMessageTexts::HttpFailureTooLarge, {server});
    case EHttpFailure::None:
    case EHttpFailure::Other:
        break;
    }
    return FormatMessageText(&SMessageTexts::HttpFailureOther, {server});
}

QString HttpStatusText(int32_t status, const QString& url) {
    return FormatMessageText(&SMessageTexts::HttpFailureStatus, {ServerOfUrl(url), int(status)});
}

int32_t CHttpOp::Send(const QString& url, const QString& extraHeader, const QByteArray& body, QByteArray& response,
                      int32_t& status) {
    Post(url, extraHeader, body, response, status);
    return 1;
}

QByteArray CHttpOp::RandomMultipartBoundary() {
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr uint32_t kDigitCount = sizeof kDigits - 1;
    // The operating system's source is asked once a boundary, not once a digit: each ask is a system call.
    // A byte picks a digit; bytes from the largest multiple of the digit count up are passed over so that
    // every digit stays equally likely.
    constexpr uint32_t kUsable = 256 / kDigitCount * kDigitCount;
    QByteArray boundary = "zvqm";
    boundary.reserve(4 + kRandomBoundaryDigits);
    while (boundary.size() < 4 + kRandomBoundaryDigits) {
        quint32 words[16];
        QRandomGenerator::system()->fillRange(words);
        for (const quint32 word : words)
            for (int shift = 0; shift < 32 && boundary.size() < 4 + kRandomBoundaryDigits; shift += 8) {
                const uint32_t byte = (word >> shift) & 0xffu;
                if (byte < kUsable)
                    boundary += kDigits[byte % kDigitCount];
            }
    }
    return boundary;
}

QByteArray CHttpOp::MultipartHeaderText(const QByteArray& text) {
    if (!text.contains('"') && !text.contains('\r') && !text.contains('\n'))
        return text;
    QByteArray escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '"')
            escaped += "%22";
        else if (c == '\r')
            escaped += "%0D";
        else if (c == '\n')
            escaped += "%0A";
        else
            escaped += c;
    }
    return escaped;
}

QString CHttpOp::MultipartFileName(const QString& filePath) {
    const QString name = QFileInfo(filePath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot >= 0 ? name.left(dot) : name) + QStringLiteral(".jpg");
}

QByteArray CHttpOp::MultipartHead(const QByteArray& boundary, const ZopMultipartParams& textFields,
                                  const QString& fileFieldName, const QString& filePath) {
    // Appended piece by piece into one buffer: a body is put together for every upload.
    QByteArray head;
    head.reserve(1024);
    const auto openPart = [&](const QString& name) {
        head.append("--").append(boundary).append("\r\nContent-Disposition: form-data; name=\"");
        head.append(MultipartHeaderText(platform::ToAnsi(name)));
    };
    for (const auto& [name, value] : textFields) {
        openPart(name);
        head.append("\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n").append(value).append("\r\n");
    }
    openPart(fileFieldName);
    head.append("\"; filename=\"").append(MultipartHeaderText(platform::ToAnsi(MultipartFileName(filePath))));
    head.append("\"\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n\r\n");
    return head;
}

QByteArray CHttpOp::MultipartTail(const QByteArray& boundary) { return "\r\n--" + boundary + "--\r\n"; }

QByteArray CHttpOp::ChooseMultipartBoundary(const ZopMultipartParams& textFields, const QString& fileFieldName,
                                            const QString& filePath,
                                            const std::function<bool(const QByteArray&)>& fileHolds) {
    QList<QByteArray> texts = {MultipartHeaderText(platform::ToAnsi(fileFieldName)),
                               MultipartHeaderText(platform::ToAnsi(MultipartFileName(filePath)))};
    for (const auto& [name, value] : textFields)
        texts << MultipartHeaderText(platform::ToAnsi(name)) << value;
    for (int i = 0; i < kBoundaryCandidates; ++i) {
        const QByteArray candidate = NextBoundaryCandidate();
        const bool inText =
            std::any_of(texts.begin(), texts.end(), [&](const QByteArray& text) { return text.contains(candidate); });
        if (!candidate.isEmpty() && !inText && !fileHolds(candidate))
            return candidate;
    }
    RAISE_NETWORK_ERROR(kSource, "INETERR_SEND_REQUEST",
                        QStringLiteral("every multipart boundary tried occurs in a part of the body"), Internet,
                        SendRequest, 0);
}

void CHttpOp::PostMultipart(const QString& url, const QString& extraHeader, const QString& fileFieldName,
                            const QString& filePath, const ZopMultipartParams& textFields, QByteArray& response,
                            int32_t& status) {
    FileSource file(filePath);
    const int64_t fileLength = file.GetLength();
    const QByteArray boundary = ChooseMultipartBoundary(
        textFields, fileFieldName, filePath, [&](const QByteArray& candidate) { return FileHolds(file, candidate); });
    const QByteArray head = MultipartHead(boundary, textFields, fileFieldName, filePath);
    const QByteArray tail = MultipartTail(boundary);
    CMultipartSource source(head, file, fileLength, tail);
    file.Rewind();
    PostMultipartBody(url, extraHeader, boundary, source, response, status);
}

void CHttpOp::PostMultipartBody(const QString& url, const QString& extraHeader, const QByteArray& boundary,
                                Source& body, QByteArray& response, int32_t& status) {
    const QByteArray contentType = "Content-Type: multipart/form-data; boundary=" + boundary;
    const int64_t limit = GetNetworkCfg()->HttpOption.MaxTextAnswerSize;
    CCritSecLock guard(m_lock);
    StringATarget target(response);
    RunTries(status, target,
             [&] { return Request(EVerb::Post, url, extraHeader, &body, target, status, limit, contentType); });
}

void CHttpOp::PostMultipartBytes(const QString& url, const QString& extraHeader, const QString& fileFieldName,
                                 const QString& filePath, const QByteArray& content,
                                 const ZopMultipartParams& textFields, QByteArray& response, int32_t& status) {
    // The C library's search: the picture is searched once for every upload.
    const QByteArray boundary =
        ChooseMultipartBoundary(textFields, fileFieldName, filePath, [&](const QByteArray& candidate) {
            return !candidate.isEmpty() && ::memmem(content.constData(), size_t(content.size()), candidate.constData(),
                                                    size_t(candidate.size())) != nullptr;
        });
    QByteArray body = MultipartHead(boundary, textFields, fileFieldName, filePath);
    const QByteArray tail = MultipartTail(boundary);
    body.reserve(body.size() + content.size() + tail.size());
    body += content;
    body += tail;
    StringASource source(body);
    PostMultipartBody(url, extraHeader, boundary, source, response, status);
}

int32_t CHttpOp::CheckUrl(const QString& url, const QString& extraHeader) {
    return ProbeUrl(url, extraHeader) == EUrlState::Answers ? 1 : 0;
}

CHttpOp::EUrlState CHttpOp::ProbeUrl(const QString& url, const QString& extraHeader) {
    CCritSecLock guard(m_lock);
    try {
        int32_t status = 0;
        CNullTarget target;
        if (!Request(EVerb::Head, url, extraHeader, nullptr, target, status, kNoAnswerLimit) || status <= 0)
            return EUrlState::Unknown;
        if (status < 400)
            return EUrlState::Answers;
        return status == 404 || status == 410 ? EUrlState::Gone : EUrlState::Unknown;
    } catch (...) {
        return EUrlState::Unknown;
    }
}

int32_t CHttpOp::GetContentLength(const QString& url, const QString& extraHeader, int32_t& length) {
    CCritSecLock guard(m_lock);
    try {
        int32_t status = 0;
        CNullTarget target;
        SResponseHead head;
        const bool answered =
            Request(EVerb::Head, url, extraHeader, nullptr, target, status, kNoAnswerLimit, QByteArray(), &head);
        length = head.hasContentLength ? int32_t(head.contentLength.toLongLong()) : 0;
        return answered && status > 0 && status < 400 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
