#pragma once
// The goods CSV transfer dialog: the small modal progress dialog in which an export of goods to a CSV file
// or an import of a CSV file into a goods group (goodscsv/GoodsCsvWriter.h, GoodsCsvImport.h) runs on a
// worker thread. UI thread only; the worker sees only the job (goodscsv/GoodsCsvJob.h), never a widget.
//
// The caller makes it, sets the mode and the source or the target, and runs exec(): the work starts a
// moment after the dialog is shown, the bar follows it, Cancel (the button, Escape or the close box) asks
// first and on Yes stops the work at its next goods or line, and the dialog closes by itself when the work
// has ended, always with Accepted. A failure (the file could not be made or opened, an import undone
// whole, pictures refused) is shown in a message box before it closes. The caller then reads the cancel
// flag and the counts and shows the result.

#include "goodscsv/GoodsCsvJob.h"

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class IGoodsGroup;
class ILoginedUser;
class QProgressBar;
class QPushButton;
class QTimer;

class CCopyGoodsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 197;
    static constexpr int kCancelId = 1188;
    static constexpr int kProgressId = 1189;
    static constexpr int kTimerMs = 100;

    explicit CCopyGoodsDialog(QWidget* parent = nullptr);
    ~CCopyGoodsDialog() override;

    // SGoodsCsvJob::kExport or kImport.
    void SetMode(int32_t mode);
    // Only in export mode, with a group and positions: stores them and returns true.
    bool SetExportSource(IGoodsGroup* group, const std::vector<int32_t>& positions, const QString& filePath);
    // Only in import mode, with a group: stores it and returns true.
    bool SetImportTarget(IGoodsGroup* group, const QString& filePath);
    // The member whose store and pictures are used; by default the logged-in member when the work starts.
    void SetMember(ILoginedUser* member) { m_member = member; }

    int32_t GetMode() const { return m_job.Mode; }
    bool IsCancelled() const { return m_job.Cancel; }
    bool IsRunning() const { return m_running; }
    int32_t GetExportedCount() const { return m_job.Exported; }
    int32_t GetImportedCount() const { return m_job.Imported; }
    int32_t GetAwaitingUpgradeCount() const { return m_job.AwaitingUpgrade; }
    // Why the goods waiting for the upgrade could not be counted; empty when GetAwaitingUpgradeCount holds.
    QString GetAwaitingUpgradeFailure() const { return m_job.AwaitingUpgradeFailure; }
    int32_t GetFailedRows() const { return m_job.FailedRows; }
    bool IsRolledBack() const { return m_job.RolledBack; }
    const QString& GetFailureText() const { return m_job.FailureText; }
    const QStringList& GetRefusedPictures() const { return m_job.RefusedPictures; }
    // The progress state (SGoodsCsvJob::EProgress) as the bar last saw it.
    int32_t GetProgressState() const { return m_job.Progress; }

    QProgressBar* GetProgressBar() const { return m_bar; }
    QPushButton* GetCancelButton() const { return m_cancelButton; }

    // The worker body: the import in import mode, else the export (each does nothing without its source or
    // target). Public so that tests and the benchmark can run a transfer without showing the dialog.
    static void RunTransferJob(SGoodsCsvJob& job);

public slots:
    // Cancel, Escape and the close box: asks, and on Yes sets the cancel flag.
    void OnCancel();
    void reject() override;
    // The progress tick: sets the bar's range once the worker has set the total, then its position.
    void UpdateProgress();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RunTransfer();
    void ReportOutcome();

    SGoodsCsvJob m_job;
    ILoginedUser* m_member = nullptr;
    bool m_started = false;
    bool m_running = false;
    bool m_finished = false;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QTimer* m_progressTimer = nullptr;
    std::optional<QFont> m_font;
};
