/*
 * Runs a TCP server on the loopback address that speaks a framed PDU protocol, plain or
 * AES-encrypted, and can be scripted by text commands. One loop thread polls a wake pipe, the
 * listener and the connections; bytes go from ReadInput through ProcessInput to ProcessFrame, and
 * replies go through SendPdu and QueueFrame to Flush. Other threads reach that loop through two
 * lists under m_commandLock, commands from Execute and answers from handler workers, and wake it
 * with a byte in the pipe. Connection state therefore needs no lock, as long as the loop thread
 * alone touches it. Start has to succeed before Execute does anything.
 */
#include "sandbox/ProductServer.h"

#include "sandbox/ProductServerWire.h"

#include <openssl/rand.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace productserver {

namespace {

// Adds the flag to those already set. The accept, receive and drain loops run until the call would
// block, so on a blocking descriptor they would stall the whole server.
void MakeNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// Eight random bytes become 16 hex digits, so the token holds no blanks.
std::string RandomToken() {
    unsigned char bytes[8];
    RAND_bytes(bytes, sizeof bytes);
    // Sixteen digits and the final zero; each snprintf writes two digits and a zero that the next
    // round overwrites.
    char text[17];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return text;
}

// An empty list gives a bare "ok"; two entries give for example "ok 1/1 3/2".
std::string Join(const std::vector<std::string>& items) {
    std::string text = "ok";
    for (const std::string& item : items)
        text += " " + item;
    return text;
}

// Splits off the first word; the rest keeps its inner blanks.
std::string NextWord(std::string& rest) {
    // Leading blanks are skipped, but just one blank is removed after the word: "answer 5 a  b"
    // gives "answer" and leaves "5 a  b". An empty or blank text gives an empty word.
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos) {
        rest.clear();
        return std::string();
    }
    const std::size_t end = rest.find(' ', start);
    std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    return word;
}

}  // namespace

// State of one client, used by the loop thread. An fd of -1 marks it as closed; the object stays
// in m_connections until the end of the round.
struct ProductServer::Connection {
    enum class Framing { Unknown, Plain, Encrypted };

    int fd = -1;
    Framing framing = Framing::Unknown;
    std::string input;
    std::string output;
    // True while a decoded header waits for its body; the header bytes have left the input by
    // then.
    bool headerRead = false;
    FrameHeader header;
    Aes256Ecb initialCipher;
    // Null until a login succeeds on an encrypted connection.
    std::unique_ptr<Aes256Ecb> sessionCipher;
    bool sessionConfirmed = false;
    std::vector<std::string> held;  // PDUs waiting until the client uses the session key
    std::string token;
    std::string member;
    bool loggedIn = false;
    uint64_t serial = 0;  // names the connection to an answer that comes later (a file descriptor is reused)
    // Number of the last PDU sent from this side, acknowledgements not counted.
    uint32_t sequence = 0;

    // The session key is used for sending once the client has proved, by a frame of its own, that
    // it has it.
    const Aes256Ecb& SendCipher() const { return sessionCipher && sessionConfirmed ? *sessionCipher : initialCipher; }
};

ProductServer::ProductServer(Options options) : m_options(std::move(options)) {}

// A std::thread destroyed while still joinable would end the process.
ProductServer::~ProductServer() { Stop(); }

// Set it before Start: the loop and the workers read it without a lock. Several workers may run
// the handler at the same time, so it must bear concurrent calls.
void ProductServer::SetZopHandler(ZopHandler handler) { m_zopHandler = std::move(handler); }

// m_port is both input and output: with 0 the system picks a port, and the picked number is
// stored, so that a "listen" after a "refuse" comes back on the same port.
bool ProductServer::OpenListener() {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0)
        return false;
    // Lets the port be bound again while old connections on it are still in TIME_WAIT.
    int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 64) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    MakeNonBlocking(m_listener);
    return true;
}

// Returns the port in use, which matters when 0 was asked for, or 0 on failure. The pipe must
// exist before the thread starts, since the loop polls it from its first round.
uint16_t ProductServer::Start(uint16_t port) {
    m_port = port;
    if (!OpenListener())
        return 0;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return 0;
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    // The write end stays blocking; the read end must not block, because the loop drains it until
    // nothing is left.
    MakeNonBlocking(m_wakeRead);
    m_thread = std::thread([this] { Loop(); });
    return m_port;
}

// Does nothing when the server was not started or was already stopped. The flag is set through a
// command, so it changes on the loop thread.
void ProductServer::Stop() {
    if (!m_thread.joinable())
        return;
    Execute("stop");
    // The loop joins its handler workers before it ends, so none of them can write to the pipe
    // once it is closed here.
    m_thread.join();
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    m_wakeRead = m_wakeWrite = -1;
}

// The byte carries no meaning; the work itself lies in m_commands and m_pending. Several wakes may
// merge into one round, which then takes everything that is ready.
void ProductServer::Wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite, &byte, 1);
}

// Queues the text and waits for the loop to run it. A call from the loop thread itself would wait
// in vain for the full 30 seconds.
std::string ProductServer::Execute(const std::string& command) {
    if (!m_thread.joinable())
        return "error not running";
    // Shared between caller and loop: a caller that gives up after the timeout leaves the loop a
    // valid promise to fulfil.
    auto entry = std::make_shared<Command>();
    entry->text = command;
    std::future<std::string> reply = entry->reply.get_future();
    {
        std::lock_guard<std::mutex> guard(m_commandLock);
        m_commands.push_back(entry);
    }
    // Comes after the push, so the round that reads the byte finds the command.
    Wake();
    if (reply.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        return "error no reply";
    return reply.get();
}

// A fixed time of 0 stands for the running clock. The clock value is cut to its low 32 bits, so
// 4294967297 becomes 1.
uint32_t ProductServer::ServerTime() const {
    if (m_fixedServerTime != 0)
        return m_fixedServerTime;
    const int64_t now = m_options.clock ? m_options.clock() : int64_t(std::time(nullptr));
    return uint32_t(uint64_t(now) & 0xFFFFFFFFu);
}

// Each round runs commands, delivers finished answers, accepts, then serves the connections. Poll
// returns after 200 ms at the latest, even when nothing happens.
void ProductServer::Loop() {
    while (!m_stopping) {
        std::vector<pollfd> fds;
        fds.push_back(pollfd{m_wakeRead, POLLIN, 0});
        // Entries 0 and 1 are fixed, so connection i sits at i + 2. A closed listener leaves -1
        // here, which poll ignores.
        fds.push_back(pollfd{m_listener, short(m_listener >= 0 ? POLLIN : 0), 0});
        // Room to write is asked for just while output waits; otherwise an idle writable socket
        // would make poll return at once, round after round.
        for (const auto& connection : m_connections)
            fds.push_back(pollfd{connection->fd, short(POLLIN | (connection->output.empty() ? 0 : POLLOUT)), 0});
        ::poll(fds.data(), nfds_t(fds.size()), 200);

        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wakeRead, drain, sizeof drain) > 0) {
            }
            // Taken out under the lock and run without it, so callers can queue more meanwhile.
            std::deque<std::shared_ptr<Command>> commands;
            {
                std::lock_guard<std::mutex> guard(m_commandLock);
                commands.swap(m_commands);
            }
            for (auto& command : commands)
                command->reply.set_value(RunCommand(command->text));
            DeliverAnswers();
        }
        // Checked again because a "refuse" in this very round may have closed the listener.
        if (m_listener >= 0 && (fds[1].revents & POLLIN))
            Accept();

        // Only the connections polled above; the ones accepted just now wait for the next round.
        const std::size_t polled = fds.size() - 2;
        for (std::size_t i = 0; i < polled && i < m_connections.size(); ++i) {
            Connection& connection = *m_connections[i];
            // A command of this round, such as "drop", may have closed it since the poll; its
            // events are then stale.
            if (connection.fd < 0 || connection.fd != fds[i + 2].fd)
                continue;
            const short events = fds[i + 2].revents;
            bool keep = true;
            if (events & (POLLIN | POLLHUP | POLLERR)) {
                // What arrived before the peer closed is still read: a Logout often comes just so.
                const bool open = ReadInput(connection);
                // ProcessInput stands first so that it runs even when the peer has closed.
                keep = ProcessInput(connection) && open;
            }
            // Tried without waiting for POLLOUT, so a reply made in this round normally leaves in
            // it.
            if (keep)
                keep = Flush(connection);
            if (!keep)
                CloseConnection(connection);
        }
        // Closed connections are removed here, after the walk; removing them earlier would shift
        // the indexes against fds.
        std::erase_if(m_connections, [](const std::unique_ptr<Connection>& c) { return c->fd < 0; });
    }
    // Workers use this object's lock and pipe, so they must end before the loop does. Answers they
    // still bring are discarded.
    JoinWorkers();
    for (auto& connection : m_connections)
        CloseConnection(*connection);
    m_connections.clear();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

// Takes every waiting client until accept fails, which on the non-blocking listener is the normal
// end.
void ProductServer::Accept() {
    for (;;) {
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return;
        MakeNonBlocking(fd);
        // Small frames go out at once instead of waiting to be merged with later ones.
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        // Grows with each accept, so a late answer cannot reach a newer client that got the same
        // descriptor number.
        connection->serial = ++m_nextSerial;
        connection->initialCipher.SetKey(m_options.initialKey, m_options.keyFiller);
        m_connections.push_back(std::move(connection));
        ++m_accepted;
    }
}

// False means the peer closed or the socket failed; bytes read before that remain in input. An
// interrupted call counts as open, and the next poll reports the rest.
bool ProductServer::ReadInput(Connection& connection) {
    char buffer[65536];
    for (;;) {
        const ssize_t received = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (received > 0) {
            connection.input.append(buffer, std::size_t(received));
            continue;
        }
        if (received == 0)
            return false;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

// Handles every complete frame in the input and leaves an incomplete one for the next call. True
// keeps the connection, false asks the caller to close it.
bool ProductServer::ProcessInput(Connection& connection) {
    using Framing = Connection::Framing;
    if (connection.framing == Framing::Unknown) {
        if (connection.input.size() < 2)
            return true;
        // Decided once, from the first two bytes, and kept for the life of the connection.
        connection.framing = uint8_t(connection.input[0]) == 19 && uint8_t(connection.input[1]) == 1
                                 ? Framing::Encrypted
                                 : Framing::Plain;
    }
    for (;;) {
        std::string pdu;
        if (connection.framing == Framing::Plain) {
            if (connection.input.size() < 4)
                return true;
            uint32_t length = 0;
            WireReader(connection.input).U32(length);
            // Tested before the body is awaited, so an excessive length does not make the input
            // grow.
            if (length > m_options.maxPackageBytes) {
                ++m_badFrames;
                return false;
            }
            // The input holds at least 4 bytes here, so the subtraction cannot wrap. With length
            // 10, 12 bytes give 8 and wait, while 14 bytes give 10 and yield a PDU.
            if (connection.input.size() - 4 < length)
                return true;
            pdu = connection.input.substr(4, length);
            connection.input.erase(0, 4 + std::size_t(length));
            m_receivedFrames.push_back("P/" + std::to_string(length));
        } else {
            FrameHeader& header = connection.header;
            // A header may arrive long before its body; it is decoded once and kept across calls.
            if (!connection.headerRead) {
                if (connection.input.size() < kFrameHeaderSize)
                    return true;
                DecodeHeader(connection.input.data(), header);
                connection.input.erase(0, kFrameHeaderSize);
                connection.headerRead = true;
                // All three sizes are checked before the body is awaited or opened.
                if (header.packageSize > m_options.maxPackageBytes ||
                    header.sizeBeforeCompress > m_options.maxPackageBytes ||
                    header.sizeAfterCompress > m_options.maxPackageBytes) {
                    ++m_badFrames;
                    return false;
                }
            }
            if (connection.input.size() < header.packageSize)
                return true;
            const std::string body = connection.input.substr(0, header.packageSize);
            connection.input.erase(0, header.packageSize);
            connection.headerRead = false;

            // The session key is tried first. Until the client has used it, the initial key is
            // still accepted, because frames sent before the login answer arrived are sealed with
            // that one. Afterwards the session key alone counts.
            bool opened = false;
            if (connection.sessionCipher) {
                opened = OpenEncryptedBody(header, body, *connection.sessionCipher, pdu);
                if (opened && !connection.sessionConfirmed) {
                    // The client uses the session key now: what was held back may go.
                    connection.sessionConfirmed = true;
                    // The held PDUs are framed only now, after sessionConfirmed is set, so
                    // SendCipher gives the session key. They keep their order and the sequence
                    // numbers they got when they were held.
                    std::vector<std::string> held;
                    held.swap(connection.held);
                    for (const std::string& waiting : held)
                        QueueFrame(connection, waiting);
                }
            }
            if (!opened && (!connection.sessionCipher || !connection.sessionConfirmed))
                opened = OpenEncryptedBody(header, body, connection.initialCipher, pdu);
            if (!opened) {
                ++m_badFrames;
                return false;
            }
            char flags[8];
            // For the "frames" command: flags 3 with sizes 120 and 64 are noted as "E03/120/64".
            std::snprintf(flags, sizeof flags, "E%02x", header.flags);
            m_receivedFrames.push_back(std::string(flags) + "/" + std::to_string(header.sizeBeforeCompress) + "/" +
                                       std::to_string(header.sizeAfterCompress));
        }
        // Runs before the next frame is opened, since a login in this one may set the key for that
        // one.
        if (!ProcessFrame(connection, pdu))
            return false;
    }
}

// Reads type and sequence, then the fields of that type. A PDU too short for its fields counts as
// a bad frame and closes the connection.
bool ProductServer::ProcessFrame(Connection& connection, const std::string& pdu) {
    WireReader in(pdu);
    uint32_t type = 0;
    uint32_t sequence = 0;
    if (!in.U32(type) || !in.U32(sequence)) {
        ++m_badFrames;
        return false;
    }
    // Noted before any decision, so "received" also shows PDUs that are ignored or left
    // unanswered.
    m_receivedPdus.push_back(std::to_string(type) + "/" + std::to_string(sequence));

    switch (type) {
    case kGetTokenReq: {
        if (m_silent)
            break;
        // Kept on the connection because the digest of the later login is checked against it.
        connection.token = m_fixedToken.empty() ? RandomToken() : m_fixedToken;
        SendPdu(connection, kGetTokenRsp, WireWriter().Text(connection.token).Bytes());
        break;
    }
    case kLoginReq: {
        std::string member;
        std::string digest;
        uint32_t number = 0;
        std::string text;
        if (!in.Text(member) || !in.Text(digest) || !in.U32(number) || !in.Text(text)) {
            ++m_badFrames;
            return false;
        }
        if (m_silent)
            break;
        // 0 accepts, 1 is an unknown member, 2 a wrong digest. A forced result overrides the
        // check, and with no users configured any member gets in.
        uint32_t result = 0;
        if (m_forcedLoginResult >= 0) {
            result = uint32_t(m_forcedLoginResult);
        } else if (!m_options.users.empty()) {
            // The digest covers password and token joined without a separator: "pw" and "ab" give
            // Md5("pwab").
            const auto user = m_options.users.find(member);
            if (user == m_options.users.end())
                result = 1;
            else if (Md5(user->second + connection.token) != digest)
                result = 2;
        }
        // Sent before the session cipher is created. On a first login the other order would hold
        // this answer back until the client used the session key, which it starts to do after this
        // answer.
        SendPdu(connection, kLoginRsp, WireWriter().Text(std::string()).U32(result).U32(0).Bytes());
        if (result == 0) {
            connection.loggedIn = true;
            connection.member = member;
            ++m_logins;
            if (connection.framing == Connection::Framing::Encrypted) {
                connection.sessionCipher = std::make_unique<Aes256Ecb>();
                // The client's own digest is the key material, so both sides have it without
                // sending a key. Sending waits until a frame from the client confirms it.
                connection.sessionCipher->SetKey(digest, m_options.keyFiller);
                connection.sessionConfirmed = false;
            }
        }
        break;
    }
    // No reply; the connection stays open until the client closes it.
    case kLogout:
        connection.loggedIn = false;
        ++m_logouts;
        break;
    case kKeepAlive:
        ++m_keepAlives;
        if (!m_silent)
            SendPdu(connection, kKeepAlive, WireWriter().U32(ServerTime()).Bytes());
        break;
    case kApp: {
        std::string member;
        std::string request;
        uint32_t result = 0;
        uint32_t last = 0;
        if (!in.Text(member) || !in.Text(request) || !in.U32(result) || !in.U32(last)) {
            ++m_badFrames;
            return false;
        }
        // Counted and remembered even when silence or a missing login leaves the request
        // unanswered.
        ++m_requests;
        m_lastRequest = request;
        if (m_silent || !connection.loggedIn)
            break;
        // The acknowledgement repeats the client's sequence number and goes ahead of the answer.
        SendPdu(connection, kAck, std::string(), sequence);
        ZopAnswer answer;
        // Scripted answers come first, each used once in the order given; then the handler; with
        // neither, the request is echoed.
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        } else if (m_zopHandler) {
            // Answered on a thread of its own; the answer goes out from the loop once it is there.
            auto pending = std::make_shared<Pending>();
            pending->connection = connection.serial;
            // Held until the entry is in m_pending, so a quick worker must wait before it can mark
            // its answer.
            std::lock_guard<std::mutex> guard(m_commandLock);
            // Member and request are copied, as the connection may be gone before the handler
            // returns.
            pending->worker = std::thread([this, pending, member = connection.member, request] {
                // Runs without the lock, so a slow handler blocks neither the loop nor Execute.
                ZopAnswer handled = m_zopHandler(member, request);
                {
                    std::lock_guard<std::mutex> done(m_commandLock);
                    pending->answer = std::move(handled);
                    pending->answered = true;
                }
                Wake();
            });
            m_pending.push_back(std::move(pending));
            break;
        } else {
            answer.text = request;
        }
        SendPdu(connection, kApp, WireWriter().Text(std::string()).Text(answer.text).U32(answer.result).U32(0).Bytes());
        break;
    }
    // Other types are ignored, and the connection stays open.
    default:
        break;
    }
    return true;
}

// Numbers the PDU and either queues or holds it. After a login on an encrypted connection
// everything is held until the client has used the session key.
void ProductServer::SendPdu(Connection& connection, uint32_t type, const std::string& body, uint32_t ackSequence) {
    const uint32_t sequence = type == kAck ? ackSequence : ++connection.sequence;
    const std::string pdu = WireWriter().U32(type).U32(sequence).Bytes() + body;
    if (connection.framing == Connection::Framing::Encrypted && connection.sessionCipher &&
        !connection.sessionConfirmed) {
        connection.held.push_back(pdu);
        return;
    }
    QueueFrame(connection, pdu);
}

// Encryption happens here, so a later key change does not affect frames already in output. Nothing
// is sent until Flush.
void ProductServer::QueueFrame(Connection& connection, const std::string& pdu) {
    if (connection.framing == Connection::Framing::Encrypted)
        connection.output += EncryptedFrame(pdu, connection.SendCipher());
    else
        connection.output += PlainFrame(pdu);
}

// Sends as much as the socket takes. When it is full the rest stays in output, and the loop asks
// for POLLOUT; false means the connection is lost.
bool ProductServer::Flush(Connection& connection) {
    while (!connection.output.empty()) {
        // Without MSG_NOSIGNAL, writing to a closed peer could raise SIGPIPE and end the process.
        const ssize_t sent = ::send(connection.fd, connection.output.data(), connection.output.size(), MSG_NOSIGNAL);
        if (sent < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        connection.output.erase(0, std::size_t(sent));
    }
    return true;
}

// Moves the finished entries out under the lock, then joins and sends without it; unfinished ones
// stay for a later wake.
void ProductServer::DeliverAnswers() {
    std::vector<std::shared_ptr<Pending>> answered;
    {
        std::lock_guard<std::mutex> guard(m_commandLock);
        std::erase_if(m_pending, [&](const std::shared_ptr<Pending>& pending) {
            if (!pending->answered)
                return false;
            answered.push_back(pending);
            return true;
        });
    }
    for (const std::shared_ptr<Pending>& pending : answered) {
        // Needed before the entry is released, since its thread is still joinable; the wait is
        // short because the answer is already stored.
        pending->worker.join();
        // The connection that asked may be gone (dropped, closed by the client): its answer goes nowhere.
        for (const auto& connection : m_connections)
            if (connection->fd >= 0 && connection->serial == pending->connection && !m_silent)
                SendPdu(*connection, kApp,
                        WireWriter()
                            .Text(std::string())
                            .Text(pending->answer.text)
                            .U32(pending->answer.result)
                            .U32(0)
                            .Bytes());
    }
}

// Joins outside the lock: a worker needs that lock to store its answer, so joining under it would
// deadlock.
void ProductServer::JoinWorkers() {
    std::vector<std::shared_ptr<Pending>> pending;
    {
        std::lock_guard<std::mutex> guard(m_commandLock);
        pending.swap(m_pending);
    }
    for (const std::shared_ptr<Pending>& entry : pending)
        entry->worker.join();
}

// Closes and marks only, so it can be called while m_connections is being walked, and a second
// call does nothing.
void ProductServer::CloseConnection(Connection& connection) {
    if (connection.fd >= 0)
        ::close(connection.fd);
    connection.fd = -1;
}

// Builds the bytes of a deliberately broken or unexpected frame. An empty result means that this
// kind does not exist for the connection's framing; one whose framing is still unknown counts as
// plain.
std::string ProductServer::BadFrame(Connection& connection, const std::string& kind) {
    const bool encrypted = connection.framing == Connection::Framing::Encrypted;
    const std::string keepAlive = WireWriter().U32(kKeepAlive).U32(++connection.sequence).U32(ServerTime()).Bytes();
    if (kind == "unknown") {
        const std::string pdu = WireWriter().U32(20000).U32(++connection.sequence).U32(0).Bytes();
        return encrypted ? EncryptedFrame(pdu, connection.SendCipher()) : PlainFrame(pdu);
    }
    if (!encrypted) {
        // A length alone is enough, as the receiver is meant to reject it before any body.
        if (kind == "oversize")
            return WireWriter().U32(0xFFFFFF00u).Bytes();
        return std::string();
    }
    // Starts from a correct frame, so each kind below differs from it in one chosen respect.
    std::string frame = EncryptedFrame(keepAlive, connection.SendCipher());
    FrameHeader header;
    DecodeHeader(frame.data(), header);
    std::string body = frame.substr(kFrameHeaderSize);
    if (kind == "checksum") {
        // Flipping one bit guarantees a value different from the correct one.
        header.transCheck ^= 1u;
    } else if (kind == "oversize") {
        header.packageSize = 0xFFFFFF00u;
        body.clear();
    } else if (kind == "unaligned") {
        // The size in the header follows the shortened body, so the length still agrees and the
        // block alignment is what fails: 32 bytes would become 31.
        body.pop_back();
        header.packageSize = uint32_t(body.size());
    } else {
        return std::string();
    }
    return EncodeHeader(header) + body;
}

// Number parsing throws on bad or too large text. Caught here it becomes a reply; uncaught it
// would leave the loop thread and end the process.
std::string ProductServer::RunCommand(const std::string& line) {
    try {
        return RunCommandChecked(line);
    } catch (const std::exception&) {
        return "error bad argument";
    }
}

// Runs on the loop thread, so it may change connections and settings without a lock. The first
// word picks the command, and replies begin with "ok" or "error".
std::string ProductServer::RunCommandChecked(const std::string& line) {
    std::string rest = line;
    const std::string command = NextWord(rest);
    if (command == "stop") {
        // The loop ends after the current round, so this command still gets its reply.
        m_stopping = true;
        return "ok";
    }
    if (command == "ping")
        return "ok pong";
    if (command == "port")
        return "ok " + std::to_string(m_port);
    if (command == "user") {
        const std::string name = NextWord(rest);
        const std::string password = NextWord(rest);
        if (name.empty())
            return "error user NAME PASSWORD";
        // The first user added to an empty list turns the login check on for all members.
        m_options.users[name] = password;
        return "ok";
    }
    if (command == "token") {
        // Without an argument the fixed token is emptied, and random tokens return.
        m_fixedToken = NextWord(rest);
        return "ok";
    }
    if (command == "login-result") {
        const std::string value = NextWord(rest);
        // -1 means that the login check decides.
        m_forcedLoginResult = value == "auto" || value.empty() ? -1 : std::stoll(value);
        return "ok";
    }
    if (command == "answer") {
        ZopAnswer answer;
        answer.result = uint32_t(std::stoul(NextWord(rest)));
        // The rest of the line is taken as it is: "answer 5 a  b" gives result 5 and the text "a
        // b".
        answer.text = rest;
        m_answers.push_back(answer);
        return "ok";
    }
    if (command == "push" || command == "keepalive") {
        // Counts the logged-in connections addressed, including those whose message is held or
        // whose flush fails.
        int count = 0;
        for (auto& connection : m_connections) {
            if (connection->fd < 0 || !connection->loggedIn)
                continue;
            if (command == "push")
                SendPdu(*connection, kZopNotify, WireWriter().Text(std::string()).Text(rest).Bytes());
            else
                SendPdu(*connection, kKeepAlive, WireWriter().U32(ServerTime()).Bytes());
            if (!Flush(*connection))
                CloseConnection(*connection);
            ++count;
        }
        return "ok " + std::to_string(count);
    }
    if (command == "servertime") {
        const std::string value = NextWord(rest);
        // A value of 0 also returns to the running clock.
        m_fixedServerTime = value == "now" || value.empty() ? 0 : uint32_t(std::stoul(value));
        return "ok";
    }
    if (command == "silent") {
        m_silent = NextWord(rest) == "on";
        return "ok";
    }
    if (command == "drop") {
        int count = 0;
        for (auto& connection : m_connections) {
            if (connection->fd >= 0) {
                CloseConnection(*connection);
                ++count;
            }
        }
        return "ok " + std::to_string(count);
    }
    if (command == "refuse") {
        if (m_listener >= 0)
            ::close(m_listener);
        // Open connections live on; new ones are refused until "listen".
        m_listener = -1;
        return "ok";
    }
    if (command == "listen") {
        if (m_listener < 0 && !OpenListener())
            return "error cannot listen";
        return "ok";
    }
    if (command == "badframe") {
        const std::string kind = NextWord(rest);
        int count = 0;
        for (auto& connection : m_connections) {
            if (connection->fd < 0)
                continue;
            const std::string frame = BadFrame(*connection, kind);
            if (frame.empty())
                return "error no such broken frame for this framing";
            // Already framed, so it goes straight to output, past the holding in SendPdu.
            connection->output += frame;
            if (!Flush(*connection))
                CloseConnection(*connection);
            ++count;
        }
        return "ok " + std::to_string(count);
    }
    if (command == "received")
        return Join(m_receivedPdus);
    if (command == "frames")
        return Join(m_receivedFrames);
    if (command == "lastrequest")
        return "ok " + m_lastRequest;
    if (command == "stats") {
        int open = 0;
        for (const auto& connection : m_connections)
            open += connection->fd >= 0 ? 1 : 0;
        std::ostringstream text;
        text << "ok connections=" << open << " accepted=" << m_accepted << " logins=" << m_logins
             << " logouts=" << m_logouts << " keepalives=" << m_keepAlives << " requests=" << m_requests
             << " badframes=" << m_badFrames;
        return text.str();
    }
    if (command == "reset") {
        // Each step runs as an ordinary command, and the first failure, such as a port that cannot
        // be reopened, ends the reset with its reply. Users added earlier stay.
        for (const char* step :
             {"silent off", "listen", "login-result auto", "servertime now", "token", "drop", "clear"}) {
            const std::string reply = RunCommandChecked(step);
            // A prefix test, because "drop" replies with a count, as in "ok 2".
            if (reply.rfind("ok", 0) != 0)
                return reply;
        }
        return "ok";
    }
    if (command == "clear") {
        m_receivedPdus.clear();
        m_receivedFrames.clear();
        m_lastRequest.clear();
        // Scripted answers not yet used are dropped too.
        m_answers.clear();
        // m_nextSerial is left out, so answers still on their way cannot match a later connection.
        m_accepted = m_logins = m_logouts = m_keepAlives = m_requests = m_badFrames = 0;
        return "ok";
    }
    return "error unknown command";
}

}  // namespace productserver
