// Pair and combination texts, and how a combination finds its SKU row.

#include "app/core/SkuCombination.h"

#include <gtest/gtest.h>

namespace {

QStringList Pairs(const QString& combination) { return SplitCombination(combination); }

struct SMatchCase {
    const char16_t* combination;
    const char16_t* key;
    bool plain;
    bool wildcard;
};

const SMatchCase kMatchCases[] = {
    {u"1:2;3:4", u"1:2;3:4", true, true},
    // Whole items only: 1:2 is not the item 11:22, whose price and stock belong to another SKU.
    {u"1:2;3:4", u"11:22;3:4", false, false},
    {u"1:2", u"11:2", false, false},
    {u"1:2", u"1:22", false, false},
    // Every pair present, in any order, among other items.
    {u"1:2;3:4", u"3:4;1:2;5:6", true, true},
    {u"1:11;-9999:-9999", u"1:11;2:21", false, true},
    {u"-9999:-9999;2:21", u"1:11;2:21", false, true},
    {u"1:11;-9999:-9999", u"1:11;-9999:-9999", true, true},
    {u"1:11;-9999:-9999", u"1:12;2:21", false, false},
    // A pair takes its item out of the key: one item cannot stand for two equal pairs.
    {u"1:11;1:11", u"1:11;2:21", true, false},
    {u"1:11;1:11", u"1:11;1:11", true, true},
    {u"", u"1:11", true, true},
};

}  // namespace

TEST(SkuCombination, PairsMatchWholeItemsOfTheKey) {
    for (const SMatchCase& c : kMatchCases) {
        const QString combination = QString::fromUtf16(c.combination);
        const QString key = QString::fromUtf16(c.key);
        EXPECT_EQ(MatchesPlain(Pairs(combination), key), c.plain)
            << combination.toStdString() << " / " << key.toStdString();
        EXPECT_EQ(MatchesWildcard(Pairs(combination), key), c.wildcard)
            << combination.toStdString() << " / " << key.toStdString();
    }
}

TEST(SkuCombination, AKeyIsInsideAnotherOnlyWhenAllItsItemsAre) {
    EXPECT_TRUE(ItemsAllIn(QStringLiteral("1:11;2:21"), QStringLiteral("2:21;1:11;-5:-6")));
    EXPECT_TRUE(ItemsAllIn(QStringLiteral("1:11"), QStringLiteral("1:11;2:21")));
    EXPECT_FALSE(ItemsAllIn(QStringLiteral("1:1;2:2"), QStringLiteral("11:11;2:21")));
    EXPECT_FALSE(ItemsAllIn(QStringLiteral("1:11;2:21"), QStringLiteral("1:11")));
}

TEST(SkuCombination, PairTextsAreWrittenAndReadInDecimal) {
    EXPECT_EQ(PairText(1627207, 28320), QStringLiteral("1627207:28320"));
    EXPECT_EQ(PairText({-9999, -9999}), QStringLiteral("-9999:-9999"));
    EXPECT_EQ(NoPairText(), QStringLiteral("-9999:-9999"));

    struct SReadCase {
        const char16_t* item;
        bool reads;
        PropertyValuePair pair;
    } const cases[] = {
        {u"1627207:28320", true, {1627207, 28320}},
        {u"-9999:-9999", true, {-9999, -9999}},
        {u"5:7:extra", true, {5, 7}},
        {u"x:y", true, {0, 0}},  // read as numbers, without digits 0
        {u":", true, {0, 0}},
        {u"1627207", false, {}},  // no colon: not a pair
        {u"", false, {}},
    };
    for (const SReadCase& c : cases) {
        PropertyValuePair pair{42, 42};
        EXPECT_EQ(ReadPairText(QString::fromUtf16(c.item), pair), c.reads) << QString::fromUtf16(c.item).toStdString();
        if (c.reads) {
            EXPECT_EQ(pair, c.pair) << QString::fromUtf16(c.item).toStdString();
        }
    }
    EXPECT_EQ(SplitCombination(QStringLiteral("1:2;;3:4;")),
              QStringList({QStringLiteral("1:2"), QStringLiteral("3:4")}));
}
