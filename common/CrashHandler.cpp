/*
 * Starts a separate reporter program when a fatal signal arrives and lets its result code decide
 * how the process ends. Ordinary code does the work that needs the heap beforehand: it finds the
 * reporter, encodes its path and the user name argument, and publishes both as plain pointers
 * while holding g_stateLock. The signal handler reads just those pointers and fixed buffers, and
 * takes neither the lock nor a Qt string. CCrashInfo builds arguments of the same form for
 * RunCrashReporter, which allocates and so belongs outside the handler.
 */
#include "common/CrashHandler.h"

#include "common/AppPathes.h"
#include "platform/FatalSignals.h"
#include "platform/SignalSafe.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <ctime>
#include <list>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace {

// ---- State read inside the signal handler: published whole through atomic pointers, never changed
// ---- in place, and never freed (a crashing thread may be reading it).

std::atomic<const char*> g_reporterPath{nullptr};  // null when no reporter was found
// Starts as a complete argument with an empty name, so a crash before the first SetCrashUserName
// still passes a well-formed one.
std::atomic<const char*> g_userNameArgument{"/UserName:\"\""};

// Written only by the thread that owns the crash handling.
char g_excpArgument[64];
char g_pidArgument[64];
char g_tidArgument[64];

// Zero means that no crash is being handled. The id is not cleared afterwards, so the first
// crashing thread stays the owner until the process ends.
std::atomic<uint64_t> g_crashOwner{0};  // kernel thread id of the thread handling a crash
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the crash owner is read inside a signal handler");
static_assert(std::atomic<const char*>::is_always_lock_free, "published texts are read inside a signal handler");

// ---- State of the installing side.

std::mutex g_stateLock;
bool g_installed = false;
QString g_reporterPathText;
std::list<QByteArray> g_publishedTexts;  // keeps every published text alive

// Call with g_stateLock held. The copy in the list shares the byte buffer and is never removed, so
// the returned pointer outlives the caller's QByteArray.
const char* KeepText(const QByteArray& text) {
    g_publishedTexts.push_back(text);
    return g_publishedTexts.back().constData();
}

QString NamedValueArgument(const QString& name, const QString& value) {
    return u'/' + name + u':' + u'"' + value + u'"';
}

// The set yields its items sorted and without duplicates: b and a under the name files give
// /files:"a;b".
QString JoinedListArgument(const QString& name, const std::set<QString>& items) {
    QStringList list(items.begin(), items.end());
    return NamedValueArgument(name, list.join(u';'));
}

bool IsListName(const QString& name) { return name == QLatin1String("files") || name == QLatin1String("registries"); }

// Writes /name:"0x<hex>" without the heap; the form of CCrashInfo's arguments.
void FormatNumberArgument(char* out, size_t capacity, const char* name, uint64_t value) {
    char hex[24];
    platform::FormatHexNumber(value, hex, sizeof hex);
    size_t at = 0;
    // Stops one short of the capacity to leave room for the terminator, and cuts what does not
    // fit. The name pid with the value 4660 gives /pid:"0x1234".
    auto put = [&](const char* text) {
        for (; *text != '\0' && at + 1 < capacity; ++text)
            out[at++] = *text;
    };
    put("/");
    put(name);
    put(":\"");
    put(hex);
    put("\"");
    out[at] = '\0';
}

void OnFatalSignal(int signal, siginfo_t* info) {
    // One crash at a time: a second crashing thread waits here while the first one's handling ends
    // the process. The same thread arriving again crashed inside the handling itself.
    const uint64_t self = platform::CurrentThreadId();
    uint64_t expected = 0;
    // A failed exchange puts the current owner's id into expected, which is how a thread
    // recognises itself below.
    while (!g_crashOwner.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            platform::PassOnToDefaultHandling(signal);
            return;
        }
        // Without this the next exchange would compare against the other thread's id, match it,
        // and take over the ownership while the first crash is still being handled.
        expected = 0;
        timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }

    if (CrashExceptionFilter(info) == 0) {
        platform::PassOnToDefaultHandling(signal);
        return;
    }
    platform::EndQuietly(signal);
}

}  // namespace

void CCrashInfo::SetValue(const QString& name, const QString& value) { values.emplace(name, value); }

void CCrashInfo::SetNumber(const QString& name, uint64_t number) {
    char hex[24];
    platform::FormatHexNumber(number, hex, sizeof hex);
    SetValue(name, QString::fromLatin1(hex));
}

void CCrashInfo::SetUserName(const QString& nick) { SetValue(QStringLiteral("UserName"), nick); }

QStringList CCrashInfo::BuildArguments() const {
    QStringList arguments;
    for (const auto& [name, value] : values) {
        // The list arguments come from the two sets, so a value stored under either name is left
        // out and cannot produce a second /files or /registries.
        if (!IsListName(name))
            arguments.append(NamedValueArgument(name, value));
    }
    if (!files.empty())
        arguments.append(JoinedListArgument(QStringLiteral("files"), files));
    if (!registries.empty())
        arguments.append(JoinedListArgument(QStringLiteral("registries"), registries));
    return arguments;
}

QString CCrashInfo::BuildCommandLine() const {
    QString commandLine;
    for (const auto& [name, value] : values) {
        if (!IsListName(name))
            commandLine += u' ' + NamedValueArgument(name, value);
    }
    if (!files.empty())
        commandLine += JoinedListArgument(QStringLiteral("files"), files);
    if (!registries.empty())
        commandLine += JoinedListArgument(QStringLiteral("registries"), registries);
    return commandLine;
}

bool LocateCrashReporter(const QString& path) {
    QString candidate = path;
    if (candidate.isEmpty()) {
        const QString folder = GetModuleFolder();
        if (!folder.isEmpty())
            candidate = folder + QLatin1String(kCrashReporterFileName);
    }
    const bool found = !candidate.isEmpty() && QFileInfo::exists(candidate);

    std::lock_guard<std::mutex> guard(g_stateLock);
    g_reporterPathText = found ? candidate : QString();
    // The handler must not encode a QString, so the path is published as finished file-name bytes.
    // Null tells it that there is no reporter to start.
    g_reporterPath.store(found ? KeepText(QFile::encodeName(candidate)) : nullptr);
    return found;
}

QString GetCrashReporterPath() {
    std::lock_guard<std::mutex> guard(g_stateLock);
    return g_reporterPathText;
}

void InstallCrashHandler(const QString& reporterPath) {
    // Has to come before the guard: LocateCrashReporter takes g_stateLock itself, and one thread
    // cannot lock a std::mutex twice.
    LocateCrashReporter(reporterPath);
    std::lock_guard<std::mutex> guard(g_stateLock);
    // When the installation returns false the flag stays down, and a later call tries again.
    if (!g_installed)
        g_installed = platform::InstallFatalSignalHandler(OnFatalSignal);
}

void RestoreCrashHandler() {
    std::lock_guard<std::mutex> guard(g_stateLock);
    if (!g_installed)
        return;
    platform::RestoreFatalSignalActions();
    g_installed = false;
}

void SetCrashUserName(const QString& nick) {
    CCrashInfo one;
    one.SetUserName(nick);
    // The record holds this one value, so the first argument is the user name, in the same form
    // that RunCrashReporter passes.
    const QByteArray argument = one.BuildArguments().constFirst().toUtf8();
    std::lock_guard<std::mutex> guard(g_stateLock);
    g_userNameArgument.store(KeepText(argument));
}

int32_t RunCrashReporter(const CCrashInfo& info) {
    const QString path = GetCrashReporterPath();
    if (path.isEmpty())
        return kCrashReporterNotFound;

    const QByteArray pathBytes = QFile::encodeName(path);
    std::vector<QByteArray> arguments;
    for (const QString& argument : info.BuildArguments())
        arguments.push_back(argument.toUtf8());
    // The pointers are collected in a second pass, after the last argument has been added. They
    // point into pathBytes and arguments, so both must live until the reporter has ended.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(pathBytes.constData()));
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const platform::SProcessOutcome outcome = platform::RunProgramAndWait(pathBytes.constData(), argv.data(), environ);
    return outcome.started ? outcome.code : kCrashReporterNotFound;
}

int CrashExceptionFilter(siginfo_t* info) {
    FormatNumberArgument(g_excpArgument, sizeof g_excpArgument, "excp", reinterpret_cast<uintptr_t>(info));
    FormatNumberArgument(g_pidArgument, sizeof g_pidArgument, "pid", static_cast<uint64_t>(getpid()));
    FormatNumberArgument(g_tidArgument, sizeof g_tidArgument, "tid", platform::CurrentThreadId());

    // The named values in the order of their names: UserName, excp, pid, tid.
    const char* path = g_reporterPath.load();
    // With no reporter the first entry is null, which does no harm because the vector is used only
    // when path is set.
    char* argv[] = {const_cast<char*>(path), const_cast<char*>(g_userNameArgument.load()),
                    g_excpArgument,          g_pidArgument,
                    g_tidArgument,           nullptr};

    // Starting from this code sends a null path and a failed start through the same branch as a
    // reporter that returns 1023 itself.
    int32_t code = kCrashReporterNotFound;
    if (path) {
        const platform::SProcessOutcome outcome = platform::RunProgramAndWait(path, argv, environ);
        if (outcome.started)
            code = outcome.code;
    }

    if (code == kCrashReporterPassOn)
        return 0;
    if (code == kCrashReporterNotFound) {
        platform::WriteToStderr("ERROR: Unknown Error! Faultcatch not found!\n");
        return 0;
    }
    return 1;
}
