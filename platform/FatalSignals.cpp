#include "platform/FatalSignals.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstddef>

namespace platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

std::atomic<FatalSignalHandler> g_handler{nullptr};
struct sigaction g_previous[kFatalSignalCount];

extern "C" void DispatchFatalSignal(int signal, siginfo_t* info, void*) {
    if (FatalSignalHandler handler = g_handler.load())
        handler(signal, info);
    else
        PassOnToDefaultHandling(signal);
}

// The alternate stack is made once and kept for the life of the process: a thread may still be using
// it, so it is never freed.
void EnsureAlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    static char* memory = nullptr;
    static size_t size = 0;
    if (!memory) {
        size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
        memory = new char[size];
    }
    stack_t fresh{};
    fresh.ss_sp = memory;
    fresh.ss_size = size;
    fresh.ss_flags = 0;
    sigaltstack(&fresh, nullptr);
}

}  // namespace

bool InstallFatalSignalHandler(FatalSignalHandler handler) {
    EnsureAlternateStack();
    g_handler.store(handler);

    struct sigaction action {};
    action.sa_sigaction = DispatchFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fatal signal while the handler runs would re-enter it; blocked, a fault inside the
    // handler ends the process with the default action instead.
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        sigaddset(&action.sa_mask, signal);

    for (size_t i = 0; i < kFatalSignalCount; ++i) {
        if (sigaction(kFatalSignals[i], &action, &g_previous[i]) != 0) {
            for (size_t j = 0; j < i; ++j)
                sigaction(kFatalSignals[j], &g_previous[j], nullptr);
            return false;
        }
    }
    return true;
}

void RestoreFatalSignalActions() {
    for (size_t i = 0; i < kFatalSignalCount; ++i)
        sigaction(kFatalSignals[i], &g_previous[i], nullptr);
}

void PassOnToDefaultHandling(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // Blocked while the handler runs, so it stays pending until the handler returns; a fault then also
    // recurs at its own instruction, where the default action takes it.
    raise(signal);
}

void EndQuietly(int signal) { _exit(128 + signal); }

}  // namespace platform
