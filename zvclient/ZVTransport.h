#pragma once
// A transport carries whole messages for its owner; the owner hears of received messages, of the loss
// of the connection and of send completions through its sink. The socket transport, the framed
// connections and the thread proxies all offer this interface.

#include "zvclient/ZVSharedRef.h"

#include <ace/Message_Block.h>

#include <string>

class IZVTransportSink;

class IZVTransport : public CZVSharedRef {
public:
    virtual int OpenWithSink(IZVTransportSink* sink) = 0;
    virtual IZVTransportSink* GetSink() = 0;
    // Sends one message; the caller keeps it and may release it on return.
    virtual int SendData(ACE_Message_Block* message) = 0;
    virtual int SetOption(int option, const std::string& value) = 0;
    virtual int ReservedOption(int option, const std::string& value) = 0;
    virtual int Disconnect(int reason) = 0;
};

using CZVTransportRef = CZVRef<IZVTransport>;

// Reasons given with a loss.
enum EZVDisconnectReason {
    kZVReasonNone = 0,         // dropped by the owner
    kZVReasonSocketLost = -1,  // the peer closed the socket or a read failed
    kZVReasonBadFrame = -2,    // the peer sent what cannot be cut, decrypted, inflated or checked
};

class IZVTransportSink {
public:
    // The message belongs to the caller, which releases it after the call.
    virtual void OnReceive(ACE_Message_Block* message, const CZVTransportRef& transport) = 0;
    virtual void OnDisconnect(int reason, const CZVTransportRef& transport) = 0;
    virtual void OnSend(const CZVTransportRef&) {}
    virtual ~IZVTransportSink() = default;
};
