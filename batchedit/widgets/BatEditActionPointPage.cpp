/*
 * Holds one line edit and a copy of the text last given to AcceptValue; the ratio is handed out as
 * typed, and nothing here parses it.
 */
#include "batchedit/widgets/BatEditActionPointPage.h"

#include "batchedit/widgets/BatchPageSupport.h"
#include "common/widgets/ControlIds.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CBatEditActionPointPage::CBatEditActionPointPage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    setWindowTitle(QStringLiteral("返点比例"));
    auto* layout = new QGridLayout(this);
    m_ratio = new QLineEdit(QStringLiteral("1"), this);
    SetControlId(m_ratio, kRatioId);
    layout->addWidget(new QLabel(QStringLiteral("新的比例："), this), 0, 0);
    layout->addWidget(m_ratio, 0, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(2, 1);
    // Without a catalogue the texts set above stay.
    if (const ref_ptr<CMainLanguage> catalogue = GetMainLanguage())
        batchedit::ApplyPageTexts(this, catalogue->BatEditActionPointPage);
    // textEdited fires for the user's typing and not for setText, so restoring or resetting the
    // ratio neither changes m_lastAccepted nor notifies the dialog.
    connect(m_ratio, &QLineEdit::textEdited, this, &CBatEditActionPointPage::AcceptValue);
}

QString CBatEditActionPointPage::RatioText() const { return m_ratio->text(); }

void CBatEditActionPointPage::AcceptValue(const QString& text) {
    m_lastAccepted = text;
    NotifyChanged();
}

void CBatEditActionPointPage::RestoreLastValue() {
    m_ratio->setText(m_lastAccepted);
    m_ratio->setFocus();
    m_ratio->selectAll();
}

void CBatEditActionPointPage::ResetControls() { m_ratio->setText(QStringLiteral("1")); }
