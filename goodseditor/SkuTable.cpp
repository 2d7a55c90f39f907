#include "goodseditor/SkuTable.h"

#include "common/LeadingInt.h"
#include "common/MainLanguage.h"
#include "goodseditor/GoodsRecordBuild.h"

#include <algorithm>

namespace {

constexpr int32_t kColumnWidth = 100;
constexpr int32_t kOuterIdReserve = 200;
constexpr int32_t kPriceMaxLength = 11;
constexpr int32_t kQuantityMaxLength = 7;
constexpr int32_t kOuterIdMaxLength = 30;

QString StringText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

}  // namespace

QString MergeSaleValueText(const QString& saleText) {
    std::vector<std::pair<QString, QStringList>> merged;
    for (const QString& item : saleText.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        if (colon <= 0)
            continue;
        const QString property = item.left(colon).trimmed();
        const QStringList values = item.mid(colon + 1).split(u',', Qt::SkipEmptyParts);
        auto it =
            std::find_if(merged.begin(), merged.end(), [&](const auto& entry) { return entry.first == property; });
        if (it == merged.end())
            it = merged.insert(merged.end(), {property, {}});
        for (const QString& value : values)
            if (!it->second.contains(value.trimmed()))
                it->second.append(value.trimmed());
    }
    QStringList items;
    for (const auto& [property, values] : merged)
        items.append(property + u':' + values.join(u','));
    return items.join(u';');
}

void CSkuTableModel::LoadColumns(int32_t listWidth) {
    m_columns.clear();
    std::vector<SSalePropertyItem> properties;
    m_record.GetSaleProperties(properties);
    m_priceColumn = m_quantityColumn = m_outerIdColumn = -1;
    if (properties.empty())
        return;
    for (const SSalePropertyItem& property : properties)
        m_columns.push_back({property.AliasName, kColumnWidth, ESkuCellEditor::None, 0});
    if (m_record.CategoryFeatureEquals(QStringLiteral("sku_price"), QStringLiteral("0"), true)) {
        m_priceColumn = int32_t(m_columns.size());
        m_columns.push_back(
            {StringText(&SStringTexts::SKUPrice), kColumnWidth, ESkuCellEditor::Decimal, kPriceMaxLength});
    }
    m_quantityColumn = int32_t(m_columns.size());
    m_columns.push_back(
        {StringText(&SStringTexts::SKUQuantity), kColumnWidth, ESkuCellEditor::WholeNumber, kQuantityMaxLength});
    m_outerIdColumn = int32_t(m_columns.size());
    const int32_t rest = listWidth - kColumnWidth * int32_t(properties.size()) - kOuterIdReserve;
    m_columns.push_back({StringText(&SStringTexts::SKUOutCode), rest, ESkuCellEditor::Text, kOuterIdMaxLength});
}

void CSkuTableModel::Rebuild(const QString& goodsPriceText, const QString& saleText) {
    m_record.SetDefaultSkuPrice(LeadingDouble(goodsPriceText));
    std::vector<SSkuLine> lines;
    if (!saleText.isEmpty())
        m_record.GetSkuLinesForValues(lines, MergeSaleValueText(saleText));
    else
        m_record.GetSkuLines(lines);
    m_rows.clear();
    m_rows.reserve(lines.size());
    const QString noValue = QStringLiteral("-1");
    for (SSkuLine& line : lines) {
        SSkuTableRow row;
        row.Key = std::move(line.Properties);
        row.Cells.reserve(line.ValueNames.size() + 3);
        for (QString& name : line.ValueNames)
            if (name != noValue)
                row.Cells.append(std::move(name));
        if (m_priceColumn >= 0)
            row.Cells.append(QString::number(line.Price, 'f', 2));
        row.Cells.append(QString::number(line.Quantity));
        row.Cells.append(std::move(line.OuterId));
        m_rows.push_back(std::move(row));
    }
}

void CSkuTableModel::SetCell(int32_t row, int32_t column, const QString& text) {
    if (row < 0 || row >= int32_t(m_rows.size()))
        return;
    SSkuTableRow& line = m_rows[size_t(row)];
    if (column == m_priceColumn && m_priceColumn >= 0) {
        const double price = LeadingDouble(text);
        m_record.SetSkuPrice(line.Key, price);
        line.Cells[column] = QString::number(price, 'f', 2);
    } else if (column == m_quantityColumn) {
        const int32_t quantity = LeadingInt32(text);
        m_record.SetSkuQuantity(line.Key, quantity);
        line.Cells[column] = QString::number(quantity);
    } else if (column == m_outerIdColumn) {
        m_record.SetSkuOuterId(line.Key, text);
        line.Cells[column] = text;
    }
}

int64_t CSkuTableModel::QuantityTotal() const {
    int64_t total = 0;
    for (const auto& [key, sku] : m_record.SkuRows)
        total += sku.Quantity;
    return total;
}

SGoodsQuantityField CSkuTableModel::GoodsQuantity(int32_t auctionType, const QString& currentText) const {
    if (auctionType == 0 || m_record.SkuRows.empty())
        return {currentText, true};
    // The whole sum, also beyond the quantity's range: Save reports such a quantity, it is never
    // stored wrapped.
    return {QString::number(QuantityTotal()), false};
}

void CSkuTableModel::ApplySaleText(const QString& saleText, const QString& goodsPriceText) {
    std::vector<SSalePropertyItem> properties;
    m_record.GetSaleProperties(properties);
    if (properties.empty())
        return;
    const QString merged = MergeSaleValueText(saleText);
    PropertyValueListMap listed;
    ParseMultiValuePropertyString(merged, listed);
    // Only values the category lists are ticked, and the rows come from what was ticked: a value the
    // text names wrongly makes no row that the seller cannot see in the value lists.
    QStringList ticked;
    for (const SSalePropertyItem& property : properties) {
        std::vector<SSaleValueItem> values;
        m_record.GetPropertyValues(property.PropertyId, values);
        for (const SSaleValueItem& value : values)
            m_record.SetPropertyValueChecked(property.PropertyId, value.ValueId, false);
        const auto it = listed.find(property.PropertyId);
        if (it == listed.end())
            continue;
        QStringList ids;
        for (const int32_t valueId : it->second)
            if (std::any_of(values.begin(), values.end(),
                            [&](const SSaleValueItem& v) { return v.ValueId == valueId; })) {
                m_record.SetPropertyValueChecked(property.PropertyId, valueId, true);
                ids.append(QString::number(valueId));
            }
        if (!ids.isEmpty())
            ticked.append(QString::number(property.PropertyId) + u':' + ids.join(u','));
    }
    Rebuild(goodsPriceText, ticked.join(u';'));
}

void CSkuTableModel::PriceSkusForSave(const QString& goodsPriceText) {
    if (!HasPriceColumn())
        m_record.SetPriceOfAllSkus(LeadingDouble(goodsPriceText));
}
