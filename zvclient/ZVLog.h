#pragma once
// The framework's log lines.
//
// A line is the UTC time stamp, " tid=" with the calling thread, a level marker and the text. The text
// starts with "Class::Method:" and goes on with " name=value" pairs; Info lines end with " this=" and the
// writer's address. Lines go out through ACE's logging facility, which this module points at the client
// log file once that is open, or at an observer that tests and benchmarks install; otherwise each line is one
// of the process's Qt messages (category "zvclient": Info lines as info, warnings as warnings, errors as
// critical), which the program sends to its message log and only warnings and worse to the terminal.
//
// No line may carry a password, a key, a request text or the content of an answer or a push: write
// kinds, sizes and codes instead.

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

enum class EZVLogLevel { Info, Warning, Error };

// UTC "%Y-%m-%d %H:%M:%S".
std::string TimeStampToStr(int64_t seconds);

// Builds one line from the text and writes it. Info lines get " this=" and `self` appended and are cut to
// 1000 characters; Warning and Error lines end with a line end and are cut after 1001 characters.
void ZVWriteLog(EZVLogLevel level, const char* file, int line, const std::string& text, const void* self = nullptr);

namespace zvlog {

using Observer = std::function<void(EZVLogLevel level, const std::string& line)>;

// Every line goes to the observer instead of the log file or the process's messages while one is installed;
// an empty observer restores the usual output.
void SetObserver(Observer observer);

// Opens (truncating) the process's client log file; every later line goes there instead of the process's
// messages. False when it cannot be opened: lines are then dropped, as they would be by a failed stream.
bool OpenLogFile(const std::string& path);
bool IsLogFileOpen();

// The name of the client log file for the given base name: "<base>-YYYYMMDD-<pid>.log", local date.
std::string ClientLogFileName(const std::string& baseName);

}  // namespace zvlog

#define ZV_LOG_INFO(self, expr)                                                          \
    do {                                                                                 \
        std::ostringstream zv_log_text_;                                                 \
        zv_log_text_ << expr;                                                            \
        ::ZVWriteLog(EZVLogLevel::Info, __FILE__, __LINE__, zv_log_text_.str(), (self)); \
    } while (0)

#define ZV_LOG_WARNING(expr)                                                        \
    do {                                                                            \
        std::ostringstream zv_log_text_;                                            \
        zv_log_text_ << expr;                                                       \
        ::ZVWriteLog(EZVLogLevel::Warning, __FILE__, __LINE__, zv_log_text_.str()); \
    } while (0)

#define ZV_LOG_ERROR(expr)                                                        \
    do {                                                                          \
        std::ostringstream zv_log_text_;                                          \
        zv_log_text_ << expr;                                                     \
        ::ZVWriteLog(EZVLogLevel::Error, __FILE__, __LINE__, zv_log_text_.str()); \
    } while (0)
