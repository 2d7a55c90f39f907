#pragma once
// The product-server client: runs the PDU session itself and owns the framework's main thread, on which
// all protocol work, timers and sink calls run. The public operations run on the caller's thread and
// hand their work over as framework messages.

#include "zvclient/ZVConnector.h"
#include "zvclient/ZVQClient.h"
#include "zvclient/ZVThread.h"
#include "zvclient/ZVTimer.h"
#include "zvclient/source/TransportBase.h"

#include <ace/INET_Addr.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// Session status; the number stands in the log lines.
enum EZVQClientStatus {
    kZVQIdle = 0,          // new, logged out, or the login was refused
    kZVQConnected = 1,     // connected, not logged in
    kZVQDisconnected = 2,  // the connection was lost, or could not be made again
    kZVQReLogin = 3,       // reconnected after a loss while logged in; logging in again
    kZVQLoggedIn = 4,
};

// The framework's main thread: bound to the default reactor, it sets the framework up and then runs the
// default reactor's loop until it is stopped.
class CMainThread : public CZVThread {
public:
    CMainThread();
    void Run() override;
    bool IsRunning();

private:
    std::mutex m_lock;
    bool m_running = false;
};

// Splits a path at its last "/" or "\"; a path with neither keeps the whole text in both parts.
class CZVFileName {
public:
    explicit CZVFileName(const std::string& path);
    virtual ~CZVFileName() = default;
    const std::string& Folder() const { return m_folder; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_folder;
    std::string m_name;
};

class CZVQClientImp : public IZVQClient, public CTransportBase {
public:
    CZVQClientImp();
    // Waits for the framework's threads: when it returns, no timer, PDU or message touches the client.
    ~CZVQClientImp() override;

    int32_t Initialize(IZVQClientSink* pSink, const std::string& ipAndport, bool plainFraming, bool log) override;
    int32_t Login(const std::string& userID, const std::string& password) override;
    int32_t Logout() override;
    int32_t ZopRequest(const std::string& request) override;
    bool IsLogined() override { return m_status.load() == kZVQLoggedIn; }

    int32_t Status() const { return m_status.load(); }

    // Framework thread.
    int Connect_i();
    // Connect_i for Initialize: a connection made sets the status to connected before any of its
    // reports can run.
    int InitializeConnect_i();
    void Reconnect_i();
    void StartLogin_i();
    void SendAppRequest_i(const std::string& request);
    void Logout_i();
    void Teardown_i();

protected:
    void HandlePdu(CPduBase* pdu) override;
    void HandleDisconnect() override;
    void HandleTimer(CZVTimer* timer) override;

private:
    void HandleGetTokenRsp(CPduGetTokenRsp* pdu);
    void HandleLoginRsp(CPduLoginRsp* pdu);
    void HandleKeepAlive(CPduKeepAlive* pdu);
    void HandleAppData(CPduApp* pdu);
    void HandleZopNotifyMsg(CPduZopNotify* pdu);

    void SetStatus(int32_t status) { m_status = status; }
    std::string UserID();
    std::string SessionDigest();  // MD5 of the password followed by the token
    void OpenClientLog();

    std::recursive_mutex m_apiLock;
    std::atomic<IZVQClientSink*> m_pSink{nullptr};
    CZVConnectorRef m_connector;
    std::mutex m_addressLock;
    ACE_INET_Addr m_serverAddress;
    std::atomic<int32_t> m_status{kZVQIdle};
    CZVTimer m_reconnectTimer;
    std::unique_ptr<CMainThread> m_mainThread;
    std::mutex m_credentialsLock;  // the member name, password and token are read on the framework thread
    std::string m_userID;
    std::string m_password;
    std::string m_token;
    std::atomic<bool> m_encrypt{false};
    std::atomic<bool> m_log{false};
};
