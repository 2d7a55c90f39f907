/*
 * Runs the product server as a child process and talks to it in text lines over two pipes. A
 * GoogleTest environment, registered during static initialisation, calls Start before the first
 * test and Stop after the last. Start reads the port from the child's first line, so it must
 * succeed before a test asks for the port or sends a command. Command writes one line and takes
 * one line back through ReadLine, which keeps surplus bytes in m_pending; replies match their
 * commands only while one caller at a time uses them.
 */
#include "zvclient_live/ProductServerProcess.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zvtest {

// A variable that is set but empty counts as not set.
bool ClientLogWhenKept() { return !qEnvironmentVariableIsEmpty("QUILLMATE_TEST_KEEP_ROOT"); }

namespace {

class CProductServerEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // A fatal failure here makes GoogleTest run none of the tests, which could not work
        // without the server.
        ASSERT_TRUE(CProductServerProcess::Instance().Start()) << "the stand-in product server did not start";
    }
    void TearDown() override { CProductServerProcess::Instance().Stop(); }
};

// Only the initialiser matters: it registers the environment, which GoogleTest then owns and
// deletes.
[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CProductServerEnvironment());

constexpr int kReplyWaitMs = 20000;

}  // namespace

CProductServerProcess& CProductServerProcess::Instance() {
    // Not deleted at exit, so ending the child is left to Stop and not to a destructor.
    static CProductServerProcess* server = new CProductServerProcess();
    return *server;
}

// A plain fork and exec with two pipes: the child's standard input and output.
bool CProductServerProcess::Start() {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return false;
    // Built before the fork, so the child allocates nothing between fork and exec.
    const std::string user = std::string(kMember) + ":" + kPassword;
    m_pid = ::fork();
    if (m_pid < 0)
        return false;
    // The child must close its copy of toChild[1], or it would hold its own input open and not see
    // the end when the parent closes it. If exec fails, _exit leaves without running the parent's
    // exit handlers, and the closed pipe makes Start fail.
    if (m_pid == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        ::close(toChild[0]);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::close(fromChild[1]);
        ::execl(ZV_PRODUCT_SERVER_EXE, ZV_PRODUCT_SERVER_EXE, "--user", user.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_toServer = toChild[1];
    m_fromServer = fromChild[0];
    ::signal(SIGPIPE, SIG_IGN);

    // A line "PORT 40123" gives 40123; an empty line, from a time-out or a dead child, fails the
    // prefix test.
    const std::string line = ReadLine();
    if (line.rfind("PORT ", 0) != 0)
        return false;
    m_port = uint16_t(std::stoul(line.substr(5)));
    return m_port != 0;
}

void CProductServerProcess::Stop() {
    // Closing the child's input comes before waitpid: the end of input is its signal to finish,
    // and the wait has no time limit.
    if (m_toServer >= 0)
        ::close(m_toServer);
    m_toServer = -1;
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    if (m_fromServer >= 0)
        ::close(m_fromServer);
    m_fromServer = -1;
}

std::string CProductServerProcess::ReadLine() {
    for (;;) {
        const std::size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            // Bytes after the line end stay for the next call: "ok 1\nok" answers "ok 1" and keeps
            // "ok".
            m_pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        pollfd wait{m_fromServer, POLLIN, 0};
        // The limit applies to each wait, so it starts afresh after every piece of data or
        // interrupting signal.
        const int ready = ::poll(&wait, 1, kReplyWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::string();
        char buffer[4096];
        const ssize_t got = ::read(m_fromServer, buffer, sizeof buffer);
        if (got <= 0)
            return std::string();
        m_pending.append(buffer, std::size_t(got));
    }
}

std::string CProductServerProcess::Command(const std::string& command) {
    const std::string line = command + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(m_toServer, line.data() + written, line.size() - written);
        if (n <= 0)
            return "error server gone";
        written += std::size_t(n);
    }
    const std::string reply = ReadLine();
    // An empty reply line cannot be told from a missing one; both become an error text.
    return reply.empty() ? "error no reply" : reply;
}

int CProductServerProcess::Stat(const std::string& name) {
    const std::string reply = Command("stats");
    const std::string key = name + "=";
    const std::size_t at = reply.find(key);
    // With "accepted=3" in the reply, the name "accepted" gives 3, as stoi stops at the first
    // character that is no digit; a missing name gives -1.
    return at == std::string::npos ? -1 : std::stoi(reply.substr(at + key.size()));
}

// Goes through Command so that the reply is read too and is not taken for the answer to the next
// command.
void CProductServerProcess::Reset() { Command("reset"); }

}  // namespace zvtest
