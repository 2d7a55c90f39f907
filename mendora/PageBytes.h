#pragma once
// The byte layout of SQLite's database pages as the file format fixes it: big-endian fields, variable-
// length integers read without passing a bound, and how much of a cell's payload stays on its page.
// Shared by the page reader and the header rebuild; pure functions, any thread.

#include <QByteArray>

#include <cstdint>

namespace pagebytes {

inline uint32_t Big16(const QByteArray& bytes, int at) {
    return (uint32_t(uint8_t(bytes[at])) << 8) | uint8_t(bytes[at + 1]);
}

inline uint32_t Big32(const QByteArray& bytes, int at) { return (Big16(bytes, at) << 16) | Big16(bytes, at + 2); }

// SQLite's variable-length integer at `at`, not reading past `end`; false when it runs past it.
inline bool ReadVarint(const QByteArray& bytes, int& at, int end, int64_t& value) {
    uint64_t result = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const uint8_t byte = uint8_t(bytes[at++]);
        if (i == 8) {
            result = (result << 8) | byte;
            break;
        }
        result = (result << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            break;
    }
    value = int64_t(result);
    return true;
}

inline bool IsBtreeKind(uint8_t kind) { return kind == 2 || kind == 5 || kind == 10 || kind == 13; }

// How much of a cell's payload of `size` bytes stays on a page of `usable` bytes: table leaf cells may
// keep more than index cells.
inline int64_t LocalPayloadSize(int64_t size, int32_t usable, bool tableLeaf = true) {
    const int64_t maxLocal = tableLeaf ? usable - 35 : (int64_t(usable) - 12) * 64 / 255 - 23;
    const int64_t minLocal = ((int64_t(usable) - 12) * 32 / 255) - 23;
    if (size <= maxLocal)
        return size;
    const int64_t k = minLocal + ((size - minLocal) % (usable - 4));
    return k <= maxLocal ? k : minLocal;
}

// The overflow pages a payload of `size` bytes with `local` of them on its page takes.
inline int64_t OverflowPagesOf(int64_t size, int64_t local, int32_t usable) {
    return size <= local ? 0 : (size - local + usable - 5) / (usable - 4);
}

struct SCellPayload {
    int64_t Size = 0;       // the payload's bytes; 0 for a table interior cell
    int64_t Rowid = 0;      // a table cell's rowid
    int64_t Local = 0;      // of Size, the bytes on the page
    int End = 0;            // the cell's end on the page, its overflow pointer included
    uint32_t Overflow = 0;  // the first overflow page, 0 when the payload is all on the page
};

// The cell at `at` of a b-tree page of `kind` with `usable` bytes; false when it runs past them.
inline bool ReadCell(const QByteArray& page, uint8_t kind, int at, int32_t usable, SCellPayload& cell) {
    if (at < 0 || at >= usable)
        return false;
    if (kind == 5 || kind == 2)
        at += 4;  // the left child
    if (kind == 5) {
        cell.End = at;
        return ReadVarint(page, cell.End, usable, cell.Rowid);
    }
    if (!ReadVarint(page, at, usable, cell.Size) || cell.Size < 0)
        return false;
    if (kind == 13 && !ReadVarint(page, at, usable, cell.Rowid))
        return false;
    cell.Local = LocalPayloadSize(cell.Size, usable, kind == 13);
    const int64_t end = at + cell.Local + (cell.Local < cell.Size ? 4 : 0);
    if (end > usable)
        return false;
    cell.End = int(end);
    cell.Overflow = cell.Local < cell.Size ? Big32(page, int(at + cell.Local)) : 0;
    return true;
}

}  // namespace pagebytes
