#pragma once
// The socket end of a product-server connection: one connected TCP socket registered with a framework
// thread's reactor. It hands every chunk it reads to its sink, writes message chains with gather
// writes, waits for a writable notice after a short write and reports the loss of the socket once.

#include "zvclient/ZVTransport.h"

#include <ace/SOCK_Stream.h>
#include <ace/Svc_Handler.h>

#include <atomic>
#include <vector>

class CZVTransportHandler : public IZVTransport, public ACE_Svc_Handler<ACE_SOCK_Stream, ACE_NULL_SYNCH> {
public:
    static constexpr std::size_t kReadSize = 131070;

    explicit CZVTransportHandler(int client = 1);
    ~CZVTransportHandler() override;

    // IZVTransport
    // Stores the sink and registers the socket for reading with the calling framework thread's reactor.
    int OpenWithSink(IZVTransportSink* sink) override;
    IZVTransportSink* GetSink() override { return m_sink.load(); }
    // Bytes accepted (at most 2^31 - 1), 0 when the socket would block before anything was accepted,
    // -1 on another error.
    int SendData(ACE_Message_Block* message) override;
    // Option 1 sets the send buffer size, 2 the receive buffer size; the value holds a 32-bit int.
    int SetOption(int option, const std::string& value) override;
    int ReservedOption(int, const std::string&) override { return 0; }
    // Takes the socket out of the reactor and closes it; no report follows.
    int Disconnect(int reason) override;

    // ACE service handler
    int open(void* argument) override;
    int close(u_long flags = 0) override;
    int handle_input(ACE_HANDLE handle) override;
    int handle_output(ACE_HANDLE handle) override;
    int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;

private:
    int Close_i();
    void RequestWrite();

    std::atomic<IZVTransportSink*> m_sink{nullptr};
    bool m_closed = false;
    bool m_client;
    bool m_writeRequested = false;
    std::vector<char> m_readBuffer;
};
