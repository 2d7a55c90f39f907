/*
 * Builds the editor's pages for a price, a choice from a list and a quantity. Each constructor
 * makes the controls, connects them, applies the catalogue's texts and ends in ResetControls,
 * which needs the controls to exist. The getters hand out raw texts and the data of the chosen
 * entry; nothing is parsed or range-checked here. NotifyChanged hangs on textEdited and activated,
 * which fire for the user's input only, so filling or resetting a page from code sends no notice.
 */
#include "batchedit/widgets/BatEditFieldPages.h"

#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Widget needs a constructor that takes the text first and the parent second, as QLabel and
// QRadioButton have.
template <class Widget>
Widget* MakeControl(QWidget* parent, int id, const QString& text = {}) {
    auto* widget = new Widget(text, parent);
    SetControlId(widget, id);
    return widget;
}

QLineEdit* MakeLineEdit(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    SetControlId(edit, id);
    return edit;
}

// The result may refer into the catalogue, so the caller must hold its ref_ptr while using it; the
// pages keep it in a local for that. A null catalogue gives the built-in texts.
const CMainLanguage& Texts(const ref_ptr<CMainLanguage>& catalogue) {
    return catalogue ? *catalogue : CMainLanguage::BuiltIn();
}

// The blue of the money page's texts and the notes.
void PaintBlue(QWidget* widget) { widget->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);")); }

}  // namespace

// ---- money page ------------------------------------------------------------------------------------

CBatEditLikePricePage::CBatEditLikePricePage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    m_setRadio = MakeControl<QRadioButton>(this, kSetValueRadioId, QStringLiteral("新的价格："));
    m_formulaRadio = MakeControl<QRadioButton>(this, kFormulaRadioId, QStringLiteral("使用公式："));
    m_valueEdit = MakeLineEdit(this, kValueEditId);
    m_operandEdit = MakeLineEdit(this, kOperandEditId);
    m_operatorCombo = new QComboBox(this);
    SetControlId(m_operatorCombo, kOperatorComboId);
    // Added as the sorted list orders them; the rule reads the data, never the position.
    for (const auto& [text, data] : {std::pair{u"*", 3}, {u"+", 1}, {u"-", 2}, {u"/", 4}})
        m_operatorCombo->addItem(QString::fromUtf16(text), data);
    m_noteLabel = MakeControl<QLabel>(this, kNoteLabelId);
    m_noteLabel->setWordWrap(true);
    for (QWidget* text : std::initializer_list<QWidget*>{m_setRadio, m_formulaRadio, m_noteLabel})
        PaintBlue(text);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_setRadio, 0, 0);
    grid->addWidget(m_valueEdit, 0, 1, 1, 2);
    grid->addWidget(m_formulaRadio, 1, 0);
    grid->addWidget(m_operatorCombo, 1, 1);
    grid->addWidget(m_operandEdit, 1, 2);
    grid->addWidget(m_noteLabel, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);

    // A switch makes both buttons fire; acting on the one that went on updates the controls once.
    for (QRadioButton* radio : {m_setRadio, m_formulaRadio})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                UpdateEnabling();
        });
    for (QLineEdit* edit : {m_valueEdit, m_operandEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { NotifyChanged(); });
    connect(m_operatorCombo, &QComboBox::activated, this, [this] { NotifyChanged(); });

    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    ApplyDialogTexts(this, Texts(catalogue).BatEditLikePricePage, m_font);
    ResetControls();
}

void CBatEditLikePricePage::SetNote(const QString& note) { m_noteLabel->setText(note); }

void CBatEditLikePricePage::SetNoteAndEnable(const QString& note, int enabled) {
    SetNote(note);
    // Stored before the reset, because UpdateEnabling, called from there, reads it. The reset also
    // discards what was typed.
    m_enabled = enabled;
    ResetControls();
}

void CBatEditLikePricePage::ResetControls() {
    m_setRadio->setChecked(true);
    m_formulaRadio->setChecked(false);
    // Position 0 is the multiplication sign, whose data is 3, so a fresh page answers operator 3
    // and not 0.
    m_operatorCombo->setCurrentIndex(0);
    m_valueEdit->clear();
    m_operandEdit->clear();
    // Needed although the radios call it too: toggled stays silent when the first button was
    // already checked, and a changed m_enabled would then not reach the controls.
    UpdateEnabling();
}

// The two input groups exclude each other, and an m_enabled of 0 overrides both. With the first
// radio checked on a usable page, the value can be typed while operator and operand are greyed.
void CBatEditLikePricePage::UpdateEnabling() {
    const bool usable = m_enabled != 0;
    const bool set = m_setRadio->isChecked();
    m_setRadio->setEnabled(usable);
    m_formulaRadio->setEnabled(usable);
    m_valueEdit->setEnabled(usable && set);
    m_operatorCombo->setEnabled(usable && !set);
    m_operandEdit->setEnabled(usable && !set);
}

bool CBatEditLikePricePage::IsSetValueMode() const { return m_setRadio->isChecked(); }
bool CBatEditLikePricePage::IsFormulaMode() const { return m_formulaRadio->isChecked(); }

// Gives the entry's data, not its position: the division sign at position 3 gives 4. The result is
// 0 when no entry is current.
int CBatEditLikePricePage::GetOperator() const {
    return m_operatorCombo->currentIndex() < 0 ? 0 : m_operatorCombo->currentData().toInt();
}

batchedit::SMoneyChange CBatEditLikePricePage::GetChange() const {
    batchedit::SMoneyChange change;
    using EMode = batchedit::SMoneyChange::EMode;
    // The flag is asked first, because a radio stays checked on a disabled page, which would
    // otherwise report SetValue. Texts and operator are filled in whatever the mode, so a reader
    // must go by Mode.
    change.Mode = m_enabled == 0     ? EMode::None
                  : IsSetValueMode() ? EMode::SetValue
                  : IsFormulaMode()  ? EMode::Formula
                                     : EMode::None;
    change.ValueText = m_valueEdit->text();
    change.OperandText = m_operandEdit->text();
    change.Operator = GetOperator();
    return change;
}

// ---- option page -----------------------------------------------------------------------------------

CBatEditLikeOptionPage::CBatEditLikeOptionPage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    m_captionLabel = MakeControl<QLabel>(this, kCaptionLabelId);
    m_combo = new QComboBox(this);
    SetControlId(m_combo, kOptionComboId);
    m_reminderLabel =
        MakeControl<QLabel>(this, kReminderLabelId, QStringLiteral("提醒： 发布全新宝贝请回主界面签署消保协议"));
    m_reminderLabel->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    // Hidden until SetReminderShown shows it; ResetControls leaves it as it is.
    m_reminderLabel->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_captionLabel, 0, 0);
    grid->addWidget(m_combo, 0, 1);
    grid->addWidget(m_reminderLabel, 1, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    m_combo->setMinimumWidth(160);
    connect(m_combo, &QComboBox::activated, this, [this] { NotifyChanged(); });

    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    // Comes before the reset, which writes Caption() into the label and so wins over a catalogue
    // text for it.
    ApplyDialogTexts(this, Texts(catalogue).BatEditLikeOptionPage, m_font);
    ResetControls();
}

void CBatEditLikeOptionPage::AddOption(const QString& text, int data) {
    m_combo->addItem(text, data);
    // Adding to an empty list selects the first entry by itself; this undoes it, so the user has
    // to choose. It also drops a choice made earlier, so add the options before selecting one.
    m_combo->setCurrentIndex(-1);
}

void CBatEditLikeOptionPage::SetReminderShown(bool shown) { m_reminderLabel->setVisible(shown); }

void CBatEditLikeOptionPage::ResetControls() {
    m_captionLabel->setText(Caption());
    m_combo->setCurrentIndex(-1);
    m_combo->setEnabled(true);
}

int CBatEditLikeOptionPage::GetSelectedData() const {
    // As -1 means no choice, an option with -1 as its data could not be told from it.
    return m_combo->currentIndex() < 0 ? -1 : m_combo->currentData().toInt();
}

// ---- quantity page ---------------------------------------------------------------------------------

CBatEditQuantityPage::CBatEditQuantityPage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    setWindowTitle(QStringLiteral("宝贝数量"));
    auto* label = new QLabel(QStringLiteral("新的数量："), this);
    m_edit = MakeLineEdit(this, kQuantityEditId);
    m_noteLabel = MakeControl<QLabel>(this, kNoteLabelId);
    m_noteLabel->setWordWrap(true);
    PaintBlue(m_noteLabel);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_edit, 0, 1);
    grid->addWidget(m_noteLabel, 1, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { NotifyChanged(); });

    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    ApplyDialogTexts(this, Texts(catalogue).BatEditQuantityPage, m_font);
    ResetControls();
}

void CBatEditQuantityPage::SetNote(const QString& note) { m_noteLabel->setText(note); }

// Empties the number but leaves the note standing.
void CBatEditQuantityPage::ResetControls() {
    m_edit->clear();
    m_edit->setEnabled(true);
}

// An untouched page gives an empty text, which the caller must tell from a typed 0.
QString CBatEditQuantityPage::GetQuantityText() const { return m_edit->text(); }
