/*
 * Shows the delivery-note content choices, starting from the stored settings, and writes them back
 * when the owner asks. The constructor copies the "Invoice" section into the dialog's members,
 * builds the controls, and only then fills and connects them. After that the members hold the
 * state: a picked font size goes into them at once, while the checks and the title are read back
 * only on OK. Three lists share one order, the value enum, the check box table and the flag table,
 * so a single index links a box, its value and its stored flag.
 */
#include "printing/widgets/InvoicePrintDlgExSettings.h"

#include "common/MainLanguage.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"
#include "printing/PrintConfiguration.h"
#include "printing/PrintItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// The check boxes in the order of the dialog's values: control id, text, and where they stand.
struct SCheckControl {
    int id;
    const char* text;
    int x;
    int y;
};
// Entry i belongs to value i of EValue and to kInvoiceFlags[i]: index 5 is box 1499, kBuyerNick
// and isDisplayBuyerNickName_. A new choice needs an entry at the same place in all three, since
// the loops run up to kValueCount.
constexpr SCheckControl kCheckControls[] = {
    {1142, "发货单标题", 25, 32},   {1514, "显示页码", 25, 62},  {1213, "交易订单号", 25, 122},
    {1181, "发货时间", 160, 122},   {1498, "买家姓名", 25, 182}, {1499, "买家会员名", 160, 182},
    {1500, "买家手机号", 295, 182}, {1501, "买家电话", 25, 207}, {1502, "买家地址", 160, 207},
    {1503, "买家留言", 295, 207},   {1504, "卖家姓名", 25, 267}, {1505, "卖家会员名", 160, 267},
    {1506, "卖家手机号", 295, 267}, {1507, "卖家电话", 25, 292}, {1508, "卖家店铺名", 160, 292},
    {1509, "卖家备注", 295, 292},
};

struct SGroupControl {
    int id;
    const char* text;
    QRect rect;
};
// The frames use the same dialog coordinates as the controls they surround, so moving one means
// moving both. The order boxes at y 122 with height 22 end at 144, inside the frame from 100 to
// 152.
const SGroupControl kGroups[] = {
    {1601, "标题与页码", QRect(10, 8, 420, 84)},
    {1602, "订单信息", QRect(10, 100, 420, 52)},
    {1603, "买家信息", QRect(10, 160, 420, 77)},
    {1604, "卖家信息", QRect(10, 245, 420, 77)},
    {1605, "字体大小设置与预览", QRect(10, 330, 420, 112)},
};

// The stored flags of the "Invoice" section in the order of the dialog's values; the seventh, the buyer's
// member name, is the dialog's own choice and leaves ToIDSelect alone.
using InvoiceFlag = int32_t CPrintConfiguration::SInvoice::*;
// Pointers to members let the constructor load and SaveToPrintConfiguration store through the same
// table, so the two directions cannot drift apart.
constexpr InvoiceFlag kInvoiceFlags[] = {
    &CPrintConfiguration::SInvoice::isDisplayDocTitle_, &CPrintConfiguration::SInvoice::isDisplayPageNumber_,
    &CPrintConfiguration::SInvoice::OrderNumSelect,     &CPrintConfiguration::SInvoice::SendDateSelect,
    &CPrintConfiguration::SInvoice::ToNameSelect,       &CPrintConfiguration::SInvoice::isDisplayBuyerNickName_,
    &CPrintConfiguration::SInvoice::ToMobileSelect,     &CPrintConfiguration::SInvoice::ToTelSelect,
    &CPrintConfiguration::SInvoice::ToAddrSelect,       &CPrintConfiguration::SInvoice::LeaveWordSelect,
    &CPrintConfiguration::SInvoice::FromNameSelect,     &CPrintConfiguration::SInvoice::FromIDSelect,
    &CPrintConfiguration::SInvoice::FromMobileSelect,   &CPrintConfiguration::SInvoice::FromTelSelect,
    &CPrintConfiguration::SInvoice::FromShopNameSelect, &CPrintConfiguration::SInvoice::RemarksSelect,
};

// Only the combo changes here. A stored size that is not offered leaves the combo without a
// selection, but the member keeps it, so it is saved back unchanged unless the seller picks
// another.
void SelectSize(QComboBox* combo, int points) {
    // The first size that begins with the number's text, as a list box finds it; none for a size not
    // in the list.
    combo->setCurrentIndex(combo->findText(QString::number(points), Qt::MatchStartsWith));
}

}  // namespace

CInvoicePrintDlgExSettings::CInvoicePrintDlgExSettings(QWidget* parent) : QDialog(parent) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("打印内容设置"));
    // The reference below points into this object, so the pointer is held for as long as the
    // section is read.
    const ref_ptr<CPrintConfiguration> settings = CAutoLoadConfigIni<CPrintConfiguration>::instance().Get();
    const CPrintConfiguration::SInvoice& invoice = settings->Invoice;
    for (int i = 0; i < kValueCount; ++i)
        m_values[i] = invoice.*kInvoiceFlags[i];
    m_docTitle = invoice.strDocTitle_;
    // The fallback goes into the member itself, so after OK and a save the catalogue's title is
    // stored as the seller's own unless it was edited.
    if (m_docTitle.isEmpty())
        m_docTitle = GetMainLanguage()->Strings.StrInvoiceTitile;
    m_titleFontSize = invoice.titleFontSize_;
    m_contentFontSize = invoice.contentFontSize_;

    BuildControls();
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    // Needs the finished controls, because it finds them by id.
    ApplyDialogTexts(this, catalogue->InvoicePrintDlgExSettings, m_font);
    // Set before WriteControls fills the edit, so a stored title longer than 50 characters is cut
    // when shown, and OK reads back the cut text.
    m_titleEdit->setMaxLength(kTitleMaxLength);
    for (const char* size : kInvoiceFontSizes) {
        m_titleSize->addItem(QString::fromLatin1(size));
        m_contentSize->addItem(QString::fromLatin1(size));
    }
    SelectSize(m_titleSize, m_titleFontSize);
    SelectSize(m_contentSize, m_contentFontSize);
    WriteControls();
    // setChecked does not emit clicked, so the title controls get their first enabled state from
    // this direct call.
    OnShowTitleClicked();
    UpdateSample(m_titleSample, m_titleFontSize);
    UpdateSample(m_contentSample, m_contentFontSize);
    // clicked and activated follow the user's actions, not setChecked or setCurrentIndex. Filling
    // the controls from code therefore never overwrites a stored size.
    connect(m_checks[kShowTitle], &QCheckBox::clicked, this, &CInvoicePrintDlgExSettings::OnShowTitleClicked);
    connect(m_titleSize, &QComboBox::activated, this, &CInvoicePrintDlgExSettings::OnTitleSizeChanged);
    connect(m_contentSize, &QComboBox::activated, this, &CInvoicePrintDlgExSettings::OnContentSizeChanged);
}

CInvoicePrintDlgExSettings::~CInvoicePrintDlgExSettings() = default;

void CInvoicePrintDlgExSettings::BuildControls() {
    InstallPrintFontSubstitutions();
    // Every control is a child of the dialog itself, the group boxes only frame them, so the catalogue's
    // texts reach each by its id.
    for (const SGroupControl& group : kGroups) {
        auto* box = new QGroupBox(QString::fromUtf8(group.text), this);
        SetControlId(box, group.id);
        box->setGeometry(group.rect);
        // Keeps the frame beneath its sibling controls, so it neither covers them nor takes their
        // clicks.
        box->lower();
    }
    for (int i = 0; i < kValueCount; ++i) {
        const SCheckControl& control = kCheckControls[i];
        m_checks[i] = new QCheckBox(QString::fromUtf8(control.text), this);
        SetControlId(m_checks[i], control.id);
        m_checks[i]->setGeometry(control.x, control.y, 130, 22);
    }
    m_titleEdit = new QLineEdit(this);
    SetControlId(m_titleEdit, kTitleEditId);
    m_titleEdit->setGeometry(160, 30, 255, 24);

    auto* titleLabel = new QLabel(QStringLiteral("标题字体大小："), this);
    SetControlId(titleLabel, 1606);
    titleLabel->setGeometry(25, 358, 110, 22);
    m_titleSize = new QComboBox(this);
    SetControlId(m_titleSize, kTitleSizeId);
    m_titleSize->setGeometry(135, 356, 70, 26);
    m_titleSample = new QLabel(this);
    SetControlId(m_titleSample, kTitleSampleId);
    m_titleSample->setGeometry(215, 346, 205, 44);

    auto* contentLabel = new QLabel(QStringLiteral("内容字体大小："), this);
    SetControlId(contentLabel, 1607);
    contentLabel->setGeometry(25, 404, 110, 22);
    m_contentSize = new QComboBox(this);
    SetControlId(m_contentSize, kContentSizeId);
    m_contentSize->setGeometry(135, 402, 70, 26);
    m_contentSample = new QLabel(this);
    SetControlId(m_contentSample, kContentSampleId);
    m_contentSample->setGeometry(215, 394, 205, 44);
    for (QLabel* sample : {m_titleSample, m_contentSample}) {
        sample->setAlignment(Qt::AlignCenter);
        sample->setText(GetMainLanguage()->Strings.StrSettingTitle);
    }

    const SChooserButtons buttons = MakeChooserButtons(*this, QStringLiteral("确定"), 1, QStringLiteral("取消"), 2);
    // Only the row goes; both buttons live on and are placed by hand next.
    delete buttons.row;  // this dialog places its controls by position
    buttons.ok->setGeometry(250, 454, 85, 28);
    buttons.cancel->setGeometry(345, 454, 85, 28);
    setFixedSize(440, 494);
}

// Searches the check box table, so the ids of other controls, such as the title edit's 1515, give
// null.
QCheckBox* CInvoicePrintDlgExSettings::GetCheck(int controlId) const {
    for (int i = 0; i < kValueCount; ++i)
        if (kCheckControls[i].id == controlId)
            return m_checks[i];
    return nullptr;
}

void CInvoicePrintDlgExSettings::WriteControls() {
    for (int i = 0; i < kValueCount; ++i)
        m_checks[i]->setChecked(m_values[i] != 0);
    m_titleEdit->setText(m_docTitle);
}

// The font sizes are absent here because their change slots have already taken them. Any nonzero
// stored flag comes back as exactly 1.
void CInvoicePrintDlgExSettings::ReadControls() {
    for (int i = 0; i < kValueCount; ++i)
        m_values[i] = m_checks[i]->isChecked() ? 1 : 0;
    m_docTitle = m_titleEdit->text();
}

// The controls are read before the base class closes the dialog and signals acceptance, so whoever
// reacts to that already sees the new values. Cancel does not come through here and leaves the
// checks and title as loaded.
void CInvoicePrintDlgExSettings::accept() {
    ReadControls();
    QDialog::accept();
}

// A hidden title only disables its controls. The text stays in the edit and is still saved,
// although GetDocTitle then returns an empty string.
void CInvoicePrintDlgExSettings::OnShowTitleClicked() {
    const bool shown = m_checks[kShowTitle]->isChecked();
    m_titleSize->setEnabled(shown);
    m_titleEdit->setEnabled(shown);
}

// The size comes from the item's text, not its position: index 5 is "14" and gives 14 points.
void CInvoicePrintDlgExSettings::OnTitleSizeChanged(int index) {
    m_titleFontSize = m_titleSize->itemText(index).toInt();
    UpdateSample(m_titleSample, m_titleFontSize);
}

void CInvoicePrintDlgExSettings::OnContentSizeChanged(int index) {
    m_contentFontSize = m_contentSize->itemText(index).toInt();
    UpdateSample(m_contentSample, m_contentFontSize);
}

void CInvoicePrintDlgExSettings::UpdateSample(QLabel* sample, int points) {
    QFont font;
    font.setFamilies({QStringLiteral("宋体")});
    // A point is 1/72 inch, so 12 points at 96 dpi give 16 pixels and 10 points give 13.33,
    // rounded to 13. The lower bound of 1 is there because QFont rejects a pixel size of zero or
    // less.
    font.setPixelSize(std::max(1, int(std::lround(points * double(sample->logicalDpiY()) / 72))));
    font.setWeight(QFont::Normal);
    sample->setFont(font);
}

// Call it after OK, since until then the members still hold the loaded checks and title. The
// changes go into a full copy of the settings, so whatever this dialog does not edit carries over.
bool CInvoicePrintDlgExSettings::SaveToPrintConfiguration() {
    CAutoLoadConfigIni<CPrintConfiguration>& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    auto* settings = new CPrintConfiguration(*holder.Get());
    CPrintConfiguration::SInvoice& invoice = settings->Invoice;
    for (int i = 0; i < kValueCount; ++i)
        invoice.*kInvoiceFlags[i] = m_values[i];
    invoice.strDocTitle_ = m_docTitle;
    invoice.contentFontSize_ = m_contentFontSize;
    invoice.titleFontSize_ = m_titleFontSize;
    // The copy replaces the current settings before the file is written. A false result therefore
    // concerns only the file: the new choices already apply in the running program.
    holder.Reset(settings);
    return holder.SaveToFile(GetPrintIniPath());
}
