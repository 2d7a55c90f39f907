// The picture move dialog offscreen: its picture-space phase against the stand-in (a space not ordered or
// expired, a failed one), its estimate and move over a scripted engine whose progress, log and end state
// the test chooses, and the real engine under `make run`'s installer. Each state the seller sees is
// rendered into build/screens/ to be looked at.

#include "tests/damagedstore_live/DamagedShopFixture.h"
#include "tests/goodssync_live/SyncFixture.h"
#include "tests/goodssync_widgets_live/DamagedShopDialogFixture.h"
#include "tests/goodssync_widgets_live/ListHost.h"

#include "app/core/WebKissPictures.h"
#include "app/widgets/MainFrameFeatures.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "database/ReferenceRecords.h"
#include "goodssync/widgets/GoodsSyncFeature.h"
#include "goodssync/widgets/PictureMoveDlg.h"
#include "support/ScreensFolder.h"
#include "support/widgets/RecordingUiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

namespace live {

namespace {

// Takes the window as it is drawn at this moment. A hidden window is shown first and stays shown
// afterwards, so a test that renders an unshown dialog has a visible one from then on.
void RenderPictureMoveScreen(QWidget& window, const QString& name) {
    // The name is appended directly to the folder, so the folder text has to bring its own
    // trailing separator.
    const QString folder = test::ScreensFolder();
    if (!window.isVisible())
        window.show();
    // Layout and paint events are still queued after show(); without dispatching them the grab
    // could catch a window not yet laid out.
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    // A window that collapsed to almost nothing still saves as a valid PNG, so the width is
    // checked apart from the save.
    EXPECT_GE(picture.width(), 120) << name.toStdString();
    EXPECT_TRUE(picture.save(folder + name + QStringLiteral(".png"))) << name.toStdString();
}

// Lets the UI thread dispatch for a while, so that the dialog's timers come.
void DispatchFor(int ms) {
    // Loops on the clock because processEvents returns as soon as nothing is pending, which may be
    // long before a timer is due. The 20 ms cap keeps one pass from running far beyond the time
    // asked for.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// An engine whose runs go through the steps the test wrote: each step's progress is what the dialog
// reads next, its action runs (the seller clicking, say), and the dialog's timers come between steps.
class CScriptedEngine : public IPictureMoveEngine {
public:
    // One moment of a scripted run. The progress becomes readable first, the dialog gets time to
    // poll it, and then the action runs; an empty action just lets the time pass.
    struct SStep {
        SPicMoveProgress progress;
        std::function<void()> action;
    };
    std::vector<SStep> estimateSteps;
    std::vector<SStep> moveSteps;
    // What StartMove returns when the script ran through; cancelledMoveEnd replaces it when Cancel
    // came during the run. The states inside the steps have no influence on this return value.
    int32_t moveEnd = PicMoveFinished;
    int32_t cancelledMoveEnd = PicMoveCancelled;
    // Set by the test before the move starts. It is handed out unchanged and is not derived from
    // the steps, so a script and its result have to be kept consistent by hand.
    SPicMoveResult result;
    // Cleared at the start of a run and not at its end, so a test can still read after the run
    // whether it was cancelled.
    bool cancelled = false;
    int inits = 0;
    int64_t moveCategory = -1;
    bool removeUnmovable = false;
    bool running = false;

    // Counts the call and drops its arguments. A count of 0 is how the tests prove that no run was
    // prepared.
    void Init(const std::vector<int64_t>&, uint64_t, uint64_t, int32_t, const QString&) override { ++inits; }
    // Keeps the seller's choice to remove what cannot move; the set of categories passed with it
    // is ignored.
    void SetAdultFilter(bool remove, const std::set<int64_t>&) override { removeUnmovable = remove; }
    // Plays on the calling thread and returns when the script is over. The dialog's timers and
    // clicks come from the event dispatching inside Play, so dialog code runs nested within its
    // own call to the engine.
    int32_t StartEstimate() override {
        Play(estimateSteps);
        return cancelled ? PicMoveEstimateCancelled : PicMoveEstimated;
    }
    int32_t StartMove(int64_t categoryId) override {
        // Stored before the steps play, so the category is that of the moment the move started.
        moveCategory = categoryId;
        Play(moveSteps);
        return cancelled ? cancelledMoveEnd : moveEnd;
    }
    void Cancel() override { cancelled = true; }
    // Log lines are handed over once, while state, percentage and status stay readable. The dialog
    // may poll several times within one step, and without the clear it would be given the same
    // lines again at each poll.
    SPicMoveProgress TakeProgress() override {
        SPicMoveProgress progress = m_current;
        m_current.Log.clear();
        return progress;
    }
    SPicMoveResult GetMoveResult() override { return result; }

private:
    // Runs the script in order. A step's progress is published, 250 ms of events let the dialog
    // read it, and then its action runs. A cancel ends the script after the current step's action,
    // so later steps and their actions are not reached.
    void Play(std::vector<SStep>& steps) {
        cancelled = false;
        running = true;
        for (SStep& step : steps) {
            // Lines the dialog has not taken yet are put before the new step's lines. Overwriting
            // m_current alone would lose them if no poll came in between.
            const QStringList log = m_current.Log + step.progress.Log;
            m_current = step.progress;
            m_current.Log = log;
            // The wait stands before the action because the actions check what the dialog
            // displays, which it can do only after its timer has read this step's progress.
            DispatchFor(250);
            if (step.action)
                step.action();
            if (cancelled)
                break;
        }
        // Gives the dialog one more stretch of polling after the last step or a cancel, before the
        // engine reports its end.
        DispatchFor(250);
        running = false;
    }
    SPicMoveProgress m_current;
};

// Builds one progress reading over a fixed picture space of 100 MB with 80 MB left (100 << 20 and
// 80 << 20 bytes). Estimated sizes are bytes as well: 3 << 20 is shown as 3 MB.
SPicMoveProgress Progress(int32_t state, int32_t progress, const QString& status, QStringList log = {},
                          uint64_t estimated = 0) {
    SPicMoveProgress p;
    p.State = state;
    p.Progress = progress;
    p.Status = status;
    p.Log = std::move(log);
    p.EstimatedBytes = estimated;
    p.Total = 100 << 20;
    p.Remaining = 80 << 20;
    return p;
}

// Runs the dialog over shop 6 with goods stored and marked there. The message boxes and opened
// pages go to a recorder, which also supplies the answers the test queued.
class PictureMoveDialogTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
        UseShop(6);
    }

    // Goods of the shop stored as on sale and marked for the picture move.
    std::vector<int64_t> MarkedGoods(int count) {
        QString code;
        // The shop may list fewer goods than asked for, in which case fewer rows come back; a test
        // that needs the exact number checks it or would fail on its counts.
        const std::vector<ZopItemIdRecord> shop = ListShop(code);
        std::vector<int64_t> rows;
        for (int i = 0; i < count && size_t(i) < shop.size(); ++i) {
            SDownloaded d = Download(QString(), shop[size_t(i)].num_iid);
            d.goods.Title = QStringLiteral("搬家宝贝 %1").arg(i + 1);
            rows.push_back(StoreDownloaded(d, Store().GetSpecialGroupId(6)));
        }
        // Status 1 is the mark: rows set to it are the ones StillMarked reads back until a move
        // clears them.
        Store().SetGoodsSyncStatus(rows, 1);
        return rows;
    }

    // The dialog owns the engine; the pointer handed out is borrowed and is valid only while that
    // dialog lives. It is taken before the ownership moves, as the unique_ptr is empty afterwards.
    std::unique_ptr<CPictureMoveDlg> MakeDialog(const std::vector<int64_t>& rows, CScriptedEngine*& engine) {
        auto scripted = std::make_unique<CScriptedEngine>();
        engine = scripted.get();
        return std::make_unique<CPictureMoveDlg>(*user, std::move(scripted), rows, [this] { ++callbacks; });
    }
    void SetSpace(const char* state) {
        Sandbox().ControlPost("/__control/picture-space", {{"nick", "demoseller"}, {"state", state}});
    }
    // Reads the marks through the user's own query instead of from the dialog, so it shows what
    // was really stored.
    std::vector<int64_t> StillMarked() {
        std::vector<int64_t> rows;
        user->GetToPicMoveGoods(rows);
        return rows;
    }
    QStringList LogLines(const CPictureMoveDlg& dialog) {
        QStringList lines;
        for (int i = 0; i < dialog.LogList()->count(); ++i)
            lines << dialog.LogList()->item(i)->text();
        return lines;
    }

    // The recorder is declared before the scope that points to it, so it is constructed first and
    // destroyed last.
    test::CRecordingUiServices ui;
    CScopedUiServices scoped{&ui};
    int callbacks = 0;
};

// Both states take the same path: a question, the order page on Yes, and a dialog that closes
// itself without touching the engine.
TEST_F(PictureMoveDialogTest, ASpaceNotOrderedOrExpiredHidesTheDialogAndOffersTheOrderPage) {
    const std::vector<int64_t> rows = MarkedGoods(1);
    for (const char* state : {"not_ordered", "expired"}) {
        SCOPED_TRACE(state);
        SetSpace(state);
        // The recorder outlives the loop's dialogs, so the counts of 1 below hold for the second
        // state only if the first one's entries are dropped.
        ui.messageBoxes.clear();
        ui.openedUrls.clear();
        // The answer must be queued before the wait, because the question comes up while the wait
        // is dispatching events.
        ui.messageBoxAnswers = {EMsgAnswer::Yes};
        CScriptedEngine* engine = nullptr;
        auto dialog = MakeDialog(rows, engine);
        dialog->show();
        ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
        EXPECT_FALSE(dialog->isVisible());
        ASSERT_EQ(ui.messageBoxes.size(), 1);
        EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Strings.PicMoveNoSapce);
        ASSERT_EQ(ui.openedUrls.size(), 1);
        EXPECT_EQ(ui.openedUrls[0].toString(), GetNetworkCfg()->ZOPServer.OrderPicSpaceUrl);
        // The dialog ends as accepted although no move ran, so the result alone does not tell that
        // anything was moved.
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(engine->inits, 0);
    }
}

TEST_F(PictureMoveDialogTest, AnotherSpaceFailureLeavesOnlyTheCloseButton) {
    const std::vector<int64_t> rows = MarkedGoods(1);
    // The fault hits the service query behind the picture space, and it is added before the dialog
    // is made so that the dialog's first query meets it.
    AddFault({{"kind", "error_answer"},
              {"code", 15},
              {"msg", "Remote service error"},
              {"method", "zanvel.vas.service.getServTimes"},
              {"count", 1}});
    CScriptedEngine* engine = nullptr;
    auto dialog = MakeDialog(rows, engine);
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
    const SStringTexts& strings = GetMainLanguage()->Strings;
    EXPECT_EQ(dialog->TopLabel()->text(), strings.GetSpaceInfoFailed);
    EXPECT_EQ(dialog->OkButton()->text(), strings.PicMoveOKBtn);
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_FALSE(dialog->EstimateButton()->isEnabled());
    EXPECT_FALSE(dialog->CategoryCombo()->isEnabled());
    RenderPictureMoveScreen(*dialog, QStringLiteral("goodssync-picmove-spacefailed"));
    // In this state the first button closes: it accepts the dialog and leaves the engine without
    // an Init.
    dialog->OnOK();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(engine->inits, 0);
}

// The dialog opens from the main window's menu, whose Enter or Esc may still be held: their repeats, marked as
// repeats or sent as a release and a press of one moment, neither start the move through the focused OK
// button nor close the dialog; a release and a new press of Esc close it.
TEST_F(PictureMoveDialogTest, AnEnterOrEscHeldDownFromTheMenuNeitherStartsTheMoveNorClosesTheDialog) {
    const std::vector<int64_t> rows = MarkedGoods(1);
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        // A held key can arrive in two forms: presses flagged as auto-repeat, or unflagged pairs
        // of release and press with equal timestamps. The second form can be told from real typing
        // only by its times.
        for (const bool pairs : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (key == Qt::Key_Return ? "Enter" : "Esc") << (pairs ? ", release and press" : ", marked"));
            CScriptedEngine* engine = nullptr;
            auto dialog = MakeDialog(rows, engine);
            dialog->show();
            ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
            ui.messageBoxes.clear();
            quint64 clock = 1000;
            const auto send = [key](QWidget& target, QEvent::Type type, bool marked, quint64 time) {
                QKeyEvent event(type, key, Qt::NoModifier, QString(), marked);
                // The time is set by hand because the gap between release and press is what is
                // under test; it does not depend on how fast the test runs.
                event.setTimestamp(time);
                QApplication::sendEvent(&target, &event);
            };
            QWidget& focused = dialog->focusWidget() != nullptr ? *dialog->focusWidget() : *dialog;
            // The same repeat goes to the focused widget, the OK button and the dialog itself,
            // since a key can be handled at any of these levels. The clock gives them 1040, 1080
            // and 1120.
            for (QWidget* target :
                 {&focused, static_cast<QWidget*>(dialog->OkButton()), static_cast<QWidget*>(dialog.get())}) {
                clock += 40;
                if (pairs)
                    send(*target, QEvent::KeyRelease, false, clock);
                send(*target, QEvent::KeyPress, !pairs, clock);
            }
            EXPECT_TRUE(dialog->isVisible());
            // An Enter that got through to the OK button would have called Init.
            EXPECT_EQ(engine->inits, 0) << "no move started";
            EXPECT_TRUE(ui.messageBoxes.empty());
            if (key == Qt::Key_Escape) {
                // The release at 1160 and the press at 1460 lie 300 ms apart, unlike the pairs
                // above that share one moment, so this press counts as a new one.
                send(focused, QEvent::KeyRelease, false, clock += 40);
                send(focused, QEvent::KeyPress, false, clock += 300);
                EXPECT_FALSE(dialog->isVisible()) << "a new press closed it";
            }
        }
    }
}

// Takes one dialog through its whole life: asking for the space, estimate, move, summary and
// close. The checks inside the steps see the dialog while the engine is still running.
TEST_F(PictureMoveDialogTest, EstimateThenMoveShowTheirProgressLogAndCounts) {
    const std::vector<int64_t> rows = MarkedGoods(5);
    CScriptedEngine* engine = nullptr;
    auto dialog = MakeDialog(rows, engine);
    // Rendered before the wait, so that the picture can show the dialog while the space is still
    // being asked for. This call also makes the dialog visible.
    RenderPictureMoveScreen(*dialog, QStringLiteral("goodssync-picmove-fetching"));
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_TRUE(dialog->EstimateButton()->isEnabled());
    EXPECT_TRUE(dialog->TopLabel()->text().contains(QStringLiteral("<font")));
    RenderPictureMoveScreen(*dialog, QStringLiteral("goodssync-picmove-welcome"));

    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    // The estimate: a status naming a title with markup stays plain text.
    const QString name = QStringLiteral("<b>宝贝</b>");
    // The first step estimates 3 << 20 bytes, shown as 3.0 in the log; the second ends with 4 <<
    // 20 bytes, which the summary prints as 4.00M.
    engine->estimateSteps = {
        {Progress(PicMoveEstimating, 150, FormatStringText(&SStringTexts::CountSizesing, {name, 1}), {}, 3 << 20),
         [&] {
             EXPECT_TRUE(dialog->IsEstimating());
             EXPECT_EQ(dialog->StatusText(), FormatStringText(&SStringTexts::CountSizesing, {name, 1}));
             EXPECT_TRUE(LogLines(*dialog).contains(FormatStringText(&SStringTexts::CountImgSizeText, {3.0})));
             RenderPictureMoveScreen(*dialog, QStringLiteral("goodssync-picmove-estimating"));
         }},
        {Progress(PicMoveEstimated, 500, QString(), {}, 4 << 20), {}},
    };
    // Returns after the scripted estimate has ended, so the lines below see the finished state
    // without waiting.
    dialog->OnEstimate();
    EXPECT_FALSE(dialog->IsEstimating());
    // The estimate line now holds the result (the remaining space is the stand-in's).
    EXPECT_TRUE(LogLines(*dialog).join(u'\n').contains(QStringLiteral("估算容量完成：总共约需要(4.00M)容量空间")))
        << LogLines(*dialog).join(u'\n').toStdString();
    // The running line is replaced by the result and not kept beside it.
    EXPECT_FALSE(LogLines(*dialog).join(u'\n').contains(QStringLiteral("正在估算迁移")));
    EXPECT_EQ(dialog->EstimateButton()->text(), strings.PicMoveCountSizeBtn);

    // The move into the category chosen now; a state a goods passes through (the space running out
    // exactly) is not taken for the end.
    if (dialog->CategoryCombo()->count() > 1)
        dialog->CategoryCombo()->setCurrentIndex(1);
    // Read before the move starts, to be compared with the category the engine was given.
    const int64_t chosen = dialog->CategoryCombo()->currentData().toLongLong();
    // The markup in the title must reach the log as typed; a list that interpreted it would not
    // give back the same text.
    const QString logLine = QStringLiteral("宝贝(<i>甲</i>)搬家完成");
    engine->moveSteps = {
        {Progress(PicMoveGoodsOk, 101, strings.PicMovePrepareMsg, {logLine}),
         [&] {
             EXPECT_EQ(dialog->Phase(), 1);
             EXPECT_EQ(dialog->OkButton()->text(), strings.PicMoveCancelBtn);
             EXPECT_FALSE(dialog->CategoryCombo()->isEnabled());
             RenderPictureMoveScreen(*dialog, QStringLiteral("goodssync-picmove-moving"));
         }},
        {Progress(PicMoveSpaceFull, 300, QString()), [&] { EXPECT_EQ(dialog->SpaceLackNotice(), nullptr); }},
        {Progress(PicMoveGoodsOk, 400, QString()), {}},
    };
    // The end of the run comes from this value and not from the last step's state, which is
    // PicMoveGoodsOk here.
    engine->moveEnd = PicMoveFinishedPartly;
    // Two of the five rows moved wholly. The partly moved goods is only counted, without its row,
    // so its mark has to stay.
    engine->result.MovedRowIds = {rows[0], rows[1]};
    engine->result.Partly = 1;
    engine->result.Replaced = 7;
    engine->result.Progress = 505;
    dialog->OnOK();
    EXPECT_EQ(engine->moveCategory, chosen);
    EXPECT_EQ(dialog->Phase(), 2);
    EXPECT_EQ(dialog->SpaceLackNotice(), nullptr);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(LogLines(*dialog).contains(logLine));
    // moved 2 + partly 1 + failed 2 = 5 goods.
    const QStringList lines = LogLines(*dialog);
    const QString prefix =
        QStringLiteral("图片搬家失败：此次总共成功搬家2个宝贝，部分成功1个宝贝，失败2个宝贝，共计成功搬家7张图片");
    // Its remaining space is the stand-in's figure, asked once the run had ended.
    int64_t total = 0, left = 0;
    QString code, message;
    GetWebKissPictures()->GetPictureSpaceInfo(QStringLiteral("total_num,left_num"), total, left, code, message);
    ASSERT_TRUE(GetWebKissPictures()->IsSuccessCode(code)) << message.toStdString();
    const QString endLine = prefix + QString::asprintf("，您还有%.2fM剩余空间", double(left) / 1048576.0);
    EXPECT_TRUE(lines.contains(endLine)) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.back(), strings.PicMoveCompleteMsg);
    EXPECT_EQ(dialog->OkButton()->text(), strings.PicMoveOKBtn);
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // The goods moved wholly lost their mark.
    std::vector<int64_t> marked = StillMarked();
    // Sorted because the order of the query's answer is not what is tested; the expected rows are
    // in the order they were stored.
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<int64_t>{rows[2], rows[3], rows[4]}));
    RenderPictureMoveScreen(*dialog, QStringLiteral("goodssync-picmove-finished"));
    // In phase 2 the same button that started the move closes the dialog.
    dialog->OnOK();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// The space asked once the move ended cannot be asked: the summary says its room is not known and why,
// never a room of 0 MB.
TEST_F(PictureMoveDialogTest, ASpaceThatCannotBeAskedAfterTheMoveIsToldAsUnknownNotAsNoRoom) {
    const std::vector<int64_t> rows = MarkedGoods(2);
    CScriptedEngine* engine = nullptr;
    auto dialog = MakeDialog(rows, engine);
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
    // The fault is added from within the move: the first query, made when the dialog opened, has
    // to succeed or no move could start, while the one after the run has to fail.
    engine->moveSteps = {{Progress(PicMoveGoodsOk, 101, QString()), [&] {
                              AddFault({{"kind", "error_answer"},
                                        {"code", 15},
                                        {"msg", "Remote service error"},
                                        {"method", "zanvel.vas.service.getServTimes"},
                                        {"count", -1}});
                          }}};
    engine->moveEnd = PicMoveFinished;
    engine->result.MovedRowIds = {rows[0], rows[1]};
    engine->result.Replaced = 3;
    engine->result.Progress = 202;
    dialog->OnOK();
    ASSERT_EQ(dialog->Phase(), 2);
    const QString prefix =
        QStringLiteral("图片搬家完成：此次总共成功搬家2个宝贝，部分成功0个宝贝，失败0个宝贝，共计成功搬家3张图片");
    const QStringList lines = LogLines(*dialog);
    EXPECT_TRUE(lines.contains(prefix + QStringLiteral("，图片空间剩余容量未知：Remote service error")))
        << lines.join(u'\n').toStdString();
    // A failed query leaves no figure, and printing a zero in its place would read as a full
    // picture space.
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("0.00M"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(dialog->TopLabel()->text().contains(QStringLiteral("图片空间剩余容量未知：Remote service error")))
        << dialog->TopLabel()->text().toStdString();
    RenderPictureMoveScreen(*dialog, QStringLiteral("goodssync-picmove-space-unknown"));
    dialog->OnOK();
}

// Plays the same short script with four different ends, so the differences in texts and notices
// come from the returned state alone.
TEST_F(PictureMoveDialogTest, FailureEndsShowTheirNotices) {
    const std::vector<int64_t> rows = MarkedGoods(2);
    const SStringTexts& strings = GetMainLanguage()->Strings;
    struct {
        int32_t end;
        const char* top;
        bool lackNotice;
        // An empty text means that this end brings no message box. Running out of space has none
        // either, since it opens its own notice window.
        QString box;
    } cases[] = {
        {PicMoveSpaceFull, "图片搬家失败", true, QString()},
        {PicMoveUploadsFailed, "图片搬家失败", false, strings.PicMoveFaildMessageBox2},
        {PicMoveUpdatesFailed, "图片搬家失败", false, strings.PicMoveFaildMessageBox3},
        {PicMoveFinished, "图片搬家完成", false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        ui.messageBoxes.clear();
        CScriptedEngine* engine = nullptr;
        auto dialog = MakeDialog(rows, engine);
        ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
        engine->moveSteps = {{Progress(PicMoveGoodsOk, 100, QString()), {}}};
        // The result names no moved rows in any case, even for PicMoveFinished, so the heading
        // follows the end state and not the counts.
        engine->moveEnd = c.end;
        dialog->OnOK();
        EXPECT_EQ(dialog->SpaceLackNotice() != nullptr, c.lackNotice);
        EXPECT_TRUE(dialog->TopLabel()->text().startsWith(QString::fromUtf8(c.top)))
            << dialog->TopLabel()->text().toStdString();
        if (c.box.isEmpty()) {
            EXPECT_TRUE(ui.messageBoxes.isEmpty());
        } else {
            ASSERT_EQ(ui.messageBoxes.size(), 1);
            EXPECT_EQ(ui.messageBoxes[0].text, c.box);
        }
        if (c.lackNotice) {
            // The notice is a window of its own and is rendered apart from the dialog; it is
            // accepted afterwards so that it does not stay open into the next case.
            RenderPictureMoveScreen(*dialog->SpaceLackNotice(), QStringLiteral("goodssync-picmove-spacelack"));
            EXPECT_TRUE(dialog->SpaceLackNotice()->Link()->text().contains(GetNetworkCfg()->ZOPServer.UpSpaceUrl));
            dialog->SpaceLackNotice()->accept();
        }
    }
}

TEST_F(PictureMoveDialogTest, StopGivesTheStoppedTexts) {
    const std::vector<int64_t> rows = MarkedGoods(3);
    CScriptedEngine* engine = nullptr;
    auto dialog = MakeDialog(rows, engine);
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    // Pressing the button during the move asks whether to stop. The queued Yes cancels the engine,
    // Play leaves after this step, the second step is not reached, and StartMove returns
    // cancelledMoveEnd.
    engine->moveSteps = {{Progress(PicMoveGoodsOk, 100, QString()), [&] { dialog->OnOK(); }},
                         {Progress(PicMoveGoodsOk, 200, QString()), {}}};
    engine->cancelledMoveEnd = PicMoveCancelled;
    engine->result.MovedRowIds = {rows[0]};
    dialog->OnOK();
    EXPECT_TRUE(engine->cancelled);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Strings.PicMoveSureCancel);
    EXPECT_TRUE(dialog->TopLabel()->text().startsWith(QStringLiteral("图片搬家被终止")));
    // Goods that were not reached count as failed: 3 goods, 1 moved and 0 partly leave 2.
    EXPECT_TRUE(LogLines(*dialog).join(u'\n').contains(
        QStringLiteral("图片搬家被终止：此次总共成功搬家1个宝贝，部分成功0个宝贝，失败2个宝贝")));
    // Stopping still calls the callback, once, as some goods may already have moved.
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(StillMarked().size(), 2u);
    // Stopped, not closed: button 1 closes now.
    EXPECT_EQ(dialog->Phase(), 2);
    EXPECT_EQ(dialog->OkButton()->text(), GetMainLanguage()->Strings.PicMoveOKBtn);
}

TEST_F(PictureMoveDialogTest, ClosingDuringAMoveClosesOnceTheEngineEnded) {
    const std::vector<int64_t> rows = MarkedGoods(2);
    CScriptedEngine* engine = nullptr;
    auto dialog = MakeDialog(rows, engine);
    dialog->show();
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    bool openWhileRunning = false;
    // Closing from within the run asks a different question than stopping does. The dialog cannot
    // simply go away here, as its own OnOK is still waiting for the engine further up the call
    // stack.
    engine->moveSteps = {{Progress(PicMoveGoodsOk, 100, QString()), [&] { dialog->reject(); }},
                         {Progress(PicMoveGoodsOk, 200, QString()), [&] { openWhileRunning = dialog->isVisible(); }}};
    // Has no effect once the close has cancelled the run; the engine then returns
    // cancelledMoveEnd, which is PicMoveCancelled by default.
    engine->moveEnd = PicMoveFinished;
    engine->result.MovedRowIds = {rows[0]};
    dialog->OnOK();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Strings.PicMoveSureClose);
    EXPECT_TRUE(engine->cancelled);
    EXPECT_FALSE(dialog->isVisible());
    // A close during the move ends as rejected, whereas closing by the button after a finished
    // move ends as accepted.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(callbacks, 1);
    // The goods moved before the close lost their mark all the same.
    EXPECT_EQ(StillMarked(), std::vector<int64_t>{rows[1]});
}

TEST_F(PictureMoveDialogTest, AdultGoodsShowTheRemovalBoxCheckedWithTwoBlueHints) {
    // A chain of three levels, 28130101 under 281301 under 2813. The goods gets the lowest one, so
    // the dialog has to follow the parents up to recognise it.
    for (const auto& [id, parent] : {std::pair<int64_t, int64_t>{2813, 0}, {281301, 2813}, {28130101, 281301}}) {
        CategoryRecord category;
        category.Id = id;
        category.ParentId = parent;
        category.Name = QStringLiteral("类目 %1").arg(id);
        Store().UpdateOrInsertCategory(category);
    }
    const std::vector<int64_t> rows = MarkedGoods(2);
    // Only the second of the two goods is put under the adult category: one is enough to show the
    // box.
    SGoodsRecord goods = StoredGoods(rows[1]);
    goods.CategoryId = 28130101;
    Store().UpdateAGoods(goods);
    CScriptedEngine* engine = nullptr;
    auto dialog = MakeDialog(rows, engine);
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
    const SStringTexts& strings = GetMainLanguage()->Strings;
    EXPECT_TRUE(dialog->AdultCheck()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->AdultCheck()->isChecked());
    ASSERT_GE(dialog->LogList()->count(), 2);
    EXPECT_EQ(dialog->LogList()->item(0)->text(), strings.PicMoveAdultCategoryHint1);
    EXPECT_EQ(dialog->LogList()->item(1)->foreground().color(), QColor(0, 0, 255));
    RenderPictureMoveScreen(*dialog, QStringLiteral("goodssync-picmove-adult"));

    // Unticking warns; the move then keeps what cannot move.
    dialog->AdultCheck()->setChecked(false);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.PicMoveAdultCategoryMessage);
    // No steps are scripted, so the move ends after one stretch of dispatching; what matters is
    // the filter choice passed to the engine.
    dialog->OnOK();
    EXPECT_FALSE(engine->removeUnmovable);

    // Elsewhere the box stays hidden.
    goods.CategoryId = 50010;
    Store().UpdateAGoods(goods);
    // The engine pointer now refers to the second dialog's engine, so the last check below is
    // about that one.
    auto other = MakeDialog(rows, engine);
    ASSERT_TRUE(other->WaitForPictureSpace(10000));
    EXPECT_FALSE(other->AdultCheck()->isVisibleTo(other.get()));
    other->OnOK();
    EXPECT_FALSE(engine->removeUnmovable);
}

// The goods marked for the move are not all in the list the seller sees: the move says how many it takes
// and how many of them the list does not show before anything starts; Cancel there opens nothing.
TEST_F(PictureMoveDialogTest, AMoveOfMarkedGoodsOutsideTheListSaysSoBeforeItStarts) {
    // The goods are stored in the shop's on-sale group while the host shows the stock group, so
    // all 3 marked goods are outside the list, which gives the two threes in the message.
    const std::vector<int64_t> rows = MarkedGoods(3);
    ASSERT_EQ(rows.size(), 3u);
    user->ReloadGoodsGroups();
    SListHost host;
    host.shown = user->GetStockGroup();
    SMainFrameFeatures features;
    InstallGoodsSync(features, host);
    ui.messageBoxAnswers = {EMsgAnswer::Cancel};
    {
        // Guards the call: should a dialog open after all, the catcher rejects it so that the
        // entry returns and the count of opened dialogs fails the test instead of the test
        // hanging.
        const CDialogCatcher<CPictureMoveDlg> catcher;
        // The entry returns true even when the seller cancels; false is its answer when no goods
        // are marked.
        EXPECT_TRUE(features.pictureMove([this] { ++callbacks; }));
        EXPECT_EQ(catcher.Opened(), 0u);
    }
    // The callback belongs to a move that ran, so a cancelled question does not call it.
    EXPECT_EQ(callbacks, 0);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("将为勾选的3个宝贝做图片搬家，其中3个不在当前列表中（是在别的分组"
                                                      "里勾选的，或是以前勾选后没有取消的）。\n要继续吗？"));
    EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::OkCancel);
    EXPECT_EQ(StillMarked().size(), 3u) << "the marks stay for a move the seller starts later";
}

// With nothing marked the entry returns false and leaves the callback uncalled. The installed
// function itself has to be there before it can be called.
TEST_F(PictureMoveDialogTest, TheInstallerOffersTheMoveAndOpensNoDialogWithoutMarkedGoods) {
    SMainFrameFeatures features;
    SListHost host;
    InstallGoodsSync(features, host);
    ASSERT_TRUE(features.pictureMove);
    bool called = false;
    EXPECT_FALSE(features.pictureMove([&called] { called = true; }));
    EXPECT_FALSE(called);
}

class DamagedPictureMoveDialogTest : public DamagedShopDialogTest {};

// The goods to move lie on a damaged page: the check for adult-category goods cannot read them, and the log
// says so in the damaged store's words, in red, never as goods without an adult category.
TEST_F(DamagedPictureMoveDialogTest, TheAdultCheckOverADamagedPageSaysItFailedAndWhy) {
    UseShop(40);
    std::vector<int64_t> rows;
    DamageAGoodsLeafOfTheShop(40, [&] {
        // The goods lying on the damaged page are known inside this callback, so they are copied
        // here for the dialog made later.
        rows.assign(onDamagedPage.begin(), onDamagedPage.end());
        for (const auto& [id, parent] : {std::pair<int64_t, int64_t>{2813, 0}, {281301, 2813}}) {
            CategoryRecord category;
            category.Id = id;
            category.ParentId = parent;
            category.Name = QStringLiteral("类目 %1").arg(id);
            Store().UpdateOrInsertCategory(category);
        }
    });
    // Without any goods on the page the dialog would have nothing unreadable to check, and the
    // test would prove nothing.
    ASSERT_FALSE(rows.empty());
    CPictureMoveDlg dialog(*user, std::make_unique<CScriptedEngine>(), rows, [] {});
    ASSERT_TRUE(dialog.WaitForPictureSpace(10000));
    // A failed check does not offer the removal box, as it has found no adult goods; the log line
    // is what tells the seller why.
    EXPECT_FALSE(dialog.AdultCheck()->isVisibleTo(&dialog));
    const QString expected = FormatMessageText(&SMessageTexts::AdultGoodsCheckFailed, {DamagedText()});
    // Counted over the whole log instead of stopping at the first match, so that a message
    // repeated for each unreadable goods would fail the test.
    int shown = 0;
    for (int i = 0; i < dialog.LogList()->count(); ++i) {
        if (dialog.LogList()->item(i)->text() == expected) {
            ++shown;
            EXPECT_EQ(dialog.LogList()->item(i)->foreground().color(), QColor(0xC0, 0, 0));
        }
    }
    EXPECT_EQ(shown, 1);
    RenderPictureMoveScreen(dialog, QStringLiteral("goodssync-picmove-adult-check-failed"));
}

}  // namespace

}  // namespace live
