/*
 * Shows one trade's shipping details in a form and writes the edits back to the store or replaces
 * the trade with a freshly fetched copy. ShowTrade remembers the row id and trade and fills the
 * boxes; Save and Redownload act on what it remembered and do nothing while the row id is
 * negative. Rows of the company box run parallel to m_companies, and the chosen company together
 * with the trade's type decides whether the waybill box is open. The page never touches the trade
 * lists itself: its signals tell the listeners when to read them again.
 */
#include "TradeManager/widgets/TradeShippingPage.h"

#include "TradeManager/TradeShippingSave.h"
#include "TradeManager/widgets/TradeStoreBusy.h"
#include "app/core/TradeGrouping.h"
#include "app/core/WebKissTrades.h"
#include "app/widgets/AnimateZoomRect.h"
#include "common/MainLanguage.h"
#include "common/ServiceHooks.h"
#include "common/ServiceResult.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowScrollBars.h"
#include "common/widgets/WindowTexts.h"
#include "database/TradeDB.h"
#include "dbcommon/Sqlite3Database.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <iterator>

namespace {

constexpr int kZoomStepMs = 20;
// The controls are placed at this size and SetDesignSize gets the same one; if the two differed,
// scrolling would cover an area other than the one the controls occupy.
constexpr int kDesignWidth = 820;
constexpr int kDesignHeight = 320;

bool IsCodTrade(const CTradeInfo& trade) {
    return trade.type.compare(QString::fromUtf16(trade_type::kCod), Qt::CaseInsensitive) == 0;
}

}  // namespace

CTradeShippingPage::CTradeShippingPage(CTradeDB& store, const CRegionTable& regions, QWidget* parent)
    : CPropertyPageScrollable(parent), m_store(store), m_regions(regions) {
    SetControlId(this, kDialogId);
    m_company = new QComboBox(this);
    SetControlId(m_company, kCompanyId);
    // Each editable box is entered in m_edits under its control id, which is how SetEditable,
    // ClearFields and Save reach it. A limit of 0 leaves Qt's own default maximum length in force.
    auto edit = [this](int id, int limit) {
        auto* e = new QLineEdit(this);
        SetControlId(e, id);
        if (limit > 0)
            e->setMaxLength(limit);
        m_edits[id] = e;
        return e;
    };
    edit(kWaybillId, kWaybillNumberMaxLength);
    edit(kNameId, 50);
    edit(kZipId, 50);
    edit(kMobileId, 50);
    edit(kPhoneId, 50);
    edit(kStateId, 0);
    edit(kCityId, 0);
    edit(kDistrictId, 0);
    edit(kAddressId, 50);
    edit(kCompanyNameId, 500);
    edit(kUser1Id, 500);
    edit(kUser2Id, 500);
    edit(kNoteId, 140);
    // The invoice box stays out of m_edits, so SetEditable never disables it and Save never
    // collects it; the same holds for the two memo boxes below.
    m_invoice = new QLineEdit(this);
    SetControlId(m_invoice, kInvoiceId);
    m_invoice->setReadOnly(true);
    auto memo = [this](int id) {
        auto* e = new QPlainTextEdit(this);
        SetControlId(e, id);
        e->setReadOnly(true);
        e->setMaximumHeight(48);
        return e;
    };
    m_buyerMessage = memo(kBuyerMessageId);
    m_sellerMemo = memo(kSellerMemoId);
    m_save = new QPushButton(QStringLiteral("保存修改"), this);
    SetControlId(m_save, kSaveId);
    m_redownload = new QPushButton(QStringLiteral("重新下载此订单"), this);
    SetControlId(m_redownload, kRedownloadId);

    auto* grid = new QGridLayout(this);
    // The page's own scroll bars stand along its right and bottom edges, over whatever lies there: the
    // controls keep clear of them, as anchoring keeps these margins at every width.
    const int bar = ScrollBarExtent(this);
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    grid->setContentsMargins(margin, margin, margin + bar, margin + bar);
    auto label = [this](const char16_t* text) { return new QLabel(QString::fromUtf16(text), this); };
    grid->addWidget(label(u"快递公司："), 0, 0);
    grid->addWidget(m_company, 0, 1);
    grid->addWidget(label(u"运单号："), 0, 2);
    grid->addWidget(m_edits[kWaybillId], 0, 3);
    grid->addWidget(label(u"姓名："), 1, 0);
    grid->addWidget(m_edits[kNameId], 1, 1);
    grid->addWidget(label(u"邮编："), 1, 2);
    grid->addWidget(m_edits[kZipId], 1, 3);
    grid->addWidget(label(u"手机："), 2, 0);
    grid->addWidget(m_edits[kMobileId], 2, 1);
    grid->addWidget(label(u"电话："), 2, 2);
    grid->addWidget(m_edits[kPhoneId], 2, 3);
    auto* region = new QHBoxLayout;
    region->addWidget(m_edits[kStateId]);
    region->addWidget(m_edits[kCityId]);
    region->addWidget(m_edits[kDistrictId]);
    grid->addWidget(label(u"所在地区："), 3, 0);
    grid->addLayout(region, 3, 1, 1, 3);
    grid->addWidget(label(u"街道地址："), 4, 0);
    grid->addWidget(m_edits[kAddressId], 4, 1, 1, 3);
    grid->addWidget(label(u"单位："), 5, 0);
    grid->addWidget(m_edits[kCompanyNameId], 5, 1);
    grid->addWidget(label(u"发票抬头："), 5, 2);
    grid->addWidget(m_invoice, 5, 3);
    grid->addWidget(label(u"自定义1："), 6, 0);
    grid->addWidget(m_edits[kUser1Id], 6, 1);
    grid->addWidget(label(u"自定义2："), 6, 2);
    grid->addWidget(m_edits[kUser2Id], 6, 3);
    grid->addWidget(label(u"便签："), 7, 0);
    grid->addWidget(m_edits[kNoteId], 7, 1, 1, 3);
    grid->addWidget(label(u"买家留言："), 8, 0);
    grid->addWidget(m_buyerMessage, 8, 1);
    grid->addWidget(label(u"卖家备注："), 8, 2);
    grid->addWidget(m_sellerMemo, 8, 3);
    // The buttons stand at the top right, beside the logistics fields: the pane under the trade lists is
    // lower than the page, and buttons under the last row would be out of sight at the window's size.
    grid->addWidget(m_save, 0, 4);
    grid->addWidget(m_redownload, 1, 4);

    // Tab goes through the form as it reads, row by row; the invoice box, made after the edits, would
    // otherwise come after the note below it.
    SetTabChain({m_company, m_edits[kWaybillId], m_save, m_edits[kNameId], m_edits[kZipId], m_redownload,
                 m_edits[kMobileId], m_edits[kPhoneId], m_edits[kStateId], m_edits[kCityId], m_edits[kDistrictId],
                 m_edits[kAddressId], m_edits[kCompanyNameId], m_invoice, m_edits[kUser1Id], m_edits[kUser2Id],
                 m_edits[kNoteId], m_buyerMessage, m_sellerMemo});

    // Qt emits activated only when the user picks a row, not on setCurrentIndex, so
    // SelectCompanyByCode has to call OnCompanyChanged itself.
    connect(m_company, &QComboBox::activated, this, &CTradeShippingPage::OnCompanyChanged);
    connect(m_save, &QPushButton::clicked, this, &CTradeShippingPage::Save);
    connect(m_redownload, &QPushButton::clicked, this, &CTradeShippingPage::Redownload);

    // The controls are laid out once at the design size; from then on the page's anchoring moves them.
    resize(kDesignWidth, kDesignHeight);
    // Activating places the controls at once instead of at the next layout event. Deleting the
    // grid afterwards is harmless to them, since they are children of the page and keep their
    // geometry; without the deletion the grid would move them again on each resize.
    grid->activate();
    delete grid;
    FillCompanies();
    ClearFields();
    RegisterChildControls();
    // The pane under the lists may be lower than the page when the page first shows: it scrolls then,
    // over the size its controls were placed for.
    SetDesignSize(QSize(kDesignWidth, kDesignHeight));
    // The caption is the page's tab text; the catalogue's "Title" replaces it.
    setWindowTitle(QStringLiteral("物流信息"));
    const auto catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue->TradeShippingPage, m_font);
}

// Knows three ids only: any id other than the invoice's or the buyer message's answers with the
// seller memo.
QString CTradeShippingPage::ReadOnlyText(int id) const {
    if (id == kInvoiceId)
        return m_invoice->text();
    return (id == kBuyerMessageId ? m_buyerMessage : m_sellerMemo)->toPlainText();
}

void CTradeShippingPage::FillCompanies() {
    // Read into a local list, so a step that fails halfway leaves m_companies and the box as they
    // were and still matching each other.
    std::vector<LogisticsCompanyRecord> companies;
    // A busy store keeps the list the page has.
    if (!RunTradeStoreStep(this, [&] { companies = ShippingCompanies(m_store); }))
        return;
    m_companies = std::move(companies);
    m_company->clear();
    // Row i of the box must stay m_companies[i], as SelectCompanyByCode and Save turn one into the
    // other by index; sorting or filtering only one of them would save the wrong company.
    for (const LogisticsCompanyRecord& company : m_companies)
        m_company->addItem(company.company_name);
    // Qt selects the first row when items go into an empty box, which would look like a choice
    // nobody made.
    m_company->setCurrentIndex(-1);
}

// This opens or closes the waybill box along with the rest, whatever the company or trade type, so
// a caller that enables the page must apply the waybill rule afterwards.
void CTradeShippingPage::SetEditable(bool enabled) {
    m_company->setEnabled(enabled);
    for (auto& [id, e] : m_edits)
        e->setEnabled(enabled);
    m_save->setEnabled(enabled);
    m_redownload->setEnabled(enabled);
}

void CTradeShippingPage::ClearFields() {
    SetEditable(false);
    m_company->setCurrentIndex(-1);
    for (auto& [id, e] : m_edits)
        e->clear();
    m_invoice->clear();
    m_buyerMessage->clear();
    m_sellerMemo->clear();
}

// The negative row id is what stops Save and Redownload, and the empty trade keeps
// OnCompanyChanged from judging by the type of the trade shown before.
void CTradeShippingPage::ClearTrade() {
    m_rowId = -1;
    m_trade = CTradeInfo();
    ClearFields();
}

// Codes are compared exactly and the first match wins. With an empty or unknown code nothing is
// selected and OnCompanyChanged does not run, so the waybill box keeps the state the caller gave
// it.
void CTradeShippingPage::SelectCompanyByCode(const QString& code) {
    m_company->setCurrentIndex(-1);
    if (code.isEmpty())
        return;
    for (size_t i = 0; i < m_companies.size(); ++i)
        if (m_companies[i].company_code == code) {
            m_company->setCurrentIndex(int(i));
            OnCompanyChanged();
            return;
        }
}

// Decides by the company name in the box and by m_trade, so m_trade must already be the trade on
// show. For a cash-on-delivery trade the waybill box is emptied and closed whichever company is
// picked.
void CTradeShippingPage::OnCompanyChanged() {
    const bool noWaybill =
        m_company->currentText().compare(QString::fromUtf16(kNoLogisticsCompanyName), Qt::CaseInsensitive) == 0 ||
        IsCodTrade(m_trade);
    if (noWaybill)
        m_edits[kWaybillId]->clear();
    m_edits[kWaybillId]->setEnabled(!noWaybill);
}

void CTradeShippingPage::ShowTrade(int64_t rowId, const CTradeInfo& trade) {
    m_rowId = rowId;
    // Set before any company is selected, because the selection runs OnCompanyChanged, which reads
    // the type from m_trade.
    m_trade = trade;
    if (trade.shipping == shipping_type::kVirtual) {
        // Selecting can open the waybill box, so disabling everything comes second here. The other
        // branch needs the reverse order: enable first, then let the selection close the waybill
        // box if the company takes no number.
        SelectCompanyByCode(QString::fromUtf16(kNoLogisticsCompanyCode));
        SetEditable(false);
        m_edits[kWaybillId]->setText(trade.out_sid);
        m_edits[kMobileId]->clear();
        m_edits[kPhoneId]->clear();
    } else {
        SetEditable(true);
        SelectCompanyByCode(trade.company_code);
        m_edits[kWaybillId]->setText(trade.out_sid);
        m_edits[kMobileId]->setText(trade.receiver_mobile);
        m_edits[kPhoneId]->setText(trade.receiver_phone);
    }
    m_edits[kNameId]->setText(trade.receiver_name);
    m_edits[kZipId]->setText(trade.receiver_zip);
    m_edits[kAddressId]->setText(trade.receiver_address);
    m_edits[kUser1Id]->setText(trade.user_define_1);
    m_edits[kUser2Id]->setText(trade.user_define_2);
    m_edits[kNoteId]->setText(trade.user_define_3);
    m_sellerMemo->setPlainText(trade.seller_memo);
    m_buyerMessage->setPlainText(trade.buyer_message);
    m_edits[kStateId]->setText(trade.receiver_state);
    m_edits[kCityId]->setText(trade.receiver_city);
    m_edits[kDistrictId]->setText(trade.receiver_distrinct);
    m_invoice->setText(trade.invoice_name);
    // The rule is applied again because the stored number has just been put into the box, and
    // because a trade with an empty or unknown company code never reached OnCompanyChanged.
    if (IsCodTrade(trade)) {
        m_edits[kWaybillId]->clear();
        m_edits[kWaybillId]->setEnabled(false);
    }
    m_edits[kCompanyNameId]->setText(trade.receiver_company);
}

void CTradeShippingPage::Save() {
    if (m_rowId < 0)
        return;
    // Starts from an empty record holding only what the page edits, not from a copy of m_trade;
    // SaveTradeShipping gets the row id separately to know which trade is meant.
    CTradeInfo edits;
    const int selected = m_company->currentIndex();
    // With no company selected the index is -1, and the company name and code stay as a new
    // CTradeInfo has them.
    if (selected >= 0 && size_t(selected) < m_companies.size()) {
        edits.company_name = m_companies[size_t(selected)].company_name;
        edits.company_code = m_companies[size_t(selected)].company_code;
    }
    QLineEdit* waybill = m_edits[kWaybillId];
    // The converted number goes back into the box first, so the seller sees exactly what is saved.
    // The trimmed texts in the loop below are handled the same way.
    waybill->setText(TypedWaybillNumber(waybill->text()));
    edits.out_sid = waybill->text();
    // Pairs each box with the trade member it fills. A new editable box needs a row here, or its
    // text is not saved; the waybill box is absent because its text has its own conversion above.
    const std::pair<int, QString CTradeInfo::*> columns[] = {
        {kNameId, &CTradeInfo::receiver_name},          {kZipId, &CTradeInfo::receiver_zip},
        {kMobileId, &CTradeInfo::receiver_mobile},      {kPhoneId, &CTradeInfo::receiver_phone},
        {kStateId, &CTradeInfo::receiver_state},        {kCityId, &CTradeInfo::receiver_city},
        {kDistrictId, &CTradeInfo::receiver_distrinct}, {kCompanyNameId, &CTradeInfo::receiver_company},
        {kAddressId, &CTradeInfo::receiver_address},    {kUser1Id, &CTradeInfo::user_define_1},
        {kUser2Id, &CTradeInfo::user_define_2},         {kNoteId, &CTradeInfo::user_define_3},
    };
    for (const auto& [id, member] : columns) {
        m_edits[id]->setText(m_edits[id]->text().trimmed());
        edits.*member = m_edits[id]->text();
    }
    bool saved = false;
    // Unlike RunTradeStoreStep, this shows the TradeStoreBusy text instead of TradeStoreReadBusy
    // and leaves TradeStoreBusyCount unchanged. A full disk or damaged store is not turned into a
    // message here but passes on to the caller.
    try {
        saved = SaveTradeShipping(m_store, m_regions, m_rowId, edits);
    } catch (const CXException& failure) {
        // Another program or a long write holds the store: nothing was saved and the edits stay on the page.
        if (!sqlite3xx::IsBusyFailure(failure))
            throw;
        ShowMessageBox(this, GetMainLanguage()->Messages.TradeStoreBusy, window()->windowTitle(), EMsgButtons::Ok,
                       EMsgIcon::Warning);
        return;
    }
    if (!saved) {
        // Another window deleted the trade while it was shown.
        ClearFields();
        // The signal goes out although nothing was written, so that the lists are read again and
        // can drop the missing trade.
        emit tradeSaved();
        return;
    }
    // The animation runs between the page's and the save button's screen rectangles, which mean
    // something only while the page is on screen.
    if (isVisible())
        AnimateZoomRect(QRect(mapToGlobal(QPoint(0, 0)), size()),
                        QRect(m_save->mapToGlobal(QPoint(0, 0)), m_save->size()), kZoomStepMs);
    emit tradeSaved();
}

void CTradeShippingPage::Redownload() {
    // The row id is tested first, so the session is not checked when there is no trade to fetch.
    if (m_rowId < 0 || !ValidateUserSession())
        return;
    const auto catalogue = GetMainLanguage();
    const QString tid = m_trade.tid;
    IWebKissTrades* service = GetWebKissTrades();
    CTradeInfo fetched;
    QString code;
    QString message;
    if (service)
        service->GetTradeFullInfo(tid, fetched, code, message);
    QString error;
    // The null test must come first: without a service, code and message are still empty and say
    // nothing about a result.
    if (!service || CheckServiceResult(error, code, message) != ServiceResultSuccess) {
        emit statusText(FormatStringText(*catalogue, &SStringTexts::OneTradeUpdateFail, {tid}));
        return;
    }
    // Reading the companies, preparing the trade and storing it form one step, so a busy store at
    // any of these points ends in one message. The companies come from the store, not from
    // m_companies, which may date from an earlier read.
    const bool stored = RunTradeStoreStep(this, [&] {
        std::vector<LogisticsCompanyRecord> companies;
        m_store.GetLogisticCompanyInfo(companies);
        PrepareDownloadedTrade(fetched, companies, m_regions);
        m_store.UpdateTradesExceptModified(fetched);
    });
    // RunTradeStoreStep has already told the seller why, so no status line is added and the list
    // is not read again.
    if (!stored)
        return;
    emit tradeReloaded();
    emit statusText(FormatStringText(*catalogue, &SStringTexts::OneTradeUpdateSuccess, {tid}));
}
