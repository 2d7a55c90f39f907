/*
 * Carries messages between a user sink and a socket transport, leaving the frame format to the
 * derived class. Outgoing messages are framed into a queue, which SendData_i drains until the
 * transport accepts less than it was offered; OnSend later continues with the rest. Incoming
 * chunks are linked into one chain, from which ProduceAPackage cuts messages for as long as it
 * finds whole ones and a sink is set. Without a sink, received bytes simply stay buffered.
 */
#include "zvclient/ZVConnBase.h"

#include "zvclient/ZVClientConfig.h"
#include "zvclient/ZVLog.h"

#include <algorithm>
#include <cstring>

CZVConnBase::CZVConnBase(const CZVTransportRef& transport)
    : m_maxPackageBytes(ZVFrameworkSettings().maxPackageBytes), m_transport(transport) {
    ZV_LOG_INFO(this, "CZVConnBase::CZVConnBase: m_pTransport=" << static_cast<const void*>(transport.Get()));
    // The derived framing is not constructed yet at this point. m_userSink is still null, so the
    // loop in OnReceive does not reach the virtual ProduceAPackage.
    if (m_transport)
        m_transport->OpenWithSink(this);
}

CZVConnBase::~CZVConnBase() {
    ZV_LOG_INFO(this, "CZVConnBase::~CZVConnBase: buffer size=" << m_pending << " m_sizeToBuffer=" << m_sizeToBuffer
                                                                << " m_sizeHaveBeenSent=" << m_sizeHaveBeenSent);
    Disconnect(0);
    m_sendQueue.clear();
    // Releasing the head also releases every block linked behind it.
    if (m_receiveHead)
        m_receiveHead->release();
    m_receiveHead = m_receiveTail = nullptr;
}

int CZVConnBase::OpenWithSink(IZVTransportSink* sink) {
    ZV_LOG_INFO(this, "CZVConnBase::OpenWithSink: pSink=" << static_cast<const void*>(sink));
    if (!sink)
        return 1002;
    // Stored before the state, so that another thread does not see this call's kOpen while the
    // sink is still missing.
    m_userSink = sink;
    m_state = kOpen;
    return 0;
}

int CZVConnBase::SendData(ACE_Message_Block* message) {
    // Queued behind other messages on a connection that is gone, it would never leave.
    if (m_state.load() == kDisconnected)
        return kDisconnected;
    // The test is strict: with 10000 messages waiting one more is still taken, with 10001 it is
    // refused.
    if (m_pending > kMaxPending) {
        ZV_LOG_ERROR("CZVConnBase::SendData: buffer overflow!");
        return -1;
    }
    const bool queued = AppendMsgToBuffer(message);
    ++m_sizeToBuffer;
    if (!queued)
        return -1;
    // Only a message that finds the queue empty starts a write pass. Otherwise an earlier entry is
    // still waiting, and sending must stay in queue order.
    if (m_pending == 1)
        return SendData_i();
    return 0;
}

int CZVConnBase::SetOption(int, const std::string&) { return -1; }

int CZVConnBase::ReservedOption(int, const std::string&) { return -1; }

int CZVConnBase::Disconnect(int reason) {
    ZV_LOG_INFO(this, "CZVConnBase::Disconnect: nReason=" << reason);
    m_state = kDisconnected;
    // Cleared before the transport closes, so a disconnect requested from this side is not
    // reported to the sink.
    m_userSink = nullptr;
    if (m_transport) {
        m_transport->Disconnect(reason);
        m_transport.Reset();
    }
    return 0;
}

void CZVConnBase::AppendEntry(ZVBlockPtr entry) {
    m_sendQueue.push_back(std::move(entry));
    ++m_pending;
}

int CZVConnBase::SendOneMsg_i(ZVBlockPtr& entry) {
    if (!m_transport) {
        ZV_LOG_WARNING("CZVConnBase::SendOneMsg_i: m_pTransport is null!");
        return -1;
    }
    const int sent = m_transport->SendData(entry.get());
    if (sent == -1) {
        ZV_LOG_ERROR("CZVConnBase::SendData_i: send data return -1");
        return -1;
    }
    m_dataSizeSent += uint32_t(sent);
    // The accepted bytes leave the entry block by block: used-up blocks are unlinked and released, the
    // block where they end has its read position moved.
    std::size_t left = std::size_t(sent);
    // With blocks of 20 and 48 bytes and 30 bytes accepted, the first block is released, the
    // second's read position moves by 10, and 38 bytes are left to send.
    while (entry && left > 0) {
        const std::size_t length = entry->length();
        if (left < length) {
            entry->rd_ptr(left);
            break;
        }
        left -= length;
        entry->rd_ptr(length);
        ACE_Message_Block* next = entry->cont();
        if (!next)
            break;
        // The link is cut first because releasing a block releases its continuation too, and that
        // is the block about to become the entry.
        entry->cont(nullptr);
        entry.reset(next);
    }
    while (entry && entry->length() == 0 && entry->cont()) {
        ACE_Message_Block* next = entry->cont();
        entry->cont(nullptr);
        entry.reset(next);
    }
    return 0;
}

int CZVConnBase::SendData_i() {
    const int state = m_state.load();
    // kCreated is 0, so a message queued before the connection opens is reported as success and
    // stays in the queue; a disconnected connection gives 2.
    if (state != kOpen)
        return state;
    while (!m_sendQueue.empty()) {
        ZVBlockPtr& entry = m_sendQueue.front();
        if (SendOneMsg_i(entry) != 0)
            return -1;
        if (entry && ZVChainLength(entry.get()) > 0)
            return 0;  // the socket asked for a writable notice; OnSend resumes the pass
        ++m_sizeHaveBeenSent;
        m_sendQueue.pop_front();
        if (m_pending == 0)
            ZV_LOG_ERROR("CZVConnBase::SendData_i(): error");
        else
            --m_pending;
    }
    return 0;
}

void CZVConnBase::OnReceive(ACE_Message_Block* chunk, const CZVTransportRef&) {
    for (ACE_Message_Block* block = chunk; block; block = block->cont()) {
        if (block->length() == 0)
            continue;
        // A duplicate shares the chunk's bytes; only this one block of the chain is kept.
        ACE_Message_Block* copy = block->duplicate();
        // duplicate() also duplicates the blocks linked behind this one. They are dropped here
        // because the loop adds each of them itself; otherwise their bytes would be buffered
        // twice.
        if (copy->cont()) {
            copy->cont()->release();
            copy->cont(nullptr);
        }
        if (m_receiveTail)
            m_receiveTail->cont(copy);
        else
            m_receiveHead = copy;
        m_receiveTail = copy;
        m_buffered += copy->length();
    }

    // Keeps this object alive if the sink gives up its last reference during the callback.
    CZVRef<CZVConnBase> self(this);
    // The sink is loaded anew for each package, so a Disconnect made inside its OnReceive ends the
    // loop.
    while (IZVTransportSink* sink = m_userSink.load()) {
        ZVBlockPtr package = ProduceAPackage();
        if (!package)
            break;
        sink->OnReceive(package.get(), CZVTransportRef(this));
    }
}

void CZVConnBase::OnDisconnect(int reason, const CZVTransportRef& transport) {
    ZV_LOG_INFO(this, "CZVConnBase::OnDisconnect: nReason=" << reason << " pTransport="
                                                            << static_cast<const void*>(transport.Get()));
    CZVRef<CZVConnBase> self(this);
    m_state = kDisconnected;
    m_transport.Reset();
    // The exchange takes the sink away as it is read, so a later OnDisconnect or FailConnection_i
    // does not notify it a second time.
    if (IZVTransportSink* sink = m_userSink.exchange(nullptr))
        sink->OnDisconnect(reason, CZVTransportRef(this));
}

void CZVConnBase::OnSend(const CZVTransportRef& transport) {
    ZV_LOG_INFO(this, "CZVConnBase::OnSend: pTransport=" << static_cast<const void*>(transport.Get()) << " size="
                                                         << m_pending << " m_sizeToBuffer=" << m_sizeToBuffer
                                                         << " m_sizeHaveBeenSent=" << m_sizeHaveBeenSent
                                                         << " m_dataSizeSent=" << m_dataSizeSent);
    // A writable notice also opens a connection still in kCreated, but does not revive a
    // disconnected one.
    if (m_state.load() != kDisconnected)
        m_state = kOpen;
    SendData_i();
}

void CZVConnBase::FailConnection_i() {
    ZV_LOG_INFO(this, "CZVConnBase::FailConnection_i: nReason=" << int(kZVReasonBadFrame));
    CZVRef<CZVConnBase> self(this);
    if (m_transport) {
        m_transport->Disconnect(0);
        m_transport.Reset();
    }
    m_state = kDisconnected;
    if (IZVTransportSink* sink = m_userSink.exchange(nullptr))
        sink->OnDisconnect(kZVReasonBadFrame, CZVTransportRef(this));
}

// A null target drops the bytes without copying them. The loop ends quietly when the chain runs
// out, so callers compare the size with Buffered() first.
void CZVConnBase::TakeBytes(void* out, std::size_t size) {
    char* target = static_cast<char*>(out);
    while (size > 0 && m_receiveHead) {
        const std::size_t piece = std::min(size, m_receiveHead->length());
        if (target) {
            std::memcpy(target, m_receiveHead->rd_ptr(), piece);
            target += piece;
        }
        m_receiveHead->rd_ptr(piece);
        m_buffered -= piece;
        size -= piece;
        if (m_receiveHead->length() == 0) {
            ACE_Message_Block* next = m_receiveHead->cont();
            m_receiveHead->cont(nullptr);
            m_receiveHead->release();
            m_receiveHead = next;
        }
    }
    // OnReceive appends to the tail whenever it is set, so it must not keep pointing at a released
    // block.
    if (!m_receiveHead)
        m_receiveTail = nullptr;
}

ZVBlockPtr CZVConnBase::TakeBlock(std::size_t size) {
    ZVBlockPtr block = ZVNewBlock(size);
    TakeBytes(block->wr_ptr(), size);
    block->wr_ptr(size);
    return block;
}
