// The SKU rows rebuilt from the chosen values, in the three modes the category's features and the goods'
// rows call for, and the rows built from a multi-value text.

#include "app/core/GoodsSkuRecord.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

const QString kExtensionRow = QStringLiteral("1");

}  // namespace

SSkuUnit SGoodsSkuRecord::NewRow(const QString& combination, double price) const {
    SSkuUnit sku;
    sku.GoodsId = ClientId;
    sku.Properties = combination;
    sku.Price = price;
    return sku;
}

void SGoodsSkuRecord::RebuildSkuRows(bool newRows) {
    if (!IsSaleWithoutPair()) {
        // Only goods with rows of properties of their own need the rows as they were.
        const SkuRowMap earlierRows = CustomSkus ? SkuRows : SkuRowMap();
        RebuildFromCombinations(false, newRows);
        if (CustomSkus)
            ReapplyExtensionRows(earlierRows);
    } else if (CustomSkus) {
        RebuildCustomRows();  // keeps every row
        return;
    } else {
        RebuildFromCombinations(true, newRows);
    }
    // Rows the ticks cannot build come back as they are remembered, with the seller's edits.
    for (const QString& key : KeptRows) {
        const auto row = RowMemory.find(key);
        if (row != RowMemory.end())
            SkuRows.insert_or_assign(key, row->second);
    }
}

// A rebuild from the ticks the load made, undone afterwards, tells the loaded rows that no combination
// of ticked values builds.
void SGoodsSkuRecord::FindKeptRows() {
    KeptRows.clear();
    if (RowMemory.empty())
        return;
    const SkuRowMap loadedRows = SkuRows;
    const SkuRowMap loadedMemory = RowMemory;
    RebuildSkuRows();
    std::set<QString> shown;
    for (const auto& [key, sku] : SkuRows) {
        shown.insert(key);
        shown.insert(sku.Properties);
    }
    for (const auto& [key, sku] : loadedMemory) {
        if (shown.count(key) == 0 && shown.count(sku.Properties) == 0)
            KeptRows.insert(key);
    }
    SkuRows = loadedRows;
    RowMemory = loadedMemory;
}

// One row per combination of selected values, one pair per sale property in model order. Without
// pairs, a property without a selected value takes part with the no-pair marker, and a remembered row
// is found whatever values it holds for such properties.
void SGoodsSkuRecord::RebuildFromCombinations(bool withoutPairs, bool newRows) {
    SkuRows.clear();
    std::vector<std::vector<PropertyValuePair>> combinations;
    for (const CategoryPropertyRecord& property : SaleProperties) {
        std::vector<PropertyValuePair> choices;
        const auto [first, end] = Selection.equal_range(property.PropertyId);
        for (auto selected = first; selected != end; ++selected)
            choices.emplace_back(selected->first, selected->second);
        if (choices.empty()) {
            if (!withoutPairs)
                return;
            choices.emplace_back(kNoPairId, kNoPairId);
        }
        std::vector<std::vector<PropertyValuePair>> extended;
        if (combinations.empty()) {
            for (const PropertyValuePair& choice : choices)
                extended.push_back({choice});
        } else {
            for (const std::vector<PropertyValuePair>& combination : combinations) {
                for (const PropertyValuePair& choice : choices) {
                    extended.push_back(combination);
                    extended.back().push_back(choice);
                }
            }
        }
        combinations = std::move(extended);
    }
    if (withoutPairs && combinations.size() == 1 &&
        std::all_of(combinations.front().begin(), combinations.front().end(),
                    [](const PropertyValuePair& pair) { return pair == PropertyValuePair(kNoPairId, kNoPairId); })) {
        return;  // no value chosen at all
    }

    // The remembered rows by each pair text they hold (positions in key order), so that finding the first
    // row that holds every pair of a combination does not split and compare every remembered key for
    // every combination: a goods of some hundred SKUs rebuilds on each tick.
    std::vector<SkuRowMap::iterator> memoryRows;
    std::map<QString, std::vector<size_t>> rowsHolding;
    if (!withoutPairs) {
        for (auto row = RowMemory.begin(); row != RowMemory.end(); ++row) {
            for (const QString& item : SplitCombination(row->first)) {
                std::vector<size_t>& holding = rowsHolding[item];
                if (holding.empty() || holding.back() != memoryRows.size())
                    holding.push_back(memoryRows.size());
            }
            memoryRows.push_back(row);
        }
    }
    const auto firstHoldingAll = [&](const QStringList& pairTexts) -> SkuRowMap::iterator {
        if (pairTexts.isEmpty())
            return RowMemory.begin();
        std::vector<const std::vector<size_t>*> lists;
        for (const QString& pairText : pairTexts) {
            const auto it = rowsHolding.find(pairText);
            if (it == rowsHolding.end())
                return RowMemory.end();
            lists.push_back(&it->second);
        }
        for (const size_t candidate : *lists.front()) {
            const bool all = std::all_of(lists.begin() + 1, lists.end(), [&](const std::vector<size_t>* list) {
                return std::binary_search(list->begin(), list->end(), candidate);
            });
            if (all)
                return memoryRows[candidate];
        }
        return RowMemory.end();
    };

    std::map<PropertyValuePair, QString> pairTextOf;
    for (const std::vector<PropertyValuePair>& combination : combinations) {
        QStringList pairTexts;
        pairTexts.reserve(qsizetype(combination.size()));
        for (const PropertyValuePair& pair : combination) {
            auto known = pairTextOf.find(pair);
            if (known == pairTextOf.end())
                known = pairTextOf.emplace(pair, PairText(pair)).first;
            pairTexts << known->second;
        }
        const QString text = pairTexts.join(u';');
        const auto remembered =
            withoutPairs ? std::find_if(RowMemory.begin(), RowMemory.end(),
                                        [&](const auto& row) { return MatchesWildcard(pairTexts, row.first); })
                         : firstHoldingAll(pairTexts);
        if (remembered != RowMemory.end()) {
            SSkuUnit sku = remembered->second;
            if (withoutPairs)
                sku.Properties = text;
            SkuRows.insert_or_assign(text, sku);
            continue;
        }
        if (!newRows)
            continue;
        // A value the seller defined on the marketplace makes no SKU here: only the marketplace's
        // rows carry its name, and a new row would reach the marketplace without one.
        if (std::any_of(combination.begin(), combination.end(),
                        [](const PropertyValuePair& pair) { return IsSellerDefinedValueId(pair.second); }))
            continue;
        const SSkuUnit sku = NewRow(text, DefaultPrice);
        SkuRows.insert_or_assign(text, sku);
        RowMemory.insert_or_assign(text, sku);
    }
}

// Goods with values the seller defined on the marketplace: the remembered rows are kept, re-keyed to
// one pair per sale property in model order (the no-pair marker where the row has no value of it),
// followed by the row's own seller-defined pairs.
void SGoodsSkuRecord::RebuildCustomRows() {
    SkuRows.clear();
    if (Selection.empty())
        return;
    SkuRowMap rekeyed;
    for (const auto& [key, sku] : RowMemory) {
        std::vector<PropertyValuePair> pairs;
        for (const CategoryPropertyRecord& property : SaleProperties)
            pairs.emplace_back(property.PropertyId, kNoPairId);
        std::vector<PropertyValuePair> rowPairs;
        PropertyValuePair pair;
        for (const QString& item : SplitCombination(key)) {
            if (ReadPairText(item, pair))
                rowPairs.push_back(pair);
        }
        for (const PropertyValuePair& rowPair : rowPairs) {
            const auto slot = std::find_if(pairs.begin(), pairs.end(),
                                           [&](const PropertyValuePair& p) { return p.first == rowPair.first; });
            if (slot != pairs.end())
                slot->second = rowPair.second;
        }
        QStringList pairTexts;
        for (const PropertyValuePair& p : pairs)
            pairTexts << (p.second == kNoPairId ? NoPairText() : PairText(p));
        for (const PropertyValuePair& rowPair : rowPairs) {
            if (rowPair.first < 0 && rowPair.second < 0 && rowPair.first != kNoPairId && rowPair.second != kNoPairId)
                pairTexts << PairText(rowPair);
        }
        SSkuUnit rekeyedSku = sku;
        rekeyedSku.Properties = pairTexts.join(u';');
        rekeyed.emplace(rekeyedSku.Properties, rekeyedSku);
    }
    SkuRows = rekeyed;
    RowMemory = rekeyed;
}

// Rows marked as extensions stand for themselves: each replaces every current row whose pairs are all
// among its own, and comes back under its own key.
void SGoodsSkuRecord::ReapplyExtensionRows(const SkuRowMap& earlierRows) {
    for (const auto& [key, sku] : earlierRows) {
        if (sku.Extension != kExtensionRow)
            continue;
        std::erase_if(SkuRows, [&key = key](const auto& row) { return ItemsAllIn(row.first, key); });
        SkuRows.insert_or_assign(key, sku);
    }
}

void SGoodsSkuRecord::GetSkuLinesForValues(std::vector<SSkuLine>& lines, const QString& valuesText) {
    lines.clear();
    SkuRows.clear();
    RowMemory.clear();
    KeptRows.clear();
    PropertyValueListMap values;
    ParseMultiValuePropertyString(valuesText, values);

    // Every sale property must be named: one that is not ends its branch, and with it every branch.
    std::function<void(size_t, const QString&)> walk = [&](size_t index, const QString& text) {
        if (index == SaleProperties.size()) {
            SkuRows.emplace(text, NewRow(text, 0.0));
            return;
        }
        const int32_t propertyId = SaleProperties[index].PropertyId;
        const auto named = values.find(propertyId);
        if (named == values.end())
            return;
        for (const int32_t valueId : named->second) {
            const QString pairText = PairText(propertyId, valueId);
            walk(index + 1, text.isEmpty() ? pairText : text + u';' + pairText);
        }
    };
    if (!SaleProperties.empty())
        walk(0, QString());
    RowMemory = SkuRows;
    AppendLines(lines);
}
