#pragma once
// Connectors open one TCP connection to the product server and hand out a transport over which whole
// messages travel.

#include "zvclient/ZVSharedRef.h"
#include "zvclient/ZVTransport.h"
#include "zvclient/ZVTransportHandler.h"

#include <ace/Connector.h>
#include <ace/INET_Addr.h>
#include <ace/SOCK_Connector.h>
#include <ace/Time_Value.h>

class IZVConnector : public CZVSharedRef {
public:
    // 0 with the new transport in `transport`; otherwise an error code and `transport` unchanged. A
    // non-zero time-out limits how long the TCP connect may take; zero leaves it to the system.
    virtual int Connect(CZVTransportRef& transport, const ACE_INET_Addr& address, const ACE_Time_Value& timeout) = 0;
};

using CZVConnectorRef = CZVRef<IZVConnector>;

// The TCP connect itself, producing a socket transport bound to the connector's reactor.
class CZVConnectorHandler : public IZVConnector, public ACE_Connector<CZVTransportHandler, ACE_SOCK_Connector> {
public:
    explicit CZVConnectorHandler(ACE_Reactor* reactor);
    int Connect(CZVTransportRef& transport, const ACE_INET_Addr& address, const ACE_Time_Value& timeout) override;
};

// Connects on the worker thread and wraps the transport in the framing the encrypt flag selects.
class CZVClientSW : public IZVConnector {
public:
    explicit CZVClientSW(int encrypt);
    ~CZVClientSW() override;
    int Connect(CZVTransportRef& connection, const ACE_INET_Addr& address, const ACE_Time_Value& timeout) override;

private:
    CZVRef<CZVConnectorHandler> m_connector;
    int m_encrypt;
};

// The address as "a.b.c.d" (or the IPv6 text) for log lines.
std::string ZVAddressText(const ACE_INET_Addr& address);
