/*
 * Moves bytes between one non-blocking TCP socket and a sink, driven by reactor callbacks. open
 * prepares the connected socket, and OpenWithSink then starts the reading. SendData writes what
 * the socket takes and leaves the remainder to its caller, who is called back through
 * handle_output and OnSend once the socket is writable. Both ways of ending, Disconnect by the
 * owner and handle_close by the reactor, meet in Close_i; whether a loss is reported depends on
 * the sink pointer still being set.
 */
#include "zvclient/ZVTransportHandler.h"

#include "zvclient/ZVBlock.h"
#include "zvclient/ZVLog.h"
#include "zvclient/ZVThreadManager.h"

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace {

// The system limits the number of buffers one sendmsg may take, so long chains go out in groups of
// this size.
constexpr std::size_t kGatherBatch = 64;

// An interrupted call counts as "try later" too: the reactor's next notice repeats the work, so no
// retry loop is needed.
bool WouldBlock(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EINTR; }

}  // namespace

CZVTransportHandler::CZVTransportHandler(int client)
    : ACE_Svc_Handler<ACE_SOCK_Stream, ACE_NULL_SYNCH>(nullptr, nullptr, ACE_Reactor::instance()),
      m_client(client != 0) {
    ZV_LOG_INFO(this, "CZVTransportHandler::CZVTransportHandler: ");
}

CZVTransportHandler::~CZVTransportHandler() {
    ZV_LOG_INFO(this, "CZVTransportHandler::~CZVTransportHandler:");
    m_sink = nullptr;
    Close_i();
    // Out of every reactor by now; the service-handler part must not reach for one that may be gone.
    reactor(nullptr);
}

int CZVTransportHandler::open(void*) {
    // SendData and handle_input run on the reactor's thread and rely on EWOULDBLOCK; a blocking
    // socket would stall the other handlers there.
    peer().enable(ACE_NONBLOCK);
    // Requests, answers and acknowledgements are small and go back and forth: without this, a request
    // that follows an acknowledgement waits for the peer's delayed ACK.
    int noDelay = 1;
    peer().set_option(IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    ACE_INET_Addr remote;
    char text[128] = "";
    if (peer().get_remote_addr(remote) == 0)
        remote.addr_to_string(text, sizeof text);
    ZV_LOG_INFO(this, "CZVTransportHandler::open: new connection comming, from " << text);
    return 0;
}

int CZVTransportHandler::close(u_long) {
    ZV_LOG_INFO(this, "CZVTransportHandler::close: ");
    return 0;
}

int CZVTransportHandler::OpenWithSink(IZVTransportSink* sink) {
    m_sink = sink;
    CZVThread* thread = CZVThreadManager::Instance()->GetCurrentThread();
    reactor(thread ? thread->Reactor() : ACE_Reactor::instance());
    ZV_LOG_INFO(this, "CZVTransportHandler::OpenWithSink: register_handler: reactor="
                          << static_cast<const void*>(reactor()) << " fd=" << get_handle());
    reactor()->register_handler(this, ACE_Event_Handler::READ_MASK);
    return 0;
}

// Adds write interest to the existing registration. It is asked for only after a short write,
// since an idle socket is nearly always writable and would fire without pause.
void CZVTransportHandler::RequestWrite() {
    m_writeRequested = true;
    if (reactor())
        reactor()->schedule_wakeup(this, ACE_Event_Handler::WRITE_MASK);
}

// Flattens both the next and the cont links into one buffer list. The read pointers of the blocks
// are not moved, so after a short count the caller must skip the accepted bytes itself before
// sending again.
int CZVTransportHandler::SendData(ACE_Message_Block* message) {
    if (m_closed)
        return -1;
    std::vector<iovec> buffers;
    std::size_t length = 0;
    for (ACE_Message_Block* part = message; part; part = part->next()) {
        for (ACE_Message_Block* block = part; block; block = block->cont()) {
            if (block->length() == 0)
                continue;
            buffers.push_back(iovec{block->rd_ptr(), block->length()});
            length += block->length();
        }
    }

    std::size_t total = 0;
    for (std::size_t index = 0; index < buffers.size();) {
        const std::size_t count = std::min(kGatherBatch, buffers.size() - index);
        std::size_t batchLength = 0;
        for (std::size_t i = index; i < index + count; ++i)
            batchLength += buffers[i].iov_len;

        msghdr header{};
        header.msg_iov = &buffers[index];
        header.msg_iovlen = count;
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the process.
        const ssize_t sent = ::sendmsg(get_handle(), &header, MSG_NOSIGNAL);
        if (sent < 0) {
            if (WouldBlock(errno)) {
                RequestWrite();
                break;
            }
            // Bytes accepted by earlier batches take precedence over the error; answering -1 would
            // make the caller believe that nothing had gone out.
            return total > 0 ? int(std::min<std::size_t>(total, INT_MAX)) : -1;
        }
        total += std::size_t(sent);
        // For example, a batch of 6400 bytes of which 5000 are taken ends the loop: the answer is
        // 5000 plus the earlier batches, and a writable notice is requested.
        if (std::size_t(sent) < batchLength) {
            RequestWrite();
            break;
        }
        index += count;
    }

    // With everything accepted, write interest is dropped, or handle_output would be called again
    // and again. An empty message gets here as well, as 0 >= 0.
    if (total >= length && m_writeRequested && reactor())
        reactor()->cancel_wakeup(this, ACE_Event_Handler::WRITE_MASK);
    return int(std::min<std::size_t>(total, INT_MAX));
}

int CZVTransportHandler::SetOption(int option, const std::string& value) {
    int32_t size = 0;
    if (value.size() != sizeof size)
        return -1;
    std::memcpy(&size, value.data(), sizeof size);
    // Holds the option name; the socket level passed below is SOL_SOCKET.
    int level = 0;
    if (option == 1)
        level = SO_SNDBUF;
    else if (option == 2)
        level = SO_RCVBUF;
    else
        return -1;
    int native = size;
    return ::setsockopt(get_handle(), SOL_SOCKET, level, &native, sizeof native) == 0 ? 0 : -1;
}

int CZVTransportHandler::Disconnect(int reason) {
    ZV_LOG_INFO(this, "CZVTransportHandler:::Disconnect: nReason=" << reason);
    // Cleared before closing, so that a handle_close arriving later finds no sink to report to.
    // The reason is only logged.
    m_sink = nullptr;
    return Close_i();
}

int CZVTransportHandler::handle_input(ACE_HANDLE) {
    if (m_readBuffer.empty())
        m_readBuffer.resize(kReadSize);
    // One read for each notice; data beyond kReadSize stays in the socket and brings another
    // notice.
    const ssize_t received = peer().recv(m_readBuffer.data(), kReadSize);
    if (received > 0) {
        ZVBlockPtr chunk = ZVBlockFromBytes(m_readBuffer.data(), std::size_t(received));
        // Keeps this object alive through the callback, in which the sink may drop its own
        // reference.
        CZVTransportRef self(this);
        if (IZVTransportSink* sink = m_sink.load())
            sink->OnReceive(chunk.get(), self);
        return 0;
    }
    if (received == 0) {
        ZV_LOG_INFO(this, "CZVTransportHandler::handle_input: recv 0, disconnect");
        // The negative answer makes the reactor remove the handler and call handle_close, which
        // reports the loss.
        return -1;
    }
    if (WouldBlock(errno)) {
        // Nothing to read after all: the handler stays registered. Only 0 keeps it so; any negative
        // answer makes the reactor remove it.
        ZV_LOG_INFO(this, "CZVTransportHandler::handle_input: EWOULDBLOCK, fd=" << get_handle());
        return 0;
    }
    ZV_LOG_INFO(this, "CZVTransportHandler::handle_input: recv data error, fd=" << get_handle());
    return -1;
}

int CZVTransportHandler::handle_output(ACE_HANDLE) {
    CZVTransportRef self(this);
    if (IZVTransportSink* sink = m_sink.load())
        sink->OnSend(self);
    return 0;
}

int CZVTransportHandler::handle_close(ACE_HANDLE, ACE_Reactor_Mask mask) {
    // The end of write interest alone is not a loss of the connection.
    if (mask == ACE_Event_Handler::WRITE_MASK)
        return 0;
    CZVTransportRef self(this);
    Close_i();
    // The exchange takes the sink out in one step, so a second handle_close cannot report again.
    // The socket is closed already when the sink hears of it.
    if (IZVTransportSink* sink = m_sink.exchange(nullptr))
        sink->OnDisconnect(kZVReasonSocketLost, self);
    return 0;
}

int CZVTransportHandler::Close_i() {
    if (m_closed)
        return 0;
    ZV_LOG_INFO(this, "CZVTransportHandler::Close_i: remove_handler: reactor=" << static_cast<const void*>(reactor())
                                                                               << " fd=" << get_handle());
    // Set before the reactor is touched, so a nested call returns at once. The handler is removed
    // before the socket closes, because removal looks it up by its handle; DONT_CALL prevents a
    // callback into handle_close.
    m_closed = true;
    if (reactor() && get_handle() != ACE_INVALID_HANDLE)
        reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
    peer().close();
    return 0;
}
