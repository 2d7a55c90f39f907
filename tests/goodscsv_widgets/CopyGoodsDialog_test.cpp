/*
 * Runs CCopyGoodsDialog through exports and imports of goods CSV files without a person at the
 * screen. A test sets the mode first, then the source or target that mode accepts, then the
 * member, and calls exec, which returns when the job is over and the dialog has closed itself.
 * Message boxes go to a recording service that keeps what was asked and replies from a prepared
 * list. Accepted is the result after success, cancel and failure alike, so the outcome is read
 * from the counts, the cancel flag and the recorded boxes.
 */
#include "goodscsv/widgets/CopyGoodsDialog.h"

#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/goodscsv/GoodsCsvFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CopyGoodsDialogTest : public test::GoodsCsvTest {
protected:
    void SetUp() override {
        GoodsCsvTest::SetUp();
        CMainThreadCallWnd::instance().Create();
    }

    void StoreGoodsInStock(int count) {
        QStringList titles;
        // The number is padded to five digits, so 7 gives 宝贝00007 and the order of the titles as
        // text is the order of the numbers.
        for (int i = 0; i < count; ++i)
            titles << QStringLiteral("宝贝%1").arg(i, 5, 10, QChar(u'0'));
        StoreGoods(Stock()->GetId(), titles);
        Reload();
    }

    std::vector<int32_t> AllPositions(IGoodsGroup* group) {
        std::vector<int32_t> positions(std::size_t(group->GetGoodsCount()));
        std::iota(positions.begin(), positions.end(), 0);
        return positions;
    }

    // The recorder is declared before the scope object that takes its address, so it is built
    // first and destroyed last.
    test::CRecordingUiServices ui;
    CScopedUiServices scoped{&ui};
};

TEST_F(CopyGoodsDialogTest, AnExportRunsWhenShownAndClosesWithItsCount) {
    StoreGoodsInStock(5);
    CCopyGoodsDialog dialog;
    dialog.SetMode(SGoodsCsvJob::kExport);
    ASSERT_TRUE(dialog.SetExportSource(Stock(), AllPositions(Stock()), CsvPath()));
    dialog.SetMember(member.get());
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetExportedCount(), 5);
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_EQ(dialog.windowTitle(), GetMainLanguage()->Strings.ExportToCSVTitle);
    EXPECT_EQ(dialog.GetCancelButton()->text(), GetMainLanguage()->Strings.CancelBtn);
    // The range was set once the total was known, and the bar ends full.
    EXPECT_EQ(dialog.GetProgressState(), SGoodsCsvJob::kRunning);
    EXPECT_EQ(dialog.GetProgressBar()->value(), dialog.GetProgressBar()->maximum());
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(CsvPath()));
}

// The mode decides which setter works: a new dialog refuses both, export mode takes only a source
// and import mode only a target. A null group or an empty list of positions is refused even in the
// right mode. The mode can still be changed after a source was accepted.
TEST_F(CopyGoodsDialogTest, SourcesAndTargetsAreTakenOnlyInTheirMode) {
    StoreGoodsInStock(1);
    CCopyGoodsDialog dialog;
    EXPECT_FALSE(dialog.SetExportSource(Stock(), {0}, CsvPath()));
    EXPECT_FALSE(dialog.SetImportTarget(Stock(), CsvPath()));
    dialog.SetMode(SGoodsCsvJob::kExport);
    EXPECT_FALSE(dialog.SetExportSource(Stock(), {}, CsvPath()));
    EXPECT_FALSE(dialog.SetExportSource(nullptr, {0}, CsvPath()));
    EXPECT_FALSE(dialog.SetImportTarget(Stock(), CsvPath()));
    EXPECT_TRUE(dialog.SetExportSource(Stock(), {0}, CsvPath()));
    dialog.SetMode(SGoodsCsvJob::kImport);
    EXPECT_FALSE(dialog.SetImportTarget(nullptr, CsvPath()));
    EXPECT_TRUE(dialog.SetImportTarget(Stock(), CsvPath()));
}

TEST_F(CopyGoodsDialogTest, WithoutASourceItClosesAtOnceWithNothingDone) {
    CCopyGoodsDialog dialog;
    dialog.SetMode(SGoodsCsvJob::kExport);
    dialog.SetMember(member.get());
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetExportedCount(), 0);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST_F(CopyGoodsDialogTest, CancelAsksInTheModesWordsAndOnlyYesSetsTheFlag) {
    const struct {
        int32_t mode;
        QString text;
    } cases[] = {
        {SGoodsCsvJob::kExport, GetMainLanguage()->Messages.CancelExportCSVMsg},
        {SGoodsCsvJob::kImport, GetMainLanguage()->Messages.CancelImportCSVMsg},
        {SGoodsCsvJob::kNoMode, QString()},
    };
    for (const auto& c : cases) {
        ui.messageBoxes.clear();
        CCopyGoodsDialog dialog;
        dialog.SetMode(c.mode);
        // The answers are used up in order: the first OnCancel gets No and leaves the flag alone,
        // the second gets Yes and sets it. The third must not ask at all, so two recorded boxes
        // are expected.
        ui.messageBoxAnswers = {EMsgAnswer::No, EMsgAnswer::Yes};
        dialog.OnCancel();
        EXPECT_FALSE(dialog.IsCancelled());
        dialog.OnCancel();
        EXPECT_TRUE(dialog.IsCancelled());
        // Asked once more after Yes: nothing.
        dialog.OnCancel();
        ASSERT_EQ(ui.messageBoxes.size(), 2);
        EXPECT_EQ(ui.messageBoxes[0].text, c.text);
        EXPECT_EQ(ui.messageBoxes[0].caption, GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName);
        EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::YesNo);
        EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::None);
    }
}

TEST_F(CopyGoodsDialogTest, YesWhileAnImportRunsStopsItBeforeTheNextLine) {
    StoreGoodsInStock(1500);
    // The file to import is made by exporting the stock group, so it holds 1500 goods, enough for
    // the cancel to arrive while lines are still being read.
    ASSERT_TRUE(ExportAll(Stock(), CsvPath()));
    IGoodsGroup* target = NewGroup(QStringLiteral("取消"));
    CCopyGoodsDialog dialog;
    dialog.SetMode(SGoodsCsvJob::kImport);
    ASSERT_TRUE(dialog.SetImportTarget(target, CsvPath()));
    dialog.SetMember(member.get());
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        // Waiting until the dialog runs and its progress has left kIdle makes sure the cancel
        // meets a job already at work and not one about to start.
        if (dialog.IsRunning() && dialog.GetProgressState() != SGoodsCsvJob::kIdle) {
            poll.stop();
            dialog.reject();  // Escape asks the same question
        }
    });
    poll.start();
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.CancelImportCSVMsg);
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_LT(dialog.GetImportedCount(), 1500);
    // What was read before the cancel stays.
    EXPECT_EQ(target->GetGoodsCount(), dialog.GetImportedCount());
}

TEST_F(CopyGoodsDialogTest, EnterDoesNotCloseTheDialog) {
    CCopyGoodsDialog dialog;
    dialog.SetMode(SGoodsCsvJob::kExport);
    dialog.show();
    // The key is sent straight to the dialog and handled before sendEvent returns, so the
    // visibility check that follows sees the effect of Enter and not the dialog closing by itself.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &enter);
    EXPECT_TRUE(dialog.isVisible());
    // With no source set the dialog closes by itself, but only once events are processed. Each
    // turn runs an event loop for 10 ms, and 500 turns bound the wait to about five seconds.
    for (int i = 0; i < 500 && dialog.isVisible(); ++i) {
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(CopyGoodsDialogTest, FailuresAndRefusedPicturesAreShownBeforeItCloses) {
    IGoodsGroup* target = NewGroup(QStringLiteral("失败"));
    CCopyGoodsDialog missing;
    missing.SetMode(SGoodsCsvJob::kImport);
    ASSERT_TRUE(missing.SetImportTarget(target, folder + QStringLiteral("/none.csv")));
    missing.SetMember(member.get());
    EXPECT_EQ(missing.exec(), QDialog::Accepted);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, missing.GetFailureText());
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Warning);

    ui.messageBoxes.clear();
    QStringList row;
    // The row has 46 columns, blank except for the title in column 1 and the picture list in
    // column 37. The picture's name ../up would lead out of the picture folder.
    for (int column = 1; column <= 46; ++column)
        row << (column == 1 ? QStringLiteral("\"x\"") : column == 37 ? QStringLiteral("\"../up:0:0:|;\"") : QString());
    WriteUnicodeFile(CsvPath(),
                     GetMainLanguage()->Strings.CSVRowTitle + u'\n' + row.join(u'\t') + QStringLiteral("\t\n"));
    CCopyGoodsDialog refused;
    refused.SetMode(SGoodsCsvJob::kImport);
    ASSERT_TRUE(refused.SetImportTarget(target, CsvPath()));
    refused.SetMember(member.get());
    EXPECT_EQ(refused.exec(), QDialog::Accepted);
    // A refused picture does not cost the goods: it is still imported and counted, and the message
    // names the picture that was left out.
    EXPECT_EQ(refused.GetImportedCount(), 1);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_TRUE(ui.messageBoxes[0].text.contains(QStringLiteral("../up")));
}

}  // namespace
