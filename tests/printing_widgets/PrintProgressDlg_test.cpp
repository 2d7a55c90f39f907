// The print progress window under the real job with a printer writing a PDF file: its label and bar page
// by page, a cancel by the button or by the close box starting no further page, and the window usable
// while the job disables its caller.

#include "printing/widgets/PrintProgressDlg.h"
#include "printing/widgets/PrintJob.h"

#include "support/widgets/RecordingUiServices.h"
#include "tests/printing/PrintFixture.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

using namespace test;

namespace {

// The real window, recording what it showed as each page started and cancelling at a chosen page the
// way the user does.
class CWatchedProgressDlg : public CPrintProgressDlg {
public:
    CWatchedProgressDlg(QWidget* owner, QWidget* caller) : CPrintProgressDlg(owner), m_caller(caller) {}
    // The base class runs first, so the first entry of labels and values is the state after
    // opening, and a job of 3 pages leaves 4 entries in each.
    void Start(int total) override {
        CPrintProgressDlg::Start(total);
        labels.push_back(Label()->text());
        values.push_back(Bar()->value());
        range = {Bar()->minimum(), Bar()->maximum()};
    }
    // Indexes count from 0. usableWhilePrinting and callerEnabled are filled here only, so they
    // hold one entry per page and none for the opening.
    void SetProgress(int index) override {
        CPrintProgressDlg::SetProgress(index);
        labels.push_back(Label()->text());
        values.push_back(Bar()->value());
        usableWhilePrinting.push_back(isVisible() && CancelButton()->isEnabled() && isEnabled());
        if (m_caller)
            callerEnabled.push_back(m_caller->isEnabled());
        // Cancelling comes after the recording, so the page at which it happens is still the last
        // entry in labels.
        if (index == cancelAt) {
            if (byCloseBox)
                close();
            else
                CancelButton()->click();
        }
    }

    std::vector<QString> labels;
    std::vector<int> values;
    // Stays {-1, -1} until Start runs, which tells an unopened window from the {0, 0} of a
    // one-page job.
    std::pair<int, int> range{-1, -1};
    std::vector<bool> usableWhilePrinting;
    std::vector<bool> callerEnabled;
    // No page has index -1, so by default nothing is cancelled.
    int cancelAt = -1;
    bool byCloseBox = false;

private:
    QWidget* m_caller;
};

class PrintProgressWindow : public PrintStoreTest {
protected:
    void SetUp() override {
        PrintStoreTest::SetUp();
        path = PdfPath("progress.pdf");
        // The factory holds this fixture and reads path at each job, so TearDown has to take it
        // out before the fixture goes.
        InstallPrinterFactory([this](const QString&) -> std::unique_ptr<QPrinter> {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return printer;
        });
    }
    void TearDown() override {
        InstallPrinterFactory({});
        PrintStoreTest::TearDown();
    }
    // One trade per group, which prints as one page. The counter runs on between calls: Groups(3)
    // then Groups(1) makes G1 to G3, then G4.
    PrintGroups Groups(int count) {
        PrintGroups groups;
        for (int i = 0; i < count; ++i)
            groups.push_back({StoreTrade(MakeTrade(QStringLiteral("G%1").arg(++m_made), 1))});
        return groups;
    }
    static QString Shown(int total, int page) {
        return QStringLiteral("总共打印%1单订单，正在打印第%2单订单").arg(total).arg(page);
    }

    CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
    QString path;

private:
    int m_made = 0;  // trade ids are unique in the store
};

TEST_F(PrintProgressWindow, ShowsTheTotalAndEachPageWithTheBarOverThePages) {
    struct SCase {
        int pages;
        std::vector<int> shown;  // the page numbers the label reads, from the opening on
        std::vector<int> values;
        std::pair<int, int> range;
    };
    // For 3 pages the opening reads page 0 with the bar at 0, then indexes 0, 1, 2 read as pages
    // 1, 2, 3 while the bar takes the index itself. The bar ends at total - 1, so a single page
    // gives the range 0 to 0.
    const SCase cases[] = {{3, {0, 1, 2, 3}, {0, 0, 1, 2}, {0, 2}}, {1, {0, 1}, {0, 0}, {0, 0}}};
    for (const SCase& c : cases) {
        QWidget caller;
        // The window's owner is the widget the job disables. Qt passes a disabled state on to
        // child widgets, so usableWhilePrinting would catch it reaching the window.
        CWatchedProgressDlg progress(&caller, &caller);
        EXPECT_EQ(PrintExpressagePages(&caller, Groups(c.pages), &progress), 1);
        std::vector<QString> expected;
        for (int page : c.shown)
            expected.push_back(Shown(c.pages, page));
        EXPECT_EQ(progress.labels, expected) << c.pages;
        EXPECT_EQ(progress.values, c.values) << c.pages;
        EXPECT_EQ(progress.range, c.range) << c.pages;
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("打印进度"));
        EXPECT_EQ(progress.CancelButton()->text(), QStringLiteral("取消(&C)"));
        // The job disables its caller; the progress window stays usable, and hides when the job ends.
        EXPECT_EQ(progress.callerEnabled, std::vector<bool>(size_t(c.pages), false));
        EXPECT_EQ(progress.usableWhilePrinting, std::vector<bool>(size_t(c.pages), true));
        EXPECT_FALSE(progress.isVisible());
        EXPECT_FALSE(progress.IsCancelled());
        EXPECT_TRUE(caller.isEnabled());
        EXPECT_EQ(PdfPages(path).size(), size_t(c.pages));
    }
}

TEST_F(PrintProgressWindow, TheButtonAndTheCloseBoxCancelAfterThePageBeingPrinted) {
    for (bool byCloseBox : {false, true}) {
        QWidget caller;
        CWatchedProgressDlg progress(&caller, &caller);
        // Index 1 is the second page: the cancel arrives as it starts and it is still finished, so
        // 2 of the 4 pages are in the file.
        progress.cancelAt = 1;
        progress.byCloseBox = byCloseBox;
        const PrintGroups groups = Groups(4);
        EXPECT_EQ(PrintExpressagePages(&caller, groups, &progress), 1);
        EXPECT_TRUE(progress.IsCancelled()) << byCloseBox;
        EXPECT_EQ(CPrintEngine::GetInstance().GetPagesStarted(), 2) << byCloseBox;
        EXPECT_EQ(progress.labels.back(), Shown(4, 2)) << byCloseBox;
        EXPECT_EQ(PdfPages(path).size(), 2u) << byCloseBox;
        // groups[1] is the last page printed and groups[2] the first one left out, so these two
        // checks fix where the marks stop.
        EXPECT_EQ(PrintMark(groups[1][0], "express_print_status"), QStringLiteral("已打印"));
        EXPECT_EQ(PrintMark(groups[2][0], "express_print_status"), QString());
        EXPECT_FALSE(progress.isVisible());
        EXPECT_TRUE(caller.isEnabled()) << byCloseBox;
        EXPECT_TRUE(ui.messageBoxes.isEmpty());
    }
}

TEST_F(PrintProgressWindow, ANewJobStartsUncancelled) {
    QWidget caller;
    CWatchedProgressDlg progress(&caller, &caller);
    progress.cancelAt = 0;
    EXPECT_EQ(PrintExpressagePages(&caller, Groups(2), &progress), 1);
    EXPECT_EQ(CPrintEngine::GetInstance().GetPagesStarted(), 1);
    // The same window is used again without a cancel. Both pages starting shows that the earlier
    // cancel does not carry over.
    progress.cancelAt = -1;
    EXPECT_EQ(PrintExpressagePages(&caller, Groups(2), &progress), 1);
    EXPECT_EQ(CPrintEngine::GetInstance().GetPagesStarted(), 2);
}

}  // namespace
