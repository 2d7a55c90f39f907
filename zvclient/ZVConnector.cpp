/*
 * Opens TCP connections through ACE and wraps each one in the framing the caller chose.
 * CZVClientSW::Connect passes the address to its CZVConnectorHandler, gets a bare socket transport
 * back and places it inside a framing object, which is what the caller receives. A reference
 * passed in is assigned only after the connect has succeeded, so an error code leaves it as it
 * was.
 */
#include "zvclient/ZVConnector.h"

#include "zvclient/ZVConnCompressEncrypt.h"
#include "zvclient/ZVConnHeaderOnlyLength.h"
#include "zvclient/ZVLog.h"
#include "zvclient/ZVThread.h"

#include <ace/Synch_Options.h>

std::string ZVAddressText(const ACE_INET_Addr& address) {
    char text[INET6_ADDRSTRLEN + 1] = "";
    address.get_host_addr(text, sizeof text);
    return text;
}

CZVConnectorHandler::CZVConnectorHandler(ACE_Reactor* reactor)
    : ACE_Connector<CZVTransportHandler, ACE_SOCK_Connector>(reactor, 0) {}

int CZVConnectorHandler::Connect(CZVTransportRef& transport, const ACE_INET_Addr& address,
                                 const ACE_Time_Value& timeout) {
    auto* handler = new CZVTransportHandler(1);
    CZVTransportRef attempt(handler);  // a failed attempt's transport goes with this reference
    const ACE_Synch_Options options = timeout > ACE_Time_Value::zero
                                          ? ACE_Synch_Options(ACE_Synch_Options::USE_TIMEOUT, timeout)
                                          : ACE_Synch_Options::defaults;
    // ACE's connect takes this pointer by reference, so it gets a copy of its own.
    CZVTransportHandler* connecting = handler;
    const int result = connect(connecting, address, options, ACE_sap_any_cast(const ACE_INET_Addr&), 0, O_RDWR);
    if (result != 0)
        return result;
    transport = attempt;
    return 0;
}

CZVClientSW::CZVClientSW(int encrypt) : m_encrypt(encrypt) {
    ZV_LOG_INFO(this, "CZVClientSW::CZVClientSW:");
    // With no single-worker strategy in place the connector falls back to ACE's process-wide
    // reactor; otherwise the sockets are served by the worker thread's reactor.
    CZVSingleWorkerTS* ts = CZVSingleWorkerTS::Existing();
    m_connector = new CZVConnectorHandler(ts ? ts->WorkerThread()->Reactor() : ACE_Reactor::instance());
}

CZVClientSW::~CZVClientSW() {
    ZV_LOG_INFO(this, "CZVClientSW::~CZVClientSW:");
    m_connector.Reset();
}

int CZVClientSW::Connect(CZVTransportRef& connection, const ACE_INET_Addr& address, const ACE_Time_Value& timeout) {
    ZV_LOG_INFO(this, "CZVClientSW::Connect: peerAddr=" << ZVAddressText(address) << " tvTimeout=" << timeout.sec());
    CZVTransportRef transport;
    const int result = m_connector->Connect(transport, address, timeout);
    if (result != 0)
        return result;
    if (m_encrypt)
        connection = new CZVConnWithCompressAndEncrypt(transport);
    else
        connection = new CZVConnSimpleSingle(transport);
    return 0;
}
