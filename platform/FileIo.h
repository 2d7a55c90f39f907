#pragma once
#include <cstddef>

namespace platform {

// Writes every byte, repeating after short writes and interrupted calls; false when the system refuses.
// Async-signal-safe: it calls nothing but write(2).
bool WriteAllBytes(int fd, const char* data, size_t size);

}  // namespace platform
