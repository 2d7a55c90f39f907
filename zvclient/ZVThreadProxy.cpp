/*
 * Lets code on other threads use connections that live on the worker thread. Connecting and
 * sending go to the worker as messages and block the caller for the result, while disconnecting is
 * posted without waiting. Events travel the other way: the connection calls the proxy as its sink,
 * and the proxy posts them to the default thread, where the user's sink gets them with the proxy
 * as the transport. Messages hold counted references to their proxy, which keeps it alive until
 * they are disposed of.
 */
#include "zvclient/ZVThreadProxy.h"

#include "zvclient/ZVBlock.h"
#include "zvclient/ZVLog.h"
#include "zvclient/ZVThread.h"

namespace {

CZVThread* WorkerThread() {
    CZVSingleWorkerTS* ts = CZVSingleWorkerTS::Existing();
    return ts ? ts->WorkerThread() : nullptr;
}

CZVThread* DefaultThread() {
    CZVSingleWorkerTS* ts = CZVSingleWorkerTS::Existing();
    return ts ? ts->DefaultThread() : nullptr;
}

// Disposes of the message on every path, also when there is no strategy instance. It must not be
// called on the worker itself, which would wait for a message that its own loop has yet to run.
int32_t SendToWorker(IZVMessage* message) {
    CZVThread* worker = WorkerThread();
    if (!worker) {
        message->Cancel();
        return -1;
    }
    return worker->SendMsg(message);
}

int32_t PostTo(CZVThread* thread, IZVMessage* message) {
    if (!thread) {
        message->Cancel();
        return -1;
    }
    return thread->PostMsg(message);
}

// Releases a connection on the worker thread.
class CReleaseConnMsgSW : public IZVMessage {
public:
    explicit CReleaseConnMsgSW(CZVTransportRef connection) : m_connection(std::move(connection)) {}
    int32_t ProcessMessage() override {
        // Drops the reference on the worker. If the message is cancelled instead, its destructor
        // drops it on the cancelling thread.
        m_connection.Reset();
        return 0;
    }

private:
    CZVTransportRef m_connection;
};

}  // namespace

class CConnectMsgSW : public IZVMessage {
public:
    CConnectMsgSW(CZVClientThreadProxy* proxy, const ACE_INET_Addr& address, const ACE_Time_Value& timeout)
        : m_proxy(proxy), m_address(address), m_timeout(timeout) {}
    // Fills the proxy's m_connection from the worker while the calling thread is blocked in
    // SendMsg, so that thread reads it only afterwards.
    int32_t ProcessMessage() override { return m_proxy->m_inner->Connect(m_proxy->m_connection, m_address, m_timeout); }

private:
    CZVRef<CZVClientThreadProxy> m_proxy;
    ACE_INET_Addr m_address;
    ACE_Time_Value m_timeout;
};

class CSendDataMsgSW : public IZVMessage {
public:
    CSendDataMsgSW(CZVConnThreadProxy* proxy, ZVBlockPtr copy) : m_proxy(proxy), m_copy(std::move(copy)) {}
    int32_t ProcessMessage() override {
        // The local reference keeps the connection alive for the length of the call.
        const CZVTransportRef inner = m_proxy->m_inner;
        return inner ? inner->SendData(m_copy.get()) : -1;
    }

private:
    CZVRef<CZVConnThreadProxy> m_proxy;
    ZVBlockPtr m_copy;
};

class CDisconnectMsgSW : public IZVMessage {
public:
    CDisconnectMsgSW(CZVConnThreadProxy* proxy, int reason) : m_proxy(proxy), m_reason(reason) {}
    int32_t ProcessMessage() override {
        const CZVTransportRef inner = m_proxy->m_inner;
        if (inner)
            inner->Disconnect(m_reason);
        return 0;
    }

private:
    CZVRef<CZVConnThreadProxy> m_proxy;
    int m_reason;
};

class COnReceiveMsgSW : public IZVMessage {
public:
    COnReceiveMsgSW(CZVConnThreadProxy* proxy, ZVBlockPtr copy) : m_proxy(proxy), m_copy(std::move(copy)) {}
    int32_t ProcessMessage() override {
        // The sink is read again on delivery: a Disconnect made after the event was queued has set
        // it to null, and the event is then dropped.
        if (IZVTransportSink* sink = m_proxy->m_userSink.load())
            sink->OnReceive(m_copy.get(), CZVTransportRef(m_proxy.Get()));
        return 0;
    }

private:
    CZVRef<CZVConnThreadProxy> m_proxy;
    ZVBlockPtr m_copy;
};

class COnDisconnectMsgSW : public IZVMessage {
public:
    COnDisconnectMsgSW(CZVConnThreadProxy* proxy, int reason) : m_proxy(proxy), m_reason(reason) {}
    int32_t ProcessMessage() override {
        if (IZVTransportSink* sink = m_proxy->m_userSink.load())
            sink->OnDisconnect(m_reason, CZVTransportRef(m_proxy.Get()));
        return 0;
    }

private:
    CZVRef<CZVConnThreadProxy> m_proxy;
    int m_reason;
};

class COnSendMsgSW : public IZVMessage {
public:
    explicit COnSendMsgSW(CZVConnThreadProxy* proxy) : m_proxy(proxy) {}
    int32_t ProcessMessage() override {
        if (IZVTransportSink* sink = m_proxy->m_userSink.load())
            sink->OnSend(CZVTransportRef(m_proxy.Get()));
        return 0;
    }

private:
    CZVRef<CZVConnThreadProxy> m_proxy;
};

CZVClientThreadProxy::CZVClientThreadProxy(int encrypt) : m_inner(new CZVClientSW(encrypt)) {}

CZVClientThreadProxy::~CZVClientThreadProxy() {
    // A connection that was never handed out goes on the worker thread too.
    if (m_connection) {
        CZVThread* worker = WorkerThread();
        if (worker && !worker->IsCurrentThread())
            worker->PostMsg(new CReleaseConnMsgSW(std::move(m_connection)));
        // Does nothing after the move above. Otherwise there is no worker or this is the worker,
        // and the connection is released right here.
        m_connection.Reset();
    }
    m_inner.Reset();
}

int CZVClientThreadProxy::Connect(CZVTransportRef& transport, const ACE_INET_Addr& address,
                                  const ACE_Time_Value& timeout) {
    // The message takes and drops a counted reference to this proxy, so the caller must already
    // hold one; a count going from 0 to 1 and back to 0 would delete the proxy.
    const int result = SendToWorker(new CConnectMsgSW(this, address, timeout));
    if (result != 0) {
        ZV_LOG_WARNING("CZVClientThreadProxy::Connect: fail, rv=" << result);
        return result;
    }
    // Reached on success alone; after a failure the caller's transport is left as it was.
    transport = new CZVConnThreadProxy(m_connection);
    return 0;
}

// Puts the proxy between the connection and the user: it becomes the connection's sink and
// forwards to m_userSink.
CZVConnThreadProxy::CZVConnThreadProxy(const CZVTransportRef& inner) : m_inner(inner) {
    if (m_inner)
        m_inner->OpenWithSink(this);
}

CZVConnThreadProxy::~CZVConnThreadProxy() {
    // Cleared first, so that a late event from the connection does not queue a message referring
    // to a proxy that is being destroyed.
    m_userSink = nullptr;
    if (!m_inner)
        return;
    CZVThread* worker = WorkerThread();
    if (worker && !worker->IsCurrentThread())
        worker->PostMsg(new CReleaseConnMsgSW(std::move(m_inner)));
    m_inner.Reset();
}

int CZVConnThreadProxy::OpenWithSink(IZVTransportSink* sink) {
    m_userSink = sink;
    return 0;
}

int CZVConnThreadProxy::SendData(ACE_Message_Block* message) {
    // Blocks until the worker has run the send and answers its result, or -1 without a worker or
    // connection.
    return SendToWorker(new CSendDataMsgSW(this, ZVCopyForThreadHop(message)));
}

int CZVConnThreadProxy::SetOption(int option, const std::string& value) {
    // Options go to the connection directly on the calling thread, not through the worker's queue.
    return m_inner ? m_inner->SetOption(option, value) : -1;
}

int CZVConnThreadProxy::ReservedOption(int option, const std::string& value) {
    return m_inner ? m_inner->ReservedOption(option, value) : -1;
}

int CZVConnThreadProxy::Disconnect(int reason) {
    // Cleared before posting, so later events are not forwarded and queued ones find no sink. The
    // result says whether the request was queued, not whether the connection has closed.
    m_userSink = nullptr;
    return PostTo(WorkerThread(), new CDisconnectMsgSW(this, reason));
}

void CZVConnThreadProxy::OnReceive(ACE_Message_Block* package, const CZVTransportRef&) {
    // Checking here saves the copy when nobody listens; the message checks again when it runs.
    if (m_userSink.load())
        PostTo(DefaultThread(), new COnReceiveMsgSW(this, ZVCopyForThreadHop(package)));
}

void CZVConnThreadProxy::OnDisconnect(int reason, const CZVTransportRef&) {
    // Uses the same queue as OnReceive, so data that was queued before the loss is delivered
    // before it.
    if (m_userSink.load())
        PostTo(DefaultThread(), new COnDisconnectMsgSW(this, reason));
}

void CZVConnThreadProxy::OnSend(const CZVTransportRef&) {
    if (m_userSink.load())
        PostTo(DefaultThread(), new COnSendMsgSW(this));
}
