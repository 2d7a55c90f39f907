#pragma once
// One HTTP request operation over libcurl, synchronous on the calling thread: GET into a text or a file,
// POST of a text body, multipart POST of one file with text fields, and HEAD checks.
//
// Each object serialises its calls with its lock (held for a whole call, all tries and pauses included),
// keeps its connection open between requests to the same server, port and scheme, and shares the
// process's one internet session (cookies, user agent) with every other operation. TLS peers are
// verified; the system's proxy variables are honoured; redirects are not followed (a redirect is an
// answer below 400 like any other).
//
// The retrying calls (Get, Download, Post, PostMultipart) make up to ZopAttemptCount tries: an answer
// below 400 ends the call; an answer of 400 or more, or any failure during a try, is followed by a pause
// of 500 ms (also after the last try) and the next try. A try has an answer only when the whole answer
// arrived: one cut off before its announced end (its length, its last chunk) or stopped by the deadline
// is a failure, whatever status its head carried. Failures inside the tries are not passed on: they are
// in the diagnostic log, the status keeps the value of the last try that got a whole answer (the
// caller's value when none did), and the response holds the last try's answer (nothing when that try
// failed).
//
// An answer may bring at most MaxTextAnswerSize bytes (Get, Post, PostMultipart) or MaxDownloadSize
// bytes (Download) of the network settings, counted after the transfer decoding libcurl applies
// unasked (a gzip transfer encoding inflates a small answer into a huge one); a longer answer, or one
// that announces a longer length, fails as soon as it goes past the limit, without a second try: the
// same request would bring the same answer.

#include "Network/NetworkOpBase.h"

#include "common/CritSec.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CInternetProtocols;
typedef void CURL;  // as libcurl declares it

// The pause between tries. Tests replace it to record the pauses instead of waiting them out; nullptr
// returns to sleeping on the calling thread.
using HttpRetryPause = void (*)(uint32_t milliseconds);
void SetHttpRetryPause(HttpRetryPause pause);
inline constexpr uint32_t kHttpRetryPauseMs = 500;

// Where multipart boundary candidates come from. Tests replace it to offer chosen candidates; nullptr
// returns to random ones (CHttpOp::RandomMultipartBoundary).
using MultipartBoundarySource = QByteArray (*)();
void SetMultipartBoundarySource(MultipartBoundarySource source);

class CHttpOp : public CNetworkOpBase {
public:
    // ---- Request bodies and answer sinks. Failures raise CXException with DISKERR_ or MEMERR_ codes.
    class Source {
    public:
        virtual ~Source() = default;
        virtual int64_t GetLength() = 0;
        virtual void Rewind() = 0;
        // Copies at most `size` bytes into the buffer and gives how many it copied (0 at the end).
        virtual int64_t Read(char* buffer, int64_t size) = 0;
        // The whole body when it is in memory for the whole request (libcurl then sends it with the
        // request's head, in one packet when it fits); nullptr when it must be read piece by piece.
        virtual const QByteArray* WholeBody() { return nullptr; }
    };
    class Target {
    public:
        virtual ~Target() = default;
        virtual void Reset() = 0;
        // The announced length of the answer (0 when unknown).
        virtual void Reserve(int64_t expected) = 0;
        virtual void Write(const char* data, int64_t size) = 0;
        // The most the answer may bring (below 0: no limit), told before each request.
        virtual void SetLimit(int64_t) {}
    };

    class StringASource : public Source {
    public:
        explicit StringASource(const QByteArray& text) : m_text(text) {}
        int64_t GetLength() override { return m_text.size(); }
        void Rewind() override { m_offset = 0; }
        int64_t Read(char* buffer, int64_t size) override;
        const QByteArray* WholeBody() override { return &m_text; }

    private:
        const QByteArray& m_text;
        int64_t m_offset = 0;
    };

    class FileSource : public Source {
    public:
        // Opens the file for reading; DISKERR_CREATE_READING_FILE when it cannot be opened.
        explicit FileSource(const QString& path);
        ~FileSource() override;
        int64_t GetLength() override;                       // DISKERR_GET_FILE_LENGTH
        void Rewind() override;                             // DISKERR_FILE_SEEK
        int64_t Read(char* buffer, int64_t size) override;  // DISKERR_READ_FILE

    private:
        QString m_path;
        int m_file = -1;
    };

    class StringATarget : public Target {
    public:
        explicit StringATarget(QByteArray& text) : m_text(text) {}
        void Reset() override { m_text.clear(); }
        void Reserve(int64_t expected) override;              // MEMERR_INSUFFICIENT_MEMORY
        void Write(const char* data, int64_t size) override;  // MEMERR_INSUFFICIENT_MEMORY
        void SetLimit(int64_t limit) override { m_limit = limit; }

    private:
        QByteArray& m_text;
        int64_t m_limit = -1;
    };

    // Writes into an open file descriptor that the target does not own. The file grows only by what is
    // written: sizing it from an announced length would leave zeros where no byte ever came (a chunked
    // body's Content-Length, for one, announces nothing).
    class FileTarget : public Target {
    public:
        FileTarget(int file, const QString& path) : m_file(file), m_path(path) {}
        void Reset() override;  // DISKERR_SET_FILE_LENGTH, DISKERR_FILE_SEEK
        void Reserve(int64_t) override {}
        void Write(const char* data, int64_t size) override;  // DISKERR_WRITE_FILE

    private:
        int m_file;
        QString m_path;
    };

    CHttpOp();
    ~CHttpOp() override;
    CHttpOp(const CHttpOp&) = delete;
    CHttpOp& operator=(const CHttpOp&) = delete;

    // Milliseconds; 0 leaves libcurl's default in force. The connect time-out bounds making the
    // connection; the send time-out bounds the whole send of the request, body included, and the receive
    // time-out how long the answer may stall without a byte moving. Every request as a whole, from connecting to the
    // last byte of the answer, must also end within its deadline:
    //     deadline = connect time-out + send time-out + receive time-out
    // where a time-out left at 0 counts as 60 s, so a server that trickles a few bytes a second holds
    // one try no longer than that (3 s with 1 s time-outs; 180 s with the settings' defaults).
    // INETERR_SET_TIMEOUT when libcurl refuses a value.
    void SetConnectTimeout(uint32_t milliseconds);
    void SetSendTimeout(uint32_t milliseconds);
    void SetReceiveTimeout(uint32_t milliseconds);
    // The longest a request may take with these time-outs (milliseconds, 0 counting as 60 s): how long a
    // caller waits at most before it takes the outcome of a request for unknown.
    static uint64_t RequestDeadlineMs(uint32_t connect, uint32_t send, uint32_t receive);

    // A bound on the answers of this operation below the settings' (MaxTextAnswerSize, MaxDownloadSize):
    // an answer past it fails as one past those does. 0 or less leaves the settings' bounds.
    void SetAnswerLimit(int64_t bytes) { m_answerLimit = bytes; }

    // GET; the answer body replaces the response.
    void Get(const QString& url, const QString& extraHeader, QByteArray& response, int32_t& status) override;
    // GET into the file. The body goes to a temporary file beside it, which replaces the file only
    // when the call ends with a complete answer of status 2xx; otherwise the file is removed, so an
    // error page, a redirect's body or a cut-off body never stands under the file's name.
    // DISKERR_CREATE_WRITING_FILE (to the caller) when the temporary file cannot be made.
    void Download(const QString& url, const QString& extraHeader, const QString& filePath, int32_t& status) override;
    // GET of a file's bytes into memory, within the download limit (MaxDownloadSize) rather than the text
    // answers' one. The body holds the answer only when the call ends with a complete answer of status
    // 2xx; otherwise it is empty, so an error page never passes for the file.
    void DownloadBytes(const QString& url, const QString& extraHeader, QByteArray& body, int32_t& status);
    // One GET into the target, without a second try: true with the status once the whole answer arrived.
    // Raises CXException (INETERR_) when none did, and passes on what the target raised (a target that
    // keeps its own bound on the answer stops the transfer that way). The download limit of the settings
    // (MaxDownloadSize, or the operation's lower one) holds too.
    bool GetOnce(const QString& url, const QString& extraHeader, Target& target, int32_t& status);
    // POST of the body (an empty body is sent as none); the answer body replaces the response.
    void Post(const QString& url, const QString& extraHeader, const QByteArray& body, QByteArray& response,
              int32_t& status) override;
    // As Post; always 1: the outcome is only in the status.
    int32_t Send(const QString& url, const QString& extraHeader, const QByteArray& body, QByteArray& response,
                 int32_t& status) override;
    // False when the calling thread's last request (through any HTTP operation) never left: libcurl
    // sent no byte of it and received none (a connection refused, unresolved or timed out, a failed
    // TLS handshake, a failure before libcurl tried). A request on a kept-alive connection that timed
    // out may have arrived. Asked right after the send, on the same thread.
    bool LastSendMayHaveArrived() const override;
    // Multipart POST of the text fields (in map order) and the file. The boundary is new for every call
    // and occurs in none of the parts: before the first try, random candidates are checked against the
    // names, the values and the whole file until one is found in none of them. Names and the file name
    // are quoted in the part headers with '"', CR and LF percent-escaped ("%22", "%0D", "%0A") as HTML
    // forms send them; values and the file go as they are. DISKERR_CREATE_READING_FILE,
    // DISKERR_GET_FILE_LENGTH, DISKERR_READ_FILE and DISKERR_FILE_SEEK reach the caller when the file
    // cannot be opened, measured, read or rewound before the first try; INETERR_SEND_REQUEST when no
    // candidate fits (which only a replaced boundary source can bring about).
    void PostMultipart(const QString& url, const QString& extraHeader, const QString& fileFieldName,
                       const QString& filePath, const ZopMultipartParams& textFields, QByteArray& response,
                       int32_t& status) override;
    // As PostMultipart, with the file's bytes held in memory: `filePath` only names the file part (as
    // above), nothing is read from disk, and the body on the wire is the one PostMultipart sends for a file
    // of these bytes. The whole body goes to libcurl at once, so its head leaves with the request's.
    // INETERR_SEND_REQUEST as above.
    void PostMultipartBytes(const QString& url, const QString& extraHeader, const QString& fileFieldName,
                            const QString& filePath, const QByteArray& content, const ZopMultipartParams& textFields,
                            QByteArray& response, int32_t& status);

    // One HEAD request without retries: 1 when the status is below 400, 0 otherwise or on any failure.
    int32_t CheckUrl(const QString& url, const QString& extraHeader);
    // What one HEAD request without retries learnt of an address. Only the server's own word that nothing
    // is there (404, 410) is Gone; a failure, a time-out, a cut-off answer and any other error status
    // (5xx, 403, ...) tell nothing of what the address holds and are Unknown.
    enum class EUrlState { Answers, Gone, Unknown };
    EUrlState ProbeUrl(const QString& url, const QString& extraHeader);
    // As CheckUrl; `length` receives the Content-Length header as a 32-bit decimal number (0 without one).
    int32_t GetContentLength(const QString& url, const QString& extraHeader, int32_t& length);

    const QString& GetSessionId() override { return m_sessionId; }
    void SetSessionId(const QString& sessionId) override { m_sessionId = sessionId; }

    // The HTTP operation has no product-server side.
    void SetNotifyHandler(ZopNotifyHandler) override {}
    int32_t Login(const QString&, const QString&) override { return 0; }
    int32_t Logout() override { return 0; }

    // ---- The multipart body, exposed for its tests.
    // "zvqm" and 40 random letters and digits.
    static QByteArray RandomMultipartBoundary();
    // A name or file name as the part headers quote it: '"', CR and LF percent-escaped.
    static QByteArray MultipartHeaderText(const QByteArray& text);
    // The text parts and the file part's header.
    static QByteArray MultipartHead(const QByteArray& boundary, const ZopMultipartParams& textFields,
                                    const QString& fileFieldName, const QString& filePath);
    static QByteArray MultipartTail(const QByteArray& boundary);
    // The last component of the path with its extension replaced by (or extended with) ".jpg".
    static QString MultipartFileName(const QString& filePath);

private:
    enum class EVerb { Get, Post, Head };
    struct SResponseHead;

    // One request: opens (or reuses) the connection, sends the body when given and receives the answer
    // into the target. Sets `status` once the whole answer has arrived. False when the body ran dry
    // before its announced length; errors (a transfer that did not complete among them) raise
    // CXException.
    // An answer whose body (announced, or as it arrives after libcurl's transfer decoding) is longer
    // than `answerLimit` bytes fails the request with INETERR_RECV_RESPONSE; below 0 there is no limit.
    bool Request(EVerb verb, const QString& url, const QString& extraHeader, Source* body, Target& target,
                 int32_t& status, int64_t answerLimit, const QByteArray& contentTypeLine = QByteArray(),
                 SResponseHead* head = nullptr);
    // A boundary found in none of the names, values and file name of the body nor in the file's bytes
    // (`fileHolds` tells whether they hold a candidate).
    static QByteArray ChooseMultipartBoundary(const ZopMultipartParams& textFields, const QString& fileFieldName,
                                              const QString& filePath,
                                              const std::function<bool(const QByteArray&)>& fileHolds);
    // Posts a multipart body cut by `boundary`, tried as Send tries, under the operation's lock.
    void PostMultipartBody(const QString& url, const QString& extraHeader, const QByteArray& boundary, Source& body,
                           QByteArray& response, int32_t& status);
    // The scheme (lower case), host and port of the url, parsed once for as long as the operation's
    // requests go to the same url. INETERR_PARSE_URL or INETERR_WRONG_SERVICE_TYPE as Request raises them.
    struct SUrlTarget {
        QString url;
        QString scheme;
        QString host;
        uint16_t port = 0;
    };
    const SUrlTarget& UrlTarget(const QString& url);
    CURL* Connection(const QString& scheme, const QString& host, uint16_t port);
    void ApplyTimeouts(CURL* connection) const;
    uint64_t RequestDeadline() const;  // milliseconds
    void SetTimeout(uint32_t& field, uint32_t milliseconds);
    int64_t AnswerLimit(int64_t settingsLimit) const;
    // The tries of a retrying call: `attempt` makes one request into the target, which is emptied before
    // every try and after a failed one. True when the last try got a whole answer.
    template <class Attempt>
    bool RunTries(int32_t& status, Target& target, Attempt&& attempt);

    CURL* m_connection = nullptr;
    QString m_serverName;
    uint16_t m_port = 0;
    QString m_serviceType;   // "http" or "https"
    SUrlTarget m_urlTarget;  // of the last url parsed; an empty url when none is
    uint32_t m_connectTimeout = 0;
    uint32_t m_sendTimeout = 0;
    uint32_t m_receiveTimeout = 0;
    int64_t m_answerLimit = 0;
    CCritSec m_lock;
    QString m_sessionId;
    std::shared_ptr<CInternetProtocols> m_session;
};

// What ended the calling thread's last request of any HTTP operation: None when it ran to a whole
// answer, whatever its status. Read right after the call on the thread that made it.
enum class EHttpFailure { None, Address, Connect, TimedOut, Send, Receive, TooLarge, Other };
EHttpFailure LastHttpFailure();

// A failed request to `url`, in the catalogue's words for a seller: what went wrong and with which
// server (its host and port). The transport's own texts are for the diagnostic log.
QString HttpFailureText(EHttpFailure failure, const QString& url);
// An answer with `status` (not 2xx) from the server of `url`, in the same words.
QString HttpStatusText(int32_t status, const QString& url);
