#pragma once
// The product-server client as its caller sees it: initialise it with a callback sink and the server
// address, log the seller in, then hand each ZOP request over as one text; answers, pushed
// notifications, keep-alive times, login results and losses come back through the sink.
//
// Texts are narrow byte strings and travel unchanged; the caller converts the member name and the
// password to code page 936 first.

#include <cstdint>
#include <string>

class IZVQClientSink {
public:
    // After every login answer: 0 = logged in, else the server's result; also after the automatic
    // login that follows a reconnect.
    virtual void OnLogin(int result) = 0;
    // Every keep-alive from the server: its time in seconds since 1970, lower 32 bits, unsigned.
    virtual void OnKeepAlive(uint32_t serverTime) = 0;
    // Every answer of a ZOP request: its result and text.
    virtual void OnAppData(int result, const std::string& msg) = 0;
    // Every pushed ZOP notification (UTF-8 as sent).
    virtual void OnZopNotify(const std::string& msg) = 0;
    // A loss that is not followed by a reconnect, and every failed series of reconnect attempts.
    virtual void OnDisconnect() = 0;
    virtual ~IZVQClientSink() = default;
};

// Every sink call comes on the client's framework thread, which relies on each of them returning
// without waiting for the client: a sink must never call Initialize or Logout.
class IZVQClient {
public:
    // 0 when connected, and also when the call did nothing because the client is connected or logged in
    // already; -1 when the address text ("host:port") does not parse; otherwise the connector's error
    // code. `plainFraming` selects the length-prefix framing, else the compress-and-encrypt framing;
    // `log` opens the client log file at the next connect.
    virtual int32_t Initialize(IZVQClientSink* pSink, const std::string& ipAndport, bool plainFraming, bool log) = 0;
    // -1 when logged in already; else 0, and the outcome arrives through OnLogin.
    virtual int32_t Login(const std::string& userID, const std::string& password) = 0;
    // 1 when not logged in; else 0 after the logout ran. No OnDisconnect or OnLogin follows.
    virtual int32_t Logout() = 0;
    // 1 when not logged in; else 0, and the answer arrives through OnAppData.
    virtual int32_t ZopRequest(const std::string& request) = 0;
    virtual bool IsLogined() = 0;
    virtual ~IZVQClient() = default;
};

// The process's one client, created on the first call. Pair it with DestroyZVQClientInstance, both on
// one thread; never on the client's framework thread (from a sink).
IZVQClient* GetZVQClientInstance();
void DestroyZVQClientInstance();
