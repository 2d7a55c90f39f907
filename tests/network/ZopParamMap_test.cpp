// The parameters of a ZOP request: value texts, name order, the sign base and the form body.

#include "Network/ZopParamMap.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks how request parameters become text: single values first, then the map that holds them by
// name, and last the comparison that orders the names. From one map come two texts, the sign base
// (names and values joined without separators or encoding, "sign" left out) and the form body
// (name=value pairs with percent-encoded values). Both follow name order, not the order of the Set
// calls.
TEST(ZopParamValue, TextForms) {
    EXPECT_EQ(ZopParamValue().ToString(), QString());
    EXPECT_TRUE(ZopParamValue().IsUnset());
    EXPECT_EQ(ZopParamValue(QStringLiteral("a b")).ToString(), QStringLiteral("a b"));
    EXPECT_EQ(ZopParamValue(true).ToString(), QStringLiteral("true"));
    EXPECT_EQ(ZopParamValue(false).ToString(), QStringLiteral("false"));
    EXPECT_EQ(ZopParamValue(int64_t(-1)).ToString(), QStringLiteral("-1"));
    // 2^53+1 would lose its last digit on the way through a double.
    EXPECT_EQ(ZopParamValue(int64_t(9007199254740993)).ToString(), QStringLiteral("9007199254740993"));
    // Reals always get two decimals, rounded, so 12.5 gains a zero and 0.005 becomes 0.01.
    EXPECT_EQ(ZopParamValue(12.5).ToString(), QStringLiteral("12.50"));
    EXPECT_EQ(ZopParamValue(0.005).ToString(), QStringLiteral("0.01"));
}

TEST(ZopParamMap, ThirtyTwoBitValuesAreSignExtended) {
    ZopParamMap map;
    // A 32-bit -1 widened without its sign would be sent as 4294967295.
    map.Set(QStringLiteral("page_no"), int32_t(-1));
    // 4294967297 is 2^32+1; cut to 32 bits it would read "1".
    map.Set(QStringLiteral("num_iid"), int64_t(4294967297));
    EXPECT_EQ(map.Value(QStringLiteral("page_no")), QStringLiteral("-1"));
    EXPECT_EQ(map.Value(QStringLiteral("num_iid")), QStringLiteral("4294967297"));
}

TEST(ZopParamMap, ElementAccessInsertsAnUnsetValue) {
    ZopParamMap map;
    // Reading through [] creates the entry, as with a std::map, and the unset entry is then sent
    // as "q=".
    EXPECT_TRUE(map[QStringLiteral("q")].IsUnset());
    EXPECT_TRUE(map.Contains(QStringLiteral("q")));
    EXPECT_EQ(map.BuildQuery(), QStringLiteral("q="));
    // Value() gives an empty text for an unknown name and, unlike [], leaves the map as it was.
    EXPECT_EQ(map.Value(QStringLiteral("absent")), QString());
    EXPECT_FALSE(map.Contains(QStringLiteral("absent")));
}

// Each case sets its parameters in the given order; sign base and body must come out in name order.
struct MapCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the others.
    const char* name;
    std::function<void(ZopParamMap&)> fill;
    // UTF-16 text as it enters the signature, before any percent-encoding.
    const char16_t* signBase;
    const char* query;
};

class ZopParamMapTexts : public testing::TestWithParam<MapCase> {};

TEST_P(ZopParamMapTexts, SignBaseAndBody) {
    ZopParamMap map;
    // Starts from an empty map for each case; the case's function makes the Set calls.
    GetParam().fill(map);
    EXPECT_EQ(map.BuildSignBase(), QString::fromUtf16(GetParam().signBase));
    EXPECT_EQ(map.BuildQuery(), QString::fromUtf8(GetParam().query));
}

// The two texts differ on purpose. For "a&b=c d+e~" the sign base keeps the characters, while the
// body has %26, %3D, %20, %2B and %7E: a space is not written as "+", and the tilde is encoded
// too.
const MapCase kMapCases[] = {
    {"empty", [](ZopParamMap&) {}, u"", ""},
    {"sign_never_counts",
     [](ZopParamMap& m) {
         // Set in reverse order: the base still begins with a1, then bx, and "sign" shows up in
         // the body alone.
         m.Set(QStringLiteral("sign"), QStringLiteral("ABC"));
         m.Set(QStringLiteral("b"), QStringLiteral("x"));
         m.Set(QStringLiteral("a"), int32_t(1));
     },
     u"a1bx", "a=1&b=x&sign=ABC"},
    {"other_case_of_sign_counts",
     [](ZopParamMap& m) {
         // Only the exact name "sign" is left out of the base; "Sign" is an ordinary parameter.
         m.Set(QStringLiteral("Sign"), QStringLiteral("1"));
         m.Set(QStringLiteral("sign"), QStringLiteral("2"));
     },
     u"Sign1", "Sign=1&sign=2"},
    {"upper_case_sorts_first",
     [](ZopParamMap& m) {
         m.Set(QStringLiteral("v"), QStringLiteral("2.0"));
         m.Set(QStringLiteral("timestamp"), QStringLiteral("t"));
         // An empty value still puts its name into the base, here as "session" directly followed
         // by "timestamp".
         m.Set(QStringLiteral("session"), QString());
         m.Set(QStringLiteral("method"), QStringLiteral("zanvel.time.get"));
         m.Set(QStringLiteral("format"), QStringLiteral("json"));
         m.Set(QStringLiteral("api_key"), QStringLiteral("K"));
         // "Z" is 0x5A and "a" is 0x61, so this name comes first although it was set last.
         m.Set(QStringLiteral("Zeta"), QStringLiteral("z"));
     },
     u"Zetazapi_keyKformatjsonmethodzanvel.time.getsessiontimestamptv2.0",
     "Zeta=z&api_key=K&format=json&method=zanvel.time.get&session=&timestamp=t&v=2.0"},
    {"empty_value_last", [](ZopParamMap& m) { m.Set(QStringLiteral("q"), QString()); }, u"q", "q="},
    {"same_name_twice_keeps_the_last",
     [](ZopParamMap& m) {
         m.Set(QStringLiteral("fields"), QStringLiteral("time"));
         // The second Set replaces the first even though the type changes from text to bool.
         m.Set(QStringLiteral("fields"), true);
     },
     u"fieldstrue", "fields=true"},
    {"ampersand_equals_space_plus_tilde",
     [](ZopParamMap& m) { m.Set(QStringLiteral("q"), QStringLiteral("a&b=c d+e~")); }, u"qa&b=c d+e~",
     "q=a%26b%3Dc%20d%2Be%7E"},
    {"chinese_text",
     [](ZopParamMap& m) {
         // Encoded byte by byte as UTF-8: "中" becomes %E4%B8%AD, while the ASCII digit stays.
         m.Set(QStringLiteral("title"), QString::fromUtf8("中文1"));
         m.Set(QStringLiteral("nick"), QString::fromUtf8("卖家a"));
     },
     u"nick卖家atitle中文1", "nick=%E5%8D%96%E5%AE%B6a&title=%E4%B8%AD%E6%96%871"},
    {"names_are_not_encoded", [](ZopParamMap& m) { m.Set(QStringLiteral("a.b_c"), QStringLiteral("x")); }, u"a.b_cx",
     "a.b_c=x"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZopParamMapTexts, testing::ValuesIn(kMapCases),
                         [](const testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST(ZopParamMap, NamesCompareByCodeUnits) {
    Utf16CodeUnitLess less;
    // "S" is 0x53 and "s" 0x73, so the comparison minds case and does not follow a locale.
    EXPECT_TRUE(less(u"Sign", u"sign"));
    EXPECT_TRUE(less(u"api_key", u"format"));
    // A name that is the beginning of another sorts before it.
    EXPECT_TRUE(less(u"a", u"a_"));
    // "." is 0x2E and "_" is 0x5F.
    EXPECT_TRUE(less(u"a.", u"a_"));
    // A surrogate pair (D83D...) sorts before U+FF01 by code units, after it by code points.
    EXPECT_TRUE(less(QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xEF\xBC\x81")));
}

}  // namespace
