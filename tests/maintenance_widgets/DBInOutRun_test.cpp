/*
 * Runs backups, merges and replaces through RunUserDataInOut, from the path dialog to the end
 * code, the last message and the calls made on the views. The function blocks while its path
 * dialog is open, so a test first starts a timer that finds and answers the dialog from inside the
 * event loop. A fake importer steered by plan supplies the goods, and the recording host gives the
 * selected and shown groups and logs what the views are told to do.
 */
#include "maintenance/widgets/DBInOutRun.h"

#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/PumpStep.h"
#include "maintenance/DBInOutRules.h"
#include "maintenance/widgets/DBInOutProcess.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app/GoodsGroupFixture.h"
#include "tests/app_widgets/RecordingWorkspaceHost.h"
#include "tests/maintenance/UserDataFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class DBInOutRunTest : public test::GoodsGroupTest {
protected:
    void SetUp() override {
        GoodsGroupTest::SetUp();
        CMainThreadCallWnd::instance().Create();
        // The fake works on this very plan, not on a copy: tests set failAfter after this call and
        // read calls and groupId back from it.
        InstallOldGoodsImporter(test::FakeOldGoodsImporter(plan));
        CPumpStep::SetExceptionReporter([this](const CXException& e) { reported << e.Code; });
    }
    void TearDown() override {
        // The reporter holds this fixture's address and the importer uses its plan, so both are
        // taken out before the fixture goes; a later test would otherwise reach a destroyed
        // object.
        CPumpStep::SetExceptionReporter(nullptr);
        InstallOldGoodsImporter(nullptr);
        GoodsGroupTest::TearDown();
    }

    // Answers the path dialog once it is shown: the path, and for an import whether to replace.
    void AnswerPathDialog(const QString& path, bool replace) {
        // Must run before RunUserDataInOut, which does not return until the dialog has been
        // answered. The timer belongs to the application, so it outlives this method.
        auto* timer = new QTimer(qApp);
        // The path and the choice are captured by value because the first tick comes after this
        // method has returned.
        QObject::connect(timer, &QTimer::timeout, [timer, path, replace] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<CDBInOutProcess*>(widget);
                // Without a visible path dialog the tick does nothing, and the next one looks
                // again 20 ms later.
                if (!dialog || !dialog->isVisible())
                    continue;
                // Stopped before confirming, so that no later tick answers a second time while the
                // run goes on handling events. The timer is still delivering its signal, hence
                // deleteLater() and not a plain delete.
                timer->stop();
                timer->deleteLater();
                dialog->GetPathEdit()->setText(path);
                // Merge is chosen when the import dialog opens, so only a replace needs a button
                // set.
                if (replace)
                    dialog->GetReplaceButton()->setChecked(true);
                dialog->OnConfirm();
                return;
            }
        });
        timer->start(20);
    }

    QString LastMessage() const { return ui.messageBoxes.isEmpty() ? QString() : ui.messageBoxes.back().text; }

    test::CRecordingUiServices ui;
    CScopedUiServices scoped{&ui};
    test::CRecordingWorkspaceHost views;
    test::SFakeImportPlan plan;
    QStringList reported;
};

TEST_F(DBInOutRunTest, AnImportNeedsAGroupOfTheStockFamilySelected) {
    views.selected = Template();
    // No timer answers a path dialog here, so the refusal has to come before one opens; otherwise
    // the run would wait without end.
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataNothingDone);
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.ShouldChoiseUnderStock);
    views.selected = nullptr;
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataNothingDone);
    EXPECT_EQ(plan.calls, 0);
}

TEST_F(DBInOutRunTest, ABackupEndsWithItsMessage) {
    const QString backup = test::NewTempFolder() + QStringLiteral("/bak.db");
    AnswerPathDialog(backup, false);
    // A finished backup returns the same code as a cancelled one; the message and the new file
    // tell them apart.
    EXPECT_EQ(RunUserDataInOut(kUserDataBackup, views), kUserDataNothingDone);
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.BackupDBSuccess);
    EXPECT_TRUE(QFileInfo::exists(backup));

    // A path dialog ended with Cancel does nothing.
    auto* timer = new QTimer(qApp);
    // Polls like AnswerPathDialog, but ends the dialog with Cancel.
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<CDBInOutProcess*>(widget); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                dialog->OnCancel();
            }
        }
    });
    timer->start(20);
    EXPECT_EQ(RunUserDataInOut(kUserDataBackup, views), kUserDataNothingDone);
}

TEST_F(DBInOutRunTest, AMergeReportsTheGoodsStoredAndRefreshesTheList) {
    views.selected = Stock();
    views.shown = Stock();
    AnswerPathDialog(test::NewTempFolder() + QStringLiteral("/old.db"), false);
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataMerged);
    // The goods go to the group selected in the views.
    EXPECT_EQ(plan.groupId, Stock()->GetId());
    // With no failure planned the fake stores 25 goods, and that number is put into the message.
    EXPECT_EQ(LastMessage(), FormatText(GetMainLanguage()->Strings.ImportDbSuccess, QString(), {25}));
    // The list shows the group's goods again, the 25 imported ones among them.
    EXPECT_EQ(views.log, QStringList{QStringLiteral("reload list")});
    EXPECT_EQ(Stock()->GetGoodsCount(), 25);
}

TEST_F(DBInOutRunTest, AFailedMergeShowsTheImportsReason) {
    views.selected = Stock();
    views.shown = Stock();
    plan.failAfter = 4;
    AnswerPathDialog(test::NewTempFolder() + QStringLiteral("/old.db"), false);
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataMergeFailed);
    // The importer's own words reach the seller, not a text from the catalogue.
    EXPECT_EQ(LastMessage(), QStringLiteral("导入数据异常！"));
}

TEST_F(DBInOutRunTest, AReplaceWithRowsToUpgradeAsksForTheUpgradeAndResetsTheLastUpgrade) {
    views.selected = Stock();
    views.shown = OnlineSelling();  // the imported goods land there, half of them without a numeric id
    // Starts at 1 so that the reset to 0 can be seen.
    member->config.Updater.LastDataMoving = 1;
    AnswerPathDialog(test::NewTempFolder() + QStringLiteral("/old.db"), true);
    // A replace is also started with kUserDataMerge; the button set in the path dialog is what
    // makes it a replace.
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataReplacedToUpgrade);
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.InsteadDBSuccess);
    EXPECT_EQ(member->config.Updater.LastDataMoving, 0);
    // The progress dialog shows the list's group again, then the views are built anew.
    EXPECT_EQ(views.log, (QStringList{QStringLiteral("reload list"), QStringLiteral("clear tree"),
                                      QStringLiteral("load tree"), QStringLiteral("reload views")}));
}

TEST_F(DBInOutRunTest, AReplaceWithoutSuchRowsIsDoneWithoutTheUpgrade) {
    views.selected = Stock();
    // The test before shows the online selling group and ends with the upgrade code; with Stock
    // shown, the same replace ends as done.
    views.shown = Stock();
    AnswerPathDialog(test::NewTempFolder() + QStringLiteral("/old.db"), true);
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataReplaced);
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.InsteadTOImportDBSuccess);
}

TEST_F(DBInOutRunTest, AFailedReplaceStaysAFailureWhenTheViewsCannotBeRebuilt) {
    views.selected = Stock();
    views.shown = Stock();
    // Two failures in one run: the import breaks off, and then clearing the tree fails too. The
    // import's failure decides the end code and the last message, while the views' failure goes to
    // the exception reporter.
    views.failTreeClear = true;
    plan.failAfter = 3;
    AnswerPathDialog(test::NewTempFolder() + QStringLiteral("/old.db"), true);
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataReplaceFailed);
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.InsteadDBFailed);
    EXPECT_EQ(reported, QStringList{QStringLiteral("APPERR_TEST")}) << "the views' failure is shown as it is";
    // After the failed clearing the tree is not loaded, yet the views are still reloaded.
    EXPECT_EQ(views.log, (QStringList{QStringLiteral("clear tree"), QStringLiteral("reload views")}));
}

}  // namespace
