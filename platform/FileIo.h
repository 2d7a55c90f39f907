#pragma once
// Reading and writing files through their descriptors with no more calls to the system than it takes.
//
// Writing the way the logs and the crash handler need it: everything or a clear failure. Any thread may
// call it, also a handler of a fatal signal; the caller owns the descriptor and keeps two threads from
// writing to it at once where their lines must not mix.
//
// Reading a whole small file: open, read to the end, close. Telling whether a file can have changed since
// it was read without reading it (the waybill preview asks at every paint whether its template changed):
// one call for the file's state. Any thread.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace platform {

// Writes every byte, repeating after short writes and interrupted calls; false when the system refuses.
// Async-signal-safe: it calls nothing but write(2).
bool WriteAllBytes(int fd, const char* data, size_t size);

// The whole file into `bytes`, read to its end; `sizeHint`, the size the file is likely to have, lets one
// read take it whole. False when the file cannot be opened or read; `bytes` is then empty.
bool ReadWholeFile(const QString& path, QByteArray& bytes, qsizetype sizeHint = 0);

// What the system keeps of a file that any change of its content moves: which file it is (a rename over it
// brings another), its size, and the times of its last write and of its last change of any kind, the latter
// set by the system alone (a tool that puts a file's write time back cannot put it back).
struct SFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t WrittenNs = 0;  // nanoseconds since the epoch, in the file system's ticks
    int64_t ChangedNs = 0;
    bool operator==(const SFileStamp&) const = default;
};

// The file's stamp, taken with one call; false when the file's state cannot be read (it is not there).
//
// A file system keeps its times in ticks (a few milliseconds, up to two seconds on some), so a change made
// within the tick of the last one can leave the stamp as it was. `settled` says whether the last change lies
// so far behind this moment that every later change falls into a later tick: only such a stamp, found equal
// again later, tells that the content read after it is still the file's. A caller reads a file whose stamp
// has not settled again whenever it needs to know.
bool ReadFileStamp(const QString& path, SFileStamp& stamp, bool& settled);

// Whether the system's notices of changes to the files of the folder (inotify) cover every change: false
// on a network file system, which another machine can change unnoticed, and when the folder's file system
// cannot be told.
bool ChangesAreNoticedLocally(const QString& folder);

}  // namespace platform
