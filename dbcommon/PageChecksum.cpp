#include "dbcommon/PageChecksum.h"

#include <cstring>

namespace {

// Each step is a bijection of the running value for a fixed word (xor, multiplication by an odd
// number, xor with a shift), so a change to any one word always changes the result, and the page
// number and a fixed start make a zero page or a page at another place fail.
uint64_t Checksum(const uint8_t* page, int size, uint32_t pageNumber) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t value = 0x5155494C4C4D4154ull ^ (uint64_t(pageNumber) * kMultiplier);
    const int words = (size - kPageChecksumBytes) / 8;
    for (int i = 0; i < words; ++i) {
        uint64_t word = 0;
        std::memcpy(&word, page + i * 8, sizeof word);
        value = (value ^ word) * kMultiplier;
        value ^= value >> 29;
    }
    return value;
}

void PutBig64(uint8_t* at, uint64_t value) {
    for (int i = 7; i >= 0; --i) {
        at[i] = uint8_t(value);
        value >>= 8;
    }
}

}  // namespace

bool IsDatabasePageSize(int64_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

void SealPage(uint8_t* page, int size, uint32_t pageNumber) {
    PutBig64(page + size - kPageChecksumBytes, Checksum(page, size, pageNumber));
}

bool PageSealHolds(const uint8_t* page, int size, uint32_t pageNumber) {
    uint8_t expected[kPageChecksumBytes];
    PutBig64(expected, Checksum(page, size, pageNumber));
    return std::memcmp(expected, page + size - kPageChecksumBytes, kPageChecksumBytes) == 0;
}
