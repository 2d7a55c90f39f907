#include "dbcommon/PageChecksum.h"

#include <cstring>

namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kStart = 0x5155494C4C4D4154ull;

uint64_t LoadWord(const uint8_t* at) {
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Each step is a bijection of the running value for a fixed word (xor, multiplication by an odd
// number, xor with a shift), so a change to any one word always changes the result, and the page
// number and a fixed start make a zero page or a page at another place fail.
uint64_t ChainedChecksum(const uint8_t* page, int size, uint32_t pageNumber) {
    uint64_t value = kStart ^ (uint64_t(pageNumber) * kMultiplier);
    const int words = (size - kPageChecksumBytes) / 8;
    for (int i = 0; i < words; ++i) {
        value = (value ^ LoadWord(page + i * 8)) * kMultiplier;
        value ^= value >> 29;
    }
    return value;
}

// One step of a stripe: a bijection of the running value for a fixed word and of the word for a fixed
// value. The rotation brings the product's high bits, which every bit below them reached, to the bottom
// for the next multiplication.
inline uint64_t StripeStep(uint64_t value, uint64_t word) {
    value = (value ^ word) * kMultiplier;
    return (value << 29) | (value >> 35);
}

// Word i of the page goes to stripe i % 8. The eight chains depend on nothing of each other until the
// fold, so they run side by side; the fold takes each stripe through the same bijective step in turn,
// so a change to any one stripe, as to any one word, changes the result. Never 0: a page whose checksum
// bytes are zeros never holds it.
uint64_t StripedChecksum(const uint8_t* page, int size, uint32_t pageNumber) {
    constexpr int kStripes = 8;
    const uint64_t start = kStart ^ (uint64_t(pageNumber) * kMultiplier);
    uint64_t s0 = start, s1 = start + 1, s2 = start + 2, s3 = start + 3;
    uint64_t s4 = start + 4, s5 = start + 5, s6 = start + 6, s7 = start + 7;
    const int words = (size - kPageChecksumBytes) / 8;
    const int whole = words / kStripes * kStripes;
    for (int i = 0; i < whole; i += kStripes) {
        const uint8_t* at = page + i * 8;
        s0 = StripeStep(s0, LoadWord(at));
        s1 = StripeStep(s1, LoadWord(at + 8));
        s2 = StripeStep(s2, LoadWord(at + 16));
        s3 = StripeStep(s3, LoadWord(at + 24));
        s4 = StripeStep(s4, LoadWord(at + 32));
        s5 = StripeStep(s5, LoadWord(at + 40));
        s6 = StripeStep(s6, LoadWord(at + 48));
        s7 = StripeStep(s7, LoadWord(at + 56));
    }
    uint64_t stripes[kStripes] = {s0, s1, s2, s3, s4, s5, s6, s7};
    for (int i = whole; i < words; ++i)
        stripes[i - whole] = StripeStep(stripes[i - whole], LoadWord(page + i * 8));
    uint64_t value = start;
    for (const uint64_t stripe : stripes) {
        value = (value ^ stripe) * kMultiplier;
        value ^= value >> 29;
    }
    return value != 0 ? value : 1;
}

uint64_t Checksum(const uint8_t* page, int size, uint32_t pageNumber, EPageSealForm form) {
    return form == EPageSealForm::Chained ? ChainedChecksum(page, size, pageNumber)
                                          : StripedChecksum(page, size, pageNumber);
}

void PutBig64(uint8_t* at, uint64_t value) {
    for (int i = 7; i >= 0; --i) {
        at[i] = uint8_t(value);
        value >>= 8;
    }
}

uint64_t GetBig64(const uint8_t* at) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | at[i];
    return value;
}

}  // namespace

bool IsDatabasePageSize(int64_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

void SealPage(uint8_t* page, int size, uint32_t pageNumber, EPageSealForm form) {
    PutBig64(page + size - kPageChecksumBytes, Checksum(page, size, pageNumber, form));
}

bool PageSealHoldsAs(const uint8_t* page, int size, uint32_t pageNumber, EPageSealForm form) {
    const uint64_t stored = GetBig64(page + size - kPageChecksumBytes);
    return stored != 0 && stored == Checksum(page, size, pageNumber, form);
}

std::optional<EPageSealForm> PageSealForm(const uint8_t* page, int size, uint32_t pageNumber) {
    for (const EPageSealForm form : {EPageSealForm::Striped, EPageSealForm::Chained})
        if (PageSealHoldsAs(page, size, pageNumber, form))
            return form;
    return std::nullopt;
}
