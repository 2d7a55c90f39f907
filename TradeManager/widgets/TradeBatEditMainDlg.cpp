/*
 * Runs a dialog that gives a set of trades one company and a run of waybill numbers, with preview,
 * reset and save. The constructor reads the trades into m_working, keeps their logistics fields in
 * m_initial and then builds the page that supplies the inputs. A preview writes the page's values
 * into m_working and the list, a reset copies m_initial back, and a save previews first and then
 * hands m_working to the store. m_rowIds, m_working, m_initial and the list's rows run in
 * parallel, so index i means the same trade in all of them.
 */
#include "TradeManager/widgets/TradeBatEditMainDlg.h"

#include "TradeManager/widgets/TradeBatEditExpressPage.h"
#include "common/MainLanguage.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "database/TradeDB.h"
#include "dbcommon/Sqlite3Database.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// The values are the tree's column numbers, so their order has to match the header labels and the
// widths set in the constructor.
enum EListColumn { kOrderColumn, kNameColumn, kCurrentColumn, kModifiedColumn };

}  // namespace

// The company with the number in brackets; an empty part is left out rather than shown as "()".
QString TradeExpressValue(const CTradeInfo& trade) {
    return trade.out_sid.isEmpty() ? trade.company_name : trade.company_name + u'(' + trade.out_sid + u')';
}

CTradeBatEditMainDlg::CTradeBatEditMainDlg(CTradeDB& store, const std::vector<int64_t>& rowIds, QWidget* parent)
    : QDialog(parent), m_store(store) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("批量编辑订单"));
    setModal(true);
    const CWaitCursor wait;
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;

    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, kListId);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({strings.TxtDescr_Lbl_Ctrl_List_Order, strings.TxtDescr_Lbl_Ctrl_List_Name,
                             strings.TxtDescr_Lbl_Ctrl_List_OrginalValue,
                             strings.TxtDescr_Lbl_Ctrl_List_ModifiedValue});
    m_list->header()->setSectionsMovable(true);
    const int widths[] = {40, 200, 190, 190};
    for (int column = 0; column < 4; ++column)
        m_list->setColumnWidth(column, widths[column]);
    layout->addWidget(m_list, 1);
    m_tabs = new QTabWidget(this);
    SetControlId(m_tabs, kTabId);
    layout->addWidget(m_tabs, 1);
    auto* bottom = new QHBoxLayout();
    m_count = new QLabel(this);
    SetControlId(m_count, kCountId);
    bottom->addWidget(m_count, 1);
    m_preview = new QPushButton(QStringLiteral("预览(&P)"), this);
    SetControlId(m_preview, kPreviewButtonId);
    m_reset = new QPushButton(QStringLiteral("重来(&R)"), this);
    SetControlId(m_reset, kResetButtonId);
    m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    SetControlId(m_save, kSaveButtonId);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(cancel, kCancelButtonId);
    for (QPushButton* button : {m_preview, m_reset, m_save, cancel}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in one of the
        // page's inputs would then press one of them.
        button->setAutoDefault(false);
        bottom->addWidget(button);
    }
    layout->addLayout(bottom);
    connect(m_preview, &QPushButton::clicked, this, &CTradeBatEditMainDlg::OnPreview);
    connect(m_reset, &QPushButton::clicked, this, &CTradeBatEditMainDlg::OnReset);
    connect(m_save, &QPushButton::clicked, this, &CTradeBatEditMainDlg::OnSave);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Has to come before the button states, the list and the page's SetUp, which all depend on
    // what it keeps and counts.
    LoadTrades(rowIds);
    const bool any = !m_rowIds.empty();
    m_preview->setEnabled(any);
    m_reset->setEnabled(any);
    m_save->setEnabled(any);
    ApplyDialogTexts(this, catalogue->TradeBatEditMainDlg, m_font);
    FillList();

    m_page = new CTradeBatEditExpressPage(m_tabs);
    // front() needs at least one trade, so an empty set passes an empty company name instead.
    m_page->SetUp(m_store, m_rowIds, any ? m_working.front().company_name : QString(), m_filtered,
                  int32_t(m_working.size()));
    m_tabs->addTab(m_page, m_page->Caption());
    m_tabs->setCurrentIndex(m_pageIndex);
    connect(m_page, &CTradeBatEditExpressPage::modeChanged, this, &CTradeBatEditMainDlg::ShowCount);
    // The page is made after the buttons below it, so its fields would come last in the Tab chain: the
    // whole chain is set as the dialog reads, the list, the page's fields, then the buttons.
    std::vector<QWidget*> chain{m_list, m_tabs};
    // findChildren goes through the page's whole widget tree; whatever does not take Tab focus
    // stays out of the chain.
    for (QWidget* field : m_page->findChildren<QWidget*>())
        if (field->focusPolicy() & Qt::TabFocus)
            chain.push_back(field);
    for (QPushButton* button : {m_preview, m_reset, m_save, cancel})
        chain.push_back(button);
    SetTabChain(chain);
    ShowCount();
    resize(680, 560);
}

CTradeBatEditMainDlg::~CTradeBatEditMainDlg() = default;

// Takes the store's answer as parallel to rowIds, an empty tid marking a trade that is gone. With
// keys 5, 6 and 7, where 6 is gone and 7 is virtual, m_rowIds ends as {5}, m_gone as 1 and
// m_filtered as 1.
void CTradeBatEditMainDlg::LoadTrades(const std::vector<int64_t>& rowIds) {
    std::vector<CTradeInfo> trades;
    m_store.GetTradesDetails(rowIds, trades);
    // Each key keeps its own trade: virtual goods need no waybill, and a trade deleted since it was chosen
    // has nothing to edit. Leaving both out keeps every key beside the trade it was read with.
    for (size_t i = 0; i < rowIds.size() && i < trades.size(); ++i) {
        if (trades[i].tid.isEmpty()) {
            ++m_gone;
            continue;
        }
        if (trades[i].shipping == shipping_type::kVirtual) {
            ++m_filtered;
            continue;
        }
        m_rowIds.push_back(rowIds[i]);
        m_working.push_back(std::move(trades[i]));
    }
    // Taken after the filtering so that m_initial lines up with m_working; it holds just the three
    // logistics fields, not whole trades.
    CopyExpressFields(m_working, m_initial);
}

// The current-value column is written here alone. Previews change m_working but fill another
// column, so the values read from the store stay visible for comparison.
void CTradeBatEditMainDlg::FillList() {
    m_list->clear();
    for (size_t i = 0; i < m_working.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(kOrderColumn, QString::number(i + 1));
        item->setData(kOrderColumn, Qt::UserRole, qlonglong(i));
        item->setText(kNameColumn, m_working[i].goods_titles);
        item->setText(kCurrentColumn, TradeExpressValue(m_working[i]));
    }
}

int CTradeBatEditMainDlg::exec() {
    // The flag keeps the notice to one showing even if the dialog is run again.
    if (m_gone > 0 && !m_goneTold) {
        m_goneTold = true;
        ShowMessageBox(this, FormatMessageText(&SMessageTexts::TradeBatEditTradesGone, {m_gone}), windowTitle(),
                       EMsgButtons::Ok, EMsgIcon::Information);
    }
    return QDialog::exec();
}

void CTradeBatEditMainDlg::CopyExpressFields(const std::vector<CTradeInfo>& source, std::vector<CTradeInfo>& target) {
    // resize keeps the elements already there, so copying into m_working replaces three fields and
    // leaves the rest of each trade alone. A newly added element has only these three fields
    // filled.
    target.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        target[i].company_code = source[i].company_code;
        target[i].company_name = source[i].company_name;
        target[i].out_sid = source[i].out_sid;
    }
}

void CTradeBatEditMainDlg::OnPreview() {
    std::vector<CTradeInfo> applied;
    // The numbers are assigned on a copy, so an exception from the assignment leaves m_working and
    // the list as they were.
    CopyExpressFields(m_working, applied);
    const QString company = m_page->CompanyName();
    if (m_page->IsMerged())
        AssignWaybillNumbersMerged(m_store, applied, company, m_page->Numbers(), m_page->Grouping(), m_rowIds);
    else
        AssignWaybillNumbersSingly(m_store, applied, company, m_page->Numbers());
    // Without a start number there are no numbers to hand out: the trades keep theirs and take the company.
    if (m_page->StartNumber().isEmpty())
        for (size_t i = 0; i < applied.size(); ++i)
            applied[i].out_sid = m_working[i].out_sid;
    // Only the logistics fields come back; the full trades in m_working are what the save passes
    // on.
    CopyExpressFields(applied, m_working);
    for (int row = 0; row < m_list->topLevelItemCount() && size_t(row) < m_working.size(); ++row)
        m_list->topLevelItem(row)->setText(kModifiedColumn, TradeExpressValue(m_working[size_t(row)]));
}

void CTradeBatEditMainDlg::OnReset() {
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        m_list->topLevelItem(row)->setText(kModifiedColumn, QString());
    CopyExpressFields(m_initial, m_working);
    m_page->ResetControls();
}

void CTradeBatEditMainDlg::OnSave() {
    const CWaitCursor wait;
    try {
        // Inputs changed since the last preview, or never previewed, still reach the saved trades
        // this way. It sits inside the try because assigning numbers also uses the store.
        OnPreview();
        STradeBatchEdit edit;
        edit.rowIds = m_rowIds;
        edit.trades = m_working;
        edit.merged = m_page->IsMerged();
        edit.grouping = m_page->Grouping();
        SaveTradeBatchEdit(m_store, edit);
    } catch (const CXException& failure) {
        // Another program or a long write holds the store: nothing was saved, the dialog stays with the edits.
        if (!sqlite3xx::IsBusyFailure(failure))
            throw;
        ShowMessageBox(this, GetMainLanguage()->Messages.TradeStoreBusy, windowTitle(), EMsgButtons::Ok,
                       EMsgIcon::Warning);
        return;
    }
    // Reached only after the write returned; a busy store returns above, and other failures leave
    // as exceptions without accepting.
    accept();
}

void CTradeBatEditMainDlg::ShowCount() {
    m_count->setText(m_page->CountText());
    m_count->setStyleSheet(m_page->IsMerged() ? QStringLiteral("color: rgb(0, 0, 255);") : QString());
}

QString CTradeBatEditMainDlg::CountText() const { return m_count->text(); }
// Reads the colour back from the style sheet, so the text searched for must match the one
// ShowCount sets.
bool CTradeBatEditMainDlg::IsCountBlue() const { return m_count->styleSheet().contains(QStringLiteral("0, 0, 255")); }

QPushButton* CTradeBatEditMainDlg::Button(int id) const {
    switch (id) {
    case kPreviewButtonId:
        return m_preview;
    case kResetButtonId:
        return m_reset;
    case kSaveButtonId:
        return m_save;
    // The cancel button has no member, so its id gives null like an unknown one.
    default:
        return nullptr;
    }
}
