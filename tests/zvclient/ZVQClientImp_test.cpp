// The client without a product server: its start and end, its log file and what it does when nothing
// answers.

#include "zvclient/ZVQClientImp.h"

#include "common/AppPathes.h"

#include "support/OwnProcess.h"
#include "zvclient/ZVTestDoubles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class CNullSink : public IZVQClientSink {
public:
    void OnLogin(int) override {}
    void OnKeepAlive(uint32_t) override {}
    void OnAppData(int, const std::string&) override {}
    void OnZopNotify(const std::string&) override {}
    void OnDisconnect() override {}
};

// The framework's pauses scaled down for as long as the answer lives.
[[nodiscard]] zvtest::CScopedSettings FastStart() {
    return zvtest::CScopedSettings([](CZVClientConfig::SProductServer& p) {
        p.StartPauseMs = 0;
        p.ReadyPollMs = 5;
        p.ConnectTimeoutMs = 300;
    });
}

// A local port on which nothing listens.
uint16_t ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace

TEST(ZVQClientImp, CanBeDestroyedRightAfterItWasMade) {
    const auto settings = FastStart();
    GetZVQClientInstance();
    DestroyZVQClientInstance();
    EXPECT_EQ(CZVSingleWorkerTS::Existing(), nullptr);
    // And made again: the framework starts afresh.
    IZVQClient* client = GetZVQClientInstance();
    CNullSink sink;
    EXPECT_EQ(client->Initialize(&sink, "127.0.0.1:" + std::to_string(ClosedPort()), false, false), -1);
    DestroyZVQClientInstance();
}

// The client's log is opened once per process: in a process of its own.
TEST(ZVQClientImp, TheLogFlagOpensTheClientLogInTheLogFolder) {
    if (!test::InOwnProcess())
        return;
    const auto settings = FastStart();
    IZVQClient* client = GetZVQClientInstance();
    CNullSink sink;
    EXPECT_EQ(client->Initialize(&sink, "127.0.0.1:" + std::to_string(ClosedPort()), false, true), -1);
    DestroyZVQClientInstance();

    const QString folder = CAppPathes::instance().LogFolder;
    const QStringList logs = QDir(folder).entryList({QStringLiteral("ZVQClient-*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1) << folder.toStdString();
    EXPECT_TRUE(logs[0].endsWith(QStringLiteral("-%1.log").arg(getpid())));
    QFile file(folder + logs[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("CInitializeMsg::ProcessMessage: connect error, rv=-1"));
    EXPECT_TRUE(text.contains("CZVQClientImp::~") || text.contains("CTransportBase::~CTransportBase"));
}

// A server that takes no more connections: the connect gives up after the configured time instead of
// holding the framework thread.
TEST(ZVQClientImp, AConnectThatIsNeverAnsweredGivesUp) {
    const auto settings = FastStart();
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Fill the accept queue, so that further handshakes are not answered.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    IZVQClient* client = GetZVQClientInstance();
    CNullSink sink;
    EXPECT_NE(client->Initialize(&sink, "127.0.0.1:" + std::to_string(ntohs(address.sin_port)), false, false), 0);
    DestroyZVQClientInstance();
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}

TEST(ZVQClientImp, FileNamesSplitAtTheLastSeparator) {
    EXPECT_EQ(CZVFileName("ZVQClient").Name(), "ZVQClient");
    EXPECT_EQ(CZVFileName("ZVQClient").Folder(), "ZVQClient");
    EXPECT_EQ(CZVFileName("a/b\\c").Name(), "c");
    EXPECT_EQ(CZVFileName("a/b\\c").Folder(), "a/b");
}
