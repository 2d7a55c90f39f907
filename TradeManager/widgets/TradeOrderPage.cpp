#include "TradeManager/widgets/TradeOrderPage.h"

#include "TradeManager/widgets/TradeStoreBusy.h"
#include "app/widgets/EditEx.h"
#include "app/widgets/ListCtrlExt.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowScrollBars.h"
#include "common/widgets/WindowTexts.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The page is designed for the pane under the trade lists at the manager's opening size (886 x 274 with the
// default fonts) and somewhat below it: a taller design would scroll the table's bottom rows out of sight
// there. A larger window stretches the table.
constexpr int kDesignWidth = 820;
constexpr int kDesignHeight = 200;
// The order lines' column widths the page prefers; the hidden key column first.
constexpr int kPreferredWidths[] = {0, 300, 240, 80, 160, 80, 80, 80, 240};

}  // namespace

CTradeOrderPage::CTradeOrderPage(CTradeDB& store, QWidget* parent) : CPropertyPageScrollable(parent), m_store(store) {
    SetControlId(this, kDialogId);
    const auto catalogue = GetMainLanguage();
    const SStringTexts& s = catalogue->Strings;

    const std::pair<int, const char16_t*> boxes[] = {
        {kBuyerNickId, u"会员名："}, {kBuyerFundraId, u"Fundra："},    {kBuyerEmailId, u"邮件："},
        {kReceivedId, u"实收款："},  {kGoodsTotalId, u"商品总价："},   {kShippingFeeId, u"运费："},
        {kTidId, u"订单编号："},     {kFundraNoId, u"Fundra交易号："}, {kCreatedId, u"成交时间："},
    };
    for (const auto& [id, label] : boxes) {
        auto* caption = new QLabel(QString::fromUtf16(label), this);
        SetControlId(caption, id + 10000);
        auto* box = new QLineEdit(this);
        SetControlId(box, id);
        box->setReadOnly(true);
        m_boxes[id] = box;
        m_boxOrder.emplace_back(caption, box);
    }

    m_list = new CListCtrlExt(this);
    SetControlId(m_list, kListId);
    m_list->setColumnCount(order_column::kCount);
    m_list->setHorizontalHeaderLabels({QString(), s.ColumnTitle, s.ColumnShortName, s.ColumnSellerCode,
                                       s.ColumnSellProperty, s.ColumnPrice, s.ColumnNumber, s.ColumnDiscount,
                                       s.ColumnTradeInfo});
    m_list->setColumnHidden(0, true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSortIndicatorShown(false);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &CTradeOrderPage::SortByColumn);
    connect(m_list, &CListCtrlExt::cellEdited, this, &CTradeOrderPage::OnCellEdited);

    // The controls are laid out at the design size; the first size the page gets lays them out again (see
    // resizeEvent); from then on the page's anchoring moves them.
    resize(kDesignWidth, kDesignHeight);
    LayOut(QSize(kDesignWidth, kDesignHeight));
    RegisterChildControls();
    // The caption is the page's tab text; the catalogue's "Title" replaces it.
    setWindowTitle(QStringLiteral("订单详细信息"));
    ApplyDialogTexts(this, catalogue->TradeOrderPage, m_font);
    FitColumns();
    m_list->setWordWrap(false);
}

void CTradeOrderPage::LayOut(const QSize& size) {
    auto* grid = new QGridLayout;
    for (size_t index = 0; index < m_boxOrder.size(); ++index) {
        const int row = int(index) / 3;
        const int column = (int(index) % 3) * 2;
        grid->addWidget(m_boxOrder[index].first, row, column);
        grid->addWidget(m_boxOrder[index].second, row, column + 1);
    }
    auto* layout = new QVBoxLayout(this);
    // The page's own scroll bars stand along its right and bottom edges: the controls keep clear of them.
    const int bar = ScrollBarExtent(this);
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    layout->setContentsMargins(margin, margin, margin + bar, margin + bar);
    layout->addLayout(grid);
    layout->addWidget(m_list, 1);
    layout->setGeometry(QRect(QPoint(0, 0), size));
    delete layout;
}

void CTradeOrderPage::resizeEvent(QResizeEvent* event) {
    // The first height the page gets is the one it keeps as its own (the pane under the lists at the window's
    // opening size): the table fills it to its bottom, instead of keeping a design height the pane may not
    // have or may well exceed. A first height below the design height keeps the design and scrolls.
    const bool first = GetDesignSize().isEmpty() && !event->size().isEmpty() && !m_firstSized;
    if (first) {
        m_firstSized = true;
        // Its width stays the design width, which the pane never goes below: a first size wider than that
        // (a wide screen) would make every narrower window scroll the page sideways.
        const QSize design(kDesignWidth, std::max(event->size().height(), kDesignHeight));
        LayOut(design);
        SetDesignSize(design);
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (GetLayout().FindItem(child) != nullptr)
                GetLayout().AddControl(child);
    }
    CPropertyPageScrollable::resizeEvent(event);
    // Once the anchoring has given the table the page's width.
    if (first)
        FitColumns();
}

void CTradeOrderPage::FitColumns() {
    // After the catalogue's texts and font: a column is never narrower than its heading with the sort arrow
    // a click puts beside it, which a narrower one wraps or cuts.
    QHeaderView* header = m_list->horizontalHeader();
    const bool arrowShown = header->isSortIndicatorShown();
    header->setSortIndicatorShown(true);
    int least[order_column::kCount] = {};
    int leastTotal = 0;
    int wanted = 0;
    for (int column = 1; column < order_column::kCount; ++column) {
        least[column] = header->sectionSizeHint(column);
        leastTotal += least[column];
        wanted += std::max(0, kPreferredWidths[column] - least[column]);
    }
    header->setSortIndicatorShown(arrowShown);
    // Every column within the table's width, its vertical scroll bar's room kept: the room beyond the
    // headings goes to the columns in proportion to how much wider they would like to be. Long titles and
    // properties are then elided in their cells, and whole in the cell's tip.
    const int room = m_list->width() - 2 * m_list->frameWidth() -
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list->verticalScrollBar());
    const int spare = std::clamp(room - leastTotal, 0, wanted);
    for (int column = 1; column < order_column::kCount; ++column) {
        const int more = std::max(0, kPreferredWidths[column] - least[column]);
        m_list->setColumnWidth(column, least[column] + (wanted > 0 ? more * spare / wanted : 0));
    }
    // A wider window gives its room to the last column.
    header->setStretchLastSection(true);
}

void CTradeOrderPage::ShowTrade(int64_t rowId, const CTradeInfo& trade) {
    m_rowId = rowId;
    const auto catalogue = GetMainLanguage();
    const bool virtualGoods = trade.shipping == shipping_type::kVirtual;
    const std::pair<int, const QString*> buyer[] = {{kBuyerNickId, &trade.buyer_nick},
                                                    {kBuyerFundraId, &trade.buyer_fundra_no},
                                                    {kBuyerEmailId, &trade.buyer_email},
                                                    {kTidId, &trade.tid}};
    for (const auto& [id, text] : buyer) {
        m_boxes[id]->setText(virtualGoods ? QString() : *text);
        m_boxes[id]->setEnabled(!virtualGoods);
    }
    const SOrderMoneyTexts money = OrderMoneyTexts(trade, *catalogue);
    m_boxes[kReceivedId]->setText(money.Received);
    m_boxes[kGoodsTotalId]->setText(money.GoodsTotal);
    m_boxes[kShippingFeeId]->setText(money.ShippingFee);
    m_boxes[kFundraNoId]->setText(trade.fundra_no);
    m_boxes[kCreatedId]->setText(trade.created);
    // A long promotion remark shows from its start, and whole in the tooltip.
    for (auto& [id, box] : m_boxes)
        box->setCursorPosition(0);
    m_boxes[kGoodsTotalId]->setToolTip(money.GoodsTotal);
    m_rows = OrderListRows(trade, *catalogue);
    FillList();
}

void CTradeOrderPage::Clear() {
    for (auto& [id, box] : m_boxes)
        box->clear();
    m_rows.clear();
    FillList();
}

int64_t CTradeOrderPage::RowNumid(int row) const {
    const QTableWidgetItem* item = m_list->item(row, 0);
    if (!item)
        return 0;
    const int index = item->data(Qt::UserRole).toInt();
    return index >= 0 && size_t(index) < m_rows.size() ? m_rows[size_t(index)].Numid : 0;
}

void CTradeOrderPage::FillList() {
    m_list->ClearCells();
    m_list->setRowCount(0);
    m_list->setRowCount(int(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const int row = int(i);
        auto* key = new QTableWidgetItem;
        key->setData(Qt::UserRole, row);
        m_list->setItem(row, 0, key);
        for (int column = 1; column < order_column::kCount; ++column) {
            auto* cell = new QTableWidgetItem(m_rows[i].Text(column));
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            cell->setToolTip(cell->text());
            m_list->setItem(row, column, cell);
        }
        // An order line without an item number has nowhere to keep a short name.
        if (m_rows[i].Numid != 0)
            m_list->AddEditableCell(row, order_column::kShortName, CEditEx::kFreeText);
        else
            m_list->item(row, order_column::kShortName)
                ->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
}

void CTradeOrderPage::SortByColumn(int column) {
    const SOrderListSort sort = ClickOrderListColumn(column);
    m_list->horizontalHeader()->setSortIndicatorShown(true);
    m_list->horizontalHeader()->setSortIndicator(column, sort.Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    std::stable_sort(m_rows.begin(), m_rows.end(), [sort](const SOrderListRow& a, const SOrderListRow& b) {
        return CompareOrderListRows(a, b, sort) < 0;
    });
    FillList();
}

void CTradeOrderPage::OnCellEdited() {
    int32_t row = -1;
    int32_t column = -1;
    m_list->GetCurrentCell(row, column);
    if (row < 0 || column != order_column::kShortName)
        return;
    const QTableWidgetItem* cell = m_list->item(row, column);
    const int64_t numid = RowNumid(row);
    if (!cell || numid == 0)
        return;
    const QString shortName = cell->text();
    std::vector<CTradeInfo> trades;
    if (!RunTradeStoreStep(this, [&] {
            SaveItemShortName(m_store, numid, shortName);
            m_store.GetTradesDetails({m_rowId}, trades);
        })) {
        // The list shows again what the store holds; the seller types the name again later.
        FillList();
        return;
    }
    if (trades.empty() || trades.front().tid.isEmpty()) {
        // Another window deleted the trade while it was shown.
        Clear();
        return;
    }
    const SOrderListSort sort = GetOrderListSort();
    m_rows = OrderListRows(trades.front(), *GetMainLanguage());
    if (sort.Column >= 0)
        std::stable_sort(m_rows.begin(), m_rows.end(), [sort](const SOrderListRow& a, const SOrderListRow& b) {
            return CompareOrderListRows(a, b, sort) < 0;
        });
    FillList();
}
