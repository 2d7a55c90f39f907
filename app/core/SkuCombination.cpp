/*
 * Writes and reads pair texts and compares combinations as lists of whole items. Both matchers let
 * the key hold more items than were asked for, and an empty list of pair texts matches whatever
 * the key is.
 */
#include "app/core/SkuCombination.h"

#include "common/LeadingInt.h"

QString NoPairText() { return PairText(kNoPairId, kNoPairId); }

QString PairText(int32_t propertyId, int32_t valueId) {
    return QString::number(propertyId) + u':' + QString::number(valueId);
}

bool ReadPairText(const QString& item, PropertyValuePair& pair) {
    const qsizetype colon = item.indexOf(u':');
    if (colon < 0)
        return false;
    // Splits at the first colon, so "1:2:3" gives 1 and the number that leads "2:3", which is 2.
    pair.first = LeadingInt32(QStringView(item).left(colon));
    pair.second = LeadingInt32(QStringView(item).mid(colon + 1));
    return true;
}

QStringList SplitCombination(const QString& text) { return text.split(u';', Qt::SkipEmptyParts); }

bool MatchesPlain(const QStringList& pairTexts, const QString& key) {
    const QStringList items = SplitCombination(key);
    for (const QString& pairText : pairTexts) {
        if (!items.contains(pairText))
            return false;
    }
    return true;
}

bool MatchesWildcard(const QStringList& pairTexts, const QString& key) {
    QStringList remaining = SplitCombination(key);
    const QString noPair = NoPairText();
    for (const QString& pairText : pairTexts) {
        // Taking the item out makes repeats count: "1:2" asked for twice fails here against
        // "1:2;3:4", while MatchesPlain finds the same item both times.
        if (remaining.removeOne(pairText))
            continue;
        if (pairText != noPair)
            return false;
    }
    return true;
}

bool ItemsAllIn(const QString& key, const QString& containerKey) {
    return MatchesPlain(SplitCombination(key), containerKey);
}
