// Amount texts to doubles and 64-bit ids to texts, as the answers need them.

#include "Network/ZopAnswerText.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(AmountFromText, TheLongestLeadingDecimalNumber) {
    struct Case {
        const char* text;
        double value;
    };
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
    EXPECT_EQ(AmountFromText(u"12.5", &outOfRange), 12.5);
    EXPECT_FALSE(outOfRange);
}

TEST(AmountFromText, DoesNotDependOnTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // ',' as decimal point where installed
    EXPECT_DOUBLE_EQ(AmountFromText(u"12.50"), 12.5);
    if (previous)
        std::setlocale(LC_NUMERIC, "C");
}

TEST(IdText, EveryDigitAndTheSign) {
    EXPECT_EQ(IdText(0), QStringLiteral("0"));
    EXPECT_EQ(IdText(9223372036854775807LL), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(IdText(INT64_MIN), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(IdText(4294967297LL), QStringLiteral("4294967297"));
}

}  // namespace
