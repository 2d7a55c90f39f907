#pragma once
// A PDU session over one connection: numbers and sends PDUs, acknowledges every App PDU it receives,
// hands every other PDU to its derived class, and watches the connection with a repeating keep-alive
// timer and a receive time-out. The connection can be replaced (after a reconnect) without rebuilding
// the session.
//
// All of it runs on the default framework thread; the locks serialise the steps that touch the
// connection reference, the sequence counter and the two lists.

#include "zvclient/ZVBlock.h"
#include "zvclient/ZVTimer.h"
#include "zvclient/ZVTransport.h"
#include "zvclient/source/Pdu.h"

#include <cstdint>
#include <list>
#include <mutex>

class CTransportBase : public CZVSharedRef, public IZVTransportSink, public IZVTimerSink {
public:
    explicit CTransportBase(const CZVTransportRef& transport = CZVTransportRef());
    ~CTransportBase() override;

    // Numbers the PDU (an Ack keeps the number it acknowledges), encodes it into a block of exactly its
    // length and hands it to the current connection. Without a connection the PDU is dropped. Answers
    // the connection's result (non-zero also logged), or 0 when dropped.
    int SendPdu(const CPduRef& pdu);
    // Makes the connection current, opens it with this session as its sink, stamps the receive time and
    // starts the keep-alive timer.
    void SetTransport_i(const CZVTransportRef& transport);
    // Closes and forgets the current connection and stops the keep-alive timer. The connection does not
    // report this loss back.
    void Disconnect_i();
    // Sends a KeepAlive with the lower 32 bits of the current time in seconds.
    void SendKeepAlive_i();
    // True when nothing arrived for longer than the receive time-out.
    bool IsTimeout_i();
    void HandleRecvAck(uint32_t sequenceID);

    void OnReceive(ACE_Message_Block* message, const CZVTransportRef& transport) override;
    void OnDisconnect(int reason, const CZVTransportRef& transport) override;
    void OnSend(const CZVTransportRef& transport) override;
    void OnTimer(CZVTimer* timer) override;

    CZVTransportRef CurrentTransport();
    uint32_t LastSequenceID();

protected:
    // A decoded PDU other than an Ack (App PDUs after their Ack went out).
    virtual void HandlePdu(CPduBase* pdu) = 0;
    // The session dropped its connection after a loss, a time-out or undecodable data.
    virtual void HandleDisconnect() = 0;
    // A timer of the derived class expired.
    virtual void HandleTimer(CZVTimer*) {}

    // Milliseconds since 1970 (UTC); tests move time through their own.
    virtual int64_t CurrentTimeMs() const;

    // Hands the queued records to the connection after a send completion.
    int SendData_i();

    CZVTimer& KeepAliveTimer() { return m_keepAliveTimer; }

private:
    struct SPduRecord {
        uint32_t sequenceID = 0;
        uint32_t type = 0;
        ZVBlockPtr block;
    };

    std::recursive_mutex m_sendLock;
    CZVTransportRef m_pTransport;
    CZVTimer m_keepAliveTimer;
    int64_t m_timeTick = 0;  // when data last arrived, in milliseconds
    std::mutex m_queueLock;
    std::list<SPduRecord> m_sendQueue;
    std::mutex m_listLock;
    std::list<SPduRecord> m_unacknowledged;
    std::mutex m_sequenceLock;
    uint32_t m_sequenceID = 0;
};
