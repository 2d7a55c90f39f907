#include "batchedit/DescriptionMatch.h"

#include <gtest/gtest.h>

namespace {

using namespace batchedit;

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

// Full-width forms by their ASCII letter.
char16_t Wide(char ascii) { return char16_t(ascii + 0xFEE0); }

TEST(DescriptionMatch, ThePredicatesFoldCaseAndWidthAsTheOptionsSay) {
    struct SCase {
        char16_t a;
        char16_t b;
        bool plain, ignoreCase, ignoreWidth, both;
    };
    const SCase cases[] = {
        {u'a', u'a', true, true, true, true},
        {u'a', u'A', false, true, false, true},
        // full-width capitals fold to full-width small letters, never to ASCII ones under case alone
        {Wide('A'), Wide('a'), false, true, false, true},
        {u'a', Wide('a'), false, false, true, true},
        {u'A', Wide('A'), false, false, true, true},
        {u'a', Wide('A'), false, false, false, true},
        {u'A', Wide('a'), false, false, false, true},
        // the space's wide form is the ideographic space, not U+FF00
        {u' ', 0x3000, false, false, true, true},
        {u'!', 0xFF01, false, false, true, true},
        {u'~', 0xFF5E, false, false, true, true},
        // only letters fold: '[' (0x5B) and '{' (0x7B) are 32 apart but stay different
        {u'[', u'{', false, false, false, false},
        {u'中', u'中', true, true, true, true},
        {0x7F, 0x7F, true, true, true, true},
    };
    for (const SCase& c : cases) {
        const auto label = testing::Message() << std::hex << int(c.a) << " " << int(c.b);
        EXPECT_EQ(ChooseCharPredicate(false, false)(c.a, c.b), c.plain) << label;
        EXPECT_EQ(ChooseCharPredicate(true, false)(c.a, c.b), c.ignoreCase) << label;
        EXPECT_EQ(ChooseCharPredicate(false, true)(c.a, c.b), c.ignoreWidth) << label;
        EXPECT_EQ(ChooseCharPredicate(true, true)(c.a, c.b), c.both) << label;
        // symmetric
        EXPECT_EQ(ChooseCharPredicate(true, true)(c.b, c.a), c.both) << label;
    }
}

TEST(DescriptionMatch, OnlyTabSpaceIdeographicSpaceAndLineBreaksAreLeftOut) {
    for (const char16_t c : {u'\t', u' ', char16_t(0x3000)})
        EXPECT_TRUE(IsSpaceChar(c) && !IsLineBreakChar(c) && IsSpaceOrLineBreakChar(c)) << int(c);
    for (const char16_t c : {u'\r', u'\n'})
        EXPECT_TRUE(!IsSpaceChar(c) && IsLineBreakChar(c) && IsSpaceOrLineBreakChar(c)) << int(c);
    for (const char16_t c : {u'\v', u'\f', char16_t(0xA0), u'a'})
        EXPECT_FALSE(IsSpaceOrLineBreakChar(c)) << int(c);
}

TEST(DescriptionMatch, StrippingRecordsOneMapEntryPerRunThatAKeptCharacterFollows) {
    struct SCase {
        QString source;
        int mode;
        QString stripped;
        PositionMap map;
    };
    const SCase cases[] = {
        {Q(u"a b"), kIgnoreNothing, Q(u"a b"), {}},
        {Q(u"a  \u3000b"), kIgnoreSpaces, Q(u"ab"), {{1, 4}}},
        // a leading run gives an entry, a trailing one none
        {Q(u" \tab  "), kIgnoreSpaces, Q(u"ab"), {{0, 2}}},
        {Q(u"a\r\nb c\n"), kIgnoreLineBreaks, Q(u"ab c"), {{1, 3}}},
        {Q(u"a\r\n b\tc"), kIgnoreSpacesAndLineBreaks, Q(u"abc"), {{1, 4}, {2, 6}}},
        {Q(u"   "), kIgnoreSpaces, Q(u""), {}},
        {Q(u"a\nb"), kIgnoreSpaces, Q(u"a\nb"), {}},
    };
    for (const SCase& c : cases) {
        QString out = Q(u"old");
        PositionMap map;
        StripIgnoredChars(c.source, out, c.mode, map);
        EXPECT_EQ(out, c.stripped) << c.source.toStdString();
        EXPECT_EQ(map, c.map) << c.source.toStdString();
    }
}

TEST(DescriptionMatch, MapToSourceIndexGivesTheSourceIndexOfEveryStrippedCharacter) {
    // For every source text: each stripped character maps back to the same character in the source.
    for (const QString& source : {Q(u"ab"), Q(u"  a b\u3000\u3000c "), Q(u"a\r\n\r\nbc\n d"), Q(u" \t x")}) {
        for (const int mode : {kIgnoreSpaces, kIgnoreLineBreaks, kIgnoreSpacesAndLineBreaks}) {
            QString stripped;
            PositionMap map;
            StripIgnoredChars(source, stripped, mode, map);
            for (int p = 0; p < stripped.size(); ++p) {
                const int index = MapToSourceIndex(map, p);
                ASSERT_TRUE(index >= 0 && index < source.size()) << source.toStdString() << " " << p;
                EXPECT_EQ(source[index], stripped[p]) << source.toStdString() << " mode " << mode << " at " << p;
            }
        }
    }
    // The rules on a map by hand: empty; before the first entry; exactly on one; between; past the last.
    const PositionMap map = {{2, 5}, {4, 9}};
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 5}, {3, 6}, {4, 9}, {6, 11}};
    for (const auto& [position, source] : cases)
        EXPECT_EQ(MapToSourceIndex(map, position), source) << position;
    EXPECT_EQ(MapToSourceIndex({}, 7), 7);
}

TEST(DescriptionMatch, MatchesAreFoundLeftToRightWithoutOverlap) {
    struct SCase {
        QString text;
        QString search;
        SDescSearchOptions options;
        MatchList matches;
    };
    const SDescSearchOptions exact{false, false, false, false};
    const SDescSearchOptions caseOnly{true, false, false, false};
    const SDescSearchOptions widthOnly{false, true, false, false};
    const SDescSearchOptions both{true, true, false, false};
    const SDescSearchOptions spaces{false, false, true, false};
    const SDescSearchOptions lineBreaks{false, false, false, true};
    const QString wideAB = QString(QChar(Wide('A'))) + QChar(Wide('B'));
    const QString wideab = QString(QChar(Wide('a'))) + QChar(Wide('b'));
    const SCase cases[] = {
        {Q(u"aaaa"), Q(u"aa"), exact, {{0, 1}, {2, 3}}},
        {Q(u"aaa"), Q(u"aa"), exact, {{0, 1}}},
        {Q(u"xAbx"), Q(u"aB"), caseOnly, {{1, 2}}},
        {wideAB, wideab, caseOnly, {{0, 1}}},
        {wideab, Q(u"ab"), caseOnly, {}},
        {wideAB, Q(u"AB"), widthOnly, {{0, 1}}},
        {Q(u"a\u3000b"), Q(u"a b"), widthOnly, {{0, 2}}},
        {wideAB, Q(u"ab"), widthOnly, {}},
        {wideAB, Q(u"ab"), both, {{0, 1}}},
        // with spaces left out, the range covers the spaces inside the match but not those before it
        {Q(u"a  \u3000b"), Q(u"a b"), spaces, {{0, 4}}},
        {Q(u" a  b"), Q(u"a b"), spaces, {{1, 4}}},
        // line breaks in the description and in the search are both left out; one after the match stays out
        {Q(u"<p>\r\n</p>\r\n"), Q(u"<p></p>"), lineBreaks, {{0, 8}}},
        {Q(u"<p></p>"), Q(u"<p>\r\n</p>"), lineBreaks, {{0, 6}}},
        // a search of nothing but spaces finds nothing once they are left out
        {Q(u"a  b"), Q(u"  "), spaces, {}},
        {Q(u""), Q(u"a"), exact, {}},
        {Q(u"abc"), Q(u""), exact, {}},
        {Q(u"ab"), Q(u"abc"), exact, {}},
        {Q(u"宝贝描述宝贝"), Q(u"宝贝"), caseOnly, {{0, 1}, {4, 5}}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(FindDescriptionMatches(c.text, c.search, c.options), c.matches)
            << c.text.toStdString() << " / " << c.search.toStdString();
}

TEST(DescriptionMatch, ReplacingAndCuttingWorkOnTheMatchedRanges) {
    struct SCase {
        QString description;
        MatchList matches;
        QString replacement;
        QString replaced;
        QString head;
        QString tail;
    };
    const SCase cases[] = {
        {Q(u"abc"), {}, Q(u"X"), Q(u"abc"), Q(u"abc"), Q(u"abc")},
        {Q(u"a  \u3000b tail"), {{0, 4}}, Q(u"Z"), Q(u"Z tail"), Q(u"a  \u3000b tail"), Q(u"a  \u3000b")},
        {Q(u" a b"), {{1, 3}}, Q(u"Z"), Q(u" Z"), Q(u"a b"), Q(u" a b")},
        // two occurrences: the head goes before the first, the tail after the last
        {Q(u"1<hr>2<hr>3"), {{1, 4}, {6, 9}}, Q(u""), Q(u"123"), Q(u"<hr>2<hr>3"), Q(u"1<hr>2<hr>")},
        {Q(u"xx"), {{0, 0}, {1, 1}}, Q(u"yy"), Q(u"yyyy"), Q(u"xx"), Q(u"xx")},
    };
    for (const SCase& c : cases) {
        QString replaced = c.description;
        ReplaceMatches(replaced, c.replacement, c.matches);
        EXPECT_EQ(replaced, c.replaced) << c.description.toStdString();
        EXPECT_EQ(CutHeadBeforeFirstMatch(c.description, c.matches), c.head) << c.description.toStdString();
        EXPECT_EQ(CutTailAfterLastMatch(c.description, c.matches), c.tail) << c.description.toStdString();
    }
}

}  // namespace
