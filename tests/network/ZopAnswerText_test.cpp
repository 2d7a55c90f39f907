// Amount texts to doubles and 64-bit ids to texts, as the answers need them.

#include "Network/ZopAnswerText.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Two ways to read an amount are set against each other. AmountFromText takes the number a text
// starts with and gives 0 if there is none; ReadPlainAmount accepts the whole text or refuses it,
// so "12.50元" is 12.5 to the first and nothing to the second. IdText goes the other way, from a
// 64-bit number to its digits.
TEST(AmountFromText, TheLongestLeadingDecimalNumber) {
    struct Case {
        const char* text;
        double value;
    };
    // Reading stops at the first character that cannot continue the number: "1,000.00" gives 1,
    // "0x1A" gives the 0 before the x, and "5e+" gives 5 because an exponent needs digits.
    const Case cases[] = {
        {"99.90", 99.9},   {"12.50元", 12.5}, {"  7", 7.0},       {"-1.50", -1.5}, {"+3", 3.0},     {".5", 0.5},
        {"5.", 5.0},       {"1e3", 1000.0},   {"2E-2", 0.02},     {"5e", 5.0},     {"5e+", 5.0},    {"", 0.0},
        {"价格面议", 0.0}, {"abc", 0.0},      {"-", 0.0},         {".", 0.0},      {"0x1A", 0.0},   {"inf", 0.0},
        {"nan", 0.0},      {"1,000.00", 1.0}, {"\t\n3.25", 3.25}, {"0.1", 0.1},    {"00012", 12.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AmountFromText(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(AmountFromText, ANumberBeyondADoubleIsZeroAndSaysSo) {
    bool outOfRange = false;
    EXPECT_EQ(AmountFromText(u"1e999", &outOfRange), 0.0);
    EXPECT_TRUE(outOfRange);
    EXPECT_EQ(AmountFromText(u"-1e999", &outOfRange), 0.0);
    EXPECT_TRUE(outOfRange);
    // The flag is still true from the call before, so this shows that a number in range clears it.
    EXPECT_EQ(AmountFromText(u"12.5", &outOfRange), 12.5);
    EXPECT_FALSE(outOfRange);
}

TEST(AmountFromText, DoesNotDependOnTheLocale) {
    // setlocale returns the name of the locale now in force, or null if it could not be set, so a
    // null here means there is nothing to undo.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // ',' as decimal point where installed
    EXPECT_DOUBLE_EQ(AmountFromText(u"12.50"), 12.5);
    if (previous)
        std::setlocale(LC_NUMERIC, "C");
}

TEST(ReadPlainAmount, OnlyDigitsWithAtMostOneFractionAndNoMoreThanTheBound) {
    struct Case {
        const char* text;
        bool read;
        double value;
    };
    // The bound itself is still read: 1000000000000 passes and 1000000000000.01 does not.
    const Case cases[] = {
        {"99.90", true, 99.9},
        {"0", true, 0.0},
        {"00012", true, 12.0},
        {"1000000000000", true, 1e12},
        {"0.01", true, 0.01},
        {"", false, 0},
        {"abc", false, 0},
        {"12.50元", false, 0},
        {" 7", false, 0},
        {"7 ", false, 0},
        {"-1.50", false, 0},
        {"+3", false, 0},
        {".5", false, 0},
        {"5.", false, 0},
        {"1e3", false, 0},
        {"1e+300", false, 0},
        {"1.2.3", false, 0},
        {"1,000", false, 0},
        {"1000000000000.01", false, 0},
        {"99999999999999999999999999", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
    };
    for (const Case& c : cases) {
        // No accepted text can give a negative value, as signs are refused, so -1 afterwards
        // proves the value was not written.
        double value = -1.0;
        EXPECT_EQ(ReadPlainAmount(QString::fromUtf8(c.text), value), c.read) << c.text;
        if (c.read)
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, -1.0) << c.text;  // left as it was
    }
}

TEST(IdText, EveryDigitAndTheSign) {
    EXPECT_EQ(IdText(0), QStringLiteral("0"));
    EXPECT_EQ(IdText(9223372036854775807LL), QStringLiteral("9223372036854775807"));
    // The lowest value has no positive counterpart in 64 bits, so its digits cannot be had by
    // negating it first.
    EXPECT_EQ(IdText(INT64_MIN), QStringLiteral("-9223372036854775808"));
    // This is 2^32 + 1, which would come out as "1" if it passed through 32 bits.
    EXPECT_EQ(IdText(4294967297LL), QStringLiteral("4294967297"));
}

}  // namespace
