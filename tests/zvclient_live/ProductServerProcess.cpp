#include "zvclient_live/ProductServerProcess.h"

#include <gtest/gtest.h>

namespace zvtest {

namespace {

class CProductServerEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(CProductServerProcess::Instance().Start()) << "the stand-in product server did not start"; }
    void TearDown() override { CProductServerProcess::Instance().Stop(); }
};

[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new CProductServerEnvironment());

}  // namespace

CProductServerProcess& CProductServerProcess::Instance() {
    static CProductServerProcess* server = new CProductServerProcess();
    return *server;
}

bool CProductServerProcess::Start() {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(ZV_PRODUCT_SERVER_EXE),
                    {QStringLiteral("--user"), QStringLiteral("%1:%2").arg(QLatin1String(kMember), QLatin1String(kPassword))});
    if (!m_process.waitForStarted(10000))
        return false;
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            return false;
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    if (!line.startsWith(QLatin1String("PORT ")))
        return false;
    m_port = uint16_t(line.mid(5).toUInt());
    return m_port != 0;
}

void CProductServerProcess::Stop() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

std::string CProductServerProcess::Command(const std::string& command) {
    m_process.write(QByteArray::fromStdString(command + "\n"));
    m_process.waitForBytesWritten(10000);
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(20000))
            return "error no reply";
    }
    return m_process.readLine().trimmed().toStdString();
}

int CProductServerProcess::Stat(const std::string& name) {
    const std::string reply = Command("stats");
    const std::string key = name + "=";
    const std::size_t at = reply.find(key);
    return at == std::string::npos ? -1 : std::stoi(reply.substr(at + key.size()));
}

void CProductServerProcess::Reset() {
    for (const char* command : {"silent off", "listen", "login-result auto", "servertime now", "token", "drop", "clear"})
        Command(command);
}

}  // namespace zvtest
