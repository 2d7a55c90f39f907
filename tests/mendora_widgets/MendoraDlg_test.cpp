// The repair dialog offscreen: its refusals, and the real repair under it with its progress, its end, a
// cancel and a failure, answered through the recording UI services.

#include "mendora/widgets/MendoraDlg.h"
#include "common/widgets/QtTranslations.h"
#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"
#include "support/widgets/RecordingUiServices.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

QString T(const char16_t* text) { return QString::fromUtf16(text); }

// A damaged goods store (a zeroed table leaf) in a fresh folder.
QString DamagedGoodsStore() {
    static const QString sound = test::BuildFilledStore(EDbStore::Goods, 300);
    const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
    test::WriteDamagedCopy(sound, path, test::EDbFault::ZeroedLeaf, QStringLiteral("Goods"), true);
    return path;
}

struct SDialogCase {
    const char* Name;
    QString Path;
    QString Text;
    EMsgIcon Icon;
};

TEST(MendoraDlg, RefusesAnEmptyOrMissingPathAndStaysIdle) {
    const SDialogCase cases[] = {
        {"empty", QString(), T(kChooseFileText), EMsgIcon::Warning},
        {"missing", test::NewTempFolder() + QStringLiteral("/User4.db"), T(kFileMissingText), EMsgIcon::Warning},
    };
    for (const SDialogCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::CRecordingUiServices services;
        CScopedUiServices installed(&services);
        CMendoraDlg dialog;
        dialog.GetPathEdit()->setText(c.Path);
        dialog.GetRepairButton()->click();
        ASSERT_EQ(services.messageBoxes.size(), 1);
        EXPECT_EQ(services.messageBoxes[0].text, c.Text);
        EXPECT_EQ(services.messageBoxes[0].caption, T(kMendoraBoxCaption));
        EXPECT_EQ(services.messageBoxes[0].icon, c.Icon);
        EXPECT_TRUE(dialog.GetRepairButton()->isEnabled());
        EXPECT_FALSE(dialog.GetCancelButton()->isEnabled());
        EXPECT_EQ(dialog.GetProgressText()->text(), T(kReadyText));
    }
}

TEST(MendoraDlg, BrowsesForAStoreAndPutsThePathInTheEdit) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    services.fileDialogAnswers.push_back({QStringLiteral("/data/Users/小王/User4.db")});
    CMendoraDlg dialog;
    dialog.GetBrowseButton()->click();
    ASSERT_EQ(services.fileDialogs.size(), 1);
    EXPECT_EQ(services.fileDialogs[0].fileName, QStringLiteral("User4.db"));
    EXPECT_TRUE(services.fileDialogs[0].open);
    EXPECT_EQ(dialog.GetPathEdit()->text(), QStringLiteral("/data/Users/小王/User4.db"));
    // A cancelled file dialog keeps the path.
    dialog.GetBrowseButton()->click();
    EXPECT_EQ(dialog.GetPathEdit()->text(), QStringLiteral("/data/Users/小王/User4.db"));
}

TEST(MendoraDlg, RepairsAStoreShowsItsProgressAndRefusesTheSamePathAgain) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    const QString path = DamagedGoodsStore();
    CMendoraDlg dialog;
    dialog.GetPathEdit()->setText(path);
    dialog.GetRepairButton()->click();
    ASSERT_EQ(services.messageBoxes.size(), 1);
    EXPECT_TRUE(services.messageBoxes[0].text.startsWith(T(kRepairDoneText)));
    EXPECT_TRUE(services.messageBoxes[0].text.contains(QStringLiteral("商品"))) << "the lost rows are named";
    EXPECT_EQ(services.messageBoxes[0].icon, EMsgIcon::Information);
    EXPECT_EQ(dialog.GetProgressBar()->value(), 100);
    // The counts stay after the end, no longer as a repair under way.
    EXPECT_TRUE(dialog.GetProgressText()->text().startsWith(QStringLiteral("恢复结束，已读取 ")))
        << dialog.GetProgressText()->text().toStdString();
    EXPECT_FALSE(dialog.GetProgressText()->text().contains(QStringLiteral("正在恢复数据")));
    EXPECT_FALSE(dialog.GetProgressText()->text().contains(QStringLiteral("已读取 0 条")));
    EXPECT_TRUE(dialog.GetRepairButton()->isEnabled());
    EXPECT_FALSE(dialog.GetCancelButton()->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(path).absolutePath() + QStringLiteral("/Backup_User4.db")));

    dialog.GetRepairButton()->click();
    ASSERT_EQ(services.messageBoxes.size(), 2);
    EXPECT_EQ(services.messageBoxes[1].text, T(kAlreadyRepairedText));
    EXPECT_EQ(services.messageBoxes[1].icon, EMsgIcon::Information);
}

TEST(MendoraDlg, TheBarFollowsTheCountsUpToAHundred) {
    CMendoraDlg dialog;
    dialog.OnRepairTotals(true, 200);
    const struct {
        int64_t Copied;
        int64_t Failed;
        int Bar;
    } steps[] = {{50, 0, 25}, {0, 0, 25}, {150, 49, 99}, {400, 10, 100}};
    for (const auto& step : steps) {
        dialog.UpdateProgress(step.Copied, step.Failed);
        EXPECT_EQ(dialog.GetProgressBar()->value(), step.Bar) << step.Copied << "+" << step.Failed;
    }
    EXPECT_EQ(dialog.GetProgressText()->text(), QStringLiteral("正在恢复数据，已读取 400 条数据，失败 10 条。"));
    // Without a count the bar stays and the status says why.
    dialog.OnRepairTotals(false, 0);
    dialog.UpdateProgress(1000, 0);
    EXPECT_EQ(dialog.GetProgressBar()->value(), 100);
    EXPECT_EQ(dialog.GetStatusText()->text(), T(kCountingFailedText));
}

// Rows that cannot be counted do not stop the bar: it follows the pages the repair has read.
TEST(MendoraDlg, TheBarFollowsThePagesReadWhenTheRowsCannotBeCounted) {
    CMendoraDlg dialog;
    dialog.OnPagesRead(0, 400);
    dialog.OnRepairTotals(false, 0);
    EXPECT_EQ(dialog.GetStatusText()->text(), QString());
    const struct {
        int64_t Pages;
        int Bar;
    } steps[] = {{100, 25}, {399, 99}, {400, 100}};
    for (const auto& step : steps) {
        dialog.OnPagesRead(step.Pages, 400);
        dialog.UpdateProgress(step.Pages * 3, 0);
        EXPECT_EQ(dialog.GetProgressBar()->value(), step.Bar) << step.Pages;
    }
}

TEST(MendoraDlg, QtsOwnButtonsAndDialogsAreInChinese) {
    const std::unique_ptr<QTranslator> translator = LoadQtTranslation(QtTranslationLocale(2052));
    ASSERT_NE(translator, nullptr) << "the Qt translations (qt6-translations-l10n) are missing";
    QCoreApplication::installTranslator(translator.get());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Retry"), QStringLiteral("重试"));
    QCoreApplication::removeTranslator(translator.get());
}

TEST(MendoraDlg, ACancelAnsweredYesEndsTheRepairAndLeavesTheFile) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    services.messageBoxAnswers = {EMsgAnswer::Yes};
    const QString path = DamagedGoodsStore();
    const QByteArray before = test::ReadBytes(path);
    CMendoraDlg dialog;
    dialog.GetPathEdit()->setText(path);
    // The click comes while the worker runs: the dialog keeps dispatching meanwhile.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(dialog.IsRunning());
        EXPECT_FALSE(dialog.GetRepairButton()->isEnabled());
        dialog.GetCancelButton()->click();
    });
    dialog.GetRepairButton()->click();
    ASSERT_EQ(services.messageBoxes.size(), 2);
    EXPECT_EQ(services.messageBoxes[0].text, T(kAskCancelText));
    EXPECT_EQ(services.messageBoxes[0].buttons, EMsgButtons::YesNo);
    EXPECT_EQ(services.messageBoxes[1].text, T(kRepairCancelledText));
    EXPECT_EQ(test::ReadBytes(path), before);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath() + QStringLiteral("/Backup_User4.db")));
    EXPECT_TRUE(dialog.GetRepairButton()->isEnabled());
}

TEST(MendoraDlg, AFileThatIsNoDatabaseIsAnsweredWithTheJobsText) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
    test::WriteBytes(path, QByteArray(5000, 'x'));
    CMendoraDlg dialog;
    dialog.GetPathEdit()->setText(path);
    dialog.GetRepairButton()->click();
    ASSERT_EQ(services.messageBoxes.size(), 1);
    EXPECT_EQ(services.messageBoxes[0].text, T(kUnrecognisedFileText));
    EXPECT_EQ(services.messageBoxes[0].icon, EMsgIcon::Warning);
    EXPECT_TRUE(dialog.GetRepairButton()->isEnabled());
}

TEST(MendoraDlg, ClosingDuringARepairAsksCancelsAndClosesWhenTheWorkerHasEnded) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    services.messageBoxAnswers = {EMsgAnswer::Yes};
    const QString path = DamagedGoodsStore();
    CMendoraDlg dialog;
    dialog.show();
    dialog.GetPathEdit()->setText(path);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.reject();
        EXPECT_TRUE(dialog.isVisible()) << "the dialog waits for the worker";
    });
    dialog.GetRepairButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(services.messageBoxes[0].text, T(kAskCancelText));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath() + QStringLiteral("/User4_RecoverTemp.db")));
}

}  // namespace
