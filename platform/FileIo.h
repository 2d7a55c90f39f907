#pragma once
// Writing to a file descriptor the way the logs and the crash handler need it: everything or a clear
// failure. Any thread may call it, also a handler of a fatal signal; the caller owns the descriptor and
// keeps two threads from writing to it at once where their lines must not mix.

#include <cstddef>

namespace platform {

// Writes every byte, repeating after short writes and interrupted calls; false when the system refuses.
// Async-signal-safe: it calls nothing but write(2).
bool WriteAllBytes(int fd, const char* data, size_t size);

}  // namespace platform
