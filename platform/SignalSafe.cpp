#include "platform/SignalSafe.h"

#include "platform/FileIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace platform {
namespace {

// The longest result text worth reading; anything after it is drained and dropped.
constexpr size_t kResultTextCapacity = 24;
// Descriptor limit for closing when close_range is not available.
constexpr int kFallbackDescriptorLimit = 4096;

void CloseQuietly(int fd) {
    if (fd >= 0)
        close(fd);
}

// Reads what is available without blocking; false once the writer side is closed.
bool DrainAvailable(int fd, char* text, size_t& length) {
    char chunk[256];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            for (ssize_t i = 0; i < got && length < kResultTextCapacity; ++i)
                text[length++] = chunk[i];
            continue;
        }
        if (got == 0)
            return false;
        return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool ParseResultCode(const char* text, size_t length, int32_t& code) {
    size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    size_t digits = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        if (value < 100'000'000'000LL)
            value = value * 10 + (text[i] - '0');
    }
    if (digits == 0)
        return false;
    if (value > INT32_MAX)
        value = INT32_MAX;
    code = static_cast<int32_t>(negative ? -value : value);
    return true;
}

// In the started child, before execve: only async-signal-safe calls, and never a return.
[[noreturn]] void ExecChild(const char* path, char* const argv[], char* const envp[], int resultFd, int errorFd) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);  // a crash handler runs with fatal signals blocked

    if (errorFd <= kResultCodeDescriptor)
        errorFd = fcntl(errorFd, F_DUPFD_CLOEXEC, kResultCodeDescriptor + 1);
    if (resultFd == kResultCodeDescriptor)
        fcntl(resultFd, F_SETFD, 0);
    else
        dup2(resultFd, kResultCodeDescriptor);  // the copy is inherited across execve

    // No other descriptor of the crashed program goes to the started one.
    const int first = kResultCodeDescriptor + 1;
    bool closed = errorFd < 0 ? close_range(first, ~0U, 0) == 0
                              : (errorFd == first || close_range(first, errorFd - 1, 0) == 0) &&
                                    close_range(errorFd + 1, ~0U, 0) == 0;
    if (!closed) {
        for (int fd = first; fd < kFallbackDescriptorLimit; ++fd) {
            if (fd != errorFd)
                close(fd);
        }
    }

    execve(path, argv, envp);
    const int error = errno;
    if (errorFd >= 0) {
        ssize_t ignored = write(errorFd, &error, sizeof error);
        (void)ignored;
    }
    _exit(127);
}

}  // namespace

size_t FormatHexNumber(uint64_t value, char* out, size_t capacity) {
    char digits[16];
    size_t count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    const size_t length = 2 + count;
    if (capacity < length + 1) {
        if (capacity > 0)
            out[0] = '\0';
        return 0;
    }
    out[0] = '0';
    out[1] = 'x';
    for (size_t i = 0; i < count; ++i)
        out[2 + i] = digits[count - 1 - i];
    out[length] = '\0';
    return length;
}

void WriteToStderr(const char* text) {
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    WriteAllBytes(STDERR_FILENO, text, length);
}

uint64_t CurrentThreadId() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

SProcessOutcome RunProgramAndWait(const char* path, char* const argv[], char* const envp[]) {
    SProcessOutcome outcome;
    if (!path || path[0] == '\0')
        return outcome;

    int resultPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    if (pipe2(resultPipe, O_CLOEXEC) != 0)
        return outcome;
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        CloseQuietly(resultPipe[0]);
        CloseQuietly(resultPipe[1]);
        return outcome;
    }

    // _Fork, unlike fork, runs no fork handlers and takes no library lock, so it works even when the
    // crash happened while such a lock was held.
    const pid_t child = _Fork();
    if (child == 0)
        ExecChild(path, argv, envp, resultPipe[1], errorPipe[1]);

    CloseQuietly(resultPipe[1]);
    CloseQuietly(errorPipe[1]);
    if (child < 0) {
        CloseQuietly(resultPipe[0]);
        CloseQuietly(errorPipe[0]);
        return outcome;
    }

    // The error pipe closes at a successful execve, or carries execve's errno.
    int execError = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    CloseQuietly(errorPipe[0]);
    const bool started = got <= 0;

    // Read the result while waiting, so that a program that writes much cannot block on a full pipe.
    fcntl(resultPipe[0], F_SETFL, fcntl(resultPipe[0], F_GETFL) | O_NONBLOCK);
    char resultText[kResultTextCapacity];
    size_t resultLength = 0;
    bool resultOpen = true;
    int status = 0;
    bool ended = false;
    bool endKnown = false;
    while (!ended) {
        if (resultOpen) {
            pollfd watch{resultPipe[0], POLLIN, 0};
            poll(&watch, 1, 50);
            resultOpen = DrainAvailable(resultPipe[0], resultText, resultLength);
        }
        const pid_t waited = waitpid(child, &status, resultOpen ? WNOHANG : 0);
        if (waited == child) {
            ended = endKnown = true;
        } else if (waited < 0 && errno != EINTR) {
            ended = true;  // the end cannot be read (children reaped elsewhere)
        }
    }
    if (resultOpen)
        DrainAvailable(resultPipe[0], resultText, resultLength);
    CloseQuietly(resultPipe[0]);

    if (!started)
        return outcome;
    outcome.started = true;
    if (ParseResultCode(resultText, resultLength, outcome.code))
        return outcome;
    if (!endKnown)
        outcome.code = -1;
    else if (WIFEXITED(status))
        outcome.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.code = 128 + WTERMSIG(status);
    else
        outcome.code = -1;
    return outcome;
}

}  // namespace platform
