#pragma once
// The stand-in product server: the product's own TCP server as the client framework expects it, on
// 127.0.0.1. It speaks both framings (told apart by the first bytes of a connection), logs members in,
// answers keep-alives with its time, answers tunnelled ZOP requests and pushes notifications. A small
// control hook scripts it: one command line in, one reply line out (see Execute).
//
// It shares no code with the client: it is a second, independent reading of the protocol.
//
// Keys: frames are enciphered with the initial key (a setting shared with the client, default "mirth",
// filled up to 32 bytes with the filler byte) until a login succeeds; then with the session key, the
// login digest MD5(password followed by token). The client switches its key only when the login
// answer has reached it, so after a login this server reads with the session key and falls back to the
// initial one, and holds back everything it would send until a frame under the session key has arrived.

#include "zvclient/ZVFramingDefaults.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace productserver {

struct Options {
    std::string initialKey = zvdefaults::kInitialKey;
    uint8_t keyFiller = zvdefaults::kKeyFiller;
    uint32_t maxPackageBytes = zvdefaults::kMaxPackageBytes;
    // Member name to password. While it is empty every member logs in (the digest then serves as the
    // session key unchecked).
    std::map<std::string, std::string> users;
    // The clock its keep-alives carry, in seconds since 1970; empty: the machine's. zvsandbox hands in
    // its own, so that a pinned clock holds on both ports.
    std::function<int64_t()> clock;
};

struct ZopAnswer {
    uint32_t result = 0;
    std::string text;
};
// Answers one tunnelled ZOP request (the URL-encoded body) of a logged-in member. Requests are answered
// side by side, as the marketplace's product server does: each runs on a thread of its own, so a request
// held long (a fault of the gateway) holds neither the connection nor the others, and a later request can
// be answered first. The handler must bear calls from several threads at once.
using ZopHandler = std::function<ZopAnswer(const std::string& member, const std::string& request)>;

class ProductServer {
public:
    explicit ProductServer(Options options);
    ~ProductServer();
    ProductServer(const ProductServer&) = delete;
    ProductServer& operator=(const ProductServer&) = delete;

    // Listens on 127.0.0.1 at the port (0: the system chooses) and starts serving. Answers the port, or
    // 0 when it cannot listen.
    uint16_t Start(uint16_t port);
    void Stop();
    uint16_t Port() const { return m_port; }

    // Without a handler every request is answered with result 0 and its own text.
    void SetZopHandler(ZopHandler handler);

    // The control hook. Commands and replies ("ok ..." or "error ..."):
    //   ping                          ok pong
    //   port                          ok PORT
    //   user NAME PASSWORD            adds a member
    //   token TEXT                    the token of every later GetTokenRsp (default: random)
    //   login-result N|auto           forces the login answer, or checks the digest again
    //   answer RESULT TEXT...         queues the answer of the next request
    //   push TEXT...                  a ZopNotify to every logged-in connection: ok COUNT
    //   keepalive                     a KeepAlive to every logged-in connection: ok COUNT
    //   servertime N|now              the time the server's KeepAlives carry
    //   silent on|off                 stops (or resumes) answering anything
    //   drop                          closes every connection: ok COUNT
    //   refuse / listen               stops listening (connects are refused) / listens again
    //   badframe checksum|oversize|unaligned|unknown
    //                                 sends that broken frame to every connection: ok COUNT
    //   received                      ok TYPE/SEQ ... of every PDU received
    //   frames                        ok E<flags>/<plain>/<compressed> or P/<length> of every frame
    //   lastrequest                   ok TEXT of the last request
    //   stats                         ok connections=N accepted=N logins=N logouts=N keepalives=N
    //                                 requests=N badframes=N
    //   clear                         forgets the records and the queued answers
    //   reset                         back to the defaults between tests: answers again, listens, checks
    //                                 logins, the current time, random tokens, no connection, clear
    std::string Execute(const std::string& command);

private:
    struct Connection;
    struct Command {
        std::string text;
        std::promise<std::string> reply;
    };
    // A tunnelled request being answered on its own thread, and its answer once there.
    struct Pending {
        uint64_t connection = 0;  // the serial of the connection that asked
        std::thread worker;
        bool answered = false;
        ZopAnswer answer;
    };

    bool OpenListener();
    void Loop();
    void Wake();
    void Accept();
    bool ReadInput(Connection& connection);
    bool ProcessInput(Connection& connection);
    bool ProcessFrame(Connection& connection, const std::string& pdu);
    void SendPdu(Connection& connection, uint32_t type, const std::string& body, uint32_t ackSequence = 0);
    void QueueFrame(Connection& connection, const std::string& pdu);
    bool Flush(Connection& connection);
    void CloseConnection(Connection& connection);
    // Sends the answers that came since, and joins their threads (loop thread).
    void DeliverAnswers();
    void JoinWorkers();
    std::string RunCommand(const std::string& command);
    std::string RunCommandChecked(const std::string& command);
    std::string BadFrame(Connection& connection, const std::string& kind);
    uint32_t ServerTime() const;

    Options m_options;
    ZopHandler m_zopHandler;
    uint16_t m_port = 0;
    int m_listener = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
    bool m_stopping = false;  // loop thread only

    std::mutex m_commandLock;
    std::deque<std::shared_ptr<Command>> m_commands;
    std::vector<std::shared_ptr<Pending>> m_pending;  // under m_commandLock
    uint64_t m_nextSerial = 0;

    std::vector<std::unique_ptr<Connection>> m_connections;
    std::string m_fixedToken;
    int64_t m_forcedLoginResult = -1;
    std::deque<ZopAnswer> m_answers;
    uint32_t m_fixedServerTime = 0;
    bool m_silent = false;
    bool m_refusing = false;

    std::vector<std::string> m_receivedPdus;
    std::vector<std::string> m_receivedFrames;
    std::string m_lastRequest;
    uint32_t m_accepted = 0;
    uint32_t m_logins = 0;
    uint32_t m_logouts = 0;
    uint32_t m_keepAlives = 0;
    uint32_t m_requests = 0;
    uint32_t m_badFrames = 0;
};

}  // namespace productserver
