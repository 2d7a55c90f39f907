/*
 * Writes the choices of the remaining batch pages into every goods record: location, shop
 * categories, postage template, action point, auto-fill and category properties. Most are plain
 * assignments, with the parsing and range checks kept apart so that bad input is refused before
 * any record is touched. Properties take two steps: FilterEditedProperties drops the entries meant
 * to stay as they are, then ApplyProperties rewrites each record's property pairs and typed inputs
 * from what is left.
 */
#include "batchedit/PageRules.h"

#include "batchedit/CategoryChange.h"

#include <map>
#include <set>

namespace batchedit {

void SplitLocation(const QString& location, const QString& separator, QString& province, QString& city) {
    // Splits at the first separator, so "A/B/C" with "/" gives "A" and "B/C". If the separator is
    // empty or not found, both outputs keep what the caller put in them.
    const qsizetype at = separator.isEmpty() ? -1 : location.indexOf(separator);
    if (at < 0)
        return;
    province = location.left(at);
    city = location.mid(at + separator.size());
}

void ApplyLocation(const QString& province, const QString& city, std::vector<SGoodsRecord>& goods) {
    for (SGoodsRecord& record : goods) {
        record.Prov = province;
        record.City = city;
    }
}

void ApplyShopCategories(const QString& ids, std::vector<SGoodsRecord>& goods) {
    for (SGoodsRecord& record : goods)
        record.ShopCategoryIds = ids;
}

bool ApplyPostageTemplate(int32_t templateId, std::vector<SGoodsRecord>& goods) {
    // 0 is accepted; it is also the value ApplyOption stores when the shipping payer changes.
    if (templateId < 0)
        return false;
    for (SGoodsRecord& record : goods)
        record.PostPageId = templateId;
    return true;
}

bool ParseActionPoint(const QString& text, int32_t& ratio) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Both bounds are allowed values, and `ratio` is written only on success.
    if (!ok || value < kMinActionPoint || value > kMaxActionPoint)
        return false;
    ratio = value;
    return true;
}

void ApplyActionPoint(int32_t ratio, std::vector<SGoodsRecord>& goods) {
    for (SGoodsRecord& record : goods)
        record.Action_Point = ratio;
}

void ApplyAutoFill(int32_t position, std::vector<SGoodsRecord>& goods) {
    for (SGoodsRecord& record : goods)
        record.AutoFill = position;
}

void FilterEditedProperties(std::vector<SEditedProperty>& edited) {
    // This has to run before ApplyProperties, which treats any entry it is given as an edit and
    // would erase the property's existing values.
    std::erase_if(edited, [](const SEditedProperty& entry) {
        return entry.ValueId == kBatchKeepValueId ||
               (entry.ValueId == kCustomValueId && entry.Level == 0 && entry.Text == QString::fromUtf16(kNotChanging));
    });
}

void ApplyProperties(const SPropertyEdit& edit, std::vector<SGoodsRecord>& goods) {
    std::multimap<int32_t, int32_t> children;
    // Turns the child-to-parent links round so that subtrees can be walked downwards; a property
    // that names itself as parent is no child.
    for (const auto& [propertyId, parentId] : edit.PropertyParents) {
        if (propertyId != parentId)
            children.emplace(parentId, propertyId);
    }
    // The edited properties in their first order, each with its entries.
    std::vector<int32_t> order;
    std::map<int32_t, std::vector<int32_t>> editedValues;
    for (const SEditedProperty& entry : edit.Edited) {
        auto [slot, added] = editedValues.try_emplace(entry.PropertyId);
        if (added)
            order.push_back(entry.PropertyId);
        // An entry with value -1 still puts its property in `order`, so the old values are removed
        // and nothing takes their place.
        if (entry.ValueId != -1)
            slot->second.push_back(entry.ValueId);
    }
    std::map<int32_t, std::set<int32_t>> subtrees;
    for (int32_t propertyId : order) {
        std::set<int32_t>& subtree = subtrees[propertyId];
        std::vector<int32_t> pending{propertyId};
        // A parent link that loops in downloaded data ends when every member is known.
        while (!pending.empty()) {
            const int32_t next = pending.back();
            pending.pop_back();
            if (!subtree.insert(next).second)
                continue;
            const auto [first, last] = children.equal_range(next);
            for (auto child = first; child != last; ++child)
                pending.push_back(child->second);
        }
    }

    for (SGoodsRecord& record : goods) {
        std::vector<std::pair<int32_t, int32_t>> pairs = ReadPropertyPairs(record.PropertiesBytes());
        InputValueMap inputs;
        ParseInputProps(record.InputPropIds, record.InputPropStr, inputs);
        for (int32_t propertyId : order) {
            const std::set<int32_t>& subtree = subtrees[propertyId];
            // Changing a property drops the values of everything beneath it: if 20 is a child of
            // 10 and 30 of 20, editing 10 removes the pairs of all three. An edited child must
            // therefore come after its parent in `Edited`, or the parent's turn would erase the
            // child's new values.
            std::erase_if(pairs, [&subtree](const auto& pair) { return subtree.count(pair.first) != 0; });
            for (int32_t member : subtree) {
                // Typed inputs are cleared only for properties that were edited themselves; those
                // of other members of the subtree stay.
                if (editedValues.count(member))
                    inputs.erase(member);
            }
            for (int32_t valueId : editedValues[propertyId])
                pairs.emplace_back(propertyId, valueId);
        }
        record.SetPropertiesBytes(WritePropertyPairs(pairs));
        // Runs after the clearing above, so that the newly typed values survive it.
        for (const auto& [propertyId, values] : edit.WindowInputValues) {
            if (!values.isEmpty() && editedValues.count(propertyId))
                inputs[propertyId] = values;
        }
        FormatInputProps(inputs, record.InputPropIds, record.InputPropStr);
        // Fills an empty description only; existing text is never replaced.
        if (record.Description.isEmpty() && !edit.RelationDescription.isEmpty())
            record.Description = edit.RelationDescription;
    }
}

}  // namespace batchedit
