#pragma once
// The diagnostic log: one process-wide text file of entries, off unless the environment variable
// ZANVEL_QUILLMATE_LOG (or an attached debugger) switches it on, so an ordinary run leaves no file.
//
// ZANVEL_QUILLMATE_LOG holds items introduced by "/" or "-", each a key and a value separated by a
// space, "=" or ":". Keys (case-sensitive): LEVEL (0 writes nothing, 1 errors, 3 adds normal entries,
// 4 and above everything), DBGSTR (non-zero mirrors every entry to the debugger output, here stderr),
// ONEFILE (non-zero appends every run to "Quillmate.log" instead of a new file per run).
// Example: "/LEVEL=3 /ONEFILE=1" or "-LEVEL:4 -DBGSTR 1".

#include "common/TextFormat.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <mutex>

// A small key/value reader for option texts such as the log's environment variable.
class CKeyValueParser {
public:
    CKeyValueParser(const QString& itemSeparators = QStringLiteral(" ,\t\r\n"),
                    const QString& keyValueSeparators = QStringLiteral(" =:"),
                    const QString& optionMarks = QStringLiteral("/-"));

    // Adds the items of `text`; a later item replaces an earlier one with the same key. Malformed
    // items are dropped without complaint.
    void Parse(const QString& text);
    // Whether the key was given (with or without a value). Keys compare case-sensitively.
    bool Has(const QString& key) const;
    // The key's value, or empty text when the key was not given.
    QString Get(const QString& key) const;

private:
    void ParseItem(QStringView item);

    QString m_itemSeparators;
    QString m_keyValueSeparators;
    QString m_optionMarks;
    std::map<QString, QString> m_values;
};

// What the log does, fixed when the log is made.
struct SDebugLogOptions {
    int32_t Level = 0;              // highest entry level written; 0 or less writes nothing
    bool MirrorToDebugger = false;  // DBGSTR
    bool DebuggerPresent = false;   // a debugger was attached when the log was made
    bool OneFile = false;           // ONEFILE

    // The options an environment value asks for (no debugger attached).
    static SDebugLogOptions FromEnvironmentText(const QString& text);
    // The options under a debugger: everything, mirrored, into one file.
    static SDebugLogOptions UnderDebugger();
};

// The leading decimal digits of a value; anything else gives 0. Values past int32 saturate.
int32_t LeadingDecimalValue(const QString& value);

// Whether a debugger (any tracer) is attached to this process.
bool IsDebuggerAttached();

class CDebugLog {
public:
    enum EntryLevel : int32_t { LevelNull = 0, LevelError = 1, LevelWarning = 2, LevelNormal = 3, LevelMax = 4 };

    // The process-wide log, made on first use; the configuration is read then, once per process.
    static CDebugLog& instance();

    // Writes a printf-style message at level ERROR, with the call stack. Never raises.
    void Error(const QString& format, XArgs values = {});
    // Writes a printf-style message at level NORMAL, without the call stack. Never raises.
    void Normal(const QString& format, XArgs values = {});

    const SDebugLogOptions& Options() const { return m_options; }

    CDebugLog(const CDebugLog&) = delete;
    CDebugLog& operator=(const CDebugLog&) = delete;

private:
    explicit CDebugLog(const SDebugLogOptions& options);
    ~CDebugLog() = default;

    void Write_i(EntryLevel level, const QString& format, XArgs values, const QString& callStack) noexcept;
    void OpenFile_i();

    const SDebugLogOptions m_options;
    std::mutex m_lock;  // opening the file and writing one entry happen under it
    int m_file = -1;
};
