/*
 * Runs the product-server session. Calls on the public interface become messages for the main
 * framework thread, where the methods ending in _i connect, log in, send and reconnect. A login
 * takes two round trips: a token request, then a login request with the MD5 of password and token,
 * and the same digest is set as the connection's option 1 once the server accepts. A loss while
 * logged in leads to a reconnect and a new login with the stored credentials; other losses are
 * only reported. Credentials and server address are shared between the threads under locks of
 * their own.
 */
#include "zvclient/ZVQClientImp.h"

#include "zvclient/ZVClientConfig.h"
#include "zvclient/ZVConnectionFactory.h"
#include "zvclient/ZVLog.h"
#include "zvclient/ZVMd5.h"
#include "zvclient/ZVThreadManager.h"

#include "common/AppPathes.h"

#include <QFile>

#include <chrono>
#include <thread>

namespace {

// The base name of the client log file.
constexpr const char* kClientLogBase = "ZVQClient";

// Base of the messages that act on the client. The pointer is plain, so no message may outlive the
// client; its destructor therefore flushes or discards what is queued before the members go.
class CZVQClientMsg : public IZVMessage {
public:
    explicit CZVQClientMsg(CZVQClientImp* client) : m_client(client) {}

protected:
    CZVQClientImp* m_client;
};

class CInitializeMsg : public CZVQClientMsg {
public:
    using CZVQClientMsg::CZVQClientMsg;
    // Initialize sends this message and returns what the sending gives back, which is how the
    // connector's error code reaches its caller.
    int32_t ProcessMessage() override {
        const int result = m_client->InitializeConnect_i();
        if (result != 0)
            ZV_LOG_ERROR("CInitializeMsg::ProcessMessage: connect error, rv=" << result);
        return result;
    }
};

class CLoginMsg : public CZVQClientMsg {
public:
    using CZVQClientMsg::CZVQClientMsg;
    int32_t ProcessMessage() override {
        m_client->StartLogin_i();
        return 0;
    }
};

// Owns a copy of the request text, because ZopRequest returns before this runs.
class CZopRequestMsg : public CZVQClientMsg {
public:
    CZopRequestMsg(CZVQClientImp* client, std::string request) : CZVQClientMsg(client), m_request(std::move(request)) {}
    int32_t ProcessMessage() override {
        m_client->SendAppRequest_i(m_request);
        return 0;
    }

private:
    std::string m_request;
};

class CLogoutMsg : public CZVQClientMsg {
public:
    using CZVQClientMsg::CZVQClientMsg;
    int32_t ProcessMessage() override {
        m_client->Logout_i();
        return 0;
    }
};

// Drops the session's connection and timers before the client goes.
class CTeardownMsg : public CZVQClientMsg {
public:
    using CZVQClientMsg::CZVQClientMsg;
    int32_t ProcessMessage() override {
        m_client->Teardown_i();
        return 0;
    }
};

// Runs nothing: once it has run, everything posted to its thread before it has run too.
class CFlushMsg : public IZVMessage {
public:
    int32_t ProcessMessage() override { return 0; }
};

CZVQClientImp* g_client = nullptr;

}  // namespace

CMainThread::CMainThread() : CZVThread(ACE_Reactor::instance()) {}

void CMainThread::Run() {
    // Must come before m_running turns true: Initialize waits for that flag before it sends the
    // connect, and the connection factory refuses to work while no strategy is set.
    CZVSingleWorkerTS::Init();
    {
        // Held only for the assignment. Keeping the lock during the loop would block IsRunning,
        // and with it Initialize, for as long as the loop runs.
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = true;
    }
    CZVSingleWorkerTS::RunDefaultLoop();
    std::lock_guard<std::mutex> guard(m_lock);
    m_running = false;
}

bool CMainThread::IsRunning() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_running;
}

CZVFileName::CZVFileName(const std::string& path) {
    // Splits at the last slash or backslash: "logs/ZVQClient" gives the folder "logs" and the name
    // "ZVQClient". Without a separator both parts hold the whole text.
    const std::size_t split = path.find_last_of("/\\");
    if (split == std::string::npos) {
        m_folder = path;
        m_name = path;
    } else {
        m_folder = path.substr(0, split);
        m_name = path.substr(split + 1);
    }
}

// The thread is started here but reaches its loop some time later, hence the wait in Initialize.
CZVQClientImp::CZVQClientImp() : m_mainThread(std::make_unique<CMainThread>()) { m_mainThread->Start(); }

CZVQClientImp::~CZVQClientImp() {
    // The framework's threads must be done with the client before any member goes: drop the connection
    // and the timers on the main thread, let the worker and then the main thread run everything that
    // was posted to them, stop the main thread, cancel what still waits for it, and stop the worker.
    m_mainThread->SendMsg(new CTeardownMsg(this));
    if (CZVSingleWorkerTS* ts = CZVSingleWorkerTS::Existing())
        ts->WorkerThread()->SendMsg(new CFlushMsg());
    m_mainThread->SendMsg(new CFlushMsg());
    m_mainThread->Stop();
    m_mainThread->DiscardPending();
    CZVSingleWorkerTS::Shutdown();
    m_mainThread.reset();
}

void CZVQClientImp::Teardown_i() {
    // Cleared first, so that nothing that still runs on the framework thread reports to a caller
    // that is destroying the client.
    m_pSink = nullptr;
    Disconnect_i();
    // A timer left running would start Reconnect_i on a client that is about to go.
    m_reconnectTimer.Cancel();
    m_connector.Reset();
}

int32_t CZVQClientImp::Initialize(IZVQClientSink* pSink, const std::string& ipAndport, bool plainFraming, bool log) {
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    ZV_LOG_INFO(this, "CZVQClientImp::Initialize: pSink=" << static_cast<const void*>(pSink)
                                                          << " ipAndport=" << ipAndport << " status=" << Status());
    // Both flags are stored even when the call goes on to do nothing. Connect_i reads them, so
    // they count from the next connect, an automatic reconnect included.
    m_log = log;
    m_encrypt = !plainFraming;
    const int32_t status = Status();
    // While the client is connected, logging in again or logged in, the earlier sink and address
    // stay in use.
    if (status != kZVQIdle && status != kZVQDisconnected)
        return 0;
    m_pSink = pSink;

    ACE_INET_Addr address;
    // A text that does not parse leaves the stored server address alone, but the new sink is
    // already in place.
    if (address.set(ipAndport.c_str()) != 0) {
        const int result = -1;
        ZV_LOG_ERROR("CZVQClientImp::Initialize: IP and port error, rv=" << result);
        return result;
    }
    {
        std::lock_guard<std::mutex> guard(m_addressLock);
        m_serverAddress = address;
    }

    while (!m_mainThread->IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(ZVFrameworkSettings().readyPollMs));

    // The status becomes 1 on the framework thread itself, before any report of the new connection.
    return m_mainThread->SendMsg(new CInitializeMsg(this));
}

int CZVQClientImp::Connect_i() {
    if (m_log.load())
        OpenClientLog();
    // Each connect builds a new connector, so a changed framing choice takes effect here.
    const int created = CZVConnectionFactory::CreateZVServer(m_connector, m_encrypt.load() ? 1 : 0);
    if (created != 0)
        return created;

    ACE_INET_Addr address;
    {
        // Copied out so that the lock is not held during the connect, which may take up to its
        // time-out.
        std::lock_guard<std::mutex> guard(m_addressLock);
        address = m_serverAddress;
    }
    CZVTransportRef transport;
    const int result =
        m_connector->Connect(transport, address, CZVTimer::Milliseconds(ZVFrameworkSettings().connectTimeoutMs));
    if (result != 0)
        return result;
    // A retry may still be pending from an earlier failed series; it would replace the connection
    // just made.
    m_reconnectTimer.Cancel();
    SetTransport_i(transport);
    return 0;
}

// The status is set here and not in Connect_i, because a reconnect goes on to kZVQReLogin instead.
int CZVQClientImp::InitializeConnect_i() {
    const int result = Connect_i();
    if (result == 0)
        SetStatus(kZVQConnected);
    return result;
}

void CZVQClientImp::OpenClientLog() {
    // One flag for the process, tested and set in a single step: the first connect that wants a
    // log opens it, and a failed opening is not tried again.
    static std::atomic<bool> opened{false};
    if (opened.exchange(true))
        return;
    // The one log folder of the program holds the client log too.
    QString folder;
    // Trouble with the folder must not stop the connect. If the lookup itself throws, `folder`
    // stays empty and the file name is relative to the working directory.
    try {
        folder = CAppPathes::instance().LogFolder;
        CAppPathes::MakeSureDirectory(folder);
    } catch (...) {
    }
    const std::string name = zvlog::ClientLogFileName(CZVFileName(kClientLogBase).Name());
    // Folder and name are joined as they are, so LogFolder has to end with a separator.
    zvlog::OpenLogFile(QFile::encodeName(folder).toStdString() + name);
}

int32_t CZVQClientImp::Login(const std::string& userID, const std::string& password) {
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    if (Status() == kZVQLoggedIn) {
        ZV_LOG_WARNING("CZVQClientImp::Login: it has been logined!");
        return -1;
    }
    {
        // Kept in the client rather than in the message, because the login after a reconnect needs
        // them again without the caller.
        std::lock_guard<std::mutex> guard(m_credentialsLock);
        m_userID = userID;
        m_password = password;
    }
    m_mainThread->PostMsg(new CLoginMsg(this));
    return 0;
}

void CZVQClientImp::StartLogin_i() {
    ZV_LOG_INFO(this, "CLoginMsg::ProcessMessage: status=" << Status() << " userID=" << UserID());
    // Only asks for the token; HandleGetTokenRsp sends the login itself once the answer is there.
    SendPdu(new CPduGetTokenReq());
}

int32_t CZVQClientImp::ZopRequest(const std::string& request) {
    ZV_LOG_INFO(this, "CZVQClientImp::ZopRequest: status=" << Status());
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    if (Status() != kZVQLoggedIn)
        return 1;
    // A framework thread that no longer takes messages never sends the request: say so now.
    if (m_mainThread->PostMsg(new CZopRequestMsg(this, request)) != 0)
        return -1;
    return 0;
}

void CZVQClientImp::SendAppRequest_i(const std::string& request) {
    // Having no connection counts as a failed send with -1.
    const int result = CurrentTransport() ? SendPdu(new CPduApp(UserID(), request, 0, 0)) : -1;
    if (result == 0)
        return;
    // The request never left: its failure is the answer, so the caller does not wait out its time-out.
    ZV_LOG_ERROR("CZVQClientImp::SendAppRequest_i: the request could not be sent, rv=" << result);
    // The local error code takes the path of a server answer, with an empty text.
    if (IZVQClientSink* sink = m_pSink.load())
        sink->OnAppData(result, std::string());
}

int32_t CZVQClientImp::Logout() {
    ZV_LOG_INFO(this, "CZVQClientImp::Logout: status=" << Status());
    std::lock_guard<std::recursive_mutex> api(m_apiLock);
    if (Status() != kZVQLoggedIn)
        return 1;
    // Set before the connection is dropped, because HandleDisconnect reconnects when it finds the
    // logged-in state.
    SetStatus(kZVQIdle);
    m_mainThread->SendMsg(new CLogoutMsg(this));
    return 0;
}

void CZVQClientImp::Logout_i() {
    const std::string userID = UserID();
    ZV_LOG_INFO(this, "CLogoutMsg::ProcessMessage: status=" << Status() << " userID=" << userID);
    // Has to precede Disconnect_i, as the message needs the connection to travel on.
    SendPdu(new CPduLogout(userID, 0));
    Disconnect_i();
}

std::string CZVQClientImp::UserID() {
    std::lock_guard<std::mutex> guard(m_credentialsLock);
    return m_userID;
}

std::string CZVQClientImp::SessionDigest() {
    std::lock_guard<std::mutex> guard(m_credentialsLock);
    // The token follows the password directly: password "pw" and token "42" give the MD5 of
    // "pw42". One lock covers both, so neither can change between the two reads.
    return MD5Digest(m_password + m_token);
}

void CZVQClientImp::HandlePdu(CPduBase* pdu) {
    // The type value alone decides the cast, so it must match the object's real class. Types not
    // listed are ignored.
    switch (pdu->m_type) {
    case kPduGetTokenRsp:
        HandleGetTokenRsp(static_cast<CPduGetTokenRsp*>(pdu));
        break;
    case kPduLoginRsp:
        HandleLoginRsp(static_cast<CPduLoginRsp*>(pdu));
        break;
    case kPduKeepAlive:
        HandleKeepAlive(static_cast<CPduKeepAlive*>(pdu));
        break;
    case kPduApp:
        HandleAppData(static_cast<CPduApp*>(pdu));
        break;
    case kPduZopNotify:
        HandleZopNotifyMsg(static_cast<CPduZopNotify*>(pdu));
        break;
    default:
        break;
    }
}

void CZVQClientImp::HandleGetTokenRsp(CPduGetTokenRsp* pdu) {
    ZV_LOG_INFO(this, "CZVQClientImp::HandleGetTokenRsp: m_pSink=" << static_cast<const void*>(m_pSink.load()));
    {
        std::lock_guard<std::mutex> guard(m_credentialsLock);
        m_token = pdu->m_token;
    }
    // The lock above must be released by now: UserID and SessionDigest each take the same mutex,
    // which is not recursive.
    SendPdu(new CPduLoginReq(UserID(), SessionDigest(), 0, std::string()));
}

void CZVQClientImp::HandleLoginRsp(CPduLoginRsp* pdu) {
    const int result = int(pdu->m_result);
    ZV_LOG_INFO(this, "CZVQClientImp::HandleLoginRsp: m_pSink=" << static_cast<const void*>(m_pSink.load())
                                                                << " result=" << result);
    if (result != 0) {
        // A refused login ends the connection too. The idle status lets the caller go through
        // Initialize again before the next Login.
        SetStatus(kZVQIdle);
        Disconnect_i();
        if (IZVQClientSink* sink = m_pSink.load())
            sink->OnLogin(result);
        return;
    }
    const CZVTransportRef transport = CurrentTransport();
    // The key is set before the status changes, since ZopRequest accepts requests as soon as it
    // sees the logged-in state.
    if (!transport || transport->SetOption(1, SessionDigest()) != 0)
        ZV_LOG_ERROR("CZVQClientImp::HandleLoginRsp: can't set aes key=");
    // Precedes the sink call, so a ZopRequest made from within OnLogin finds the client logged in.
    SetStatus(kZVQLoggedIn);
    if (IZVQClientSink* sink = m_pSink.load())
        sink->OnLogin(0);
}

void CZVQClientImp::HandleKeepAlive(CPduKeepAlive* pdu) {
    ZV_LOG_INFO(this, "CZVQClientImp::HandleKeepAlive: m_pSink=" << static_cast<const void*>(m_pSink.load())
                                                                 << " serverTime=" << pdu->m_time);
    if (IZVQClientSink* sink = m_pSink.load())
        sink->OnKeepAlive(pdu->m_time);
}

void CZVQClientImp::HandleAppData(CPduApp* pdu) {
    // The answer is the seller's business data: only its size goes into the log.
    ZV_LOG_INFO(this, "CZVQClientImp::HandleAppData: m_pSink=" << static_cast<const void*>(m_pSink.load())
                                                               << " msgLength=" << pdu->m_message.size()
                                                               << " result=" << int(pdu->m_result));
    if (IZVQClientSink* sink = m_pSink.load())
        sink->OnAppData(int(pdu->m_result), pdu->m_message);
}

void CZVQClientImp::HandleZopNotifyMsg(CPduZopNotify* pdu) {
    ZV_LOG_INFO(this, "CZVQClientImp::HandleZopNotifyMsg: m_pSink=" << static_cast<const void*>(m_pSink.load())
                                                                    << " msgLength=" << pdu->m_message.size());
    if (IZVQClientSink* sink = m_pSink.load())
        sink->OnZopNotify(pdu->m_message);
}

void CZVQClientImp::HandleDisconnect() {
    ZV_LOG_INFO(this, "CZVQClientImp::HandleDisconnect: m_status=" << Status());
    // A loss during the automatic login does not count as logged in, so it is reported below
    // instead of starting another series.
    if (Status() == kZVQLoggedIn) {
        SetStatus(kZVQDisconnected);
        Reconnect_i();
        return;
    }
    SetStatus(kZVQDisconnected);
    if (IZVQClientSink* sink = m_pSink.load())
        sink->OnDisconnect();
}

void CZVQClientImp::Reconnect_i() {
    // One copy for the whole series, so the count and the delay belong together.
    const SZVFrameworkSettings settings = ZVFrameworkSettings();
    // The attempts follow each other without a pause and occupy the framework thread: with 3
    // attempts and a connect time-out of 5000 ms, a silent server could hold it for about 15
    // seconds.
    for (uint32_t attempt = 0; attempt < settings.reconnectAttempts; ++attempt) {
        if (Connect_i() == 0) {
            ZV_LOG_INFO(this, "CZVQClientImp::Reconnect_i: reconnect successfully");
            // In this state Initialize does nothing, so it cannot open a second connection while
            // the automatic login is under way.
            SetStatus(kZVQReLogin);
            StartLogin_i();
            return;
        }
    }
    // Reached when each attempt failed, or at once when the settings allow none. The timer leads
    // through HandleTimer to a new series, and the sink hears of each failed one.
    m_reconnectTimer.Schedule(this, CZVTimer::Milliseconds(settings.reconnectDelayMs), true);
    if (IZVQClientSink* sink = m_pSink.load())
        sink->OnDisconnect();
}

void CZVQClientImp::HandleTimer(CZVTimer* timer) {
    if (timer == &m_reconnectTimer)
        Reconnect_i();
}

IZVQClient* GetZVQClientInstance() {
    // The pointer has no lock, which is why creation and destruction belong on one thread.
    if (!g_client)
        g_client = new CZVQClientImp();
    return g_client;
}

void DestroyZVQClientInstance() {
    // Deleting null does nothing, so this may be called without a client; the reset lets a later
    // GetZVQClientInstance create a new one.
    delete g_client;
    g_client = nullptr;
}
