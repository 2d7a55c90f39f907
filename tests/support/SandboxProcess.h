#pragma once
// zvsandbox, the stand-in marketplace, as a child process of a test: started on a port the system
// chooses, scripted through its control interface (faults, session expiry, the requests it received),
// and stopped at the end. It also stops by itself when the test process goes away (its standard input
// closes).
//
// Suites that share one stand-in register SandboxEnvironment and take it from SandboxEnvironment::Sandbox().

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace test {

class SandboxProcess {
public:
    SandboxProcess() = default;
    ~SandboxProcess();
    SandboxProcess(const SandboxProcess&) = delete;
    SandboxProcess& operator=(const SandboxProcess&) = delete;

    // Starts the stand-in with a data file (empty: the demo shop) and further command-line options.
    // False when it does not come up; Error() says why.
    bool Start(const QString& dataFile = QString(), const QStringList& extraArguments = {});
    // Asks it to stop, and ends it when it does not.
    void Stop();
    // Ends it at once (SIGKILL), as a power cut or a crash would: nothing of it runs after the call.
    void Kill();
    bool IsRunning() const;
    const QString& Error() const { return m_error; }

    int Port() const { return m_port; }
    static std::string Host() { return "127.0.0.1"; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // The control interface (see sandbox/ControlService.h). Each call throws std::runtime_error when the
    // stand-in does not answer or refuses the request.
    nlohmann::json ControlGet(const std::string& path) const;
    nlohmann::json ControlPost(const std::string& path, const nlohmann::json& body = nlohmann::json::object()) const;
    int AddFault(const nlohmann::json& fault) const;
    void ClearFaults() const;
    // Ends the sessions of one member, or every session for an empty nick; gives how many ended.
    int ExpireSessions(const std::string& nick = std::string()) const;
    // Back to the data file's state: faults, sessions, logins and the request log forgotten.
    void Reset() const;
    // The code shown by the check-code picture fetched last.
    std::string LastCheckCode() const;
    nlohmann::json Requests() const;
    void ClearRequests() const;

    // network.ini settings that point the client at this stand-in.
    std::string NetworkIniText() const;
    // Writes them as the whole file at path (folders are made); false when it cannot be written.
    bool WriteNetworkIni(const QString& path) const;

    static QString ExecutablePath();
    static QString DemoDataFile();

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

// One stand-in for a whole test executable: started before its first test, stopped after its last.
class SandboxEnvironment : public testing::Environment {
public:
    // `extraArguments` go to the stand-in's command line (an application key and secret of the suite's
    // own, say).
    explicit SandboxEnvironment(QStringList extraArguments = {}) : m_arguments(std::move(extraArguments)) {}
    void SetUp() override;
    void TearDown() override;

    // The running stand-in of the executable.
    static SandboxProcess& Sandbox();

private:
    QStringList m_arguments;
};

}  // namespace test
