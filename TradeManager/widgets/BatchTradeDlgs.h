#pragma once
// The windows of batch consign ("批量发货") and batch rating ("批量好评"): the rating text dialog, the
// progress window of each run, and the two flows that the trade manager starts over the checked trades.
//
// A progress window shows the status line and the bar while its run works on a worker thread
// (TradeManager/BatchTradeRun.h), then the summary in place of the bar. The status line names the trade
// whose request is out. It cannot be closed while the run works: its button, Esc and the close box ask the
// run to stop, and the line says at once that it stops after that trade; after the summary they close it. A key
// held down (its repeats: the Enter that accepted the sender details, the Esc that stopped the run) never closes
// the summary: only a new press of Enter or Esc, the button or the close box do. The worker never touches a
// widget; it reports through queued calls. UI thread only.

#include "TradeManager/BatchTradeRun.h"
#include "common/SettingsBinding.h"  // TextMap

#include <QDialog>
#include <QFont>

#include <optional>
#include <vector>

class ILoginedUser;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class CBatchTradeProgressDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kProgressId = 1424;
    static constexpr int kStatusId = 1425;
    static constexpr int kButtonId = 1427;
    static constexpr int kSummaryId = 1447;

    ~CBatchTradeProgressDlg() override;

    // Starts the run 100 ms after the window shows.
    int exec() override;

    const CBatchTradeRun& Run() const { return m_run; }
    bool IsFinished() const { return m_finished; }
    bool IsChanged() const { return m_run.Changed(); }
    QString GetStatusText() const;
    QString GetSummaryText() const;
    QString GetButtonText() const;
    bool IsProgressVisible() const;
    bool IsSummaryVisible() const;
    int GetProgressValue() const;
    int GetProgressMaximum() const;

public slots:
    // The button, Esc and the close box: a stop request while the run works, closing after it.
    void OnCancelButton();
    // The worker's report after each trade.
    void OnProgressStep(int position, const QString& status);

protected:
    CBatchTradeProgressDlg(int dialogId, const QString& caption, const TextMap& texts, std::vector<SConsignItem> items,
                           int32_t skipped, QWidget* parent);
    CBatchTradeProgressDlg(int dialogId, const QString& caption, const TextMap& texts,
                           const std::vector<int64_t>& rowKeys, const QString& ratingText, QWidget* parent);

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build(int dialogId, const QString& caption, const TextMap& texts);
    void RunTrades();
    void ShowResult();

    CBatchTradeRun m_run;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_button = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    std::optional<QFont> m_font;
    bool m_started = false;
    bool m_finished = false;
    bool m_cancelling = false;
    // The trade whose request is out (1-based), 0 before the first.
    int m_sending = 0;
};

// The consign progress window over the trades CheckConsignItems took.
class CUploadTradesProgressDlg : public CBatchTradeProgressDlg {
    Q_OBJECT

public:
    static constexpr int kDialogId = 309;
    CUploadTradesProgressDlg(std::vector<SConsignItem> items, int32_t skipped, QWidget* parent = nullptr);
};

// The rating progress window over the trades of the row keys.
class CEvalProcessDlg : public CBatchTradeProgressDlg {
    Q_OBJECT

public:
    static constexpr int kDialogId = 308;
    CEvalProcessDlg(const QString& ratingText, const std::vector<int64_t>& rowKeys, QWidget* parent = nullptr);
};

// The rating text: shows the member's saved text; OK asks once more and takes a text of at most 250
// characters (a longer one is refused with a message and the dialog stays open). The repeats of an Enter or
// Esc held down since the manager's menu neither fill the text with lines nor cancel it.
class CEvaluationDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 307;
    static constexpr int kTextId = 1423;
    static constexpr int kOkId = 1192;
    static constexpr int kCancelId = 2;
    static constexpr int kMaxTextLength = 250;

    CEvaluationDlg(ILoginedUser& user, QWidget* parent = nullptr);

    QString GetText() const { return m_text; }
    QPlainTextEdit* TextEdit() const { return m_edit; }

public slots:
    void OnConfirm();

private:
    QPlainTextEdit* m_edit = nullptr;
    QString m_text;
    std::optional<QFont> m_font;
};

// Batch consign over the checked trades' row keys: the sender dialog (which says how many trades cannot be
// sent), then the progress window. `rowKeys` comes back holding the trades not consigned; a cancel in the
// sender dialog leaves it as it was. 1 when a trade was consigned or the download changed the store.
int RunBatchConsign(ILoginedUser& user, std::vector<int64_t>& rowKeys, QWidget* parent);

// Batch rating over the checked trades' row keys: the text dialog (its text saved in the member's settings),
// then the progress window. `rowKeys` comes back holding the trades not rated. 1 when a trade was rated or
// the download changed the store.
int RunBatchRating(ILoginedUser& user, std::vector<int64_t>& rowKeys, QWidget* parent);
