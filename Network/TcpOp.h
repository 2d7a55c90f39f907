#pragma once
// The product-server request operation of the communicator: it tunnels the URL-encoded body of a ZOP
// request through the product-server client as one request message and waits for the server's answer,
// logs the member in to the product server and out again, and owns the client's callback object, which
// turns the client's callbacks into results for the waiting requests, server-clock updates and calls of
// the notification handler.
//
// Form posts, multipart uploads, downloads and GET requests are not carried by the product server: the
// communicator sends those through the HTTP operation only.

#include "Network/NetworkOpBase.h"
#include "Network/TcpOpAnswers.h"
#include "Network/WaitForEvent.h"

#include "zvclient/ZVQClient.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CTcpOp;

class CZVQClientSink : public IZVQClientSink {
public:
    explicit CZVQClientSink(CTcpOp* owner) : m_owner(owner) {}

    // A null handler keeps the one stored before.
    void SetNotifyHandler(ZopNotifyHandler handler);

    void OnLogin(int result) override;
    void OnKeepAlive(uint32_t serverTime) override;
    void OnAppData(int result, const std::string& msg) override;
    void OnZopNotify(const std::string& msg) override;
    void OnDisconnect() override;

private:
    ZopNotifyHandler Handler();

    std::mutex m_lock;
    ZopNotifyHandler m_handler = nullptr;
    CTcpOp* m_owner;
};

class CTcpOp : public CNetworkOpBase {
public:
    CTcpOp();
    CTcpOp(const CTcpOp&) = delete;
    CTcpOp& operator=(const CTcpOp&) = delete;
    // Logs out, releases the process's product-server client when one was taken, deletes the sink.
    ~CTcpOp() override;

    const QString& GetSessionId() override { return m_session; }
    void SetSessionId(const QString& session) override { m_session = session; }

    // Sends the body (the URL and the extra header are not used). 1 with status 200 and the answer bytes
    // when the server answered 0; 0 on any failure: not logged in (response and status untouched), no
    // answer in time (untouched), or a non-zero result (the result in status, its text in response).
    // Only this request's own answer is taken: the late answer of a request that timed out is dropped.
    int32_t Send(const QString& url, const QString& extraHeader, const QByteArray& body, QByteArray& response,
                 int32_t& status) override;
    void SetNotifyHandler(ZopNotifyHandler handler) override;
    // False when the last request was never handed to the product server (not logged in, refused).
    bool LastSendMayHaveArrived() const override { return m_lastSendLeft; }
    // 0 when the product server accepted the login, its non-zero result when it refused, 1 when no result
    // came in time.
    int32_t Login(const QString& userID, const QString& password) override;
    // The client's logout result when logged in, else 1.
    int32_t Logout() override;

    // Not carried by the product server: nothing is sent, response and status stay as they are.
    void Post(const QString&, const QString&, const QByteArray&, QByteArray&, int32_t&) override {}
    void PostMultipart(const QString&, const QString&, const QString&, const QString&, const ZopMultipartParams&,
                       QByteArray&, int32_t&) override {}
    void Download(const QString&, const QString&, const QString&, int32_t&) override {}
    void Get(const QString&, const QString&, QByteArray&, int32_t&) override {}

private:
    friend class CZVQClientSink;

    QString m_session;
    IZVQClient* m_client = nullptr;
    std::unique_ptr<CZVQClientSink> m_sink;
    CWaitForEvent m_requestWaiter;
    CTcpOpAnswers m_answers;  // which answer is the waiting request's
    CWaitForEvent m_loginWaiter;
    std::recursive_mutex m_opLock;
    std::atomic<bool> m_lastSendLeft{false};
};

// The communicator makes its product-server operation through this factory, so tests can put a scripted
// operation in its place. An empty factory (the default) makes a CTcpOp.
using TcpOpFactory = std::function<std::unique_ptr<CNetworkOpBase>()>;

void InstallTcpOpFactory(TcpOpFactory factory);
std::unique_ptr<CNetworkOpBase> CreateTcpOp();
