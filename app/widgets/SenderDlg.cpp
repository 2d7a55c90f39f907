/*
 * Builds the sender form in code, fills it from the user's settings and the region table, and
 * carries the edits back into those settings on OK. The constructor creates the controls, lays
 * them out in rows, connects the signals, and only then calls LoadFields(), which uses them all.
 * Cities and counties are looked up by the indexes chosen in the boxes above them, so the region
 * boxes are refilled from the province down. accept() passes through Validate(), changes the live
 * settings, then saves; a failed save puts the former sender details back.
 */
#include "app/widgets/SenderDlg.h"

#include "app/core/RegionTable.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "common/MainLanguage.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/HeldKeys.h"
#include "common/widgets/WindowTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kRowName = 0;

QLabel* RedLabel(QWidget* parent, int id) {
    auto* label = new QLabel(parent);
    SetControlId(label, id);
    label->setStyleSheet(QStringLiteral("color: rgb(255,0,0); background: transparent;"));
    // Wrapping lets a long message run over several lines instead of widening the dialog.
    label->setWordWrap(true);
    return label;
}

QLabel* Mark(QWidget* parent, const QString& text = QStringLiteral("*")) {
    auto* mark = new QLabel(text, parent);
    mark->setStyleSheet(QStringLiteral("color: rgb(255,0,0); background: transparent;"));
    return mark;
}

// What marks the mobile and the telephone rows: neither is required alone, one of the two is.
const QString kEitherMark = QStringLiteral("* 二选一");

// The combo's item equal to `name`, else the first.
void SelectByName(QComboBox* combo, const QString& name) {
    // findText() gives -1 when no item matches; the next line turns that into the first item, or
    // into "nothing selected" when the combo is empty.
    const int index = combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

}  // namespace

// The user and the region table are kept by reference, so both must outlive the dialog. The
// controls belong to the dialog or to a host widget inside it and are deleted with it, so the raw
// pointers held here need no cleanup.
CSenderDlg::CSenderDlg(ILoginedUser& user, const CRegionTable& regions, QWidget* parent)
    : QDialog(parent), m_user(user), m_regions(regions) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("发件人信息"));
    // It opens from a menu's or a window's Enter, which may still be held: its repeats would press OK.
    GuardAgainstHeldKeys(this);

    auto edit = [this](int id, int limit) {
        auto* e = new QLineEdit(this);
        SetControlId(e, id);
        // The limit holds for text set by LoadFields() as well as for typing: a longer stored
        // value is cut to it.
        e->setMaxLength(limit);
        return e;
    };
    // Edits that are addressed by field go into the map, from which Validate() finds the one to
    // focus; company and origin have members of their own.
    m_edits[ESenderField::Name] = edit(1387, sender_limit::kName);
    m_company = edit(1322, sender_limit::kCompany);
    // Tab follows the form from top to bottom, and Qt's tab order is the order of creation: the region
    // boxes come between the company and the zip, as they stand.
    auto combo = [this](int id) {
        auto* c = new QComboBox(this);
        SetControlId(c, id);
        return c;
    };
    m_province = combo(kProvinceId);
    m_city = combo(kCityId);
    m_county = combo(kCountyId);
    m_edits[ESenderField::Zip] = edit(1323, sender_limit::kZip);
    m_edits[ESenderField::Street] = edit(1376, sender_limit::kStreet);
    m_origin = edit(1377, sender_limit::kOrigin);
    m_edits[ESenderField::Mobile] = edit(1381, sender_limit::kMobile);
    m_edits[ESenderField::Code] = edit(1378, sender_limit::kCode);
    m_edits[ESenderField::Number] = edit(1379, sender_limit::kNumber);
    m_edits[ESenderField::Branch] = edit(1380, sender_limit::kBranch);
    m_edits[ESenderField::Custom1] = edit(1384, sender_limit::kCustom);
    m_edits[ESenderField::Custom2] = edit(1385, sender_limit::kCustom);
    m_edits[ESenderField::Custom3] = edit(1386, sender_limit::kCustom);
    m_prompt = RedLabel(this, kPromptId);
    m_error = RedLabel(this, kErrorId);

    auto* grid = new QGridLayout;
    int row = kRowName;
    enum class ERequired { No, Yes, OneOfTwo };
    // Adds one form line: label, field and, where required, a mark in the third column. The row
    // counter is captured by reference, so the order of the calls is the order of the lines.
    auto addRow = [&](const QString& label, QWidget* field, ERequired required) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(field, row, 1);
        if (required == ERequired::Yes) {
            grid->addWidget(Mark(this), row, 2);
        } else if (required == ERequired::OneOfTwo) {
            QLabel* mark = Mark(this, kEitherMark);
            mark->setToolTip(GetMainLanguage()->Strings.SenderDlgAllEmptyErr);
            // Two rows ask for this mark, the mobile first and the telephone second, so the vector
            // ends up with two labels in that order.
            m_eitherMarks.push_back(mark);
            grid->addWidget(mark, row, 2);
        }
        ++row;
    };
    addRow(QStringLiteral("姓        名："), m_edits[ESenderField::Name], ERequired::Yes);
    addRow(QStringLiteral("单位名称："), m_company, ERequired::No);
    // A grid cell takes one widget, so the three region boxes share a host widget; the three
    // telephone edits below are grouped the same way.
    auto* region = new QWidget(this);
    auto* regionRow = new QHBoxLayout(region);
    regionRow->setContentsMargins(0, 0, 0, 0);
    regionRow->addWidget(m_province);
    regionRow->addWidget(m_city);
    regionRow->addWidget(m_county);
    addRow(QStringLiteral("所在地区："), region, ERequired::Yes);
    addRow(QStringLiteral("邮        编："), m_edits[ESenderField::Zip], ERequired::Yes);
    addRow(QStringLiteral("街道地址："), m_edits[ESenderField::Street], ERequired::Yes);
    addRow(QStringLiteral("始发地址："), m_origin, ERequired::No);
    addRow(QStringLiteral("手        机："), m_edits[ESenderField::Mobile], ERequired::OneOfTwo);
    auto* phone = new QWidget(this);
    auto* phoneRow = new QHBoxLayout(phone);
    phoneRow->setContentsMargins(0, 0, 0, 0);
    // The stretch factors 2, 3 and 2 share the width, giving the number the largest part. The
    // layout also makes the edits children of the host instead of the dialog; findChildren()
    // further down searches recursively and still reaches them.
    phoneRow->addWidget(m_edits[ESenderField::Code], 2);
    phoneRow->addWidget(new QLabel(QStringLiteral("-"), phone));
    phoneRow->addWidget(m_edits[ESenderField::Number], 3);
    phoneRow->addWidget(new QLabel(QStringLiteral("-"), phone));
    phoneRow->addWidget(m_edits[ESenderField::Branch], 2);
    addRow(QStringLiteral("电        话："), phone, ERequired::OneOfTwo);
    addRow(QStringLiteral("自定义一："), m_edits[ESenderField::Custom1], ERequired::No);
    addRow(QStringLiteral("自定义二："), m_edits[ESenderField::Custom2], ERequired::No);
    addRow(QStringLiteral("自定义三："), m_edits[ESenderField::Custom3], ERequired::No);

    const SChooserButtons buttons = MakeChooserButtons(*this, QStringLiteral("确定"), 1, QStringLiteral("取消"), 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    // The grid was created without a parent; adding it here hands it to the dialog's layout, which
    // then owns it.
    layout->addLayout(grid);
    layout->addWidget(m_error);
    layout->addLayout(buttons.row);
    resize(460, 440);

    // activated is sent for a choice by the user, not for setCurrentIndex(), so LoadFields() can
    // set the boxes without these slots running in the middle of it.
    connect(m_province, &QComboBox::activated, this, &CSenderDlg::OnProvinceChanged);
    connect(m_city, &QComboBox::activated, this, &CSenderDlg::OnCityChanged);
    // The error line speaks of the fields as they were at OK: once the seller changes one it is gone, so
    // no stale error stands beside a corrected field.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        connect(field, &QLineEdit::textEdited, m_error, &QLabel::clear);
    for (QComboBox* box : {m_province, m_city, m_county})
        connect(box, &QComboBox::activated, m_error, &QLabel::clear);

    // Needs every edit, box and label created above. Its setText() calls send textChanged but not
    // textEdited, so the clearing of the error line connected above reacts to typing alone.
    LoadFields();
    const auto catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue->SenderDlg, m_font);
}

// An empty text hides the label altogether, so the layout reserves no line for it.
void CSenderDlg::SetPromptText(const QString& text) {
    m_prompt->setText(text);
    m_prompt->setVisible(!text.isEmpty());
}

// Null for a field that has no edit in the map; Validate() then still shows the message but moves
// no focus.
QLineEdit* CSenderDlg::Edit(ESenderField field) const {
    const auto found = m_edits.find(field);
    return found == m_edits.end() ? nullptr : found->second;
}

QString CSenderDlg::ErrorText() const { return m_error->text(); }
QString CSenderDlg::PromptText() const { return m_prompt->text(); }

void CSenderDlg::LoadFields() {
    const CUserConfig& config = m_user.GetUserConfig();
    const SSenderFields f = SenderFieldsOf(config);
    const std::pair<ESenderField, QString> texts[] = {
        {ESenderField::Name, f.Name},       {ESenderField::Zip, f.Zip},         {ESenderField::Street, f.Street},
        {ESenderField::Mobile, f.Mobile},   {ESenderField::Code, f.Code},       {ESenderField::Number, f.Number},
        {ESenderField::Branch, f.Branch},   {ESenderField::Custom1, f.Custom1}, {ESenderField::Custom2, f.Custom2},
        {ESenderField::Custom3, f.Custom3},
    };
    // operator[] would add a null pointer for a field without an edit and the call would go
    // through it, so each field listed above must have been given its edit in the constructor.
    for (const auto& [field, text] : texts)
        m_edits[field]->setText(text);
    m_company->setText(f.Company);
    m_origin->setText(f.Origin);

    QStringList provinces;
    m_regions.GetProvinceNames(provinces);
    m_province->clear();
    // The names must stay in the table's order: the box's index goes back to the table as the
    // province index, so sorting or filtering the items would pair a province with another one's
    // cities. The same holds for the city and county boxes.
    m_province->addItems(provinces);
    const auto& sender = config.SenderInfo;
    // An empty stored province matches none, so the first of each level is taken.
    SelectByName(m_province, sender.Province);
    QStringList cities;
    m_regions.GetCityNames(m_province->currentIndex(), cities);
    m_city->clear();
    m_city->addItems(cities);
    SelectByName(m_city, sender.City);
    // Fills the list for the city just selected and picks its first county; the stored county can
    // be selected only after that, or this call would override it.
    FillCounties();
    SelectByName(m_county, sender.County);
    m_error->clear();
    // Sets the label's own text again for the side effect: a prompt that is still empty, as during
    // construction, gets hidden.
    SetPromptText(m_prompt->text());
}

// The old cities belong to another province, so the list is replaced and its first city chosen
// before the counties are filled, which depend on both indexes.
void CSenderDlg::OnProvinceChanged() {
    QStringList cities;
    m_regions.GetCityNames(m_province->currentIndex(), cities);
    m_city->clear();
    m_city->addItems(cities);
    m_city->setCurrentIndex(cities.isEmpty() ? -1 : 0);
    FillCounties();
}

void CSenderDlg::OnCityChanged() { FillCounties(); }

// Without a selected city the list stays empty and the county box ends with index -1, which
// accept() stores as an empty name.
void CSenderDlg::FillCounties() {
    QStringList counties;
    if (m_city->currentIndex() >= 0)
        m_regions.GetDistrictNames(m_province->currentIndex(), m_city->currentIndex(), counties);
    m_county->clear();
    m_county->addItems(counties);
    m_county->setCurrentIndex(counties.isEmpty() ? -1 : 0);
}

// Takes the texts exactly as they stand in the edits, untrimmed. at() is used because the method
// is const; unlike operator[] it throws for a missing field instead of adding one.
SSenderFields CSenderDlg::ReadFields() const {
    SSenderFields f;
    f.Name = m_edits.at(ESenderField::Name)->text();
    f.Company = m_company->text();
    f.Zip = m_edits.at(ESenderField::Zip)->text();
    f.Street = m_edits.at(ESenderField::Street)->text();
    f.Origin = m_origin->text();
    f.Custom1 = m_edits.at(ESenderField::Custom1)->text();
    f.Custom2 = m_edits.at(ESenderField::Custom2)->text();
    f.Custom3 = m_edits.at(ESenderField::Custom3)->text();
    f.Mobile = m_edits.at(ESenderField::Mobile)->text();
    f.Branch = m_edits.at(ESenderField::Branch)->text();
    f.Number = m_edits.at(ESenderField::Number)->text();
    f.Code = m_edits.at(ESenderField::Code)->text();
    return f;
}

// Unlike the prompt, the error label stays visible when its text is empty.
void CSenderDlg::ShowError(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(true);
}

bool CSenderDlg::Validate() {
    // Removes the message of the previous attempt first, so a form that now passes leaves none
    // behind.
    ShowError(QString());
    const std::optional<SSenderProblem> problem = ValidateSenderFields(ReadFields());
    if (!problem)
        return true;
    const auto catalogue = GetMainLanguage();
    // Text is a pointer to a member of the string table: the check names which message applies,
    // and the wording is read here from the current language.
    ShowError(catalogue->Strings.*(problem->Text));
    if (QLineEdit* edit = Edit(problem->Field)) {
        edit->setFocus();
        edit->selectAll();
        edit->setCursorPosition(0);
        // Moving the cursor drops the selection, so the text is selected once more; typing then
        // replaces it.
        edit->selectAll();
    }
    return false;
}

// Only QDialog::accept() at the end closes the dialog with Accepted, so both early returns leave
// it open with the entries intact and OK can be pressed again.
void CSenderDlg::accept() {
    if (!Validate())
        return;
    SSenderRegion region;
    region.Province = m_province->currentIndex() >= 0 ? m_province->currentText() : QString();
    region.City = m_city->currentIndex() >= 0 ? m_city->currentText() : QString();
    region.County = m_county->currentIndex() >= 0 ? m_county->currentText() : QString();
    // The area code is looked up by the three indexes, not by the names, which is another reason
    // for the boxes to keep the table's order.
    m_regions.GetAreaCode(m_province->currentIndex(), m_city->currentIndex(), m_county->currentIndex(), region.AreaId);
    CUserConfig& config = m_user.GetUserConfig();
    // A real copy, since auto drops the reference; it must be taken before ApplySenderFields()
    // changes the live settings. Only SenderInfo is put back after a failed save, so a change made
    // to any other part of the settings there would remain.
    const auto before = config.SenderInfo;
    ApplySenderFields(config, ReadFields(), region);
    if (!m_user.SaveUserConfig()) {
        // The settings in memory stay as the file has them, so nothing unsaved is used elsewhere.
        config.SenderInfo = before;
        ShowError(FormatMessageText(&SMessageTexts::senderSaveFailed_, {}));
        return;
    }
    QDialog::accept();
}

// False also when nobody is logged in, which a caller cannot tell from a cancelled dialog. The
// user object is used by reference throughout exec(), so it has to last until the dialog closes.
bool RunSenderDlg(QWidget* parent, const QString& prompt) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    if (!user)
        return false;
    CSenderDlg dialog(*user, CRegionTable::Instance(), parent);
    dialog.SetPromptText(prompt);
    return dialog.exec() == QDialog::Accepted;
}
