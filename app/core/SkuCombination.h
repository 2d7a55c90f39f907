#pragma once
// The texts that name sale-property values and their combinations, and how a combination finds the SKU
// row it belongs to.
//
// A pair text is a property id, a colon and a value id ("1627207:28320"); a combination text joins one
// pair text per sale property with ";" ("1627207:28320;20509:28315"). An SKU row is keyed by its
// combination text. Rows are matched item by item, never by substring: the pair 1:2 is not found in the
// key 11:22;3:4, where it would hand another SKU's price, quantity and outer id to the combination.

#include "common/SellerValues.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>

// (property id, value id)
using PropertyValuePair = std::pair<int32_t, int32_t>;

// The pair text of the no-pair marker (kNoPairId, common/SellerValues.h) for both ids.
QString NoPairText();

// "%d:%d"
QString PairText(int32_t propertyId, int32_t valueId);
inline QString PairText(const PropertyValuePair& pair) { return PairText(pair.first, pair.second); }

// An item reads as a pair when it holds a colon: the property id is the decimal number before the first
// colon, the value id the one after it (read like the runtime's string-to-integer conversion, so text
// without digits gives 0).
bool ReadPairText(const QString& item, PropertyValuePair& pair);

// The ";"-separated items of a key or combination text, empty items left out.
QStringList SplitCombination(const QString& text);

// Plain matching: every pair text equals one of the key's items.
bool MatchesPlain(const QStringList& pairTexts, const QString& key);

// Matching when goods may be sold without pairs: each pair text in turn takes the first equal item out
// of a working copy of the key's items; a pair text without an equal item fails the match unless it is
// the no-pair marker, which then takes nothing.
bool MatchesWildcard(const QStringList& pairTexts, const QString& key);

// Whether every item of `key` is one of the items of `containerKey`.
bool ItemsAllIn(const QString& key, const QString& containerKey);
