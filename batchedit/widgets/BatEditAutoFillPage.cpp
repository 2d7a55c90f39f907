/*
 * Offers the recharge type as a list whose position is the value, and switches it off when no
 * goods remain to edit. SetFilterInfo stores the note and the count and ResetControls applies
 * them, so a later reset shows the same note and enabling again.
 */
#include "batchedit/widgets/BatEditAutoFillPage.h"

#include "batchedit/widgets/BatchPageSupport.h"
#include "common/widgets/ControlIds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

CBatEditAutoFillPage::CBatEditAutoFillPage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    auto* layout = new QGridLayout(this);
    m_label = new QLabel(QStringLiteral("代充类型："), this);
    SetControlId(m_label, kLabelId);
    m_combo = new QComboBox(this);
    SetControlId(m_combo, kComboId);
    // The position is the value stored: the list keeps this order.
    m_combo->addItem(QString());
    m_combo->addItem(batchedit::StringText(&SStringTexts::AutoFillTypeA));
    m_combo->addItem(batchedit::StringText(&SStringTexts::AutoFillTypeB));
    m_note = batchedit::MakeNoteLabel(this, kNoteId);
    layout->addWidget(m_label, 0, 0);
    layout->addWidget(m_combo, 0, 1);
    layout->addWidget(m_note, 1, 0, 1, 3);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(2, 1);
    if (const ref_ptr<CMainLanguage> catalogue = GetMainLanguage())
        batchedit::ApplyPageTexts(this, catalogue->BatEditAutoFillPage);
    connect(m_combo, &QComboBox::activated, this, [this] { NotifyChanged(); });
    // Adding to an empty list makes its first item current; the reset takes that back, so the page
    // opens with no choice (-1) and not with none (0).
    ResetControls();
}

void CBatEditAutoFillPage::SetFilterInfo(const QString& note, int count) {
    m_noteText = note;
    m_count = count;
    ResetControls();
}

int CBatEditAutoFillPage::GetSelectedIndex() const { return m_combo->currentIndex(); }

void CBatEditAutoFillPage::ResetControls() {
    m_combo->setCurrentIndex(-1);
    m_note->setText(m_noteText);
    // The initial count of -1, before SetFilterInfo is called, leaves the choice enabled.
    const bool enabled = m_count != 0;
    m_combo->setEnabled(enabled);
    m_label->setEnabled(enabled);
}
