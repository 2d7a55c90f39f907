/*
 * Collects and checks the properties of a waybill template in a dialog. The constructors only
 * build the controls; the caller then sets the public fields, and InitDialog copies them onto the
 * controls once, at the first show or the first OnOK. OnOK gathers the typed texts, has
 * CheckTemplateProperties judge them along with the existing template names, and either shows a
 * message and stays open or writes the results back to the same fields and accepts. The combo box
 * holds company names only; CompanyCode finds the code through the name.
 */
#include "printing/widgets/AddExpressage.h"

#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"
#include "database/TradeDB.h"
#include "printing/TemplateFiles.h"
#include "printing/TemplateProperties.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* MakeLabel(QWidget* parent, int id, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    SetControlId(label, id);
    return label;
}

// Six significant digits hide the float's rounding error, so 100.1f shows as "100.1". The C locale
// keeps the decimal point whatever the user's settings are.
QString SizeText(float value) { return QLocale::c().toString(double(value), 'g', 6); }

}  // namespace

CAddExpressage::CAddExpressage(QWidget* parent) : QDialog(parent) { Build(); }

CAddExpressage::CAddExpressage(QWidget* parent, bool systemTemplate)
    : QDialog(parent), m_systemTemplate(systemTemplate) {
    Build();
}

void CAddExpressage::Build() {
    setWindowTitle(QString::fromUtf8("增加快递单模板"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    layout->addLayout(grid);

    grid->addWidget(MakeLabel(this, 1401, "模板名"), 0, 0);
    m_nameEdit = new QLineEdit(this);
    SetControlId(m_nameEdit, 1406);
    m_nameEdit->setMaxLength(50);
    grid->addWidget(m_nameEdit, 0, 1, 1, 2);

    grid->addWidget(MakeLabel(this, 1402, "快递单背景图"), 1, 0);
    m_pictureEdit = new QLineEdit(this);
    SetControlId(m_pictureEdit, 1403);
    // The path comes from the preset or the browse button; it cannot be typed.
    m_pictureEdit->setReadOnly(true);
    grid->addWidget(m_pictureEdit, 1, 1);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    SetControlId(browse, 1255);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a text field
    // could open the file dialog instead of confirming.
    browse->setAutoDefault(false);
    browse->setFixedWidth(32);
    grid->addWidget(browse, 1, 2);
    connect(browse, &QPushButton::clicked, this, &CAddExpressage::OnBrowsePicture);

    auto* sizeGroup = new QGroupBox(QString::fromUtf8("实际大小(精确到0.1毫米)"), this);
    SetControlId(sizeGroup, 1407);
    auto* sizeLayout = new QGridLayout(sizeGroup);
    sizeLayout->addWidget(MakeLabel(sizeGroup, 1408, "宽度"), 0, 0);
    m_widthEdit = new QLineEdit(sizeGroup);
    SetControlId(m_widthEdit, 1404);
    sizeLayout->addWidget(m_widthEdit, 0, 1);
    sizeLayout->addWidget(MakeLabel(sizeGroup, 1409, "毫米"), 0, 2);
    sizeLayout->addWidget(MakeLabel(sizeGroup, 1410, "高度"), 0, 3);
    m_heightEdit = new QLineEdit(sizeGroup);
    SetControlId(m_heightEdit, 1405);
    sizeLayout->addWidget(m_heightEdit, 0, 4);
    sizeLayout->addWidget(MakeLabel(sizeGroup, 1411, "毫米"), 0, 5);
    auto* note =
        MakeLabel(sizeGroup, 1412, "注意：实际大小是指现实中沿着快递单边缘用尺子量出来的尺寸。请确保正确输入。");
    note->setWordWrap(true);
    sizeLayout->addWidget(note, 1, 0, 1, 6);
    layout->addWidget(sizeGroup);

    auto* companyRow = new QHBoxLayout();
    companyRow->addWidget(MakeLabel(this, 1451, "选择所属物流公司:"));
    m_companyCombo = new QComboBox(this);
    SetControlId(m_companyCombo, 1365);
    m_companyCombo->setMinimumWidth(180);
    companyRow->addWidget(m_companyCombo, 1);
    layout->addLayout(companyRow);

    layout->addLayout(
        MakeChooserButtons(*this, QStringLiteral("确定"), 1, QStringLiteral("取消"), 2, [this] { OnOK(); }).row);
    setMinimumWidth(420);
}

// Follows CompanyName: the preset company's code at first, the chosen one's after OnOK has
// accepted. A name that is not in the list gives an empty code.
QString CAddExpressage::CompanyCode() const {
    const auto found = m_companies.find(CompanyName);
    return found != m_companies.end() ? found->second : QString();
}

void CAddExpressage::InitDialog() {
    // Showing the dialog again keeps what the user typed; presets changed after the first run no
    // longer reach the controls.
    if (m_initialized)
        return;
    m_initialized = true;
    const auto catalogue = GetMainLanguage();
    m_nameEdit->setToolTip(catalogue->Tooltips.expressTemplateNameTip_);
    ApplyDialogTexts(this, catalogue->AddExpressageDlg, m_font);
    // The size labels are children of the group box, not of the dialog, so the group needs a pass
    // of its own.
    for (QGroupBox* group : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        ApplyDialogTexts(group, catalogue->AddExpressageDlg, m_font);
    // A preset name is what makes this an edit, not the constructor used; with an empty Name the
    // check is told that the template is new.
    if (!Name.isEmpty()) {
        m_editing = true;
        setWindowTitle(catalogue->Strings.TitleModify);
    }
    m_nameEdit->setText(Name);
    m_pictureEdit->setText(PicturePath);
    m_widthEdit->setText(SizeText(Width));
    m_heightEdit->setText(SizeText(Height));
    // Kept apart from the name field, which may change before OK, so that the check can be given
    // both names.
    m_openingName = Name;

    std::vector<LogisticsCompanyRecord> companies;
    // Without a user centre, a logged-in user or a trade store the list stays empty and the dialog
    // still opens.
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    if (CTradeDB* store = user ? user->GetTradeDB() : nullptr)
        store->GetLogisticCompanyInfo(companies);
    FillLogisticsCompanies(companies);

    if (m_systemTemplate) {
        m_nameEdit->setReadOnly(true);
        m_widthEdit->setFocus();
    } else {
        m_nameEdit->setFocus();
    }
    m_nameEdit->selectAll();
}

void CAddExpressage::FillLogisticsCompanies(const std::vector<LogisticsCompanyRecord>& companies) {
    m_companyCombo->clear();
    m_companies.clear();
    int selected = -1;
    for (const LogisticsCompanyRecord& company : companies) {
        m_companyCombo->addItem(company.company_name);
        // If two companies share a name, emplace keeps the first code and the test below selects
        // the first entry, so selection and code agree.
        m_companies.emplace(company.company_name, company.company_code);
        if (selected < 0 && company.company_name == CompanyName)
            selected = m_companyCombo->count() - 1;
    }
    // Without a match the last entry is taken, index 2 of three. An empty list gives -1, no
    // selection, and OnOK then stores an empty company name.
    m_companyCombo->setCurrentIndex(selected >= 0 ? selected : m_companyCombo->count() - 1);
}

void CAddExpressage::showEvent(QShowEvent* event) {
    InitDialog();
    QDialog::showEvent(event);
}

void CAddExpressage::OnBrowsePicture() {
    SFileDialog dialog;
    dialog.parent = this;
    dialog.open = true;
    dialog.filter = QStringLiteral("JPEG Files( *.jpg )|*.jpg||");
    const QStringList chosen = GetUiServices().RunFileDialog(dialog);
    if (!chosen.isEmpty())
        m_pictureEdit->setText(chosen.first());
}

void CAddExpressage::OnOK() {
    // Lets OnOK run on a dialog that was never shown; otherwise it would check blank fields
    // instead of the presets.
    InitDialog();
    const auto catalogue = GetMainLanguage();
    const SStringTexts& texts = catalogue->Strings;
    STemplateProps props;
    props.name = m_nameEdit->text();
    props.picturePath = m_pictureEdit->text();
    props.widthText = m_widthEdit->text();
    props.heightText = m_heightEdit->text();
    STemplatePropsContext context;
    context.editing = m_editing;
    context.systemTemplate = m_systemTemplate;
    context.openingName = m_openingName;
    context.existingNames = ListTemplateNames(CAppPathes::instance().TemplateConfigFolder);
    QString forbidden;
    // props goes in with texts only; the check also sets its width and height, which are handed to
    // the caller at the end.
    const ETemplatePropsCheck check = CheckTemplateProperties(props, context, forbidden);
    // After the two results about the size texts the name field stays as typed; after any other it
    // shows the name as the check left it.
    if (check != ETemplatePropsCheck::NoWidthOrHeight && check != ETemplatePropsCheck::SizeNotNumber)
        m_nameEdit->setText(props.name);

    QString message;
    switch (check) {
    case ETemplatePropsCheck::Ok:
        break;
    case ETemplatePropsCheck::NoWidthOrHeight:
        message = texts.NoWidthOrHeight;
        break;
    case ETemplatePropsCheck::SizeNotNumber:
        message = catalogue->Messages.templateSizeNotNumber_;
        break;
    case ETemplatePropsCheck::ForbiddenChars: {
        // Each forbidden character is followed by a blank, so ? and * end the message as "? * ".
        message = texts.InvalidFileName + u'\n' + texts.InvoveFileNameError;
        for (const QChar c : forbidden)
            message += c + QStringLiteral(" ");
        break;
    }
    case ETemplatePropsCheck::EmptyName:
        message = texts.InputTemplateName;
        break;
    case ETemplatePropsCheck::NoPicture:
        message = texts.ChooseYourPicPath;
        break;
    case ETemplatePropsCheck::SystemPrefix:
        message = catalogue->Messages.templateInvalidPrefix_;
        break;
    case ETemplatePropsCheck::SizeOutOfRange:
        message = texts.CheckWAndH;
        break;
    case ETemplatePropsCheck::DuplicateName:
        message = texts.CheckTmplName;
        break;
    }
    if (check != ETemplatePropsCheck::Ok) {
        ShowMessageBox(this, message, texts.TipTitle);
        return;
    }
    // Reached only after a passed check, so a refused input leaves the caller's presets as they
    // were. accept() comes last because it ends the modal run, after which the caller reads these
    // fields.
    Name = props.name;
    PicturePath = props.picturePath;
    Width = props.width;
    Height = props.height;
    CompanyName = m_companyCombo->currentText();
    accept();
}
