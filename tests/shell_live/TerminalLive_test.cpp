// What the terminal that started the program shows while the product-server client logs in to the stand-in:
// the program's warnings, and none of the client's informational lines, which go to the program's message
// log in its log folder with the rest of what the program reports.

#include "common/AppPathes.h"
#include "shell/ProgramMessages.h"
#include "support/OwnProcess.h"
#include "support/SandboxProcess.h"
#include "zvclient/ZVQClient.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

class CLoginSink : public IZVQClientSink {
public:
    void OnLogin(int result) override {
        loginResult = result;
        loggedIn = true;
    }
    void OnKeepAlive(uint32_t) override {}
    void OnAppData(int, const std::string&) override {}
    void OnZopNotify(const std::string&) override {}
    void OnDisconnect() override {}

    std::atomic<bool> loggedIn{false};
    std::atomic<int> loginResult{-1};
};

bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QThread::msleep(10);
    return done();
}

// Sends what the process writes to its standard error into a file while it lives.
class CStandardErrorCapture {
public:
    explicit CStandardErrorCapture(const QString& path) {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_saved >= 0 && file >= 0)
            m_capturing = ::dup2(file, STDERR_FILENO) >= 0;
        if (file >= 0)
            ::close(file);
    }
    ~CStandardErrorCapture() { Restore(); }
    bool Capturing() const { return m_capturing; }
    void Restore() {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
        m_saved = -1;
    }

private:
    int m_saved = -1;
    bool m_capturing = false;
};

}  // namespace

// The product-server login as `make run` has it (the client keeps no log of its own), with the program's
// messages installed as its start installs them. The client reports dozens of informational lines for one
// login; on standard error only the program's warnings appear. In a process of its own: the client's log
// choice and the message handler are the process's.
TEST(TerminalLive, DuringAProductServerLoginTheTerminalShowsNoneOfTheClientsInfoLines) {
    if (!test::InOwnProcess())
        return;
    test::SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.Start(QString(), {QStringLiteral("--product-port"), QStringLiteral("0")}))
        << sandbox.Error().toStdString();
    const std::string portReply = sandbox.ControlPost("/__control/product", {{"command", "port"}})["reply"];
    ASSERT_EQ(portReply.rfind("ok ", 0), 0u) << portReply;

    CAppPathes::MakeSureDirectory(CAppPathes::instance().LogFolder);
    const QString messagesLog = CAppPathes::instance().LogFolder + QStringLiteral("Messages.log");
    const QString terminalFile = CAppPathes::instance().TemporaryFolder + QStringLiteral("terminal.txt");
    CAppPathes::MakeSureDirectory(CAppPathes::instance().TemporaryFolder);
    InstallProgramMessages(messagesLog);
    CLoginSink sink;
    {
        CStandardErrorCapture terminal(terminalFile);
        ASSERT_TRUE(terminal.Capturing());
        IZVQClient* client = GetZVQClientInstance();
        const bool initialized = client->Initialize(&sink, "127.0.0.1:" + portReply.substr(3), false, false) == 0;
        const bool asked = initialized && client->Login("demoseller", "demo1234") == 0;
        const bool answered = asked && WaitUntil([&] { return sink.loggedIn.load(); }, 60000);
        qWarning("a warning of the program");
        DestroyZVQClientInstance();
        terminal.Restore();
        ASSERT_TRUE(initialized);
        ASSERT_TRUE(asked);
        ASSERT_TRUE(answered);
    }
    RemoveProgramMessages();
    sandbox.Stop();
    EXPECT_EQ(sink.loginResult.load(), 0);

    QFile shown(terminalFile);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    const QByteArray terminalText = shown.readAll();
    EXPECT_TRUE(terminalText.contains("a warning of the program")) << "warnings still reach the terminal";
    EXPECT_FALSE(terminalText.contains(" Info: ")) << terminalText.toStdString();
    QFile log(messagesLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    EXPECT_TRUE(logText.contains("info [zvclient]")) << logText.left(2000).toStdString();
    EXPECT_TRUE(logText.contains(" Info: CZVQClientImp::Initialize:")) << logText.left(2000).toStdString();
}
