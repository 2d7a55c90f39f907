#pragma once
// The product-server request operation: tunnels the URL-encoded body of a ZOP request through the
// product-server client as one request message and waits for the server's answer; logs the member in
// to the product server and out again; and owns the client's callback object, which turns the client's
// callbacks into results for the waiting requests, server-clock updates and notification-handler calls.
//
// It is the communicator's TCP request operation: at its place in the network layer it implements the
// session-text operations, Send, SetNotifyHandler, Login and Logout of the request-operation interface,
// and treats the form post, multipart upload, download and GET as unsupported.

#include "zvclient/ZVQClient.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CTcpOp;

// One wait slot: a calling thread waits for an answer that arrives on another thread.
class CWaitForEvent {
public:
    enum class EOutcome { Signalled, Abandoned, TimedOut, Failed };

    CWaitForEvent() = default;
    CWaitForEvent(const CWaitForEvent&) = delete;
    CWaitForEvent& operator=(const CWaitForEvent&) = delete;
    virtual ~CWaitForEvent() = default;

    // Resets the event, empties the text and clears the result. Done before the request leaves, so an
    // answer that comes back at once is still there for Wait.
    void Arm();
    // Waits up to the given time for SetResult; a signalled wait consumes the signal.
    EOutcome Wait(int64_t milliseconds);
    // Stores the text and the result and signals the event.
    void SetResult(int32_t result, const std::string& text);

    int32_t Result();
    std::string Text();

private:
    std::mutex m_lock;
    std::condition_variable m_event;
    bool m_signalled = false;
    std::string m_text;  // the answer bytes as they arrived (UTF-8 JSON)
    int32_t m_result = 0;
};

using ZopNotifyHandler = void (*)(const QString& text);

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
    std::mutex m_lock;
    ZopNotifyHandler m_handler = nullptr;
    CTcpOp* m_owner;
};

class CTcpOp {
public:
    CTcpOp();
    CTcpOp(const CTcpOp&) = delete;
    CTcpOp& operator=(const CTcpOp&) = delete;
    // Logs out, releases the process's product-server client when one was taken, deletes the sink.
    virtual ~CTcpOp();

    QString GetSessionId();
    void SetSessionId(const QString& session);

    // Sends the body (the URL and the extra header are not used). 1 with status 200 and the answer bytes
    // when the server answered 0; 0 on any failure: not logged in (response and status untouched), no
    // answer in time (untouched), or a non-zero result (the result in status, its text in response).
    int32_t Send(const QString& url, const QString& extraHeader, const QByteArray& body, QByteArray& response,
                 int32_t& status);
    void SetNotifyHandler(ZopNotifyHandler handler);
    // 0 when the product server accepted the login, its non-zero result when it refused, 1 when no result
    // came in time.
    int32_t Login(const QString& userID, const QString& password);
    // The client's logout result when logged in, else 1.
    int32_t Logout();

private:
    friend class CZVQClientSink;

    std::mutex m_sessionLock;
    QString m_session;
    IZVQClient* m_client = nullptr;
    std::unique_ptr<CZVQClientSink> m_sink;
    CWaitForEvent m_requestWaiter;
    CWaitForEvent m_loginWaiter;
    std::recursive_mutex m_opLock;
};
