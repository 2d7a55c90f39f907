#pragma once
// The trade manager's order page: the buyer, the money figures and the order numbers of the selected
// trade, and its order lines. The seller types an item's short name (printed on waybills) in the list;
// it is kept per item number in the trade store and every line of that item shows it. A click on a
// heading sorts the lines by that column's text; waybill printing follows the same sort. UI thread only;
// store failures raise CXException from the handlers.

#include "app/core/TradeOrderLines.h"
#include "common/widgets/PropertyPageScrollable.h"

#include <QFont>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class CListCtrlExt;
class CTradeDB;
class CTradeInfo;
class QLineEdit;

class CTradeOrderPage : public CPropertyPageScrollable {
    Q_OBJECT

public:
    static constexpr int kDialogId = 269;
    static constexpr int kListId = 1104;
    // The boxes, in the order they are laid out.
    static constexpr int kBuyerNickId = 1298;
    static constexpr int kBuyerFundraId = 1283;
    static constexpr int kBuyerEmailId = 1284;
    static constexpr int kReceivedId = 1285;
    static constexpr int kGoodsTotalId = 1286;
    static constexpr int kShippingFeeId = 1287;
    static constexpr int kTidId = 1288;
    static constexpr int kFundraNoId = 1289;
    static constexpr int kCreatedId = 1290;

    explicit CTradeOrderPage(CTradeDB& store, QWidget* parent = nullptr);

    // Shows the trade stored under the key.
    void ShowTrade(int64_t rowId, const CTradeInfo& trade);
    // Empties the boxes and the list; the key stays.
    void Clear();

    int64_t CurrentTradeKey() const { return m_rowId; }
    QLineEdit* Box(int id) const { return m_boxes.at(id); }
    CListCtrlExt* List() const { return m_list; }
    // The item number behind a list row.
    int64_t RowNumid(int row) const;
    // A heading click.
    void SortByColumn(int column);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the boxes and the table for a page of that size.
    void LayOut(const QSize& size);
    // The column widths for the table's width as laid out.
    void FitColumns();
    void FillList();
    void OnCellEdited();

    CTradeDB& m_store;
    int64_t m_rowId = -1;
    std::map<int, QLineEdit*> m_boxes;
    CListCtrlExt* m_list = nullptr;
    std::vector<SOrderListRow> m_rows;
    // The captions and boxes in the order they are laid out.
    std::vector<std::pair<QWidget*, QLineEdit*>> m_boxOrder;
    bool m_firstSized = false;
    std::optional<QFont> m_font;
};
