#include "support/SandboxProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <httplib.h>

#include <stdexcept>

namespace test {

namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;

// Made on first use; its destructor calls Stop at program exit, should TearDown not have done so.
SandboxProcess& SharedSandbox() {
    static SandboxProcess sandbox;
    return sandbox;
}

// Callers that drop the result, such as ClearFaults, still need a JSON body: status 200 with an
// empty body throws.
nlohmann::json ParseAnswer(const std::string& path, const httplib::Result& result) {
    if (!result)
        throw std::runtime_error("zvsandbox control " + path + ": no answer (" + httplib::to_string(result.error()) +
                                 ")");
    if (result->status != 200)
        throw std::runtime_error("zvsandbox control " + path + ": status " + std::to_string(result->status) + " " +
                                 result->body);
    try {
        return nlohmann::json::parse(result->body);
    } catch (const nlohmann::json::exception&) {
        // The JSON library's exceptions do not derive from std::runtime_error, so without this
        // conversion one would escape the catch in Stop.
        throw std::runtime_error("zvsandbox control " + path + ": not JSON: " + result->body);
    }
}

httplib::Client ControlClient(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(30, 0);
    return client;
}

}  // namespace

SandboxProcess::~SandboxProcess() { Stop(); }

QString SandboxProcess::ExecutablePath() { return QStringLiteral(QUILLMATE_ZVSANDBOX_PATH); }

QString SandboxProcess::DemoDataFile() { return QStringLiteral(QUILLMATE_SANDBOX_DATA_DIR "/demo.json"); }

bool SandboxProcess::Start(const QString& dataFile, const QStringList& extraArguments) {
    // A repeated Start replaces the running child.
    Stop();
    m_error.clear();
    m_port = 0;
    m_process = std::make_unique<QProcess>();
    QStringList arguments = {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                             dataFile.isEmpty() ? DemoDataFile() : dataFile, QStringLiteral("--watch-stdin")};
    arguments += extraArguments;
    m_process->setProgram(ExecutablePath());
    m_process->setArguments(arguments);
    m_process->start();
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("zvsandbox did not start: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    // The first line of its output is the port it listens on.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // waitForReadyRead can return with only part of a line, so the loop goes on until a newline,
    // the child's end or the deadline. This deadline is separate from the launch wait, so Start
    // may take up to twice kStartTimeoutMs.
    while (!m_process->canReadLine() && m_process->state() == QProcess::Running && !deadline.hasExpired())
        m_process->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    bool ok = false;
    // "49152\n" gives 49152; without a complete line ok stays false and the start fails.
    const int port = m_process->canReadLine() ? QString::fromLatin1(m_process->readLine()).trimmed().toInt(&ok) : 0;
    if (!ok || port <= 0) {
        // A child that is failing gets a second to finish its error output, which must be read
        // before the process object goes.
        m_process->waitForFinished(1000);
        m_error = QStringLiteral("zvsandbox gave no port: ") + QString::fromUtf8(m_process->readAllStandardError());
        m_process->kill();
        m_process->waitForFinished(kStopTimeoutMs);
        m_process.reset();
        return false;
    }
    m_port = port;
    return true;
}

bool SandboxProcess::IsRunning() const { return m_process && m_process->state() == QProcess::Running; }

void SandboxProcess::Stop() {
    if (!m_process)
        return;
    if (IsRunning()) {
        try {
            // Needs m_port, which is therefore cleared only at the end.
            ControlPost("/__control/shutdown");
        } catch (const std::runtime_error&) {
            // It ends below all the same.
        }
        // Each step gets five seconds: the request, then terminate, then kill.
        if (!m_process->waitForFinished(kStopTimeoutMs)) {
            m_process->terminate();
            if (!m_process->waitForFinished(kStopTimeoutMs)) {
                m_process->kill();
                m_process->waitForFinished(kStopTimeoutMs);
            }
        }
    }
    m_process.reset();
    m_port = 0;
}

void SandboxProcess::Kill() {
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(kStopTimeoutMs);
    m_process.reset();
    m_port = 0;
}

nlohmann::json SandboxProcess::ControlGet(const std::string& path) const {
    httplib::Client client = ControlClient(m_port);
    return ParseAnswer(path, client.Get(path.c_str()));
}

nlohmann::json SandboxProcess::ControlPost(const std::string& path, const nlohmann::json& body) const {
    httplib::Client client = ControlClient(m_port);
    return ParseAnswer(path, client.Post(path.c_str(), body.dump(), "application/json"));
}

int SandboxProcess::AddFault(const nlohmann::json& fault) const {
    return ControlPost("/__control/faults", fault).at("id").get<int>();
}

void SandboxProcess::ClearFaults() const { ControlPost("/__control/faults/clear"); }

int SandboxProcess::ExpireSessions(const std::string& nick) const {
    // An explicit object, since a default json value would be sent as null; an empty nick sends
    // {}.
    nlohmann::json body = nlohmann::json::object();
    if (!nick.empty())
        body["nick"] = nick;
    return ControlPost("/__control/sessions/expire", body).at("expired").get<int>();
}

void SandboxProcess::Reset() const { ControlPost("/__control/reset"); }

std::string SandboxProcess::LastCheckCode() const {
    return ControlGet("/__control/checkcode").at("code").get<std::string>();
}

nlohmann::json SandboxProcess::Requests() const { return ControlGet("/__control/requests"); }

void SandboxProcess::ClearRequests() const { ControlPost("/__control/requests/clear"); }

// The answer is plain text, so it is checked here and not by ParseAnswer.
std::string SandboxProcess::NetworkIniText() const {
    httplib::Client client = ControlClient(m_port);
    const httplib::Result result = client.Get("/__control/network-ini");
    if (!result || result->status != 200)
        throw std::runtime_error("zvsandbox control /__control/network-ini: no answer");
    return result->body;
}

bool SandboxProcess::WriteNetworkIni(const QString& path) const {
    // Fetched before the file is opened: a failed request throws while an existing file is still
    // untouched, as opening truncates it.
    const std::string text = NetworkIniText();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write or an error (-1) does not match the size and gives false.
    return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

void SandboxEnvironment::SetUp() {
    // A fatal failure here keeps GoogleTest from running the tests; TearDown still runs, and Stop
    // returns at once without a process.
    ASSERT_TRUE(SharedSandbox().Start(QString(), m_arguments)) << SharedSandbox().Error().toStdString();
}

void SandboxEnvironment::TearDown() { SharedSandbox().Stop(); }

SandboxProcess& SandboxEnvironment::Sandbox() { return SharedSandbox(); }

}  // namespace test
