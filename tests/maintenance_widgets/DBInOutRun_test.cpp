#include "maintenance/widgets/DBInOutRun.h"

#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/PumpStep.h"
#include "maintenance/DBInOutRules.h"
#include "maintenance/widgets/DBInOutProcess.h"
#include "maintenance/widgets/ImportUserDB.h"
#include "maintenance/widgets/OldGoodsMigrationDlg.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app/GoodsGroupFixture.h"
#include "tests/app_widgets/RecordingWorkspaceHost.h"
#include "tests/maintenance/OldGoodsFixture.h"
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
        InstallOldGoodsImporter(test::FakeOldGoodsImporter(plan));
        CPumpStep::SetExceptionReporter([this](const CXException& e) { reported << e.Code; });
    }
    void TearDown() override {
        CPumpStep::SetExceptionReporter(nullptr);
        InstallOldGoodsImporter(nullptr);
        GoodsGroupTest::TearDown();
    }

    // Answers the path dialog once it is shown: the path, and for an import whether to replace.
    void AnswerPathDialog(const QString& path, bool replace) {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [timer, path, replace] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<CDBInOutProcess*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                timer->stop();
                timer->deleteLater();
                dialog->GetPathEdit()->setText(path);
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
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataNothingDone);
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.ShouldChoiseUnderStock);
    views.selected = nullptr;
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataNothingDone);
    EXPECT_EQ(plan.calls, 0);
}

TEST_F(DBInOutRunTest, ABackupEndsWithItsMessage) {
    const QString backup = test::NewTempFolder() + QStringLiteral("/bak.db");
    AnswerPathDialog(backup, false);
    EXPECT_EQ(RunUserDataInOut(kUserDataBackup, views), kUserDataNothingDone);
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.BackupDBSuccess);
    EXPECT_TRUE(QFileInfo::exists(backup));

    // A path dialog ended with Cancel does nothing.
    auto* timer = new QTimer(qApp);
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
    EXPECT_EQ(plan.groupId, Stock()->GetId());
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
    EXPECT_EQ(LastMessage(), QStringLiteral("导入数据异常！"));
}

TEST_F(DBInOutRunTest, AReplaceWithRowsToUpgradeAsksForTheUpgradeAndResetsTheLastUpgrade) {
    views.selected = Stock();
    views.shown = OnlineSelling();  // the imported goods land there, half of them without a numeric id
    member->config.Updater.LastDataMoving = 1;
    AnswerPathDialog(test::NewTempFolder() + QStringLiteral("/old.db"), true);
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataReplacedToUpgrade);
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.InsteadDBSuccess);
    EXPECT_EQ(member->config.Updater.LastDataMoving, 0);
    // The progress dialog shows the list's group again, then the views are built anew.
    EXPECT_EQ(views.log, (QStringList{QStringLiteral("reload list"), QStringLiteral("clear tree"),
                                      QStringLiteral("load tree"), QStringLiteral("reload views")}));
}

TEST_F(DBInOutRunTest, AReplaceWithoutSuchRowsIsDoneWithoutTheUpgrade) {
    views.selected = Stock();
    views.shown = Stock();
    AnswerPathDialog(test::NewTempFolder() + QStringLiteral("/old.db"), true);
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataReplaced);
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.InsteadTOImportDBSuccess);
}

TEST_F(DBInOutRunTest, AFailedReplaceStaysAFailureWhenTheViewsCannotBeRebuilt) {
    views.selected = Stock();
    views.shown = Stock();
    views.failTreeClear = true;
    plan.failAfter = 3;
    AnswerPathDialog(test::NewTempFolder() + QStringLiteral("/old.db"), true);
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataReplaceFailed);
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.InsteadDBFailed);
    EXPECT_EQ(reported, QStringList{QStringLiteral("APPERR_TEST")}) << "the views' failure is shown as it is";
    EXPECT_EQ(views.log, (QStringList{QStringLiteral("clear tree"), QStringLiteral("reload views")}));
}

}  // namespace

namespace {

// Ends a dialog that a run left open, after `ms`, so that a test of it fails instead of hanging.
class CStuckDialogWatch {
public:
    explicit CStuckDialogWatch(int ms) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<CImportUserDB*>(widget); dialog && dialog->isVisible()) {
                    stuck = true;
                    dialog->done(QDialog::Rejected);
                }
            }
        });
        m_timer.start(ms);
    }
    bool stuck = false;

private:
    QTimer m_timer;
};

// The main window's face whose shown group is asked for at a moment the test chooses.
class CHostAskedForTheShownGroup : public test::CRecordingWorkspaceHost {
public:
    IGoodsGroup* GetShownGroup() override {
        if (beforeShownGroup)
            beforeShownGroup();
        return CRecordingWorkspaceHost::GetShownGroup();
    }
    std::function<void()> beforeShownGroup;
};

TEST_F(DBInOutRunTest, ABusyStoreAtTheEndOfABackupIsReportedAndTheDialogStillEnds) {
    CHostAskedForTheShownGroup host;
    host.shown = Stock();
    // Another connection holds the store when the list would read its group again.
    sqlite3xx::SQLite3Database locker;
    bool locked = false;
    host.beforeShownGroup = [&locker, &locked] {
        locker.Open(test::StoreFilePath());
        locker.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
        locked = true;
    };
    const QString backup = test::NewTempFolder() + QStringLiteral("/bak.db");
    AnswerPathDialog(backup, false);
    CStuckDialogWatch watch(10000);
    EXPECT_EQ(RunUserDataInOut(kUserDataBackup, host), kUserDataNothingDone);
    ASSERT_TRUE(locked);
    locker.RollbackTransaction();
    EXPECT_FALSE(watch.stuck) << "nobody could close the dialog";
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.BackupDBSuccess) << "the backup itself was made";
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.front().startsWith(QStringLiteral("DBERR_"))) << reported.front().toStdString();
    EXPECT_FALSE(host.log.contains(QStringLiteral("reload list")));
    EXPECT_TRUE(QFileInfo::exists(backup));
}

// The data dialog with the copy the program installs: an old file of another member, its pictures in a
// folder "Images" beside it (written where letter case does not count).
TEST_F(DBInOutRunTest, AMergeAndAReplaceWithTheRealImportBringTheOldFilesPictures) {
    InstallOldGoodsMigration();
    const QString path = test::NewTempFolder() + QStringLiteral("old.db");
    test::WriteOldDb(path, test::OldV4Schema(QStringLiteral("4.9"), QStringLiteral("另一个卖家")) +
                               test::OldV4Goods(2, QStringLiteral("OLDGROUP")) +
                               QStringLiteral("INSERT INTO PicUnit VALUES ('G1', '', 'pc1', 0, 0, '', "
                                              "'aaaa1111aaaa1111aaaa1111aaaa1111', '', 1);"
                                              "INSERT INTO PicUnit VALUES ('G2', '', 'pc2', 0, 0, '', "
                                              "'bbbb2222bbbb2222bbbb2222bbbb2222', '', 1);"));
    for (const QString& name :
         {QStringLiteral("aaaa1111aaaa1111aaaa1111aaaa1111"), QStringLiteral("bbbb2222bbbb2222bbbb2222bbbb2222")})
        test::WriteOldPicture(path, name, name.toUtf8(), QStringLiteral("Images"));
    const QString images = CAppPathes::instance().GetUserImagesFolder(test::TestNick());
    views.selected = Stock();
    views.shown = Stock();

    AnswerPathDialog(path, false);
    const int32_t merged = RunUserDataInOut(kUserDataMerge, views);
    EXPECT_EQ(merged, kUserDataMerged) << LastMessage().toStdString();
    EXPECT_EQ(LastMessage(), FormatText(GetMainLanguage()->Strings.ImportDbSuccess, QString(), {2}));
    EXPECT_TRUE(QFileInfo::exists(images + QStringLiteral("aaaa1111aaaa1111aaaa1111aaaa1111.zvi")));
    EXPECT_TRUE(QFileInfo::exists(images + QStringLiteral("bbbb2222bbbb2222bbbb2222bbbb2222.zvi")));
    EXPECT_EQ(test::CountOf(store->GetThreadConnection(), QStringLiteral("SELECT COUNT(*) FROM PicUnit")), 2);

    // The replace: another member's goods come without marketplace ids, so nothing waits for the upgrade.
    QFile::remove(images + QStringLiteral("aaaa1111aaaa1111aaaa1111aaaa1111.zvi"));
    AnswerPathDialog(path, true);
    EXPECT_EQ(RunUserDataInOut(kUserDataMerge, views), kUserDataReplaced) << LastMessage().toStdString();
    EXPECT_EQ(LastMessage(), GetMainLanguage()->Messages.InsteadTOImportDBSuccess);
    EXPECT_TRUE(QFileInfo::exists(images + QStringLiteral("aaaa1111aaaa1111aaaa1111aaaa1111.zvi")));
    EXPECT_EQ(test::CountOf(store->GetThreadConnection(), QStringLiteral("SELECT COUNT(*) FROM PicUnit")), 2);
    EXPECT_EQ(plan.calls, 0) << "the stand-in copy was not used";
    UninstallOldGoodsMigration();
}

}  // namespace
