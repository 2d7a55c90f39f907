#pragma once
// Sale values the seller defined on the marketplace, and the names an SKU carries for its pairs.
//
// The marketplace keeps a value the seller made up for a sale property (a colour of his own) as a pair of
// the property's own id and a negative value id ("1627207:-1"); its text lives only in the SKU's
// properties_name ("1627207:-1:颜色分类:天空蓝", items "pid:vid:property:value" joined by ';'). Every
// reader and writer of SKUs (the sale-property model, the goods editor, publishing) tells such a pair by
// the one rule below, wherever it stands in the SKU's text. Pure functions; any thread.

#include <QString>

#include <cstdint>
#include <vector>

// Stands for both ids of a sale property without a chosen value when goods may be sold without pairs;
// it is no value of the seller's.
constexpr int32_t kNoPairId = -9999;

// A value the seller defined: a negative value id other than the no-pair marker.
constexpr bool IsSellerDefinedValueId(int64_t valueId) { return valueId < 0 && valueId != kNoPairId; }

// Whether some ';'-separated "pid:vid" item of the text has a seller-defined value id.
bool HasSellerDefinedPair(const QString& properties);

// One item of a properties_name text.
struct SSkuPairName {
    int32_t PropertyId = 0;
    int32_t ValueId = 0;
    QString PropertyName;
    QString ValueName;  // everything after the third colon, colons included
};

// The items of a properties_name text in text order; an item with fewer than three colons names nothing
// and is skipped. Ids are read like the runtime's string-to-integer conversion.
std::vector<SSkuPairName> ReadSkuPairNames(const QString& propertiesName);

// The names properties_name gives the pair; false (names untouched) when it names no such pair.
bool FindSkuPairName(const QString& propertiesName, int32_t propertyId, int32_t valueId, SSkuPairName& name);
