#pragma once
// Reading and writing files through their descriptors with no more calls to the system than it takes.
//
// Writing the way the logs and the crash handler need it: everything or a clear failure. Any thread may
// call it, also a handler of a fatal signal; the caller owns the descriptor and keeps two threads from
// writing to it at once where their lines must not mix.
//
// Reading a whole small file for a caller that reads it often (the waybill preview compares its template
// with the one it drew at every paint): open, read to the end, close. Any thread.

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace platform {

// Writes every byte, repeating after short writes and interrupted calls; false when the system refuses.
// Async-signal-safe: it calls nothing but write(2).
bool WriteAllBytes(int fd, const char* data, size_t size);

// The whole file into `bytes`, read to its end; `sizeHint`, the size the file is likely to have, lets one
// read take it whole. False when the file cannot be opened or read; `bytes` is then empty.
bool ReadWholeFile(const QString& path, QByteArray& bytes, qsizetype sizeHint = 0);

}  // namespace platform
