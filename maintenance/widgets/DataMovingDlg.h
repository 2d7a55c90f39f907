#pragma once
// The data upgrade's modal progress dialog: a progress bar over a one-pane status bar, shown while the
// upgrade (maintenance/DataUpgrade.h) runs on a worker thread. It cannot be closed by the seller: it ends
// when its worker ends, with the run's end code, and RunDataMoving then shows the outcome.
//
// UI thread only. The worker reaches the dialog only through queued signals.

#include "maintenance/DataUpgrade.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CXStatusBar;
class QProgressBar;

class CDataMoving : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 356;
    static constexpr int kProgressId = 1618;
    static constexpr int kStatusBarId = 0xE801;

    explicit CDataMoving(QWidget* parent = nullptr);
    ~CDataMoving() override;

    // The rows to upgrade and how; set before exec().
    void SetRows(std::vector<int64_t> rowIds);
    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetMode() const { return m_mode; }

    // Runs the upgrade modally: shows the dialog, runs the worker and returns the end code once both have
    // ended. `work` replaces the upgrade's worker body (tests); by default CDataUpgrade::Run.
    using Work = std::function<int32_t(CDataUpgrade& upgrade, int32_t mode, const CDataUpgrade::PercentSink& percent)>;
    int32_t RunModal(const Work& work = {});

    // The outcome's message box (information icon) for an end code; nothing for other codes.
    void ShowResult(int32_t endCode);
    // The text ShowResult shows for an end code; empty for other codes.
    QString ResultText(int32_t endCode) const;

    int GetPercent() const;
    QString GetStatusText() const;
    const CDataUpgrade& GetUpgrade() const { return *m_upgrade; }

signals:
    // Posted by the worker; handled on the UI thread.
    void dataMovingPercent(int percent);
    void dataMovingEnd(int workerResult);

public slots:
    // A percent of the worker: negative ones are ignored.
    void OnDataMovingPercent(int percent);
    // The worker's end: the bar goes to 100 and the dialog ends with the end code.
    void OnDataMovingEnd(int workerResult);

public:
    // Escape and the close box do nothing: the worker runs to its end.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* m_progress = nullptr;
    CXStatusBar* m_statusBar = nullptr;
    std::unique_ptr<CDataUpgrade> m_upgrade;
    std::optional<QFont> m_font;
    int32_t m_mode = kDataMovingNothing;
    bool m_ended = false;
};

// Runs one data upgrade for the rows with the dialog and shows its outcome; the member's LastDataMoving
// becomes 1 only after a run that went through. UI thread only.
void RunDataMoving(const std::vector<int64_t>& rowIds, QWidget* parent = nullptr);
