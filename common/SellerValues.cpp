/*
 * Finds seller-defined values in pair texts and reads the names in properties_name texts. Both
 * start by splitting at ';' and skipping empty items, and FindSkuPairName searches the list that
 * ReadSkuPairNames builds.
 */
#include "common/SellerValues.h"

#include "common/LeadingInt.h"

bool HasSellerDefinedPair(const QString& properties) {
    for (const QStringView item : QStringView(properties).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        // "1627207:-1" matches, while "1627207:-9999" does not, being the no-pair marker.
        if (colon >= 0 && IsSellerDefinedValueId(LeadingInt32(item.mid(colon + 1))))
            return true;
    }
    return false;
}

std::vector<SSkuPairName> ReadSkuPairNames(const QString& propertiesName) {
    std::vector<SSkuPairName> names;
    for (const QStringView item : QStringView(propertiesName).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype first = item.indexOf(u':');
        // A colon not found passes -1 on to the next search, so testing the third covers all
        // three.
        const qsizetype second = first < 0 ? -1 : item.indexOf(u':', first + 1);
        const qsizetype third = second < 0 ? -1 : item.indexOf(u':', second + 1);
        if (third < 0)
            continue;
        SSkuPairName name;
        name.PropertyId = LeadingInt32(item.left(first));
        // For "12:-1:Color:a:b" the colons used are at 2, 5 and 11: the value id is the 2
        // characters from 3, the property name the 5 from 6, and the value name "a:b".
        name.ValueId = LeadingInt32(item.mid(first + 1, second - first - 1));
        name.PropertyName = item.mid(second + 1, third - second - 1).toString();
        name.ValueName = item.mid(third + 1).toString();
        names.push_back(std::move(name));
    }
    return names;
}

bool FindSkuPairName(const QString& propertiesName, int32_t propertyId, int32_t valueId, SSkuPairName& name) {
    for (SSkuPairName& item : ReadSkuPairNames(propertiesName)) {
        if (item.PropertyId == propertyId && item.ValueId == valueId) {
            name = std::move(item);
            return true;
        }
    }
    return false;
}
