#pragma once
// The update of the goods selected in the goods list, with its small progress dialog: each selected goods
// is read again from the marketplace (CUpdateSelectedRun, goodssync/UpdateSelectedRun.h) on a worker; the
// dialog shows how far it came and ends with the run's end code.
//
// UI thread only. The worker reaches the dialog only through queued signals.

#include "goodssync/UpdateSelectedRun.h"

#include <QDialog>
#include <QFont>

#include <memory>
#include <optional>

class CXStatusBar;
class QProgressBar;
class QPushButton;

class CUpdateSelectedItemsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 357;

    CUpdateSelectedItemsDlg(ILoginedUser& user, IWebKissGoods& goods, std::vector<int64_t> rowIds,
                            QWidget* parent = nullptr);
    ~CUpdateSelectedItemsDlg() override;

    // Shows the dialog, runs the update and returns its end code once both have ended.
    int32_t RunModal();

    // The cancel button, Escape and the close box: asks, then stops the update before its next goods.
    void reject() override;

    CUpdateSelectedRun& Run() { return *m_run; }
    int ProgressValue() const;
    QString StatusText() const;
    QPushButton* CancelButton() const { return m_cancel; }

signals:
    void updateProgress(int total, int processed);

private slots:
    void OnUpdateProgress(int total, int processed);

private:
    std::unique_ptr<CUpdateSelectedRun> m_run;
    QProgressBar* m_progress = nullptr;
    CXStatusBar* m_statusBar = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<QFont> m_font;
    bool m_running = false;
};

// Runs the update of the selected goods and shows its outcome; the row ids of the goods the marketplace
// reported as deleted are appended to `deleted`.
void UpdateSelectedItems(const std::vector<int64_t>& rowIds, std::vector<int64_t>& deleted, QWidget* parent);
