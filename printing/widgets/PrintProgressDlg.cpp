/*
 * Shows a print job's progress and records a wish to cancel. The job calls Start, then SetProgress
 * with zero-based page indexes, and polls the flag; nothing here stops the job itself.
 */
#include "printing/widgets/PrintProgressDlg.h"

#include "common/MainLanguage.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CPrintProgressDlg::CPrintProgressDlg(QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_owner(owner),
      m_label(new QLabel(this)),
      m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(this)) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    setWindowTitle(catalogue->Strings.PrintProgressTitle);
    m_cancel->setText(catalogue->Strings.CancelBtn);
    m_bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    connect(m_cancel, &QPushButton::clicked, this, &CPrintProgressDlg::OnCancelPrint);
}

// Clears an earlier cancel, so the window can serve another job. The size is adjusted before the
// move, because centring uses it.
void CPrintProgressDlg::Start(int total) {
    m_total = total;
    m_cancelled = false;
    // The range ends at the last index: with 5 pages it is 0 to 4, and index 4 fills the bar while
    // the label says 5.
    m_bar->setRange(0, std::max(0, total - 1));
    m_bar->setValue(0);
    ShowPage(0);
    adjustSize();
    if (m_owner) {
        const QRect over = m_owner->window()->frameGeometry();
        move(over.center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

void CPrintProgressDlg::SetProgress(int index) {
    m_bar->setValue(index);
    ShowPage(index + 1);
}

void CPrintProgressDlg::Finish() { hide(); }

void CPrintProgressDlg::ShowPage(int shown) {
    m_label->setText(FormatStringText(&SStringTexts::newPrintProcessNum, {m_total, shown}));
}

// Hides at once, though the job runs on until it next asks for the flag.
void CPrintProgressDlg::OnCancelPrint() {
    m_cancelled = true;
    hide();
}

void CPrintProgressDlg::closeEvent(QCloseEvent* event) {
    OnCancelPrint();
    event->accept();
}

// Escape cancels like the button.
void CPrintProgressDlg::reject() { OnCancelPrint(); }
