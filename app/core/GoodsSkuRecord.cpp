// Loading the model, the selection, aliases, category features, value texts and the row setters.

#include "app/core/GoodsSkuRecord.h"

#include "app/core/CategoryFeatures.h"
#include "app/core/MemberGoodsStore.h"
#include "common/LeadingInt.h"
#include "common/SellerValues.h"
#include "database/UserDB.h"

#include <algorithm>

namespace {

const QString kSaleWithoutPair = QStringLiteral("salewithoutpair");

char16_t FoldAsciiCase(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool EqualsIgnoringAsciiCase(const QString& a, const QString& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](QChar x, QChar y) { return FoldAsciiCase(x.unicode()) == FoldAsciiCase(y.unicode()); });
}

bool HasNegativePropertyId(const QString& combination) {
    PropertyValuePair pair;
    for (const QString& item : SplitCombination(combination)) {
        if (ReadPairText(item, pair) && pair.first < 0)
            return true;
    }
    return false;
}

}  // namespace

// ---- loading ---------------------------------------------------------------------------------------

void SGoodsSkuRecord::LoadFromGoods(int64_t categoryId, const std::vector<SGoodsRecord>& goods) {
    SaleProperties.clear();
    SaleValues.clear();
    Selection.clear();
    ValuePictures.clear();
    StoredValuePictures.clear();
    SkuRows.clear();
    RowMemory.clear();
    ValueAliases.clear();
    CategoryFeatures.clear();
    RowOnlyPairs.clear();
    KeptRows.clear();
    LoadedRowOrder.clear();
    if (goods.empty())
        return;

    DefaultPrice = 0.0;
    static_cast<SGoodsRecord&>(*this) = goods.front();
    if (categoryId == 0)
        return;

    ModelCategoryId = categoryId;
    const bool ownCategory = ModelCategoryId == CategoryId;
    LoadCategory();
    ReadAliases(ownCategory ? Properties_alias : QString());
    ReadCategoryFeatures();
    ReadValuePictures(ownCategory);
    ReadSkuRows(ownCategory);
    TakeValuesOfRows();
    CustomSkus = std::any_of(RowMemory.begin(), RowMemory.end(),
                             [](const auto& row) { return HasNegativePropertyId(row.second.Properties); });
    FindKeptRows();
}

void SGoodsSkuRecord::LoadCategory() {
    std::vector<CategoryPropertyRecord> properties;
    std::multimap<int32_t, SPropertyValue> values;
    GetMemberGoodsStore().GetPropertyByCategory(ModelCategoryId, properties, values);

    // The goods' stored pairs count only for the category they were chosen in.
    PropertyPairMap storedPairs;
    if (ModelCategoryId == CategoryId)
        ReadPropertyBlob(PropertiesBytes(), storedPairs);
    for (const CategoryPropertyRecord& property : properties) {
        if (property.SellProperty != 1)
            continue;
        SaleProperties.push_back(property);
        const auto [firstValue, endValues] = values.equal_range(property.PropertyId);
        SaleValues.insert(firstValue, endValues);
        const auto [firstPair, endPairs] = storedPairs.equal_range(property.PropertyId);
        Selection.insert(firstPair, endPairs);
    }
}

void SGoodsSkuRecord::ReadAliases(const QString& text) {
    ValueAliases.clear();
    for (const QString& item : text.split(u';', Qt::SkipEmptyParts)) {
        // "pid:vid:alias"; the alias may hold colons of its own.
        const qsizetype first = item.indexOf(u':');
        const qsizetype second = first < 0 ? -1 : item.indexOf(u':', first + 1);
        const QStringView view(item);
        const int32_t propertyId = LeadingInt32(first < 0 ? view : view.left(first));
        const int32_t valueId = first < 0 ? 0 : LeadingInt32(view.mid(first + 1));
        const QString alias = second < 0 ? QString() : item.mid(second + 1);
        ValueAliases.emplace(PropertyValuePair(propertyId, valueId), alias);
    }
}

void SGoodsSkuRecord::ReadCategoryFeatures() { GetCategoryFeatures(ModelCategoryId, CategoryFeatures); }

void SGoodsSkuRecord::ReadValuePictures(bool ownCategory) {
    std::vector<SPicUnit> pictures;
    GetMemberGoodsStore().GetPicUnitProperty(ClientId, pictures);
    PropertyValuePair pair;
    for (const SPicUnit& picture : pictures) {
        if (picture.Type == 1 && ReadPairText(picture.Properties, pair))
            StoredValuePictures.emplace(pair, picture);
    }
    if (ownCategory)
        ValuePictures = StoredValuePictures;
}

void SGoodsSkuRecord::ReadSkuRows(bool ownCategory) {
    if (ownCategory) {
        std::vector<SSkuUnit> skus;
        GetMemberGoodsStore().GetSkuUnitsByGoodsId(ClientId, skus);
        for (const SSkuUnit& sku : skus) {
            if (SkuRows.emplace(sku.Properties, sku).second)
                LoadedRowOrder.push_back(sku.Properties);
        }
    }
    RowMemory = SkuRows;
}

// A value a row holds that the category does not list (one the seller defined on the marketplace, one
// the category no longer offers) is listed under its property with the name the row gives it, whatever
// else the row holds: a row that lacks a value of another sale property still shows its own values, and
// the seller finds them among the values to tick. The marketplace keeps a value the seller defined only
// in the rows, never in the goods' property blob, so such a value is ticked too; any other stays ticked
// as the blob has it, and a row the ticks leave unbuilt is kept as it is (FindKeptRows).
void SGoodsSkuRecord::TakeValuesOfRows() {
    std::set<int32_t> saleIds;
    for (const CategoryPropertyRecord& property : SaleProperties)
        saleIds.insert(property.PropertyId);
    for (const auto& [key, sku] : RowMemory) {
        PropertyValuePair value;
        for (const QString& item : SplitCombination(sku.Properties)) {
            if (!ReadPairText(item, value) || saleIds.count(value.first) == 0 || value.second == kNoPairId)
                continue;
            const auto [first, end] = SaleValues.equal_range(value.first);
            const bool listed =
                std::any_of(first, end, [&](const auto& entry) { return entry.second.ValueId == value.second; });
            if (!listed) {
                SPropertyValue named;
                named.CategoryId = ModelCategoryId;
                named.PropertyId = value.first;
                named.ValueId = value.second;
                SSkuPairName name;
                named.ValueName = FindSkuPairName(sku.Properties_name, value.first, value.second, name)
                                      ? name.ValueName
                                      : QString::number(value.second);
                SaleValues.emplace(value.first, named);  // behind the category's own values
            }
            if (IsSellerDefinedValueId(value.second) && !IsPropertyValueSelected(value.first, value.second)) {
                Selection.emplace(value.first, value.second);
                RowOnlyPairs.insert(value);
            }
        }
    }
}

// ---- category features -----------------------------------------------------------------------------

bool SGoodsSkuRecord::HasCategoryFeature(const QString& key) const { return CategoryFeatures.count(key) != 0; }

QString SGoodsSkuRecord::GetCategoryFeature(const QString& key) const {
    const auto found = CategoryFeatures.find(key);
    return found != CategoryFeatures.end() ? found->second : QString();
}

bool SGoodsSkuRecord::CategoryFeatureEquals(const QString& key, const QString& text, bool whenAbsent) const {
    const auto found = CategoryFeatures.find(key);
    return found != CategoryFeatures.end() ? EqualsIgnoringAsciiCase(found->second, text) : whenAbsent;
}

bool SGoodsSkuRecord::IsSaleWithoutPair() const {
    return CategoryFeatureEquals(kSaleWithoutPair, QStringLiteral("1"), false);
}

// ---- sale properties, selection and aliases --------------------------------------------------------

void SGoodsSkuRecord::GetSaleProperties(std::vector<SSalePropertyItem>& items) const {
    items.clear();
    for (const CategoryPropertyRecord& property : SaleProperties) {
        SSalePropertyItem item;
        item.PropertyId = property.PropertyId;
        item.AliasName = property.AliasName;
        item.AllowPic = property.AllowPic == 1;
        item.Required = property.Required == 1;
        item.CustomerRename = property.CustomerRename == 1;
        items.push_back(item);
    }
}

void SGoodsSkuRecord::GetPropertyValues(int32_t propertyId, std::vector<SSaleValueItem>& items) const {
    const auto [first, end] = SaleValues.equal_range(propertyId);
    for (auto value = first; value != end; ++value) {
        SSaleValueItem item;
        item.ValueId = value->second.ValueId;
        item.ValueName = value->second.ValueName;
        item.ValueName_Alias = value->second.ValueName_Alias;
        items.push_back(item);
    }
}

bool SGoodsSkuRecord::IsPropertyValueSelected(int32_t propertyId, int32_t valueId) const {
    const auto [first, end] = Selection.equal_range(propertyId);
    return std::any_of(first, end, [valueId](const auto& pair) { return pair.second == valueId; });
}

void SGoodsSkuRecord::SetPropertyValueChecked(int32_t propertyId, int32_t valueId, bool checked) {
    auto [at, end] = Selection.equal_range(propertyId);
    while (at != end)
        at = at->second == valueId ? Selection.erase(at) : std::next(at);
    if (checked)
        Selection.emplace(propertyId, valueId);  // a multimap puts it behind the equal keys
}

void SGoodsSkuRecord::GetValueAlias(int32_t propertyId, int32_t valueId, QString& alias) const {
    alias.clear();
    const auto found = ValueAliases.find(PropertyValuePair(propertyId, valueId));
    if (found != ValueAliases.end())
        alias = found->second;
}

void SGoodsSkuRecord::SetValueAlias(int32_t propertyId, int32_t valueId, const QString& alias) {
    const PropertyValuePair pair(propertyId, valueId);
    if (alias.isEmpty()) {
        ValueAliases.erase(pair);
        return;
    }
    // The goods keep all aliases in one text split at ";": a ";" of the seller's would cut the alias
    // there and make its tail a broken item, so it is kept as the full-width "；".
    QString kept = alias;
    kept.replace(u';', QChar(0xFF1B));
    ValueAliases[pair] = kept;
}

QString SGoodsSkuRecord::GetValueText(const PropertyValuePair& pair) const {
    return KnownValueText(pair).value_or(QStringLiteral("-1"));
}

std::optional<QString> SGoodsSkuRecord::KnownValueText(const PropertyValuePair& pair) const {
    const auto alias = ValueAliases.find(pair);
    if (alias != ValueAliases.end())
        return alias->second;
    if (pair.second == kNoPairId)
        return QStringLiteral("不成套");
    const auto [first, end] = SaleValues.equal_range(pair.first);
    const auto value = std::find_if(first, end, [&](const auto& entry) { return entry.second.ValueId == pair.second; });
    if (value != end)
        return value->second.ValueName;
    return std::nullopt;
}

// ---- lines and row setters -------------------------------------------------------------------------

void SGoodsSkuRecord::AppendLines(std::vector<SSkuLine>& lines) const {
    for (const auto& [key, sku] : SkuRows) {
        SSkuLine line;
        line.Properties = sku.Properties;
        line.Price = sku.Price;
        line.Quantity = sku.Quantity;
        line.OuterId = sku.Outcode;
        PropertyValuePair pair;
        for (const QString& item : SplitCombination(sku.Properties)) {
            if (!ReadPairText(item, pair))
                continue;
            std::optional<QString> text = KnownValueText(pair);
            SSkuPairName own;
            if (!text && FindSkuPairName(sku.Properties_name, pair.first, pair.second, own))
                text = own.ValueName;
            line.Pairs.push_back(pair);
            line.ValueNames << text.value_or(QStringLiteral("-1"));
        }
        lines.push_back(line);
    }
}

void SGoodsSkuRecord::GetSkuLines(std::vector<SSkuLine>& lines) {
    lines.clear();
    RebuildSkuRows();
    AppendLines(lines);
}

void SGoodsSkuRecord::GetHeldSkuLines(std::vector<SSkuLine>& lines) {
    lines.clear();
    RebuildSkuRows(LoadedRowOrder.empty());
    AppendLines(lines);
}

template <class Change>
void SGoodsSkuRecord::ChangeMatchingRows(const QString& combination, Change change) {
    const QStringList pairTexts = SplitCombination(combination);
    for (SkuRowMap* rows : {&SkuRows, &RowMemory}) {
        // The row of exactly that combination first: a row holding more pairs (one kept as loaded) may
        // come before it in key order, and would take the edit of another SKU.
        auto row = rows->find(combination);
        if (row == rows->end())
            row = std::find_if(rows->begin(), rows->end(),
                               [&](const auto& entry) { return MatchesPlain(pairTexts, entry.first); });
        if (row != rows->end())
            change(row->second);
    }
}

void SGoodsSkuRecord::SetSkuPrice(const QString& combination, double price) {
    ChangeMatchingRows(combination, [price](SSkuUnit& sku) { sku.Price = price; });
}

void SGoodsSkuRecord::SetSkuQuantity(const QString& combination, int32_t quantity) {
    ChangeMatchingRows(combination, [quantity](SSkuUnit& sku) { sku.Quantity = quantity; });
}

void SGoodsSkuRecord::SetSkuOuterId(const QString& combination, const QString& outerId) {
    ChangeMatchingRows(combination, [&outerId](SSkuUnit& sku) { sku.Outcode = outerId; });
}

void SGoodsSkuRecord::SetPriceOfAllSkus(double price) {
    for (SkuRowMap* rows : {&SkuRows, &RowMemory}) {
        for (auto& [key, sku] : *rows)
            sku.Price = price;
    }
}
