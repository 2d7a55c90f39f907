#pragma once
// The stand-in product server as a child process, started once for the whole suite and driven through
// its control hook, one command line per reply line.

#include <sys/types.h>
#include <cstdint>
#include <string>

namespace zvtest {

class CProductServerProcess {
public:
    // The server of this test process (started by the suite's environment).
    static CProductServerProcess& Instance();

    bool Start();
    void Stop();
    uint16_t Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Runs one control command and answers the reply line without its line end.
    std::string Command(const std::string& command);
    // The number after "name=" in the reply of "stats".
    int Stat(const std::string& name);
    // Puts the server back to its defaults between tests.
    void Reset();

private:
    // The next line the server printed, without its end; empty when none came in time.
    std::string ReadLine();

    pid_t m_pid = -1;
    int m_toServer = -1;
    int m_fromServer = -1;
    std::string m_pending;
    uint16_t m_port = 0;
};

// Whether the client writes its own log: when CTest keeps the suite's data root for the secrets check of
// the logs (QUILLMATE_TEST_KEEP_ROOT), so that the check reads what the client wrote; otherwise its lines
// go to the standard error of the test.
bool ClientLogWhenKept();

// The member the server knows.
inline const char* kMember = "seller";
inline const char* kPassword = "secret";

}  // namespace zvtest
