/*
 * Checks the printf-style formatter through a table and a few direct calls. FormatWith hands each
 * row's values to TryFormat, which gives either the finished text or nothing when a value is of
 * the wrong kind for its field or the values run out. FormatText is then called with two texts of
 * which the first does not fit, to show when the second takes over.
 */
#include "common/TextFormat.h"

#include "support/TestRoot.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// The name becomes part of the gtest test name, so it has to be unique in the table and made of
// letters, digits and underscores.
struct FormatCase {
    const char* name;
    QString format;
    std::vector<XArg> args;
    std::optional<QString> expected;  // nothing: the text does not fit the arguments
};

namespace {

std::optional<QString> FormatWith(const QString& format, const std::vector<XArg>& args) {
    // initializer_list cannot be built from a vector; format in fixed-size batches instead.
    switch (args.size()) {
    case 0:
        return TryFormat(format, {});
    case 1:
        return TryFormat(format, {args[0]});
    case 2:
        return TryFormat(format, {args[0], args[1]});
    case 3:
        return TryFormat(format, {args[0], args[1], args[2]});
    // Reading args[3] is valid because sizes 0 to 3 are taken above. A row with five or more
    // values would have just its first four passed on, so a longer row needs a case of its own
    // here.
    default:
        return TryFormat(format, {args[0], args[1], args[2], args[3]});
    }
}

}  // namespace

class FormatTable : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, FormatsOrRefuses) {
    const FormatCase& c = GetParam();
    // Both sides are optionals: a refusal matches only an expected nullopt, and an empty text
    // would not count as one.
    EXPECT_EQ(FormatWith(c.format, c.args), c.expected);
}

// Some results need working out. 4294967295 has all of its low 32 bits set, so %d reads it as -1,
// and %u turns -1 back into 4294967295. 2.25 is exact in binary and the tie goes to the even
// digit, 2.2, while the double nearest 3.005 lies just below it and gives 3.00. %c takes a code
// (65 is A) or the first character of a text. A star width is not a refusal: the sequence stays in
// the text as it was written.
INSTANTIATE_TEST_SUITE_P(
    Fields, FormatTable,
    testing::Values(
        FormatCase{"plainText", QStringLiteral("no fields"), {}, QStringLiteral("no fields")},
        FormatCase{"textAndNumber",
                   QStringLiteral("Can't create directory '%s'. system errcode : %d."),
                   {QStringLiteral("/x"), 20},
                   QStringLiteral("Can't create directory '/x'. system errcode : 20.")},
        FormatCase{"chineseText",
                   QString::fromUtf8("验证用户失败，错误码为 %d."),
                   {403},
                   QString::fromUtf8("验证用户失败，错误码为 403.")},
        FormatCase{"flagsAndWidths", QStringLiteral("[%2d|%-3d|%+d]"), {5, 1, 3}, QStringLiteral("[ 5|1  |+3]")},
        FormatCase{"paddedNumbers", QStringLiteral("%02d:%02d:%04d"), {5, 7, 42}, QStringLiteral("05:07:0042")},
        FormatCase{"paddedTexts",
                   QStringLiteral("[%5s|%-5s|%.2s]"),
                   {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("efgh")},
                   QStringLiteral("[   ab|cd   |ef]")},
        FormatCase{"sixtyFourBits",
                   QStringLiteral("%I64d %I64u %lld"),
                   {int64_t(-9000000000), uint64_t(18000000000000000000ull), int64_t(9000000000)},
                   QStringLiteral("-9000000000 18000000000000000000 9000000000")},
        FormatCase{"thirtyTwoBitsTakeLowBits",
                   QStringLiteral("%d %I32d %u"),
                   {int64_t(4294967295), -1, -1},
                   QStringLiteral("-1 -1 4294967295")},
        FormatCase{"hex", QStringLiteral("0x%.8x %X"), {255, 3054}, QStringLiteral("0x000000ff BEE")},
        FormatCase{"floats", QStringLiteral("%f %.1f %.2lf"), {1.5, 2.25, 3.005}, QStringLiteral("1.500000 2.2 3.00")},
        FormatCase{"wideText",
                   QStringLiteral("%ws and %S"),
                   {QStringLiteral("a"), QStringLiteral("b")},
                   QStringLiteral("a and b")},
        FormatCase{"character", QStringLiteral("%c%c"), {65, QStringLiteral("Bx")}, QStringLiteral("AB")},
        FormatCase{"percentSign", QStringLiteral("100%% done"), {}, QStringLiteral("100% done")},
        FormatCase{
            "unknownSequencesStayLiteral", QString::fromUtf8("100%显示 %y %"), {}, QString::fromUtf8("100%显示 %y %")},
        FormatCase{"surplusArgumentsIgnored",
                   QStringLiteral("only %s"),
                   {QStringLiteral("one"), 2},
                   QStringLiteral("only one")},
        FormatCase{"tooFewArguments", QStringLiteral("%s and %s"), {QStringLiteral("one")}, std::nullopt},
        FormatCase{"textWhereNumberIsPassed", QStringLiteral("code %s"), {27}, std::nullopt},
        FormatCase{"numberWhereTextIsPassed", QStringLiteral("name %d"), {QStringLiteral("x")}, std::nullopt},
        FormatCase{"floatWhereIntegerIsPassed", QStringLiteral("%f"), {3}, std::nullopt},
        FormatCase{"starWidthRefused", QStringLiteral("%*d"), {3, 4}, QStringLiteral("%*d")}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(FormatText, FallsBackToTheBuiltInText) {
    // A language pack swapped the fields around: the built-in text is used with the same values.
    EXPECT_EQ(FormatText(QStringLiteral("%d '%s'"), QStringLiteral("'%s' %d"), {QStringLiteral("f"), 3}),
              QStringLiteral("'f' 3"));
    // Here the count is what fails: three fields meet one value, and the second text needs just
    // that one.
    EXPECT_EQ(FormatText(QStringLiteral("%s %s %s"), QStringLiteral("only %s"), {QStringLiteral("x")}),
              QStringLiteral("only x"));
    // When even the built-in text does not fit, it is given as it stands rather than guessed at.
    EXPECT_EQ(FormatText(QStringLiteral("%d"), QStringLiteral("%d %d"), {QStringLiteral("x")}),
              QStringLiteral("%d %d"));
}

TEST(FormatText, HugeWidthsDoNotOverflow) {
    const std::optional<QString> text = TryFormat(QStringLiteral("%9999d|%99999s"), {1, QStringLiteral("a")});
    // Stops the test on a refusal, since the next line dereferences the optional.
    ASSERT_TRUE(text);
    // The first field fills 9999 characters and the bar adds one. The second asks for 99999 but
    // only 10000 are required, so a formatter that caps the width still passes, with 20000 as the
    // least total.
    EXPECT_GE(text->size(), 9999 + 1 + 10000);
}
