/*
 * Shows the hit count text handed in by the caller with a view and a close button; the caller
 * learns the choice from the result of exec.
 */
#include "shell/QueryResultDlg.h"

#include "common/MainLanguage.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CQueryResultDlg::CQueryResultDlg(const QString& text, QWidget* parent) : QDialog(parent) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("查询宝贝"));
    const SChooserButtons buttons =
        MakeChooserButtons(*this, QStringLiteral("查看"), kViewId, QStringLiteral("关闭"), kCloseId);

    const auto catalogue = GetMainLanguage();
    // Applied while the label does not exist yet, so no catalogue text can replace the count.
    ApplyDialogTexts(this, catalogue->QueryResultDlg, m_font);
    // The label's text is the count of this search, never a catalogue default.
    m_label = new QLabel(text, this);
    SetControlId(m_label, kTextId);
    // A long translated text wraps instead of widening the dialog.
    m_label->setWordWrap(true);
    m_label->setMinimumWidth(260);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label, 1);
    layout->addLayout(buttons.row);
}

QString CQueryResultDlg::GetText() const { return m_label->text(); }
