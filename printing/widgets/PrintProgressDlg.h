#pragma once
// The window a print job shows while it sends pages: the total and the page being printed, a bar and a
// cancel button. Cancelling only raises the flag the job asks for after each page; the close box cancels
// the same way. UI thread only.

#include "printing/PrintEngine.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

class CPrintProgressDlg : public QDialog, public IPrintJobProgress {
    Q_OBJECT

public:
    // The window stands over `owner` but is not its child: the job disables its caller while it prints,
    // and the cancel button must stay usable.
    explicit CPrintProgressDlg(QWidget* owner);

    void Start(int total) override;
    void SetProgress(int index) override;
    bool IsCancelled() const override { return m_cancelled; }
    void Finish() override;

    QLabel* Label() const { return m_label; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

public slots:
    void OnCancelPrint();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ShowPage(int shown);

    QPointer<QWidget> m_owner;
    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    int m_total = 0;
    bool m_cancelled = false;
};
