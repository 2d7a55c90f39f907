#pragma once
// The framing's built-in key material and frame bound, which the client and the stand-in product server
// must agree on. The client reads them from zvclient.ini ([ProductServer] InitialKey, KeyFiller,
// MaxPackageBytes) with these defaults; the stand-in takes them from its command line with the same
// defaults. Header only: the stand-in shares these values and nothing else of the client.

#include <cstdint>

namespace zvdefaults {

inline constexpr char kInitialKey[] = "mirth";
inline constexpr uint8_t kKeyFiller = 0;  // the byte that fills short keys up to 32 bytes
inline constexpr uint32_t kMaxPackageBytes = 64u * 1024u * 1024u;

}  // namespace zvdefaults
