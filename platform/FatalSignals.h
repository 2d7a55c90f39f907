#pragma once
// Catching the signals that end a program on a fault: SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (an
// exception that escapes every handler ends in abort, and so in SIGABRT).

#include <csignal>

namespace platform {

// Runs on the thread that received the signal, on the alternate stack, with the fatal signals blocked.
// It may use only async-signal-safe calls. It ends with PassOnToDefaultHandling and a return, or with
// EndQuietly.
using FatalSignalHandler = void (*)(int signal, siginfo_t* info);

// Installs the handler for the fatal signals, keeping the actions it replaces. The calling thread gets
// an alternate signal stack (unless it has one already), so that a stack overflow there still reaches
// the handler. False when an action could not be set; nothing is installed then.
bool InstallFatalSignalHandler(FatalSignalHandler handler);

// Puts back the actions that InstallFatalSignalHandler replaced.
void RestoreFatalSignalActions();

// Gives the signal the system's default action again and raises it; it is delivered as soon as the
// handler returns, so the process ends as it would have without a handler (core dump, debugger).
void PassOnToDefaultHandling(int signal);

// Ends the process at once without the system's default action: exit status 128 + the signal number.
[[noreturn]] void EndQuietly(int signal);

}  // namespace platform
