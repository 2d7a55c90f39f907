/*
 * Turns a start number and a step into the list of waybill numbers for a batch of trades and
 * previews it. SetUp must come first: it stores the trade count, builds the merge groups and fills
 * the company box. After that, each change of start number or mode rebuilds or blanks m_numbers,
 * and a change of step rebuilds it when there is a start number. The mode flag m_singly sets the
 * length of a rebuilt list through NumberCount, so 5 trades in 3 groups need 5 numbers singly and
 * 3 merged.
 */
#include "TradeManager/widgets/TradeBatEditExpressPage.h"

#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"
#include "database/TradeDB.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kLargestStep = 9;

}  // namespace

CTradeBatEditExpressPage::CTradeBatEditExpressPage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    SetControlId(this, kDialogId);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(QStringLiteral("快递公司："), this), 0, 0);
    m_company = new QComboBox(this);
    SetControlId(m_company, kCompanyId);
    grid->addWidget(m_company, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("开始运单号："), this), 1, 0);
    m_start = new QLineEdit(this);
    m_start->setMaxLength(kWaybillNumberMaxLength);
    SetControlId(m_start, kStartNumberId);
    grid->addWidget(m_start, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("运单号规则："), this), 2, 0);
    auto* stepRow = new QHBoxLayout();
    stepRow->addWidget(new QLabel(QStringLiteral("递增+"), this));
    m_step = new QComboBox(this);
    SetControlId(m_step, kStepId);
    for (int step = 1; step <= kLargestStep; ++step)
        m_step->addItem(QString::number(step));
    stepRow->addWidget(m_step);
    stepRow->addStretch(1);
    grid->addLayout(stepRow, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    m_singlyButton = new QRadioButton(QStringLiteral("逐条编辑"), this);
    SetControlId(m_singlyButton, kSinglyId);
    m_mergedButton = new QRadioButton(
        QStringLiteral("合并编辑 (买家会员名，收件人姓名，收件地址都相同时合并,用相同的物流信息)"), this);
    SetControlId(m_mergedButton, kMergedId);
    layout->addWidget(m_singlyButton);
    layout->addWidget(m_mergedButton);
    m_preview = new QPlainTextEdit(this);
    SetControlId(m_preview, kPreviewId);
    m_preview->setReadOnly(true);
    layout->addWidget(m_preview, 1);
    m_filteredLabel = new QLabel(this);
    SetControlId(m_filteredLabel, kFilteredId);
    m_filteredLabel->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    m_filteredLabel->hide();
    layout->addWidget(m_filteredLabel);

    // Connected only after the step box has been filled, so adding its items calls no handler.
    connect(m_start, &QLineEdit::textChanged, this, &CTradeBatEditExpressPage::OnStartChanged);
    connect(m_step, &QComboBox::currentIndexChanged, this, &CTradeBatEditExpressPage::OnStepChanged);
    // The clicked signal comes from the user's action and not from setChecked, so SetMerged and
    // SetUp can set the buttons without calling SetMerged again.
    connect(m_singlyButton, &QRadioButton::clicked, this, [this] { SetMerged(false); });
    connect(m_mergedButton, &QRadioButton::clicked, this, [this] { SetMerged(true); });
    ApplyDialogTexts(this, GetMainLanguage()->TradeBatEditExpressDlg, m_font);
    SetCaption(GetMainLanguage()->Strings.ExpressBatEditTitle);
}

CTradeBatEditExpressPage::~CTradeBatEditExpressPage() = default;

void CTradeBatEditExpressPage::SetUp(CTradeDB& store, const std::vector<int64_t>& rowIds,
                                     const QString& firstCompanyName, int32_t filtered, int32_t tradeCount) {
    m_filtered = filtered;
    m_tradeCount = tradeCount;
    // The groups must be ready before NumberCount or CountText is used in merged mode, as both
    // take their size from them.
    GroupTradesMerged(store, rowIds, m_grouping);
    m_numbers.clear();
    for (int32_t i = 0; i < tradeCount; ++i)
        m_numbers << QString();
    if (m_filtered > 0) {
        m_filteredLabel->setText(FormatStringText(&SStringTexts::VirtualGoodsIgnoredCount, {m_filtered}));
        m_filteredLabel->show();
    }
    m_company->clear();
    if (tradeCount > 0) {
        std::vector<LogisticsCompanyRecord> companies;
        store.GetLogisticCompanyInfo(companies);
        int chosen = -1;
        for (const LogisticsCompanyRecord& company : companies) {
            m_company->addItem(company.company_name);
            if (company.company_name == firstCompanyName)
                chosen = m_company->count() - 1;
        }
        // Without a match the last company is chosen: with 4 companies and an unknown name, index
        // 3. If several entries carry the name, the last of them wins. With no companies the index
        // is -1, which CompanyName reports as an empty string.
        m_company->setCurrentIndex(chosen >= 0 ? chosen : m_company->count() - 1);
    }
    m_step->setCurrentIndex(0);
    // The flag and the buttons are set directly rather than through SetMerged, so no modeChanged
    // is emitted here.
    m_singly = false;
    m_mergedButton->setChecked(true);
    m_singlyButton->setChecked(false);
    ResetControls();
}

void CTradeBatEditExpressPage::ResetControls() {
    // Clearing a field that holds text fires textChanged, and OnStartChanged then blanks the
    // numbers and notifies. A field that is already empty fires nothing.
    m_start->clear();
    m_preview->clear();
}

void CTradeBatEditExpressPage::SetMerged(bool merged) {
    m_singly = !merged;
    m_singlyButton->setChecked(!merged);
    m_mergedButton->setChecked(merged);
    // Without a start number there is nothing to preview: the numbers stay empty, as many as the mode needs.
    if (CleanStart().isEmpty()) {
        // The list is rebuilt because its length depends on the mode: going from merged to singly
        // with 5 trades in 3 groups takes it from 3 empty entries to 5.
        m_numbers.clear();
        for (int32_t i = 0; i < NumberCount(); ++i)
            m_numbers << QString();
    } else {
        RefreshPreview();
    }
    // Sent after the numbers match the new mode, so a listener that reads Numbers or CountText
    // sees consistent values.
    emit modeChanged();
    NotifyChanged();
}

int32_t CTradeBatEditExpressPage::NumberCount() const { return m_singly ? m_tradeCount : int32_t(m_grouping.size()); }

QString CTradeBatEditExpressPage::CleanStart() const { return TypedWaybillNumber(m_start->text()); }

void CTradeBatEditExpressPage::OnStartChanged() {
    // The cleaned text decides, not the raw one: input of which nothing remains after cleaning
    // counts as no start number.
    if (!CleanStart().isEmpty()) {
        RefreshPreview();
    } else {
        m_preview->clear();
        // Each entry is blanked but the list keeps its length, so positions in it still stand for
        // the same trades or groups.
        for (QString& number : m_numbers)
            number.clear();
    }
    NotifyChanged();
}

void CTradeBatEditExpressPage::OnStepChanged() {
    // With no start number the entries are blank whatever the step is; the new step is read when a
    // number is typed.
    if (!CleanStart().isEmpty())
        RefreshPreview();
}

void CTradeBatEditExpressPage::RefreshPreview() {
    // The whole list is generated anew from the current start, step and mode, so nothing from an
    // earlier setting has to be adjusted.
    GenerateWaybillNumbers(CleanStart(), m_step->currentText(), NumberCount(), m_numbers);
    QString text;
    // One number per line in list order; the last line ends with a line break too.
    for (const QString& number : m_numbers)
        text += number + u'\n';
    m_preview->setPlainText(text);
}

QString CTradeBatEditExpressPage::CompanyName() const {
    return m_company->currentIndex() >= 0 ? m_company->currentText() : QString();
}
QString CTradeBatEditExpressPage::StartNumber() const { return CleanStart(); }
QString CTradeBatEditExpressPage::PreviewText() const { return m_preview->toPlainText(); }

QString CTradeBatEditExpressPage::CountText() const {
    // The figure equals NumberCount in both modes; only the wording differs, trades in one and
    // groups left after merging in the other.
    return m_singly ? FormatStringText(&SStringTexts::CurTradeBatEditCount, {m_tradeCount})
                    : FormatStringText(&SStringTexts::AfterMergeTradeCount, {int32_t(m_grouping.size())});
}
