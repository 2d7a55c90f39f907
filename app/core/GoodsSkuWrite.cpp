// Writing the model back: the chosen pairs and aliases into a goods record, the SKU rows into the
// goods store.

#include "app/core/GoodsSkuRecord.h"

#include "app/core/MemberGoodsStore.h"
#include "common/MainLanguage.h"
#include "database/UserDB.h"

#include <algorithm>
#include <map>
#include <set>

int32_t SGoodsSkuRecord::WriteSaleProperties(SGoodsRecord& target, QString& message, int32_t messageCounter) const {
    // The report names what the seller left out: a property with ticked values is not missing because
    // another one has none.
    // A property a row holds a value of is not missing either: a row kept as it is holds one.
    std::set<int32_t> inRows;
    PropertyValuePair pair;
    for (const auto& [key, sku] : SkuRows) {
        for (const QString& item : SplitCombination(sku.Properties)) {
            if (ReadPairText(item, pair) && pair.second != kNoPairId)
                inRows.insert(pair.first);
        }
    }
    QStringList missing;
    for (const CategoryPropertyRecord& property : SaleProperties) {
        if (property.Required == 1 && Selection.count(property.PropertyId) == 0 &&
            inRows.count(property.PropertyId) == 0)
            missing << property.AliasName;
    }

    // Chosen values that make no SKU are not sale properties of the goods, so nothing of them is
    // written; the model keeps them, because a Save the seller refuses must leave his ticks as they are
    // and the next tick must build the rows from all of them.
    if (!SkuRows.empty()) {
        PropertyPairMap written;
        for (const auto& [propertyId, valueId] : Selection) {
            if (RowOnlyPairs.count(PropertyValuePair(propertyId, valueId)) == 0)
                written.emplace(propertyId, valueId);
        }
        QByteArray selected;
        WritePropertyBlob(written, selected);
        target.SetPropertiesBytes(target.PropertiesBytes() + selected);
    }

    QString aliases;
    if (!SkuRows.empty()) {
        for (const auto& [pair, alias] : ValueAliases) {
            if (IsPropertyValueSelected(pair.first, pair.second))
                aliases += PairText(pair) + u':' + alias + u';';
        }
    }
    aliases.chop(1);
    target.Properties_alias = aliases;

    if (!missing.isEmpty()) {
        ++messageCounter;
        message += FormatMessageText(&SMessageTexts::Err_StorageEdt_Property,
                                     {messageCounter, missing.join(QStringLiteral(", "))});
    }
    return messageCounter;
}

void SGoodsSkuRecord::SaveSkuUnits() {
    std::vector<SSkuUnit> skus;
    skus.reserve(SkuRows.size());
    for (const auto& [key, sku] : SkuRows)
        skus.push_back(sku);
    std::map<QString, size_t> loadedAt;
    for (size_t i = 0; i < LoadedRowOrder.size(); ++i)
        loadedAt.emplace(LoadedRowOrder[i], i);
    const auto rank = [&loadedAt](const SSkuUnit& sku) {
        const auto found = loadedAt.find(sku.Properties);
        return found != loadedAt.end() ? found->second : loadedAt.size();
    };
    std::stable_sort(skus.begin(), skus.end(),
                     [&rank](const SSkuUnit& a, const SSkuUnit& b) { return rank(a) < rank(b); });
    GetMemberGoodsStore().ReplaceSkuUnits(ClientId, skus);
}
