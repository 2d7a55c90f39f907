#pragma once
// Finding a piece of HTML source in goods descriptions the way the batch editor's description pages do:
// characters compared with or without case and full/half width, spaces and line breaks left out of both
// the description and the searched text, matches found left to right without overlapping, and each match
// given as the inclusive range of the description's own characters it covers. Then the changes made at
// those ranges: replacing them, or cutting the description before the first or after the last.
//
// Characters are UTF-16 code units: a full-width letter is one unit, and nothing here looks at code points.
// Plain functions on values; any thread.

#include <QString>

#include <utility>
#include <vector>

namespace batchedit {

// ---- the comparisons ----
// ASCII letters and full-width letters (U+FF21-U+FF3A, U+FF41-U+FF5A) fold to small letters; an ASCII
// letter never equals a full-width one under case folding alone.
bool CharsEqual(char16_t a, char16_t b);
bool CharsEqualIgnoreCase(char16_t a, char16_t b);
// The space stands for U+3000, every other unit below U+007F for its full-width form (+0xFEE0).
bool CharsEqualIgnoreWidth(char16_t a, char16_t b);
bool CharsEqualIgnoreCaseWidth(char16_t a, char16_t b);
using CharPredicate = bool (*)(char16_t, char16_t);
CharPredicate ChooseCharPredicate(bool ignoreCase, bool ignoreWidth);

// ---- the characters that may be left out ----
bool IsSpaceChar(char16_t c);      // tab, space, U+3000
bool IsLineBreakChar(char16_t c);  // CR, LF
bool IsSpaceOrLineBreakChar(char16_t c);

enum EIgnoreMode : int {
    kIgnoreNothing = 0,
    kIgnoreSpaces = 1,
    kIgnoreLineBreaks = 2,
    kIgnoreSpacesAndLineBreaks = 3,
};
constexpr int IgnoreMode(bool spaces, bool lineBreaks) { return (spaces ? 1 : 0) | (lineBreaks ? 2 : 0); }

// Where the text without its left-out characters comes from: for each run left out that a kept character
// follows, (kept characters before the run, source index of that kept character), in increasing order.
using PositionMap = std::vector<std::pair<int, int>>;

// `out` := `source` without the characters the mode leaves out; one map entry appended per such run
// (mode 0 copies and appends nothing).
void StripIgnoredChars(const QString& source, QString& out, int mode, PositionMap& map);
// The index in the source of the kept character at `position` of the stripped text.
int MapToSourceIndex(const PositionMap& map, int position);

// ---- matches ----
// One match: the source indexes of its first and of its last character (inclusive).
struct SMatch {
    int First = 0;
    int Last = 0;
    bool operator==(const SMatch&) const = default;
};
using MatchList = std::vector<SMatch>;

// Every occurrence of `pattern` in the stripped `text`, left to right, the search going on after each
// match (no overlap), mapped to source indexes through `map`. None when either text is empty.
MatchList FindMatches(const QString& text, const QString& pattern, CharPredicate equal, const PositionMap& map);

// The options of a description page; the pages start with case and spaces ignored.
struct SDescSearchOptions {
    bool IgnoreCase = true;
    bool IgnoreWidth = false;
    bool IgnoreSpaces = true;
    bool IgnoreLineBreaks = false;
    bool operator==(const SDescSearchOptions&) const = default;
};

// The matches of `search` in one description under the options (both texts stripped alike).
MatchList FindDescriptionMatches(const QString& description, const QString& search, const SDescSearchOptions& options);

// Each match's range (first through last) replaced by `replacement`; what lies between matches stays.
void ReplaceMatches(QString& description, const QString& replacement, const MatchList& matches);
// The description from the first character of its first match to the end (the found source stays);
// unchanged without a match.
QString CutHeadBeforeFirstMatch(const QString& description, const MatchList& matches);
// The description from its start through the last character of its last match; unchanged without a match.
QString CutTailAfterLastMatch(const QString& description, const MatchList& matches);

}  // namespace batchedit
