/*
 * Finds a search text inside a description and turns the hits into edits. FindDescriptionMatches
 * strips the ignored characters from both texts, FindMatches compares the results unit by unit,
 * and MapToSourceIndex turns each hit back into indexes of the unstripped description. The replace
 * and cut functions work on those indexes, so they need the very text the matches were found in,
 * with the matches ascending and not overlapping, as FindMatches gives them.
 */
#include "batchedit/DescriptionMatch.h"

#include <algorithm>

namespace batchedit {

namespace {

bool IsFoldableLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xFF21 && c <= 0xFF3A) ||
           (c >= 0xFF41 && c <= 0xFF5A);
}

char16_t FoldLetter(char16_t c) {
    // In both alphabets the small letters lie 32 above the capitals: 0x41 gives 0x61, and 0xFF21
    // gives 0xFF41.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xFF21 && c <= 0xFF3A))
        return char16_t(c + 32);
    return c;
}

char16_t WideForm(char16_t c) {
    // The space needs its own case: adding 0xFEE0 to 0x20 would give 0xFF00, not U+3000.
    if (c == u' ')
        return 0x3000;
    if (c < 0x7F)
        return char16_t(c + 0xFEE0);
    return c;
}

}  // namespace

bool CharsEqual(char16_t a, char16_t b) { return a == b; }

bool CharsEqualIgnoreCase(char16_t a, char16_t b) {
    if (IsFoldableLetter(a) && IsFoldableLetter(b))
        return FoldLetter(a) == FoldLetter(b);
    return a == b;
}

bool CharsEqualIgnoreWidth(char16_t a, char16_t b) { return WideForm(a) == WideForm(b); }

bool CharsEqualIgnoreCaseWidth(char16_t a, char16_t b) {
    // Folding comes before widening: "A" becomes "a" and then 0xFF41, which is also where the
    // full-width capital 0xFF21 ends up.
    if (IsFoldableLetter(a) && IsFoldableLetter(b)) {
        a = FoldLetter(a);
        b = FoldLetter(b);
    }
    return WideForm(a) == WideForm(b);
}

CharPredicate ChooseCharPredicate(bool ignoreCase, bool ignoreWidth) {
    if (ignoreCase)
        return ignoreWidth ? &CharsEqualIgnoreCaseWidth : &CharsEqualIgnoreCase;
    return ignoreWidth ? &CharsEqualIgnoreWidth : &CharsEqual;
}

bool IsSpaceChar(char16_t c) { return c == u'\t' || c == u' ' || c == 0x3000; }

bool IsLineBreakChar(char16_t c) { return c == u'\r' || c == u'\n'; }

bool IsSpaceOrLineBreakChar(char16_t c) { return IsSpaceChar(c) || IsLineBreakChar(c); }

void StripIgnoredChars(const QString& source, QString& out, int mode, PositionMap& map) {
    if (mode == kIgnoreNothing) {
        out = source;
        return;
    }
    bool (*const ignored)(char16_t) = mode == kIgnoreSpaces       ? &IsSpaceChar
                                      : mode == kIgnoreLineBreaks ? &IsLineBreakChar
                                                                  : &IsSpaceOrLineBreakChar;
    out.clear();
    out.reserve(source.size());
    bool inRun = false;
    for (int i = 0; i < source.size(); ++i) {
        const char16_t c = source[i].unicode();
        if (ignored(c)) {
            inRun = true;
            continue;
        }
        // A run is recorded only once a kept character ends it. With spaces ignored, "a  b c"
        // gives "abc" and the entries (1,3) and (2,5); a run at the end of the source gets none.
        if (inRun)
            map.emplace_back(int(out.size()), i);
        inRun = false;
        out += QChar(c);
    }
}

int MapToSourceIndex(const PositionMap& map, int position) {
    if (map.empty())
        return position;
    // Kept characters between two entries are adjacent in the source, so the nearest entry at or
    // before the position, plus the distance from it, gives the index. Positions ahead of the
    // first entry have nothing left out before them and map to themselves.
    const auto found = std::lower_bound(map.begin(), map.end(), position,
                                        [](const std::pair<int, int>& entry, int p) { return entry.first < p; });
    if (found == map.end())
        return map.back().second + position - map.back().first;
    if (found->first == position)
        return found->second;
    if (found == map.begin())
        return position;
    const auto& before = *(found - 1);
    return before.second + position - before.first;
}

MatchList FindMatches(const QString& text, const QString& pattern, CharPredicate equal, const PositionMap& map) {
    MatchList matches;
    const int n = int(pattern.size());
    // A search made only of ignored characters has been stripped to nothing by now and so matches
    // nothing.
    if (text.isEmpty() || n == 0)
        return matches;
    const QChar* t = text.constData();
    const QChar* s = pattern.constData();
    for (int k = 0; k + n <= text.size();) {
        int i = 0;
        while (i < n && equal(t[k + i].unicode(), s[i].unicode()))
            ++i;
        if (i < n) {
            ++k;
            continue;
        }
        // Mapping both ends takes characters ignored inside the match into its range, but not
        // those after it: with spaces ignored, "ab" in "a b c" gives 0 to 2.
        matches.push_back({MapToSourceIndex(map, k), MapToSourceIndex(map, k + n - 1)});
        k += n;
    }
    return matches;
}

MatchList FindDescriptionMatches(const QString& description, const QString& search, const SDescSearchOptions& options) {
    const int mode = IgnoreMode(options.IgnoreSpaces, options.IgnoreLineBreaks);
    const CharPredicate equal = ChooseCharPredicate(options.IgnoreCase, options.IgnoreWidth);
    if (mode == kIgnoreNothing)
        return FindMatches(description, search, equal, {});
    QString text;
    QString pattern;
    PositionMap map;
    PositionMap patternMap;
    StripIgnoredChars(description, text, mode, map);
    StripIgnoredChars(search, pattern, mode, patternMap);
    return FindMatches(text, pattern, equal, map);
}

void ReplaceMatches(QString& description, const QString& replacement, const MatchList& matches) {
    if (matches.empty())
        return;
    // The exact size up front: a batch holds thousands of these, and a grown buffer would keep its slack.
    qsizetype size = description.size();
    // Last is inclusive, so a match from 1 to 2 covers two units; with a replacement of one unit,
    // a description of 4 comes to 3.
    for (const SMatch& match : matches)
        size += replacement.size() - (match.Last + 1 - match.First);
    QString result;
    result.reserve(size);
    int copied = 0;
    for (const SMatch& match : matches) {
        if (copied < match.First)
            result += QStringView(description).mid(copied, match.First - copied);
        result += replacement;
        copied = match.Last + 1;
    }
    if (copied < description.size())
        result += QStringView(description).mid(copied);
    description = std::move(result);
}

QString CutHeadBeforeFirstMatch(const QString& description, const MatchList& matches) {
    if (matches.empty())
        return description;
    return description.mid(matches.front().First);
}

QString CutTailAfterLastMatch(const QString& description, const MatchList& matches) {
    if (matches.empty())
        return description;
    return description.left(matches.back().Last + 1);
}

}  // namespace batchedit
