#pragma once
// The two proxies of the single-worker strategy. The socket and its framing live on the worker thread,
// the session and the client on the default thread:
// - CZVClientThreadProxy runs the connect on the worker thread and waits for it;
// - CZVConnThreadProxy is the connection the session holds: it carries sends and disconnects to the
//   worker thread and the connection's reports back to the default thread.

#include "zvclient/ZVConnector.h"
#include "zvclient/ZVTransport.h"

#include <atomic>

class CZVClientThreadProxy : public IZVConnector {
public:
    explicit CZVClientThreadProxy(int encrypt);
    ~CZVClientThreadProxy() override;
    int Connect(CZVTransportRef& transport, const ACE_INET_Addr& address, const ACE_Time_Value& timeout) override;

private:
    friend class CConnectMsgSW;
    CZVRef<CZVClientSW> m_inner;
    CZVTransportRef m_connection;  // the last connection made, written on the worker thread
};

class CZVConnThreadProxy : public IZVTransport, public IZVTransportSink {
public:
    // Opens the inner connection with this proxy as its sink.
    explicit CZVConnThreadProxy(const CZVTransportRef& inner);
    // The inner connection is released on the worker thread, where its socket lives.
    ~CZVConnThreadProxy() override;

    int OpenWithSink(IZVTransportSink* sink) override;
    IZVTransportSink* GetSink() override { return m_userSink.load(); }
    // Runs the inner connection's SendData on the worker thread and answers its result.
    int SendData(ACE_Message_Block* message) override;
    int SetOption(int option, const std::string& value) override;
    int ReservedOption(int option, const std::string& value) override;
    // Clears the user sink at once, so that no report reaches it any more, and posts the disconnect to
    // the worker thread.
    int Disconnect(int reason) override;

    // The inner connection's reports, on the worker thread, are posted to the default thread.
    void OnReceive(ACE_Message_Block* package, const CZVTransportRef& transport) override;
    void OnDisconnect(int reason, const CZVTransportRef& transport) override;
    void OnSend(const CZVTransportRef& transport) override;

private:
    friend class CSendDataMsgSW;
    friend class CDisconnectMsgSW;
    friend class COnReceiveMsgSW;
    friend class COnDisconnectMsgSW;
    friend class COnSendMsgSW;

    std::atomic<IZVTransportSink*> m_userSink{nullptr};
    CZVTransportRef m_inner;
};
