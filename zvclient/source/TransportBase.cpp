/*
 * Runs the session's send, receive and loss handling around one current connection. SetTransport_i
 * opens a connection with the session as its sink, and its reports then come back through
 * OnReceive, OnSend and OnDisconnect, where receive and disconnect reports of any other connection
 * are ignored. Undecodable data, a reported loss and a time-out all end the same way: Disconnect_i
 * first, then HandleDisconnect. Where locks nest, the send lock comes first, then the queue lock,
 * then the list lock; new code must keep that order to avoid a deadlock.
 */
#include "zvclient/source/TransportBase.h"

#include "zvclient/ZVClientConfig.h"
#include "zvclient/ZVLog.h"

#include <chrono>

CTransportBase::CTransportBase(const CZVTransportRef& transport) {
    SetTransport_i(transport);
    ZV_LOG_INFO(this, "CTransportBase::CTransportBase pTransport=" << static_cast<const void*>(transport.Get()));
}

CTransportBase::~CTransportBase() {
    ZV_LOG_INFO(this, "CTransportBase::~CTransportBase: m_pTransport=" << static_cast<const void*>(m_pTransport.Get()));
    Disconnect_i();
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_sendQueue.clear();
    }
    std::lock_guard<std::mutex> guard(m_listLock);
    m_unacknowledged.clear();
}

int64_t CTransportBase::CurrentTimeMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

CZVTransportRef CTransportBase::CurrentTransport() {
    std::lock_guard<std::recursive_mutex> guard(m_sendLock);
    return m_pTransport;
}

uint32_t CTransportBase::LastSequenceID() {
    std::lock_guard<std::mutex> guard(m_sequenceLock);
    return m_sequenceID;
}

int CTransportBase::SendPdu(const CPduRef& pdu) {
    // Held from numbering to SendData, so PDUs reach the connection in the order of their numbers.
    std::lock_guard<std::recursive_mutex> guard(m_sendLock);
    if (!m_pTransport || !pdu)
        return 0;
    if (pdu->m_type != kPduAck) {
        std::lock_guard<std::mutex> sequence(m_sequenceLock);
        // The increment comes first, so the first numbered PDU gets 1 and LastSequenceID answers
        // the number last given out. After 4294967295 the counter wraps to 0.
        pdu->m_sequenceID = ++m_sequenceID;
    }
    ZVBlockPtr block = ZVNewBlock(pdu->GetLength());
    // A failed encoding also answers 0, and the number taken above stays used.
    if (!pdu->StreamTo(block.get()))
        return 0;
    const int result = m_pTransport->SendData(block.get());
    if (result != 0)
        ZV_LOG_ERROR("CTransportBase::SendPdu: rv=" << result);
    return result;
}

void CTransportBase::SetTransport_i(const CZVTransportRef& transport) {
    ZV_LOG_INFO(this, "CTransportBase::SetTransport_i: pTransport=" << static_cast<const void*>(transport.Get())
                                                                    << " m_pTransport="
                                                                    << static_cast<const void*>(m_pTransport.Get()));
    // A reference of its own keeps the connection alive while it is opened below, after the send
    // lock is released.
    CZVTransportRef current;
    {
        std::lock_guard<std::recursive_mutex> guard(m_sendLock);
        if (!(transport == m_pTransport))
            m_pTransport = transport;
        current = m_pTransport;
    }
    if (current) {
        // Stamped before the timer starts; otherwise the first tick would measure from 0 or from
        // the previous connection's last data and report a time-out.
        m_timeTick = CurrentTimeMs();
        current->OpenWithSink(this);
        m_keepAliveTimer.Schedule(this, CZVTimer::Milliseconds(ZVFrameworkSettings().keepAliveMs), false);
    }
}

void CTransportBase::Disconnect_i() {
    std::lock_guard<std::recursive_mutex> guard(m_sendLock);
    ZV_LOG_INFO(this, "CTransportBase::Disconnect_i: m_pTransport=" << static_cast<const void*>(m_pTransport.Get()));
    if (m_pTransport) {
        m_pTransport->Disconnect(0);
        // With the reference gone, a late report from this connection no longer matches
        // CurrentTransport and is dropped.
        m_pTransport.Reset();
        std::lock_guard<std::mutex> queue(m_queueLock);
        m_sendQueue.clear();
        std::lock_guard<std::mutex> list(m_listLock);
        m_unacknowledged.clear();
    }
    // Outside the condition, so the timer stops even when no connection was set.
    m_keepAliveTimer.Cancel();
}

void CTransportBase::SendKeepAlive_i() {
    const auto seconds = uint64_t(CurrentTimeMs() / 1000);
    SendPdu(new CPduKeepAlive(uint32_t(seconds & 0xFFFFFFFFu)));
}

bool CTransportBase::IsTimeout_i() {
    const int64_t now = CurrentTimeMs();
    // A clock set back gives a negative difference, which is no time-out.
    if (now - m_timeTick <= int64_t(ZVFrameworkSettings().receiveTimeoutMs))
        return false;
    ZV_LOG_INFO(this, "CTransportBase::IsTimeout_i: currentTime=" << now / 1000 << " m_timeTick=" << m_timeTick / 1000);
    return true;
}

void CTransportBase::HandleRecvAck(uint32_t sequenceID) {
    ZV_LOG_INFO(this, "CTransportBase::HandleRecvAck: sequenceID=" << sequenceID);
    std::lock_guard<std::mutex> guard(m_listLock);
    // Records leave from the front up to and including the acknowledged one. With 5, 6 and 7
    // waiting, an Ack for 6 drops 5 with a warning, drops 6 and keeps 7. A number that is not in
    // the list empties it.
    while (!m_unacknowledged.empty()) {
        const uint32_t current = m_unacknowledged.front().sequenceID;
        m_unacknowledged.pop_front();
        if (current == sequenceID)
            break;
        ZV_LOG_WARNING("CTransportBase::HandleRecvAck: sequenceID=" << sequenceID << " currentSeq=" << current);
    }
}

void CTransportBase::OnReceive(ACE_Message_Block* message, const CZVTransportRef& transport) {
    if (!(transport == CurrentTransport()))
        return;  // a report of a connection that is no longer the session's
    // Stamped before decoding, so any data from the current connection counts as a sign of life.
    m_timeTick = CurrentTimeMs();
    CPduRef pdu;
    if (!CZVPduBase::StreamFrom(message, pdu)) {
        ZV_LOG_WARNING("CTransportBase::OnReceive: receive an unknown package, we will disconnect it");
        // Disconnecting before the notice lets HandleDisconnect set a new connection, which the
        // reverse order would close again.
        Disconnect_i();
        HandleDisconnect();
        return;
    }
    switch (pdu->m_type) {
    case kPduAck:
        HandleRecvAck(pdu->m_sequenceID);
        break;
    case kPduApp:
        // The Ack carries the received number and goes out before HandlePdu, so it does not depend
        // on what the handler does.
        SendPdu(new CPduAck(pdu->m_sequenceID));
        HandlePdu(pdu.Get());
        break;
    default:
        HandlePdu(pdu.Get());
        break;
    }
}

void CTransportBase::OnDisconnect(int reason, const CZVTransportRef& transport) {
    ZV_LOG_INFO(this, "CTransportBase::OnDisconnect nReason=" << reason << " pTransport="
                                                              << static_cast<const void*>(transport.Get()));
    if (!(transport == CurrentTransport()))
        return;
    Disconnect_i();
    HandleDisconnect();
}

void CTransportBase::OnSend(const CZVTransportRef& transport) {
    ZV_LOG_INFO(this, "CTransportBase::OnSend: pTransport=" << static_cast<const void*>(transport.Get()));
    SendData_i();
}

int CTransportBase::SendData_i() {
    std::lock_guard<std::recursive_mutex> guard(m_sendLock);
    std::lock_guard<std::mutex> queue(m_queueLock);
    while (!m_sendQueue.empty() && m_pTransport) {
        SPduRecord& record = m_sendQueue.front();
        // On failure the record stays at the front, and the next send completion tries it again.
        if (m_pTransport->SendData(record.block.get()) != 0)
            return -1;
        if (record.type == kPduApp) {
            ZV_LOG_INFO(this, "CTransportBase::SendData_i: sequenceID=" << record.sequenceID);
            std::lock_guard<std::mutex> list(m_listLock);
            // The block moves along with the record, so pop_front below removes only the emptied
            // entry. Records of other types are not kept once sent.
            m_unacknowledged.push_back(std::move(record));
        }
        m_sendQueue.pop_front();
    }
    return 0;
}

void CTransportBase::OnTimer(CZVTimer* timer) {
    if (timer != &m_keepAliveTimer) {
        HandleTimer(timer);
        return;
    }
    // Checked before sending, so a connection that has timed out gets no further KeepAlive.
    if (IsTimeout_i()) {
        ZV_LOG_WARNING("CTransportBase::OnTimer: connection timeout, we will remove it");
        Disconnect_i();
        HandleDisconnect();
        return;
    }
    SendKeepAlive_i();
}
