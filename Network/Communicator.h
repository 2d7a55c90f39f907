#pragma once
// The network controller's one road to the marketplace. It owns one request operation per transport,
// the product-server operation and the HTTP operation, and the network.ini setting NetworkType decides
// which of them carries the signed ZOP requests:
//
//   "1"  product server only
//   "2"  HTTP only
//   "3"  product server first, HTTP when the product server fails (the default)
//
// Any other text selects HTTP only, with an entry in the diagnostic log, so a mistyped setting never
// leaves the program without a transport.
//
// On the HTTP fallback of mode 3 the communicator lets the controller renew an expired session and
// resends the rewritten request once; multipart uploads (always by HTTP) get the same single resend.
// The plain HTTP calls of the login go straight to the HTTP operation in every mode.
//
// With ZopNotifyLog exactly "TRUE" failed and resent requests are noted in Communicator.log; a noted
// request shows its parameters with the session, the member's user name, the signature and every
// credential replaced by "***".

#include "Network/HttpOp.h"
#include "Network/NetworkOpBase.h"
#include "Network/ZopParamMap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class CMsgLog;
class CNetworkController;

// Called with the answer of a request sent by HTTP; nonzero when it renewed the session and rewrote the
// body, which is then sent once more.
using SendDataCallback = int32_t (*)(const QString& answer, ZopParamMap& params, CNetworkController* controller,
                                     QByteArray& body);
// The same for a multipart upload; nonzero when it renewed the session and signed the text fields again.
using MultipartCallback = int32_t (*)(const QString& answer, ZopMultipartParams& textFields,
                                      CNetworkController* controller);

class CCommunicator {
public:
    enum EMode : int32_t { ModeTcp = 1, ModeHttp = 2, ModeTcpThenHttp = 3 };

    // Reads network.ini once: the HTTP time-outs, the transport mode and the log switch.
    CCommunicator();
    virtual ~CCommunicator();
    CCommunicator(const CCommunicator&) = delete;
    CCommunicator& operator=(const CCommunicator&) = delete;

    // Sends one URL-encoded ZOP request (body in the ANSI code page). The status tells the outcome
    // (200 is success); the response holds the answer (UTF-8 JSON). `params` only reaches the callback.
    // A request that may have reached the marketplace without a whole answer coming back (status 0) is
    // noted in the thread's send-once scope as one whose outcome is unknown (Network/SendOnce.h).
    void SendData(const QString& url, const QString& extraHeader, QByteArray& body, QByteArray& response,
                  int32_t& status, ZopParamMap& params, SendDataCallback callback, CNetworkController* controller);
    // Multipart upload of one file by HTTP in every mode. File failures raise CXException (DISKERR_).
    // With `fileContent` the file's bytes are those, held in memory, and `filePath` only names the file
    // part: the same body goes out without a file on disk.
    void PostFileByMultiPart(const QString& url, const QString& extraHeader, const QString& fileFieldName,
                             const QString& filePath, ZopMultipartParams& textFields, QByteArray& response,
                             int32_t& status, MultipartCallback callback, CNetworkController* controller,
                             const QByteArray* fileContent = nullptr);

    // The session id kept by the HTTP operation (use-HTTP flag set) or by the current operation.
    QString GetSessionId(bool useHttp);
    void SetSessionId(const QString& sessionId, bool useHttp);

    // The product server: 1 in mode 2 without contacting anything; otherwise the product-server
    // operation's result (0 logged in / out).
    int32_t LoginProductServer(const QString& nick, const QString& password);
    int32_t LogoutProductServer();
    // Hands the push handler to the product-server operation, in every mode.
    void SetNotifyHandler(ZopNotifyHandler handler);

    // Plain HTTP calls, in every mode by the HTTP operation.
    void Post(const QString& url, const QString& extraHeader, const QByteArray& body, QByteArray& response,
              int32_t& status);
    void Get(const QString& url, const QString& extraHeader, QByteArray& response, int32_t& status);
    void Download(const QString& url, const QString& extraHeader, const QString& filePath, int32_t& status);
    void DownloadBytes(const QString& url, const QString& extraHeader, QByteArray& body, int32_t& status);

    int32_t GetMode() const { return m_mode; }
    bool HasLog() const { return m_log != nullptr; }

    // The parameters of a request body as the communicator log shows them.
    static QString BodyForLog(const QByteArray& body);

private:
    std::unique_ptr<CNetworkOpBase> m_tcpOp;
    std::unique_ptr<CHttpOp> m_httpOp;
    CNetworkOpBase* m_currentOp = nullptr;
    int32_t m_mode = ModeHttp;
    std::unique_ptr<CMsgLog> m_log;
};
