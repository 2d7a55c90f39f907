/*
 * Checks the progress dialog from both sides. The ProcessDlgRule tests drive it directly: which
 * percent lets it close, what the close calls do before that, and how the bar and its text look.
 * The ProcessDlgTest cases hand RunWorker a function that reports percents or throws, and check
 * the result, the dialog's visibility and the failure passed to the reporters of CPumpStep. Those
 * reporters are shared by the whole program, so the fixture sets them before a test and clears
 * them after it.
 */
#include "app/widgets/ProcessDlg.h"

#include "app/widgets/GradientProgressBar.h"

#include "common/MainThreadCall.h"
#include "common/PumpStep.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// What the pump step's reports saw, and whether the progress dialog was still on the screen then.
struct SProcessReport {
    QString text;
    bool dialogVisible = false;
};

class ProcessDlgTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // With the call window (as in the program) and without it (a worker's hand-over undelivered).
        if (GetParam())
            CMainThreadCallWnd::instance().Create();
        // Records whether the fixture's own dialog is visible at the moment of the report. A test
        // that runs another dialog can rely on the text but not on this flag.
        CPumpStep::SetExceptionReporter([this](const CXException& e) {
            reports.push_back({e.Code, dialog.isVisible()});
        });
        CPumpStep::SetLibraryExceptionReporter([this](const std::exception& e) {
            reports.push_back({QString::fromUtf8(e.what()), dialog.isVisible()});
        });
    }
    void TearDown() override {
        // Both reporters captured this fixture; left in place, they would be called with a
        // dangling pointer once it is destroyed.
        CPumpStep::SetExceptionReporter(nullptr);
        CPumpStep::SetLibraryExceptionReporter(nullptr);
    }

    ProcessDlg dialog;
    std::vector<SProcessReport> reports;
};

TEST(ProcessDlgRule, OnlyAPercentAbove99LetsTheDialogClose) {
    // The limit lies between 99 and 100, and values outside the scale follow the same rule: -1
    // keeps the dialog open, 101 lets it close.
    for (const auto& [percent, closes] :
         std::vector<std::pair<int, bool>>{{-1, false}, {0, false}, {50, false}, {99, false}, {100, true}, {101, true}})
        EXPECT_EQ(IsClosingPercent(percent), closes) << percent;
}

TEST(ProcessDlgRule, At99EscapeAndCloseDoNothingAt100TheNextCloseEndsIt) {
    ProcessDlg dialog;
    dialog.show();
    dialog.OnProgressPercent(99);
    dialog.reject();  // what Escape and Cancel call
    EXPECT_TRUE(dialog.isVisible());
    dialog.accept();  // what Enter and OK call
    EXPECT_TRUE(dialog.isVisible());
    // close() returns false when the close event was refused, so the caller can tell that the
    // dialog is still there.
    EXPECT_FALSE(dialog.close());  // the close box
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.MayClose());
    EXPECT_EQ(dialog.GetPercent(), 99);

    // Reaching 100 only gives leave to close. The dialog stays on the screen until a close call
    // comes, here reject().
    dialog.OnProgressPercent(100);
    EXPECT_TRUE(dialog.MayClose());
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(ProcessDlgRule, TheTitleStandsAboveTheBarWhichRunsFrom0To100InTheSettingsColours) {
    ProcessDlg dialog;
    dialog.SetTitle(QStringLiteral("正在粘贴宝贝，请稍候..."));
    auto* title = qobject_cast<QLabel*>(GetDlgItem(&dialog, ProcessDlg::kTitleId));
    auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(&dialog, ProcessDlg::kProgressId));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("正在粘贴宝贝，请稍候..."));
    EXPECT_EQ(dialog.GetTitle(), title->text());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_TRUE(bar->isTextVisible());
    // GUI.ini's defaults: white background, a pale yellow to blue gradient along the filled part.
    bar->setTextVisible(false);
    dialog.OnProgressPercent(50);
    const QImage half = bar->grab().toImage();
    // Eight steps of tolerance per channel, because a pixel near the end of a gradient is close to
    // the end colour but seldom equal to it.
    const auto near = [](QColor seen, QColor wanted) {
        return std::abs(seen.red() - wanted.red()) <= 8 && std::abs(seen.green() - wanted.green()) <= 8 &&
               std::abs(seen.blue() - wanted.blue()) <= 8;
    };
    const int middle = half.height() / 2;
    // Two pixels before the middle: at 50 percent the fill ends there, so this is its last, bluest
    // part. Pixel 1 is the pale start, and three quarters along lies the empty background.
    const int filledEnd = half.width() / 2 - 2;
    for (const auto& [x, wanted] : {std::pair{1, QColor(255, 255, 224)}, std::pair{filledEnd, QColor(0, 0, 255)},
                                    std::pair{half.width() * 3 / 4, QColor(255, 255, 255)}})
        EXPECT_TRUE(near(half.pixelColor(x, middle), wanted))
            << x << " " << half.pixelColor(x, middle).name().toStdString();
    // Values outside 0 to 100 are held at the ends.
    dialog.OnProgressPercent(140);
    EXPECT_EQ(dialog.GetPercent(), 100);
}

// The percentage stays readable wherever the bar stands: over the default gradient's dark blue (past
// half way) black text could hardly be told from it. Its glyphs are the pixels that differ from the bar
// drawn without the text; the strongest of them must stand out from what is beneath it.
TEST(ProcessDlgRule, ThePercentageReadsWellOnEveryPartOfTheBar) {
    ProcessDlg dialog;
    auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(&dialog, ProcessDlg::kProgressId));
    ASSERT_NE(bar, nullptr);
    // A fixed size for a dialog that is never shown, so the number of text pixels does not hang on
    // a layout.
    bar->resize(336, 22);
    for (int percent = 0; percent <= 100; percent += 5) {
        dialog.OnProgressPercent(percent);
        // The same bar is grabbed twice, without and with its text. The percent must not change in
        // between, or the moved fill would be counted as glyphs.
        bar->setTextVisible(false);
        const QImage plain = bar->grab().toImage();
        bar->setTextVisible(true);
        const QImage shown = bar->grab().toImage();
        ASSERT_EQ(plain.size(), shown.size());
        double strongest = 0.0;
        int textPixels = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor beneath = plain.pixelColor(x, y);
                const QColor text = shown.pixelColor(x, y);
                if (beneath == text)
                    continue;
                ++textPixels;
                // The best pixel counts, not the average: smoothed glyph edges blend with the bar
                // and have little contrast even in readable text.
                strongest = std::max(strongest, ColorContrastRatio(text, beneath));
            }
        }
        // Guards the contrast check: with hardly any differing pixels there would be no text whose
        // contrast could be judged.
        EXPECT_GT(textPixels, 20) << percent;
        EXPECT_GE(strongest, CGradientProgressBar::kReadableContrast) << percent << "%";
    }
}

TEST_P(ProcessDlgTest, AWorkerThatEndsClosesTheDialogAfterEveryPercentArrived) {
    dialog.SetTitle(QStringLiteral("复制宝贝"));
    // The last percent is 99, which does not let the dialog close by itself. That it is gone
    // afterwards therefore comes from the worker's end, and a percent of 99 shows that the last
    // report arrived before RunWorker returned.
    const bool done = dialog.RunWorker([](CWorkerProgress& progress) {
        for (int percent : {10, 40, 70, 99})
            progress.SetPercent(percent);
    });
    EXPECT_TRUE(done);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.GetPercent(), 99);
    EXPECT_TRUE(reports.empty());
}

TEST_P(ProcessDlgTest, AFailingWorkerClosesTheDialogAndItsFailureIsShownAfterwards) {
    struct SFailure {
        const char* name;
        std::function<void(CWorkerProgress&)> work;
        QString report;
    };
    // Three ways to fail: the program's own exception is reported by its Code, a standard one by
    // what(), and anything else, such as a thrown int, by a fixed code, since it carries no text.
    const std::vector<SFailure> failures{
        {"store error",
         [](CWorkerProgress& progress) {
             progress.SetPercent(30);
             CXException exception(QStringLiteral("database/UserDB.cpp"), 88);
             exception.Code = QStringLiteral("DB_WRITE_FAILED");
             throw exception;
         },
         QStringLiteral("DB_WRITE_FAILED")},
        {"library error", [](CWorkerProgress&) { throw std::runtime_error("bad_alloc in paste"); },
         QStringLiteral("bad_alloc in paste")},
        {"anything else", [](CWorkerProgress&) { throw 42; }, QStringLiteral("UNKNOWN_EXCEPTION_IN_THREAD")},
    };
    for (const SFailure& failure : failures) {
        SCOPED_TRACE(failure.name);
        reports.clear();
        // A new dialog for each failure, so that the state one run leaves behind cannot affect the
        // next.
        ProcessDlg fresh;
        EXPECT_FALSE(fresh.RunWorker(failure.work));
        EXPECT_FALSE(fresh.isVisible());
        // Lets calls that are still queued arrive before counting, so a failure reported twice
        // would show up as a second entry.
        QApplication::processEvents();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text, failure.report);
    }
}

TEST_P(ProcessDlgTest, TheFailureIsShownOnceTheDialogHasGone) {
    // Runs on the fixture's dialog, the one whose visibility the reporter records. A report made
    // while it was still up would put a message over or behind the progress window.
    const bool done = dialog.RunWorker([](CWorkerProgress&) {
        CXException exception(QStringLiteral("app/core/GoodsGroup.cpp"), 12);
        exception.Code = QStringLiteral("DB_BUSY");
        throw exception;
    });
    EXPECT_FALSE(done);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].dialogVisible);
}

// Runs each TEST_P twice, with GetParam() false and true.
INSTANTIATE_TEST_SUITE_P(CallWindow, ProcessDlgTest, testing::Bool());

}  // namespace
