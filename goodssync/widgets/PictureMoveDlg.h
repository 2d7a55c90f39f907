#pragma once
// The picture move dialog: it first finds out the member's picture space (capacity and categories, or
// that it is not ordered), then lets the seller estimate the space the move needs and start the move;
// both run in the dialog's engine (goodssync/PictureMove.h) while a 200 ms timer shows progress, status
// and log. When the move has returned, the dialog shows its outcome, clears the picture-move mark of the
// goods that moved wholly and calls its owner back once. A move stopped by a full space shows the
// space-lack notice with the link to a larger space. The repeats of an Enter or Esc held down since the menu
// neither start the move nor close the dialog; a new press does.
//
// The top text is rich text built from the catalogue's formats and numbers only; log lines and status
// texts are shown as plain text, whatever addresses and titles they carry.
//
// UI thread only.

#include "common/widgets/PPToolTip.h"
#include "goodssync/PictureMove.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class CGradientProgressBar;
class CPictureSpaceProbe;
class CXStatusBar;
class ILoginedUser;
class IWorkspaceHost;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

// The notice of a move stopped by a full picture space.
class CPicSpaceLackDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 260;
    CPicSpaceLackDlg(const QString& linkAddress, QWidget* parent);
    QLabel* Link() const { return m_link; }

private:
    QLabel* m_link = nullptr;
};

class CPictureMoveDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 262;
    static constexpr int kTimerMs = 200;
    static constexpr int64_t kAdultCategoryId = 2813;

    // Starts the picture-space phase at once. `done` is called once at the end of the move.
    CPictureMoveDlg(ILoginedUser& user, std::unique_ptr<IPictureMoveEngine> engine, std::vector<int64_t> rowIds,
                    std::function<void()> done, QWidget* parent = nullptr);
    ~CPictureMoveDlg() override;

    // ---- what the seller does, callable as the click would ----
    // Button 1: the move (returns when it has ended), stop while it runs, close once it ended.
    void OnOK();
    // The estimate button: the estimate (returns when it has ended), stop while it runs.
    void OnEstimate();
    void OnDetails();
    // Close, Escape, the close box: asks while a run goes; nothing while the picture space is found out.
    void reject() override;

    // ---- state, for the tests ----
    bool WaitForPictureSpace(int timeoutMs);
    bool IsReady() const { return m_ready; }
    int Phase() const { return m_phase; }
    bool IsEstimating() const { return m_estimating; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* EstimateButton() const { return m_estimate; }
    QComboBox* CategoryCombo() const { return m_category; }
    QCheckBox* AdultCheck() const { return m_adult; }
    QLabel* TopLabel() const { return m_top; }
    QListWidget* LogList() const { return m_log; }
    QString StatusText() const;
    CPicSpaceLackDlg* SpaceLackNotice() const { return m_lackNotice; }
    IPictureMoveEngine& Engine() { return *m_engine; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void CheckAdultGoods();
    void OnSpaceInfoReady();
    void OnSpaceInfoFailed(int failureNumber);
    void OnCategoriesReady();
    void OnCategoriesFailed();
    void OnAdultToggled(bool checked);
    void ShowDetails(bool show);

    void BeginEstimate();
    void RefreshEstimate();
    void FinishEstimate(int32_t state);
    void BeginMove();
    void RefreshMove();
    void OnMoveEnded(int32_t state);
    void FinishMove(int32_t state);
    void ConfirmStop();
    void InitEngine();

    int AddLogLine(const QString& text, const QColor& colour = Qt::black);
    void ReplaceLogLine(int index, const QString& text);
    void SetStatus(const QString& text);
    void SetTopRich(const QString& text);
    void SetTopPlain(const QString& text);
    QString SpaceTopText(uint64_t total, uint64_t remaining) const;

    ILoginedUser& m_user;
    std::unique_ptr<IPictureMoveEngine> m_engine;
    std::unique_ptr<CPictureSpaceProbe> m_probe;
    std::vector<int64_t> m_rowIds;
    int32_t m_goodsCount = 0;
    std::function<void()> m_done;
    int32_t m_userType = 0;
    QString m_userName;
    bool m_manyGoods = false;
    uint64_t m_total = 0;
    uint64_t m_remaining = 0;
    uint64_t m_estimatedBytes = 0;
    std::set<int64_t> m_adultCategories;

    int m_phase = 0;
    bool m_estimating = false;
    bool m_ready = false;
    bool m_showResults = true;
    bool m_closeRequested = false;
    bool m_showDetailsNext = true;
    int m_estimateLine = -1;

    CPPToolTip m_toolTip;
    QLabel* m_top = nullptr;
    QComboBox* m_category = nullptr;
    QCheckBox* m_adult = nullptr;
    QPushButton* m_estimate = nullptr;
    QPushButton* m_details = nullptr;
    QLabel* m_upgradeLink = nullptr;
    QLabel* m_progressLabel = nullptr;
    CGradientProgressBar* m_progress = nullptr;
    QGroupBox* m_logBox = nullptr;
    QListWidget* m_log = nullptr;
    QPushButton* m_ok = nullptr;
    CXStatusBar* m_statusBar = nullptr;
    QTimer* m_moveTimer = nullptr;
    QTimer* m_estimateTimer = nullptr;
    // Cleared by Qt when the notice goes, even when it goes with this dialog as its child after this
    // dialog's own destructor has run.
    QPointer<CPicSpaceLackDlg> m_lackNotice;
};

// Opens the picture move over the goods marked for it, over the host's window: false without a dialog when
// none is marked; otherwise true, after the dialog ran modally or the seller, told that some of the goods
// are not in the list, chose not to go on.
bool ShowPictureMoveDlg(std::function<void()> done, IWorkspaceHost* host);
