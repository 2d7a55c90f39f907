/*
 * Carries goods from one category to another in two stages. ReadCategoryChange loads both property
 * trees, lets MapProperties pair them and then fetches the value tables; ConvertToCategory applies
 * that result to a goods record and reads nothing from the store, so one SCategoryChange can serve
 * many goods. Property pairs and typed texts are converted separately but through the same
 * mapping.
 */
#include "batchedit/CategoryChange.h"

#include "app/core/InputProps.h"
#include "app/core/PropertyModel.h"
#include "database/UserDB.h"

#include <QtEndian>

#include <algorithm>
#include <list>

namespace batchedit {

namespace {

// Id or name is enough at each of the three levels, so a property renumbered in the new category
// still matches by its names.
bool SameProperty(const SCategoryPropertyNode& oldNode, const SCategoryPropertyNode& newNode) {
    return (oldNode.PropertyId == newNode.PropertyId || oldNode.AliasName == newNode.AliasName) &&
           (oldNode.ParentId == newNode.ParentId || oldNode.ParentName == newNode.ParentName) &&
           (oldNode.ParentValueId == newNode.ParentValueId || oldNode.ParentValueName == newNode.ParentValueName);
}

bool IsSale(const SCategoryPropertyNode& node) { return node.SellProperty == 1; }

// The typed values a goods keeps under a property with a child template: the values alternate value,
// template name, value, ...; the chain is kept while its names follow the template's parts.
int KeptTemplateValues(const QString& childTemplate, const QStringList& values) {
    if (childTemplate.isEmpty() || values.size() < 2)
        return 1;
    const QStringList parts = childTemplate.split(u';');
    int matched = 0;
    // With template "A;B" and values x, A, y, C, z, the first name fits and the second does not,
    // so matched is 1 and x, A, y are kept.
    for (int k = 0; k < parts.size() && 2 * k + 1 < values.size(); ++k) {
        if (values[2 * k + 1] != parts[k])
            break;
        ++matched;
    }
    // The cap matters when the list ends on a name: x, A gives 2 * 1 + 1 = 3, but only 2 values
    // exist.
    return std::min<int>(2 * matched + 1, static_cast<int>(values.size()));
}

}  // namespace

SPropertyMapping MapProperties(std::vector<SCategoryPropertyNode> oldNodes, int32_t oldSaleCount,
                               const std::vector<SCategoryPropertyNode>& newNodes, int32_t newSaleCount) {
    SPropertyMapping mapping;
    const bool saleTakesPart = oldSaleCount == newSaleCount && oldSaleCount != 0;
    std::list<SCategoryPropertyNode> remaining;
    for (SCategoryPropertyNode& node : oldNodes) {
        if (saleTakesPart || !IsSale(node))
            remaining.push_back(std::move(node));
    }
    // Sale matches are held apart until all are known, because they are taken over together or not
    // at all.
    std::map<int32_t, SCategoryPropertyNode> saleMap;
    for (const SCategoryPropertyNode& newNode : newNodes) {
        if (IsSale(newNode) && !saleTakesPart)
            continue;
        const auto found = std::find_if(remaining.begin(), remaining.end(),
                                        [&newNode](const auto& oldNode) { return SameProperty(oldNode, newNode); });
        if (found == remaining.end())
            continue;
        if (IsSale(*found) && IsSale(newNode))
            saleMap.emplace(found->PropertyId, newNode);
        else if (!IsSale(*found) && !IsSale(newNode))
            mapping.Properties.emplace(found->PropertyId, newNode);
        // The old property is used up even if one side is a sale property and the other is not, in
        // which case no mapping is recorded.
        remaining.erase(found);
    }
    if (oldSaleCount == 0) {
        mapping.SaleLost = false;
    } else if (static_cast<int32_t>(saleMap.size()) == oldSaleCount) {
        mapping.Properties.merge(saleMap);
        mapping.SaleLost = false;
    } else {
        // With two old sale properties and one match, that match is discarded too, while the
        // ordinary mappings stay. Differing sale counts also end here, as saleMap is then empty.
        mapping.SaleLost = true;
    }
    return mapping;
}

SCategoryChange ReadCategoryChange(CUserDB& store, int64_t oldCategory, int64_t newCategory) {
    SCategoryChange change;
    change.OldCategory = oldCategory;
    change.NewCategory = newCategory;
    int32_t oldSale = 0;
    int32_t newSale = 0;
    std::vector<SCategoryPropertyNode> oldNodes;
    std::vector<SCategoryPropertyNode> newNodes;
    store.GetPropertyTree(oldCategory, oldSale, oldNodes);
    store.GetPropertyTree(newCategory, newSale, newNodes);
    change.Mapping = MapProperties(std::move(oldNodes), oldSale, newNodes, newSale);
    // Must follow MapProperties, since the mapping selects the properties whose values are
    // fetched.
    store.GetValueByCategory(change.Mapping.Properties, change.Values);
    store.GetAllValusIdAndNameByCategory(oldCategory, change.OldValueNames);
    return change;
}

std::vector<std::pair<int32_t, int32_t>> ReadPropertyPairs(const QByteArray& blob) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    const auto* bytes = reinterpret_cast<const uchar*>(blob.constData());
    // A blob of 20 bytes yields the pairs at 0 and 8; the last 4 bytes do not fill a record.
    for (qsizetype at = 0; at + 8 <= blob.size(); at += 8)
        pairs.emplace_back(qFromLittleEndian<int32_t>(bytes + at), qFromLittleEndian<int32_t>(bytes + at + 4));
    return pairs;
}

QByteArray WritePropertyPairs(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    QByteArray blob(static_cast<qsizetype>(pairs.size() * 8), '\0');
    auto* bytes = reinterpret_cast<uchar*>(blob.data());
    for (size_t i = 0; i < pairs.size(); ++i) {
        qToLittleEndian<int32_t>(pairs[i].first, bytes + i * 8);
        qToLittleEndian<int32_t>(pairs[i].second, bytes + i * 8 + 4);
    }
    return blob;
}

// Expects a goods still in OldCategory and does not check it; a second call would look up new ids
// as old ones. SaleLost is not consulted here, so the caller has to act on it.
void ConvertToCategory(const SCategoryChange& change, SGoodsRecord& goods) {
    goods.CategoryId = change.NewCategory;
    const auto& properties = change.Mapping.Properties;

    std::vector<std::pair<int32_t, int32_t>> converted;
    for (const auto& [propertyId, valueId] : ReadPropertyPairs(goods.PropertiesBytes())) {
        const auto oldName =
            valueId == kCustomValueId ? change.OldValueNames.end() : change.OldValueNames.find(valueId);
        if (oldName != change.OldValueNames.end()) {
            const auto [first, last] = change.Values.equal_range(propertyId);
            for (auto entry = first; entry != last; ++entry) {
                // The first entry that fits by id or name wins. If old property 10 became 20 and
                // its value 5 "Red" is 8 "Red" there, the pair (10, 5) turns into (20, 8).
                if (entry->second.ValueId == valueId || entry->second.ValueName == oldName->second) {
                    converted.emplace_back(entry->second.PropertyId, entry->second.ValueId);
                    break;
                }
            }
            // A named value without a counterpart is dropped, even if the new property accepts
            // typed values.
            continue;
        }
        const auto mapped = properties.find(propertyId);
        // Typed values, and ids without a name in the old category, go on as kCustomValueId where
        // the property is not an enumeration or also takes input.
        if (mapped != properties.end() && (!mapped->second.IsEnumProp || mapped->second.IsInputProp))
            converted.emplace_back(mapped->second.PropertyId, kCustomValueId);
    }
    goods.SetPropertiesBytes(WritePropertyPairs(converted));

    InputValueMap oldValues;
    ParseInputProps(goods.InputPropIds, goods.InputPropStr, oldValues);
    InputValueMap newValues;
    for (const auto& [propertyId, values] : oldValues) {
        const auto mapped = properties.find(propertyId);
        if (values.isEmpty() || mapped == properties.end())
            continue;
        const SCategoryPropertyNode& node = mapped->second;
        // The reverse of the test used for the pairs above; keep the two in step, or a typed
        // marker and its text would part.
        if (node.IsEnumProp && !node.IsInputProp)
            continue;
        newValues.emplace(node.PropertyId, values.mid(0, KeptTemplateValues(node.ChildTemplate, values)));
    }
    FormatInputProps(newValues, goods.InputPropIds, goods.InputPropStr);
}

}  // namespace batchedit
