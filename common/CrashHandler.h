#pragma once
// The crash handler: when a thread ends in a fault (or an exception that escapes every handler, which
// ends in abort), it starts the crash reporter "Faultcatch" beside the program with who crashed, waits
// for it, and lets the reporter's result code decide how the process ends.
//
// On a crash only async-signal-safe work is done: the reporter's argument vector is prepared before any
// crash (the member name is updated at login through SetCrashUserName), and the reporter is started with
// fork and execve, never through a shell. The reporter gets one argument per named value, each written
// /Name:"value" (the value unescaped), in the order of the names: UserName, excp, pid, tid. It may
// report its result code as decimal text on descriptor 3 (exit statuses cannot carry 1023 and 1024);
// otherwise its exit status is the code.
//
// Result codes:
// - 1024: the system's default handling of the signal follows (core dump, attached debugger);
// - 1023, also when the reporter is missing or cannot be started: "Unknown Error! Faultcatch not found!"
//   goes to the standard error stream, then the default handling follows, so the crash still leaves
//   the system's record when nobody else recorded it;
// - any other code: the process ends at once with exit status 128 + the signal number.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <set>

#include <csignal>

// The reporter's result codes.
inline constexpr int32_t kCrashReporterNotFound = 1023;
inline constexpr int32_t kCrashReporterPassOn = 1024;

// The reporter's file name in the program folder.
inline constexpr const char* kCrashReporterFileName = "Faultcatch";

// The named values for the reporter, with its file and registry-key lists.
class CCrashInfo {
public:
    // Adds the name with the value; a name that already has a value keeps its first value.
    void SetValue(const QString& name, const QString& value);
    // SetValue with the number as "0x" and lower-case hexadecimal digits without leading zeros.
    void SetNumber(const QString& name, uint64_t number);
    // SetValue for "UserName".
    void SetUserName(const QString& nick);

    // The reporter's command line: for each named value in name order, " /Name:\"value\"", then, each
    // when not empty and without a space before it, "/files:\"a;b\"" and "/registries:\"k1;k2\"".
    // Values named "files" or "registries" are never passed.
    QString BuildCommandLine() const;
    // The same items as separate arguments, for an argument vector.
    QStringList BuildArguments() const;

    std::map<QString, QString> values;  // ordered by code unit, so upper-case names come first
    std::set<QString> files;
    std::set<QString> registries;
};

// Remembers the reporter's path: the given one, or without one the program folder followed by
// "Faultcatch". When no such file exists the remembered path becomes empty and the result is false.
bool LocateCrashReporter(const QString& path = QString());
// The remembered reporter path; empty when there is none.
QString GetCrashReporterPath();

// Locates the reporter, then installs the handler for the fatal signals; a second call only locates
// again. Called first thing in the program, before its own start-up.
void InstallCrashHandler(const QString& reporterPath = QString());
// Puts back the signal actions that were in place before, when the handler is installed.
void RestoreCrashHandler();

// The member name passed to the reporter at a crash: set at each login (and to empty at logout), so that
// nothing has to walk the user centre inside a crashing process.
void SetCrashUserName(const QString& nick);

// Starts the remembered reporter with the record's values and waits for it without limit; returns its
// result code, or 1023 when it cannot be started (also when no reporter was found).
int32_t RunCrashReporter(const CCrashInfo& info);

// The filter run at a crash, on the crashing thread, inside the signal handler: passes the crash to the
// reporter and returns 0 when the system's default handling follows, 1 when the process is to end.
int CrashExceptionFilter(siginfo_t* info);
