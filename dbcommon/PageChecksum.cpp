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

// The lanes' form: word i of the page goes to lane i % 32, a chain of its own whose step adds the word,
// xors the value with itself shifted right and adds it shifted left (a multiplication by an odd number):
// each part is a bijection of the running value for a fixed word, and the addition one of the word for a
// fixed value, so a change to any one word changes its lane for good; the two shifts carry a changed bit
// both down and up, so a second changed bit further on does not undo it. The steps only add, shift and xor,
// which the processor does for two or four lanes in one vector instruction, and thirty-two lanes keep
// enough of them under way that it runs near the speed it reads memory. The lanes then meet in four: lane
// k takes lanes k + 4, k + 8, ... k + 28 through the same step, in turn (a bijection of each of them
// too), and the fold takes those four through the chained form's bijective step, so a change to one lane
// changes the result.
constexpr int kLanes = 32;
constexpr int kLaneRowBytes = kLanes * 8;
constexpr int kMetLanes = 4;

// The four lanes after the page and their meeting: the page is whole rows of thirty-two words (every page
// size is a multiple of 256 bytes), the last row's last word is the checksum itself, taken as zeros. Lane
// l starts from the page's start value plus l.
#if defined(__GNUC__)
// The compilers' vector types: a row's lanes are sixteen vectors of two words on any processor, or eight
// of four where the wider registers are there. Eight vectors of lanes at a time stay in registers: on the
// narrower ones the lanes go in two groups, each over the whole page.
using LaneVector2 = uint64_t __attribute__((vector_size(16)));
using LaneVector4 = uint64_t __attribute__((vector_size(32)));

// A lane's step on every lane of the vector. By reference: vectors wider than the baseline's registers are
// not passed by value between functions built for different processors.
template <typename Vector>
[[gnu::always_inline]] inline void VectorLaneStep(Vector& value, const Vector& words) {
    value += words;
    value ^= value >> 29;
    value += value << 17;
}

// One row of a group's lanes; `last` leaves the row's last word out (the checksum's own bytes).
template <typename Vector, int kVectors>
[[gnu::always_inline]] inline void AddLaneRow(Vector (&values)[kVectors], const uint8_t* row, bool last) {
#pragma GCC unroll 8
    for (int i = 0; i < kVectors; ++i) {
        Vector words;
        std::memcpy(&words, row + i * int(sizeof(Vector)), sizeof words);
        if (last && i == kVectors - 1) {
            Vector keep = ~Vector{};
            keep[int(sizeof(Vector) / 8) - 1] = 0;
            words &= keep;
        }
        VectorLaneStep(values[i], words);
    }
}

template <typename Vector>
[[gnu::always_inline]] inline void MetLanesIn(const uint8_t* page, int size, uint64_t start, uint64_t* met) {
    constexpr int kPerVector = int(sizeof(Vector) / 8);
    constexpr int kGroupVectors = 8;
    constexpr int kGroupBytes = kGroupVectors * int(sizeof(Vector));
    constexpr int kGroups = kLaneRowBytes / kGroupBytes;
    constexpr int kMetVectors = kMetLanes / kPerVector;
    const int rows = size / kLaneRowBytes;
    Vector meeting[kMetVectors];
    for (int group = 0; group < kGroups; ++group) {
        Vector values[kGroupVectors];
        Vector lane{};
        for (int j = 0; j < kPerVector; ++j)
            lane[j] = uint64_t(group * kGroupVectors * kPerVector + j);
#pragma GCC unroll 8
        for (int i = 0; i < kGroupVectors; ++i)
            values[i] = lane + start + uint64_t(i * kPerVector);
        const uint8_t* row = page + group * kGroupBytes;
        for (int r = 0; r < rows - 1; ++r, row += kLaneRowBytes)
            AddLaneRow(values, row, false);
        AddLaneRow(values, row, group == kGroups - 1);
        // Vector i holds the lanes from (group * 8 + i) * kPerVector on: its place among the four met lanes
        // is i % kMetVectors, and the groups and vectors come in the lanes' order.
        for (int i = 0; i < kGroupVectors; ++i) {
            if (group == 0 && i < kMetVectors)
                meeting[i] = values[i];
            else
                VectorLaneStep(meeting[i % kMetVectors], values[i]);
        }
    }
    std::memcpy(met, meeting, sizeof meeting);
}

void MetLanesNarrow(const uint8_t* page, int size, uint64_t start, uint64_t* met) {
    MetLanesIn<LaneVector2>(page, size, start, met);
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
// Built for the wider registers most x86-64 processors have and chosen at run time, so that the program
// still runs on the baseline processor.
[[gnu::target("avx2")]] void MetLanesWide(const uint8_t* page, int size, uint64_t start, uint64_t* met) {
    MetLanesIn<LaneVector4>(page, size, start, met);
}

void MetLanes(const uint8_t* page, int size, uint64_t start, uint64_t* met) {
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (wide)
        MetLanesWide(page, size, start, met);
    else
        MetLanesNarrow(page, size, start, met);
}
#elif defined(__GNUC__)
void MetLanes(const uint8_t* page, int size, uint64_t start, uint64_t* met) { MetLanesNarrow(page, size, start, met); }
#else
// The same, one word at a time, where the compiler has no vector types.
uint64_t LaneStep(uint64_t value, uint64_t word) {
    value += word;
    value ^= value >> 29;
    return value + (value << 17);
}

void MetLanes(const uint8_t* page, int size, uint64_t start, uint64_t* met) {
    uint64_t lanes[kLanes];
    for (int lane = 0; lane < kLanes; ++lane)
        lanes[lane] = start + uint64_t(lane);
    const int words = size / 8;
    for (int i = 0; i < words; ++i)
        lanes[i % kLanes] = LaneStep(lanes[i % kLanes], i < words - 1 ? LoadWord(page + i * 8) : 0);
    for (int k = 0; k < kMetLanes; ++k) {
        met[k] = lanes[k];
        for (int lane = k + kMetLanes; lane < kLanes; lane += kMetLanes)
            met[k] = LaneStep(met[k], lanes[lane]);
    }
}
#endif

uint64_t LanesChecksum(const uint8_t* page, int size, uint32_t pageNumber) {
    const uint64_t start = kStart ^ (uint64_t(pageNumber) * kMultiplier);
    uint64_t met[kMetLanes];
    MetLanes(page, size, start, met);
    uint64_t value = start;
    for (const uint64_t lane : met) {
        value = (value ^ lane) * kMultiplier;
        value ^= value >> 29;
    }
    return value != 0 ? value : 1;
}

uint64_t Checksum(const uint8_t* page, int size, uint32_t pageNumber, EPageSealForm form) {
    switch (form) {
    case EPageSealForm::Chained:
        return ChainedChecksum(page, size, pageNumber);
    case EPageSealForm::Striped:
        return StripedChecksum(page, size, pageNumber);
    case EPageSealForm::Lanes:
        break;
    }
    return LanesChecksum(page, size, pageNumber);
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
    for (const EPageSealForm form : {EPageSealForm::Lanes, EPageSealForm::Striped, EPageSealForm::Chained})
        if (PageSealHoldsAs(page, size, pageNumber, form))
            return form;
    return std::nullopt;
}
