#pragma once
// The SKU table of the editor's sale-properties tab, without widgets: its columns (one per sale
// property, the price unless the category prices every SKU at the goods price, the quantity and the
// seller code), one row per combination of the chosen sale values, the cell edits, the goods quantity
// the rows determine, and the sale values a standard product ticks. The tab's list shows Columns() and
// Rows() and hands every edit to SetCell. UI thread of the logged-in member; it works on the goods'
// sale-property model (not owned).
//
// The table is built by column: every row holds exactly one cell per column, the cell of a sale property
// that SKU's value of it (empty where the SKU has none), so that each text stands under its header, and
// an edit names the kind of column it is for. Rows built for other columns do not outlive them.
#include "app/core/GoodsSkuRecord.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

enum class ESkuCellEditor { None, Text, WholeNumber, Decimal };

// What a column holds: one sale property's values, or one field of the SKU.
enum class ESkuColumnKind { SaleProperty, Price, Quantity, OuterId };

struct SSkuTableColumn {
    ESkuColumnKind Kind = ESkuColumnKind::SaleProperty;
    int32_t PropertyId = 0;  // the sale property's, for a sale-property column
    QString Title;
    int32_t Width = 100;  // pixels; the seller-code column's is the rest of the list's width
    ESkuCellEditor Editor = ESkuCellEditor::None;
    int32_t MaxLength = 0;
};

struct SSkuTableRow {
    QString Key;        // the combination text
    QStringList Cells;  // one text per column of Columns(), in their order
};

// What the basic page's quantity field shows.
struct SGoodsQuantityField {
    QString Text;
    bool Enabled = true;
};

class CSkuTableModel {
public:
    explicit CSkuTableModel(SGoodsSkuRecord& record) : m_record(record) {}

    // Columns for the model's category; `listWidth` is the list's client width. The rows go with the
    // columns they were built for: Rebuild makes them again.
    void LoadColumns(int32_t listWidth);
    const std::vector<SSkuTableColumn>& Columns() const { return m_columns; }
    // The position of the first column of the kind (of the sale property for ESkuColumnKind::SaleProperty),
    // -1 without one.
    int32_t ColumnOf(ESkuColumnKind kind, int32_t propertyId = 0) const;
    // Whether the SKUs have a price of their own ("sku_price" absent or "0").
    bool HasPriceColumn() const { return PriceColumn() >= 0; }
    int32_t PriceColumn() const { return ColumnOf(ESkuColumnKind::Price); }
    int32_t QuantityColumn() const { return ColumnOf(ESkuColumnKind::Quantity); }
    int32_t OuterIdColumn() const { return ColumnOf(ESkuColumnKind::OuterId); }

    // Rebuilds the rows from the chosen values, or from a sale-value text when it is not empty; new
    // rows take the goods price.
    void Rebuild(const QString& goodsPriceText, const QString& saleText = QString());
    // The rows of a goods as it was loaded, before the seller changes a tick: a goods with SKUs lists its
    // own only, no new row for a ticked value none of them takes (SGoodsSkuRecord::GetHeldSkuLines).
    void ShowHeldRows(const QString& goodsPriceText);
    const std::vector<SSkuTableRow>& Rows() const { return m_rows; }
    // A cell edit: the price, quantity or seller code of the row's SKU, which the row's cell then shows
    // as stored. False, with nothing changed, for a row the table does not have, a kind it has no column
    // of, or a sale-property column (its values are ticked, not typed).
    bool SetCell(size_t row, ESkuColumnKind kind, const QString& text);
    // The same edit for the column at a position of Columns(), as a list hands it on.
    bool SetCellAt(size_t row, size_t column, const QString& text);

    // The sum of the SKU quantities, without overflow.
    int64_t QuantityTotal() const;
    // auctionType: 0 auction (the field stays the seller's), 1 fixed price, -1 none chosen.
    SGoodsQuantityField GoodsQuantity(int32_t auctionType, const QString& currentText) const;

    // A standard product's sale values ("pid:vid" items, or "pid:vid,vid", joined by ";"): each sale
    // property ticks exactly the values listed for it, and the rows are rebuilt from them.
    void ApplySaleText(const QString& saleText, const QString& goodsPriceText);
    // Before the rows are written: without a price column every SKU is priced at the goods price.
    void PriceSkusForSave(const QString& goodsPriceText);

private:
    void TakeLines(std::vector<SSkuLine>& lines);

    SGoodsSkuRecord& m_record;
    std::vector<SSkuTableColumn> m_columns;
    std::vector<SSkuTableRow> m_rows;
};

// The sale-value text with the values of a repeated property merged ("1:2;1:3" gives "1:2,3"), in the
// text's order.
QString MergeSaleValueText(const QString& saleText);
