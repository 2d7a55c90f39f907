/*
 * Collects a text change in one of three modes and hands it over as an STextChange, without
 * changing a text itself. The radio buttons pick the mode, and UpdateEnabling derives from them
 * and the two check boxes which inputs can be used. Typing in an edit or toggling a check box
 * reports a change to the listeners. The constructor ends with ResetControls, so a new page and a
 * reset one start in the same state.
 */
#include "batchedit/widgets/BatEditLikeStringPage.h"

#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Fits widgets whose constructor takes a text and then the parent, as the radio buttons, check
// boxes and labels here do.
template <class Widget>
Widget* Make(QWidget* parent, int id, const QString& text = {}) {
    auto* widget = new Widget(text, parent);
    SetControlId(widget, id);
    return widget;
}

QLineEdit* MakeEdit(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    SetControlId(edit, id);
    return edit;
}

}  // namespace

CBatEditLikeStringPage::CBatEditLikeStringPage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    m_addRadio = Make<QRadioButton>(this, kAddRadioId, QStringLiteral("增加(&A)"));
    m_findRadio = Make<QRadioButton>(this, kFindReplaceRadioId, QStringLiteral("查找并替换(&R)"));
    m_replaceAllRadio = Make<QRadioButton>(this, kReplaceAllRadioId, QStringLiteral("全部更换为(&N)"));
    m_prefixCheck = Make<QCheckBox>(this, kPrefixCheckId, QStringLiteral("前缀(&P)"));
    m_suffixCheck = Make<QCheckBox>(this, kSuffixCheckId, QStringLiteral("后缀(&S)"));
    m_prefixEdit = MakeEdit(this, kPrefixEditId);
    m_suffixEdit = MakeEdit(this, kSuffixEditId);
    m_findEdit = MakeEdit(this, kFindEditId);
    m_replaceEdit = MakeEdit(this, kReplaceEditId);
    m_newTextEdit = MakeEdit(this, kNewTextEditId);
    auto* findLabel = Make<QLabel>(this, 1219, QStringLiteral("查找："));
    auto* replaceLabel = Make<QLabel>(this, 1222, QStringLiteral("替换为："));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_addRadio, 0, 0);
    grid->addWidget(m_prefixCheck, 0, 1);
    grid->addWidget(m_prefixEdit, 0, 2);
    grid->addWidget(m_suffixCheck, 1, 1);
    grid->addWidget(m_suffixEdit, 1, 2);
    grid->addWidget(m_findRadio, 2, 0);
    grid->addWidget(findLabel, 2, 1);
    grid->addWidget(m_findEdit, 2, 2);
    grid->addWidget(replaceLabel, 3, 1);
    grid->addWidget(m_replaceEdit, 3, 2);
    grid->addWidget(m_replaceAllRadio, 4, 0);
    grid->addWidget(m_newTextEdit, 4, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);

    for (QRadioButton* radio : {m_addRadio, m_findRadio, m_replaceAllRadio})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            // Switching modes toggles two buttons, one off and one on. Acting only on the one that
            // goes on updates the inputs once per switch.
            if (on)
                UpdateEnabling();
        });
    for (QCheckBox* check : {m_prefixCheck, m_suffixCheck})
        connect(check, &QCheckBox::toggled, this, [this] {
            // toggled also fires for setChecked, so a reset that unticks a box reports a change as
            // well.
            UpdateEnabling();
            NotifyChanged();
        });
    // textEdited comes from the user's editing only, so the clear calls in ResetControls report
    // nothing.
    for (QLineEdit* edit : {m_prefixEdit, m_suffixEdit, m_findEdit, m_replaceEdit, m_newTextEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { NotifyChanged(); });

    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    ApplyDialogTexts(
        this, catalogue ? catalogue->BatEditLikeStringPage : CMainLanguage::BuiltIn().BatEditLikeStringPage, m_font);
    ResetControls();
}

// 32767 is QLineEdit's own default length. A limit of 30 stays 30, while 0 or a negative value
// gives 32767. The limit holds for the replace-all text alone; prefix, suffix and replacement are
// not cut here.
void CBatEditLikeStringPage::SetTextLimit(int limit) { m_newTextEdit->setMaxLength(limit > 0 ? limit : 32767); }

void CBatEditLikeStringPage::ResetControls() {
    m_addRadio->setChecked(true);
    m_prefixCheck->setChecked(false);
    m_suffixCheck->setChecked(false);
    for (QLineEdit* edit : {m_prefixEdit, m_suffixEdit, m_findEdit, m_replaceEdit, m_newTextEdit})
        edit->clear();
    // Needed although the signals call it too: when the add mode is already chosen and both boxes
    // are clear, the calls above emit no toggled.
    UpdateEnabling();
}

// Derives the whole state from the buttons, so it can be called at any time. With the add mode and
// only the prefix ticked, both check boxes and the prefix edit are enabled and the other four
// edits are disabled.
void CBatEditLikeStringPage::UpdateEnabling() {
    const bool add = m_addRadio->isChecked();
    const bool find = m_findRadio->isChecked();
    const bool all = m_replaceAllRadio->isChecked();
    m_prefixCheck->setEnabled(add);
    m_suffixCheck->setEnabled(add);
    m_prefixEdit->setEnabled(add && m_prefixCheck->isChecked());
    m_suffixEdit->setEnabled(add && m_suffixCheck->isChecked());
    m_findEdit->setEnabled(find);
    m_replaceEdit->setEnabled(find);
    m_newTextEdit->setEnabled(all);
}

// A tick survives a switch to another mode, where its box is merely disabled, so the add mode has
// to be tested along with it.
bool CBatEditLikeStringPage::IsAddPrefix() const { return m_addRadio->isChecked() && m_prefixCheck->isChecked(); }
bool CBatEditLikeStringPage::IsAddSuffix() const { return m_addRadio->isChecked() && m_suffixCheck->isChecked(); }
bool CBatEditLikeStringPage::IsFindReplaceMode() const { return m_findRadio->isChecked(); }
bool CBatEditLikeStringPage::IsReplaceAllMode() const { return m_replaceAllRadio->isChecked(); }

batchedit::STextChange CBatEditLikeStringPage::GetChange() const {
    batchedit::STextChange change;
    using EMode = batchedit::STextChange::EMode;
    // Add is the fallback when neither of the other two modes is chosen. All five texts are copied
    // whatever the mode, so a reader must go by Mode and the two flags, not by whether a text is
    // empty.
    change.Mode = IsReplaceAllMode() ? EMode::ReplaceAll : IsFindReplaceMode() ? EMode::FindReplace : EMode::Add;
    change.AddPrefix = IsAddPrefix();
    change.AddSuffix = IsAddSuffix();
    change.Prefix = m_prefixEdit->text();
    change.Suffix = m_suffixEdit->text();
    change.Find = m_findEdit->text();
    change.Replace = m_replaceEdit->text();
    change.NewText = m_newTextEdit->text();
    return change;
}
