#pragma once
// A connection turns the byte stream of a socket transport into whole messages and back. It owns the
// send queue and the receive buffer; the framings that derive from it decide how a message is framed
// for sending and how a whole message is cut out of the received bytes.
//
// Everything runs on the framework thread whose reactor the socket is registered with, except
// OpenWithSink and SetOption, which the thread proxy calls from its own thread: the sink and the state
// are therefore atomic.

#include "zvclient/ZVBlock.h"
#include "zvclient/ZVTransport.h"

#include <atomic>
#include <cstdint>
#include <deque>

class CZVConnBase : public IZVTransport, public IZVTransportSink {
public:
    // Messages waiting in the send queue beyond which SendData refuses more.
    static constexpr uint32_t kMaxPending = 10000;

    enum EState { kCreated = 0, kOpen = 1, kDisconnected = 2 };

    // Takes the socket transport and opens it with this connection as its sink, which registers the
    // socket with the calling framework thread's reactor.
    explicit CZVConnBase(const CZVTransportRef& transport);
    ~CZVConnBase() override;

    int OpenWithSink(IZVTransportSink* sink) override;
    IZVTransportSink* GetSink() override { return m_userSink.load(); }
    // Frames and queues the message and starts a write pass when the queue was empty. 0 when queued
    // (and written or waiting for the socket); non-zero when the message could not be queued or
    // written: -1 for a full queue, a message that could not be framed or a refused write, 2 when the
    // connection is disconnected.
    int SendData(ACE_Message_Block* message) override;
    int SetOption(int option, const std::string& value) override;
    int ReservedOption(int option, const std::string& value) override;
    int Disconnect(int reason) override;

    void OnReceive(ACE_Message_Block* chunk, const CZVTransportRef& transport) override;
    void OnDisconnect(int reason, const CZVTransportRef& transport) override;
    void OnSend(const CZVTransportRef& transport) override;

    int State() const { return m_state.load(); }
    uint32_t PendingCount() const { return m_pending; }
    std::size_t Buffered() const { return m_buffered; }

protected:
    // Frames one message and places it at the back of the send queue with AppendEntry; false when the
    // message could not be framed (it is then dropped).
    virtual bool AppendMsgToBuffer(ACE_Message_Block* message) = 0;
    // Cuts one whole message out of the receive buffer, or answers null.
    virtual ZVBlockPtr ProduceAPackage() = 0;

    void AppendEntry(ZVBlockPtr entry);
    // Copies `size` bytes from the front of the receive buffer and drops them from it.
    void TakeBytes(void* out, std::size_t size);
    ZVBlockPtr TakeBlock(std::size_t size);

    // The peer sent what cannot be framed: the socket is closed, the transport forgotten and the user
    // sink told, so that the stream never goes on out of step.
    void FailConnection_i();

    // The largest length a peer may announce (a setting).
    uint32_t m_maxPackageBytes;

private:
    int SendData_i();
    int SendOneMsg_i(ZVBlockPtr& entry);

    std::atomic<IZVTransportSink*> m_userSink{nullptr};
    CZVTransportRef m_transport;
    std::atomic<int> m_state{kCreated};
    std::deque<ZVBlockPtr> m_sendQueue;
    uint32_t m_pending = 0;
    ACE_Message_Block* m_receiveHead = nullptr;
    ACE_Message_Block* m_receiveTail = nullptr;
    std::size_t m_buffered = 0;
    uint32_t m_sizeToBuffer = 0;
    uint32_t m_sizeHaveBeenSent = 0;
    uint32_t m_dataSizeSent = 0;
};
