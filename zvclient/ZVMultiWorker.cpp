/*
 * Ties each connection to the framework thread that opened it and carries calls from other threads
 * there as messages. CZVMultiWorkerTS maps the calling OS thread to its CZVThread;
 * CZVClient::Connect picks the home thread that way, and the framing subclasses compare against it
 * when they are called. On the home thread, or without one, a call goes straight to the base
 * framing; elsewhere it is posted, and its result tells only whether the posting worked. The
 * registry must be filled before connections are opened, or they get no home.
 */
#include "zvclient/ZVMultiWorker.h"

#include "zvclient/ZVBlock.h"
#include "zvclient/ZVLog.h"

namespace {

// One send on its way to the home thread. It holds a copy of the data and a reference to the
// connection, because the sender has returned by the time it runs and may have let go of both.
template <class Connection>
class CSendDataMsgT : public IZVMessage {
public:
    CSendDataMsgT(Connection* connection, ZVBlockPtr copy) : m_connection(connection), m_copy(std::move(copy)) {}
    int32_t ProcessMessage() override {
        // The framing's result is dropped here: the sender already has the result of the post.
        m_connection->SendDataHere(m_copy.get());
        return 0;
    }

private:
    CZVRef<Connection> m_connection;
    ZVBlockPtr m_copy;
};

// Keeps its own copy of the value, since the caller's string need not outlive the post.
class CSetOptionMsg : public IZVMessage {
public:
    CSetOptionMsg(CZVConnWithCompressAndEncryptMW* connection, int option, std::string value)
        : m_connection(connection), m_option(option), m_value(std::move(value)) {}
    int32_t ProcessMessage() override {
        m_connection->SetOptionHere(m_option, m_value);
        return 0;
    }

private:
    CZVRef<CZVConnWithCompressAndEncryptMW> m_connection;
    int m_option;
    std::string m_value;
};

// A thread the registry does not know gives null, which cannot equal `home`, as the callers rule
// out a null home first.
bool OnHomeThread(CZVThread* home) { return CZVMultiWorkerTS::Instance()->GetCurrentThread() == home; }

}  // namespace

CZVMultiWorkerTS* CZVMultiWorkerTS::Instance() {
    static CZVMultiWorkerTS instance;
    return &instance;
}

CZVThread* CZVMultiWorkerTS::GetCurrentThread() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_mainThread && m_mainThread->IsCurrentThread())
        return m_mainThread;
    for (auto it = m_workerThreads.rbegin(); it != m_workerThreads.rend(); ++it)
        if ((*it)->IsCurrentThread())
            return *it;
    return nullptr;
}

void CZVMultiWorkerTS::SetMainThread(CZVThread* thread) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_mainThread = thread;
}

void CZVMultiWorkerTS::AddWorkerThread(CZVThread* thread) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_workerThreads.push_back(thread);
}

// Forgets the threads without stopping or deleting them. The registry holds plain pointers, so
// this must run before the threads are destroyed.
void CZVMultiWorkerTS::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_mainThread = nullptr;
    m_workerThreads.clear();
}

CZVClient::CZVClient(int encrypt) : m_encrypt(encrypt) {
    ZV_LOG_INFO(this, "CZVClient::CZVClient:");
    // The reactor is fixed by the thread that constructs the client, while Connect looks up the
    // home thread anew. Construct and connect on the same framework thread, so that a socket's
    // events and its connection's home agree.
    CZVThread* home = CZVMultiWorkerTS::Instance()->GetCurrentThread();
    m_connector = new CZVConnectorHandler(home ? home->Reactor() : ACE_Reactor::instance());
}

CZVClient::~CZVClient() {
    ZV_LOG_INFO(this, "CZVClient::~CZVClient:");
    m_connector.Reset();
}

int CZVClient::Connect(CZVTransportRef& connection, const ACE_INET_Addr& address, const ACE_Time_Value& timeout) {
    ZV_LOG_INFO(this, "CZVClient::Connect: peerAddr=" << ZVAddressText(address) << " tvTimeout=" << timeout.sec());
    CZVTransportRef transport;
    const int result = m_connector->Connect(transport, address, timeout);
    if (result != 0)
        return result;
    CZVThread* home = CZVMultiWorkerTS::Instance()->GetCurrentThread();
    if (m_encrypt)
        connection = new CZVConnWithCompressAndEncryptMW(transport, home);
    else
        connection = new CZVConnWithHeaderOnlyLengthMW(transport, home);
    return 0;
}

CZVConnWithCompressAndEncryptMW::CZVConnWithCompressAndEncryptMW(const CZVTransportRef& transport, CZVThread* home)
    : CZVConnWithCompressAndEncrypt(transport), m_pZVThread(home) {
    ZV_LOG_INFO(this, "CZVConnWithCompressAndEncryptMW::CZVConnWithCompressAndEncryptMW: m_pZVThread="
                          << static_cast<const void*>(home));
    // Counts the live connections of the thread; the destructor takes back what is added here. The
    // pointer is plain, so the thread must outlive the connection.
    if (m_pZVThread)
        ++m_pZVThread->m_connectionCount;
}

CZVConnWithCompressAndEncryptMW::~CZVConnWithCompressAndEncryptMW() {
    ZV_LOG_INFO(this, "CZVConnWithCompressAndEncryptMW::~CZVConnWithCompressAndEncryptMW: m_pZVThread="
                          << static_cast<const void*>(m_pZVThread));
    if (m_pZVThread)
        --m_pZVThread->m_connectionCount;
}

int CZVConnWithCompressAndEncryptMW::SendData(ACE_Message_Block* message) {
    if (!m_pZVThread || OnHomeThread(m_pZVThread))
        return SendDataHere(message);
    return m_pZVThread->PostMsg(new CSendDataMsgT<CZVConnWithCompressAndEncryptMW>(this, ZVCopyForThreadHop(message)));
}

int CZVConnWithCompressAndEncryptMW::SetOption(int option, const std::string& value) {
    if (!m_pZVThread || OnHomeThread(m_pZVThread)) {
        SetOptionHere(option, value);
        return 0;
    }
    // A 0 from here means the change is queued, not that it is in force yet.
    return m_pZVThread->PostMsg(new CSetOptionMsg(this, option, value));
}

CZVConnWithHeaderOnlyLengthMW::CZVConnWithHeaderOnlyLengthMW(const CZVTransportRef& transport, CZVThread* home)
    : CZVConnWithHeaderOnlyLength(transport), m_pZVThread(home) {
    if (m_pZVThread)
        ++m_pZVThread->m_connectionCount;
}

CZVConnWithHeaderOnlyLengthMW::~CZVConnWithHeaderOnlyLengthMW() {
    if (m_pZVThread)
        --m_pZVThread->m_connectionCount;
}

int CZVConnWithHeaderOnlyLengthMW::SendData(ACE_Message_Block* message) {
    if (!m_pZVThread || OnHomeThread(m_pZVThread))
        return SendDataHere(message);
    const int result =
        m_pZVThread->PostMsg(new CSendDataMsgT<CZVConnWithHeaderOnlyLengthMW>(this, ZVCopyForThreadHop(message)));
    if (result != 0)
        ZV_LOG_ERROR("CZVConnWithHeaderOnlyLengthMW::SendData: rv = " << result);
    return result;
}
