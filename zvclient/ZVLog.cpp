#include "zvclient/ZVLog.h"

#include <ace/Log_Msg.h>
#include <ace/Log_Msg_Backend.h>
#include <ace/Log_Record.h>
#include <ace/OS_NS_Thread.h>

#include <QLoggingCategory>

#include <cstdio>
#include <ctime>
#include <mutex>

#include <unistd.h>

namespace {

constexpr std::size_t kInfoLimit = 1000;

// The category of the client's lines among the program's messages.
Q_LOGGING_CATEGORY(ClientCategory, "zvclient")
constexpr std::size_t kWarningLimit = 1001;

// ACE hands every formatted line to this backend; it decides where the line goes. ACE's own stream
// setting is per thread, so a backend is the one place that sees the lines of every framework thread.
class CZVLogOutput : public ACE_Log_Msg_Backend {
public:
    int open(const ACE_TCHAR*) override { return 0; }
    int reset() override { return 0; }
    int close() override { return 0; }

    ssize_t log(ACE_Log_Record& record) override {
        const std::string text = record.msg_data() ? record.msg_data() : "";
        EZVLogLevel level = EZVLogLevel::Error;
        if (record.type() == LM_INFO || record.type() == LM_DEBUG)
            level = EZVLogLevel::Info;
        else if (record.type() == LM_WARNING || record.type() == LM_NOTICE)
            level = EZVLogLevel::Warning;

        {
            // Called under its own lock, so that once SetObserver returns no call of the observer it
            // replaced is still running.
            std::lock_guard<std::mutex> guard(m_observerLock);
            if (m_observer) {
                m_observer(level, text);
                return ssize_t(text.size());
            }
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_state == EState::File) {
                std::fputs(text.c_str(), m_file);
                std::fflush(m_file);
                return ssize_t(text.size());
            }
            if (m_state == EState::Failed)
                return ssize_t(text.size());
        }
        ToProgramMessages(level, text);
        return ssize_t(text.size());
    }

    void SetObserver(zvlog::Observer observer) {
        std::lock_guard<std::mutex> guard(m_observerLock);
        m_observer = std::move(observer);
    }

    bool OpenFile(const std::string& path) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_state == EState::File)
            return true;
        m_file = std::fopen(path.c_str(), "w");
        m_state = m_file ? EState::File : EState::Failed;
        return m_file != nullptr;
    }

    bool IsFileOpen() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_state == EState::File;
    }

private:
    // Without a client log file of its own, a line is one of the program's messages: the program decides where
    // those go (its message log, and to the terminal only warnings and worse), as it does for Qt's own.
    static void ToProgramMessages(EZVLogLevel level, std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const QMessageLogger logger(nullptr, 0, nullptr);
        switch (level) {
        case EZVLogLevel::Info:
            logger.info(ClientCategory(), "%s", text.c_str());
            break;
        case EZVLogLevel::Warning:
            logger.warning(ClientCategory(), "%s", text.c_str());
            break;
        case EZVLogLevel::Error:
            logger.critical(ClientCategory(), "%s", text.c_str());
            break;
        }
    }

    enum class EState { ProgramMessages, File, Failed };

    std::mutex m_observerLock;
    zvlog::Observer m_observer;
    std::mutex m_lock;
    EState m_state = EState::ProgramMessages;
    std::FILE* m_file = nullptr;  // open until the process ends
};

CZVLogOutput& Output() {
    // Never destroyed: framework threads may still log while the process winds down.
    static CZVLogOutput* output = new CZVLogOutput();
    static std::once_flag installed;
    std::call_once(installed, [] {
        ACE_Log_Msg::msg_backend(output);
        ACE_Log_Msg* log = ACE_Log_Msg::instance();
        log->set_flags(ACE_Log_Msg::CUSTOM);
        log->clr_flags(ACE_Log_Msg::STDERR | ACE_Log_Msg::OSTREAM | ACE_Log_Msg::SYSLOG | ACE_Log_Msg::LOGGER);
    });
    return *output;
}

std::string PointerText(const void* pointer) {
    std::ostringstream text;
    text << pointer;
    return text.str();
}

}  // namespace

std::string TimeStampToStr(int64_t seconds) {
    const std::time_t time = std::time_t(seconds);
    std::tm parts{};
    if (!gmtime_r(&time, &parts))
        return std::string();
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(buffer, length);
}

void ZVWriteLog(EZVLogLevel level, const char* file, int line, const std::string& text, const void* self) {
    Output();
    std::string entry = TimeStampToStr(std::time(nullptr));
    entry += " tid=";
    entry += std::to_string(static_cast<unsigned long>(ACE_OS::thr_self()));
    ACE_Log_Priority priority = LM_INFO;
    switch (level) {
    case EZVLogLevel::Info:
        entry += " Info: ";
        break;
    case EZVLogLevel::Warning:
        entry += " Warning: ";
        priority = LM_WARNING;
        break;
    case EZVLogLevel::Error:
        entry += " Error: ";
        priority = LM_ERROR;
        break;
    }
    entry += text;

    ACE_Log_Msg* log = ACE_Log_Msg::instance();
    log->conditional_set(file, line, 0, 0);
    if (level == EZVLogLevel::Info) {
        entry += " this=";
        entry += PointerText(self);
        if (entry.size() > kInfoLimit)
            entry.resize(kInfoLimit);
        log->log(priority, ACE_TEXT("%s\n"), entry.c_str());
    } else {
        entry += "\n";
        if (entry.size() > kWarningLimit)
            entry.resize(kWarningLimit);
        log->log(priority, ACE_TEXT("%s"), entry.c_str());
    }
}

namespace zvlog {

void SetObserver(Observer observer) { Output().SetObserver(std::move(observer)); }

bool OpenLogFile(const std::string& path) { return Output().OpenFile(path); }

bool IsLogFileOpen() { return Output().IsFileOpen(); }

std::string ClientLogFileName(const std::string& baseName) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char buffer[255];
    std::snprintf(buffer, sizeof buffer, "%s-%d%02d%02d-%d.log", baseName.c_str(), parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, int(getpid()));
    return buffer;
}

}  // namespace zvlog
