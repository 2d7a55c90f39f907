#pragma once
// The "Strings" section of the UI text catalogue: 680 texts shown outside dialog and menu captions
// (messages, progress lines, titles, list columns, status words, number and date formats, and a few
// texts that carry data such as the goods CSV title line and the location list).
//
// Texts with printf fields are filled only through FormatStringText (common/MainLanguage.h), which
// falls back to the built-in text when a catalogue file's text does not fit the values.

#include <QString>

#include <array>
#include <utility>

struct SStringTexts {
    // Every member empty, then each key's built-in text, in key order.
    SStringTexts();

#define STRING_RUN(run, keyCount)
#define STRING_TEXT(run, key, text) QString key;
#include "common/StringTextsTable.inc"
#undef STRING_RUN
#undef STRING_TEXT

    // Binds every key once, in key order (the same order serves loading and saving).
    template <class Self, class Binder>
    static void BindKeys(Self& self, Binder& b) {
#define STRING_RUN(run, keyCount)
#define STRING_TEXT(run, key, text) b.Key(QStringLiteral(#key), self.key);
#include "common/StringTextsTable.inc"
#undef STRING_RUN
#undef STRING_TEXT
    }

    static constexpr int kKeyCount = 0
#define STRING_RUN(run, keyCount)
#define STRING_TEXT(run, key, text) +1
#include "common/StringTextsTable.inc"
#undef STRING_RUN
#undef STRING_TEXT
        ;
};

namespace string_texts_detail {

// Every run's announced key count against the keys listed under it, runs numbered 1, 2, 3...
constexpr std::pair<int, int> kAnnouncedRuns[] = {
#define STRING_RUN(run, keyCount) {run, keyCount},
#define STRING_TEXT(run, key, text)
#include "common/StringTextsTable.inc"
#undef STRING_RUN
#undef STRING_TEXT
};

constexpr int kRunOfKey[] = {
#define STRING_RUN(run, keyCount)
#define STRING_TEXT(run, key, text) run,
#include "common/StringTextsTable.inc"
#undef STRING_RUN
#undef STRING_TEXT
};

constexpr bool RunsMatchTheirCounts() {
    int next = 0;
    for (int r = 0; r < int(std::size(kAnnouncedRuns)); ++r) {
        if (kAnnouncedRuns[r].first != r + 1)
            return false;
        for (int k = 0; k < kAnnouncedRuns[r].second; ++k, ++next)
            if (next >= int(std::size(kRunOfKey)) || kRunOfKey[next] != r + 1)
                return false;
    }
    return next == int(std::size(kRunOfKey));
}

}  // namespace string_texts_detail

static_assert(SStringTexts::kKeyCount == 680, "the Strings section has 680 keys");
static_assert(std::size(string_texts_detail::kAnnouncedRuns) == 36, "the Strings keys come in 36 runs");
static_assert(string_texts_detail::RunsMatchTheirCounts(), "each run holds the keys it announces, in run order");
