/*
 * Turns the record's sale properties and SKU lines into a table and carries edits back.
 * LoadColumns lays out the columns; Rebuild or ShowHeldRows then asks the record for its lines,
 * and TakeLines cuts them into cells by those columns, so the columns have to be loaded first.
 * SetCell writes to the record by the row's key and then refreshes that one cell, which keeps both
 * in step without a rebuild. ApplySaleText changes the ticks in the record and ends in Rebuild.
 */
#include "goodseditor/SkuTable.h"

#include "common/LeadingInt.h"
#include "common/MainLanguage.h"
#include "common/SellerValues.h"
#include "goodseditor/GoodsRecordBuild.h"

#include <algorithm>

namespace {

constexpr int32_t kColumnWidth = 100;
constexpr int32_t kOuterIdReserve = 200;
constexpr int32_t kPriceMaxLength = 11;
constexpr int32_t kQuantityMaxLength = 7;
constexpr int32_t kOuterIdMaxLength = 30;

// The key is a pointer to a member of SStringTexts, so one function serves every header; without a
// loaded catalogue the text comes from the built-in one.
QString StringText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

}  // namespace

// Properties are kept in a vector and searched one by one, because a map would sort them and lose
// the text's order. "1:2;3:4;1:5, 2" becomes "1:2,5;3:4": the second item for property 1 joins the
// first, 5 is appended, and the trimmed 2 is already there.
QString MergeSaleValueText(const QString& saleText) {
    std::vector<std::pair<QString, QStringList>> merged;
    for (const QString& item : saleText.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        // Drops an item without a colon (-1) and one with nothing before it (0).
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
    m_rows.clear();
    std::vector<SSalePropertyItem> properties;
    m_record.GetSaleProperties(properties);
    // Without sale properties the table stays without columns: ColumnOf then gives -1 for every
    // kind, and SetCell refuses every edit.
    if (properties.empty())
        return;
    for (const SSalePropertyItem& property : properties)
        m_columns.push_back({ESkuColumnKind::SaleProperty, property.PropertyId, property.AliasName, kColumnWidth,
                             ESkuCellEditor::None, 0});
    // When this column is left out, PriceSkusForSave sets the SKU prices instead.
    if (m_record.CategoryFeatureEquals(QStringLiteral("sku_price"), QStringLiteral("0"), true))
        m_columns.push_back({ESkuColumnKind::Price, 0, StringText(&SStringTexts::SKUPrice), kColumnWidth,
                             ESkuCellEditor::Decimal, kPriceMaxLength});
    m_columns.push_back({ESkuColumnKind::Quantity, 0, StringText(&SStringTexts::SKUQuantity), kColumnWidth,
                         ESkuCellEditor::WholeNumber, kQuantityMaxLength});
    // The reserve is the width of the price and quantity columns together. With a list of 800 and
    // two sale properties, 800 - 200 - 200 leaves 400 for the seller code. The reserve stays the
    // same when there is no price column.
    const int32_t rest = listWidth - kColumnWidth * int32_t(properties.size()) - kOuterIdReserve;
    m_columns.push_back({ESkuColumnKind::OuterId, 0, StringText(&SStringTexts::SKUOutCode), rest, ESkuCellEditor::Text,
                         kOuterIdMaxLength});
}

int32_t CSkuTableModel::ColumnOf(ESkuColumnKind kind, int32_t propertyId) const {
    for (size_t column = 0; column < m_columns.size(); ++column) {
        const SSkuTableColumn& entry = m_columns[column];
        // The property id counts for sale-property columns only; for the other kinds it is
        // ignored.
        if (entry.Kind == kind && (kind != ESkuColumnKind::SaleProperty || entry.PropertyId == propertyId))
            return int32_t(column);
    }
    return -1;
}

void CSkuTableModel::Rebuild(const QString& goodsPriceText, const QString& saleText) {
    // Set before the lines are fetched, since rows made during that call take this price.
    m_record.SetDefaultSkuPrice(LeadingDouble(goodsPriceText));
    std::vector<SSkuLine> lines;
    if (!saleText.isEmpty())
        m_record.GetSkuLinesForValues(lines, MergeSaleValueText(saleText));
    else
        m_record.GetSkuLines(lines);
    TakeLines(lines);
}

void CSkuTableModel::ShowHeldRows(const QString& goodsPriceText) {
    m_record.SetDefaultSkuPrice(LeadingDouble(goodsPriceText));
    std::vector<SSkuLine> lines;
    m_record.GetHeldSkuLines(lines);
    TakeLines(lines);
}

// Replaces all rows. The keys are moved out of the lines, so the caller's vector is spent
// afterwards.
void CSkuTableModel::TakeLines(std::vector<SSkuLine>& lines) {
    m_rows.clear();
    m_rows.reserve(lines.size());
    for (SSkuLine& line : lines) {
        SSkuTableRow row;
        row.Key = std::move(line.Properties);
        // Each column asks the line for its own text: a pair of no column is not shown, a column without
        // a pair of the line shows an empty cell, and nothing moves another text out from its header.
        for (const SSkuTableColumn& column : m_columns) {
            switch (column.Kind) {
            case ESkuColumnKind::SaleProperty: {
                QString value;
                // Pairs and ValueNames run in parallel, and the shorter one ends the search. With
                // columns for properties 10 and 20 and a line holding only a pair for 20, the
                // first cell stays empty and the second takes the name at index 0.
                for (size_t i = 0; i < line.Pairs.size() && i < size_t(line.ValueNames.size()); ++i) {
                    if (line.Pairs[i].first == column.PropertyId) {
                        // A pair marked kNoPairId names the property but no value, so its cell
                        // stays empty.
                        if (line.Pairs[i].second != kNoPairId)
                            value = line.ValueNames[qsizetype(i)];
                        break;
                    }
                }
                row.Cells.append(value);
                break;
            }
            case ESkuColumnKind::Price:
                row.Cells.append(QString::number(line.Price, 'f', 2));
                break;
            case ESkuColumnKind::Quantity:
                row.Cells.append(QString::number(line.Quantity));
                break;
            case ESkuColumnKind::OuterId:
                row.Cells.append(line.OuterId);
                break;
            }
        }
        m_rows.push_back(std::move(row));
    }
}

bool CSkuTableModel::SetCell(size_t row, ESkuColumnKind kind, const QString& text) {
    const int32_t column = ColumnOf(kind);
    // The row is checked here, before it is used as an index below. Sale-property columns are
    // refused by kind, whatever ColumnOf found.
    if (row >= m_rows.size() || column < 0 || kind == ESkuColumnKind::SaleProperty)
        return false;
    SSkuTableRow& line = m_rows[row];
    QString shown;
    switch (kind) {
    case ESkuColumnKind::Price: {
        const double price = LeadingDouble(text);
        m_record.SetSkuPrice(line.Key, price);
        // The cell is written from the parsed number, not from the typed text: "12.5" shows as
        // "12.50", the same format TakeLines uses.
        shown = QString::number(price, 'f', 2);
        break;
    }
    case ESkuColumnKind::Quantity: {
        const int32_t quantity = LeadingInt32(text);
        m_record.SetSkuQuantity(line.Key, quantity);
        shown = QString::number(quantity);
        break;
    }
    case ESkuColumnKind::OuterId:
        m_record.SetSkuOuterId(line.Key, text);
        shown = text;
        break;
    case ESkuColumnKind::SaleProperty:
        return false;
    }
    // Every row was built with one cell per column, and the columns have not changed since.
    line.Cells[column] = shown;
    return true;
}

bool CSkuTableModel::SetCellAt(size_t row, size_t column, const QString& text) {
    return column < m_columns.size() && SetCell(row, m_columns[column].Kind, text);
}

int64_t CSkuTableModel::QuantityTotal() const {
    int64_t total = 0;
    // Sums the record's SKU rows, not the rows on show.
    for (const auto& [key, sku] : m_record.SkuRows)
        total += sku.Quantity;
    return total;
}

SGoodsQuantityField CSkuTableModel::GoodsQuantity(int32_t auctionType, const QString& currentText) const {
    // An auction, or a goods without SKUs, keeps the typed text and an enabled field. Any other
    // type, -1 included, shows the sum in a disabled field.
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
    // Merged first, so that a repeated property reaches the parser as one item. If property 1
    // lists the values 2 and 3, "1:2;1:9" merges to "1:2,9", 9 is dropped below, and the rows are
    // built from "1:2".
    const QString merged = MergeSaleValueText(saleText);
    PropertyValueListMap listed;
    ParseMultiValuePropertyString(merged, listed);
    // Only values the category lists are ticked, and the rows come from what was ticked: a value the
    // text names wrongly makes no row that the seller cannot see in the value lists.
    QStringList ticked;
    for (const SSalePropertyItem& property : properties) {
        std::vector<SSaleValueItem> values;
        m_record.GetPropertyValues(property.PropertyId, values);
        // Every listed value is unticked first, so a property the text leaves out ends with none
        // ticked.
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
    // If nothing was ticked the joined text is empty, and Rebuild falls back to the record's
    // chosen values, whose listed ticks the loop has just cleared.
    Rebuild(goodsPriceText, ticked.join(u';'));
}

void CSkuTableModel::PriceSkusForSave(const QString& goodsPriceText) {
    // HasPriceColumn is also false before LoadColumns has run, and every SKU price would then be
    // overwritten; load the columns first.
    if (!HasPriceColumn())
        m_record.SetPriceOfAllSkus(LeadingDouble(goodsPriceText));
}
