#include "common/StringTexts.h"

#include <array>
#include <iterator>

SStringTexts::SStringTexts() = default;

namespace {

// The run of every key, in key order.
constexpr int kRunOfKey[] = {
#define SETTINGS_TEXT(run, key, text, ...) run,
#include "common/StringTextsTable.inc"
// The end marker undefines the table's macros: it stays after the table.
#include "common/SettingsTableEnd.inc"
};

// How many keys each run holds, runs numbered 1, 2, 3...
constexpr int kKeysPerRun[] = {16, 16, 7,  24, 4, 18, 21, 27, 5, 12, 13, 7,  22, 47, 9,  27, 30, 1,
                               10, 8,  40, 5,  8, 29, 30, 40, 7, 9,  8,  28, 78, 23, 13, 21, 11, 19};

// The runs follow each other in number order, each with the keys it is said to hold.
constexpr bool RunsMatchTheirCounts() {
    int next = 0;
    for (int r = 0; r < int(std::size(kKeysPerRun)); ++r) {
        for (int k = 0; k < kKeysPerRun[r]; ++k, ++next)
            if (next >= int(std::size(kRunOfKey)) || kRunOfKey[next] != r + 1)
                return false;
    }
    return next == int(std::size(kRunOfKey));
}

}  // namespace

static_assert(RecordKeyCount<SStringTexts>() == 693, "the Strings section has 693 keys");
static_assert(std::size(kKeysPerRun) == 36, "the Strings keys come in 36 runs");
static_assert(RunsMatchTheirCounts(), "each run holds the keys it is said to, in run order");
