#pragma once
// Small pieces that may run inside a handler of a fatal signal: they use only async-signal-safe system
// calls and no heap, lock or C++ library state.

#include <cstddef>
#include <cstdint>

namespace platform {

// Writes "0x" and the lower-case hexadecimal digits of the value without leading zeros ("0x0" for 0),
// NUL-terminated. Returns the length written, or 0 (and an empty text) when it does not fit.
size_t FormatHexNumber(uint64_t value, char* out, size_t capacity);

// Writes the whole NUL-terminated text to the standard error stream.
void WriteToStderr(const char* text);

// The kernel's id of the calling thread.
uint64_t CurrentThreadId();

// The descriptor on which a started program may report a result code as decimal text. Exit statuses
// hold only 8 bits, which cannot carry codes such as 1023 and 1024.
inline constexpr int kResultCodeDescriptor = 3;

struct SProcessOutcome {
    bool started = false;  // false: the program could not be started (no process, or execve failed)
    // The decimal number the program wrote on kResultCodeDescriptor when it wrote one; otherwise its
    // exit status, 128 + the signal number when a signal ended it, or -1 when its end could not be read.
    int32_t code = 0;
};

// Starts the program at `path` with exactly the given argument vector and environment (never through a
// shell), passing on only the standard streams and the result-code descriptor, and waits for it without
// limit.
SProcessOutcome RunProgramAndWait(const char* path, char* const argv[], char* const envp[]);

}  // namespace platform
