// The repair dialog offscreen: its refusals, and the real repair under it with its progress, its end, a
// cancel and a failure, answered through the recording UI services.

#include "mendora/widgets/MendoraDlg.h"
#include "common/AppPathes.h"
#include "common/widgets/QtTranslations.h"
#include "mendora/MemberStoreFolder.h"
#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/mendora/RepairFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    static const QString sound = test::BuildFilledStore(EDbStore::Goods, 300, test::NewLastingFolder());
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

// The file dialog opens where the stores are: the member folders of the program beside which the
// repair program runs, not wherever it was started.
TEST(MendoraDlg, TheFileDialogOpensAmongTheMemberFolders) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    const CAppPathes& pathes = CAppPathes::instance();
    ASSERT_TRUE(QDir().mkpath(pathes.UsersFolder + QStringLiteral("小王的店铺")));
    ASSERT_TRUE(QDir().mkpath(pathes.UsersFolder + QStringLiteral("老李")));
    CMendoraDlg dialog;
    dialog.GetBrowseButton()->click();
    ASSERT_EQ(services.fileDialogs.size(), 1);
    const QString folder = services.fileDialogs[0].folder;
    EXPECT_TRUE(folder.startsWith(pathes.UsersFolder)) << folder.toStdString();
    EXPECT_NE(QDir(folder).canonicalPath(), QDir::current().canonicalPath());
}

// Where the dialog opens for the member folders a program holds and the member who logged in last.
TEST(MendoraDlg, MemberStoreFolderPrefersTheLastLoginThenTheOnlyMember) {
    const struct {
        const char* Name;
        QStringList Members;  // folders made under Users/; none: no Users/ at all
        QString LastLogin;
        QString Opens;  // below the root; empty: nothing to offer
    } cases[] = {
        {"no member folders", {}, QString(), QString()},
        {"the last login",
         {QStringLiteral("小王"), QStringLiteral("老李")},
         QStringLiteral("老李"),
         QStringLiteral("Users/老李/")},
        {"the only member", {QStringLiteral("小王")}, QString(), QStringLiteral("Users/小王/")},
        {"a last login without a folder",
         {QStringLiteral("小王")},
         QStringLiteral("老李"),
         QStringLiteral("Users/小王/")},
        {"several members", {QStringLiteral("小王"), QStringLiteral("老李")}, QString(), QStringLiteral("Users/")},
        {"a last login naming another place",
         {QStringLiteral("小王"), QStringLiteral("老李")},
         QStringLiteral(".."),
         QStringLiteral("Users/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString root = test::NewTempFolder() + u'/';
        const CAppPathes pathes(root);
        for (const QString& member : c.Members)
            ASSERT_TRUE(QDir().mkpath(pathes.UsersFolder + member));
        EXPECT_EQ(MemberStoreFolder(pathes, c.LastLogin), c.Opens.isEmpty() ? QString() : root + c.Opens);
    }
}

// Rows the copy by rowid could not read but the pages gave back are no loss: the count line says what
// the end box says, never a failure count the seller would take for lost rows.
TEST(MendoraDlg, TheCountLineTellsTheLossAsTheEndBoxDoes) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    const QString& sound = test::SoundStore(EDbStore::Goods);
    const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
    test::WriteDamagedCopy(sound, path, test::EDbFault::ZeroedInterior, QStringLiteral("Goods"), true);
    qint64 rows = 0;
    for (const auto& [table, stored] : test::ReadStoredRows(sound, nullptr))
        rows += qint64(stored.size());
    CMendoraDlg dialog;
    dialog.GetPathEdit()->setText(path);
    dialog.GetRepairButton()->click();
    ASSERT_EQ(services.messageBoxes.size(), 1);
    EXPECT_TRUE(services.messageBoxes[0].text.startsWith(T(kRepairDoneText) + u'\n'))
        << services.messageBoxes[0].text.toStdString();
    EXPECT_FALSE(services.messageBoxes[0].text.contains(QStringLiteral("丢失")));
    EXPECT_EQ(dialog.GetProgressText()->text(), T(kFinishedNoLossText).arg(rows));

    const auto loss = [](const char* table, int64_t before, int64_t recovered) {
        return STableLoss{QString::fromUtf8(table), before, recovered, before < 0 ? -1 : before - recovered, false};
    };
    const struct {
        const char* Name;
        std::vector<STableLoss> Losses;
        QString Line;
    } cases[] = {
        {"nothing lost", {}, T(kFinishedNoLossText).arg(120)},
        {"counted losses", {loss("Goods", 100, 90), loss("SkuUnit", 40, 38)}, T(kFinishedLossText).arg(120).arg(12)},
        {"a loss that cannot be counted", {loss("Goods", -1, 90)}, T(kFinishedMaybeLossText).arg(120)},
        {"both", {loss("Goods", -1, 90), loss("SkuUnit", 40, 30)}, T(kFinishedLossAtLeastText).arg(120).arg(10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SRepairResult result;
        result.Outcome = ERepairOutcome::Done;
        result.Copied = 120;
        result.Failed = 695;
        result.Losses = c.Losses;
        EXPECT_EQ(FinishedCountsText(result), c.Line);
        EXPECT_FALSE(FinishedCountsText(result).contains(QStringLiteral("695")));
    }
}

// A second repair of the same store in a new run of the program keeps the first one's backup and names
// the new one in the end box.
TEST(MendoraDlg, ASecondRepairInANewRunKeepsTheFirstBackupAndNamesItsOwn) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    const QString path = DamagedGoodsStore();
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray damaged = test::ReadBytes(path);
    {
        CMendoraDlg dialog;
        dialog.GetPathEdit()->setText(path);
        dialog.GetRepairButton()->click();
    }
    const QByteArray repaired = test::ReadBytes(path);
    CMendoraDlg again;
    again.GetPathEdit()->setText(path);
    again.GetRepairButton()->click();
    ASSERT_EQ(services.messageBoxes.size(), 2);
    EXPECT_TRUE(services.messageBoxes[1].text.endsWith(T(kBackupKeptText).arg(QStringLiteral("Backup_User4.1.db"))))
        << services.messageBoxes[1].text.toStdString();
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/Backup_User4.db")), damaged);
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/Backup_User4.1.db")), repaired);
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

// The path field shows a path once as the seller would write it: a file dialog that keeps the slash of the
// folder it was given before the name, or a path typed so, names the same file without the doubled slash.
TEST(MendoraDlg, ThePathFieldShowsThePathWithoutADoubledSlash) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    services.fileDialogAnswers.push_back({QStringLiteral("/data/Users/小王//User4.db")});
    CMendoraDlg dialog;
    dialog.GetBrowseButton()->click();
    EXPECT_EQ(dialog.GetPathEdit()->text(), QStringLiteral("/data/Users/小王/User4.db"));
    // Typed with the folder's own slash: the field shows the file it names when the repair is asked for.
    const QString folder = test::NewTempFolder();
    ASSERT_TRUE(folder.endsWith(u'/'));
    dialog.GetPathEdit()->setText(folder + QStringLiteral("/missing.db"));
    dialog.GetRepairButton()->click();
    EXPECT_EQ(dialog.GetPathEdit()->text(), QDir::cleanPath(folder + QStringLiteral("missing.db")));
    EXPECT_FALSE(dialog.GetPathEdit()->text().contains(QStringLiteral("//")));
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
    EXPECT_TRUE(dialog.GetProgressText()->text().startsWith(QStringLiteral("恢复结束，共恢复 ")))
        << dialog.GetProgressText()->text().toStdString();
    EXPECT_FALSE(dialog.GetProgressText()->text().contains(QStringLiteral("正在恢复数据")));
    EXPECT_FALSE(dialog.GetProgressText()->text().contains(QStringLiteral("共恢复 0 条")));
    EXPECT_TRUE(services.messageBoxes[0].text.endsWith(T(kBackupKeptText).arg(QStringLiteral("Backup_User4.db"))));
    EXPECT_TRUE(dialog.GetRepairButton()->isEnabled());
    EXPECT_FALSE(dialog.GetCancelButton()->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(path).absolutePath() + QStringLiteral("/Backup_User4.db")));

    dialog.GetRepairButton()->click();
    ASSERT_EQ(services.messageBoxes.size(), 2);
    EXPECT_EQ(services.messageBoxes[1].text, T(kAlreadyRepairedText));
    EXPECT_EQ(services.messageBoxes[1].icon, EMsgIcon::Information);
}

// A store with nothing wrong in it is said to be sound: the seller is not told it was "repaired", and the
// rows read are all there were.
TEST(MendoraDlg, ASoundStoreIsSaidToHaveNoDamage) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    static const QString sound = test::BuildFilledStore(EDbStore::Goods, 300, test::NewLastingFolder());
    const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
    ASSERT_TRUE(QFile::copy(sound, path));
    CMendoraDlg dialog;
    dialog.GetPathEdit()->setText(path);
    dialog.GetRepairButton()->click();
    ASSERT_EQ(services.messageBoxes.size(), 1);
    const QString text = services.messageBoxes[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("没有发现损坏"))) << text.toStdString();
    EXPECT_FALSE(text.startsWith(T(kRepairDoneText))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(T(kBackupKeptText).arg(QStringLiteral("Backup_User4.db")))) << text.toStdString();
    EXPECT_EQ(services.messageBoxes[0].icon, EMsgIcon::Information);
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
    EXPECT_EQ(dialog.GetProgressText()->text(), QStringLiteral("正在恢复数据，已读取 400 条数据，10 条暂未读出。"));
    dialog.UpdateProgress(401, 0);
    EXPECT_EQ(dialog.GetProgressText()->text(), QStringLiteral("正在恢复数据，已读取 401 条数据。"));
    // Without a count the bar stays and the status says why.
    dialog.OnRepairTotals(false, 0);
    dialog.UpdateProgress(1000, 0);
    EXPECT_EQ(dialog.GetProgressBar()->value(), 100);
    EXPECT_EQ(dialog.GetStatusText()->text(), T(kCountingFailedText));
}

// Rows that cannot be counted do not stop the bar: it follows the share of the repair done.
TEST(MendoraDlg, TheBarFollowsTheRepairsShareDoneWhenTheRowsCannotBeCounted) {
    CMendoraDlg dialog;
    dialog.OnProgress(0, 400);
    dialog.OnRepairTotals(false, 0);
    EXPECT_EQ(dialog.GetStatusText()->text(), QString());
    const struct {
        int64_t Done;
        int Bar;
    } steps[] = {{100, 25}, {399, 99}, {400, 100}};
    for (const auto& step : steps) {
        dialog.OnProgress(step.Done, 400);
        dialog.UpdateProgress(step.Done * 3, 0);
        EXPECT_EQ(dialog.GetProgressBar()->value(), step.Bar) << step.Done;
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
