/*
 * Drives the dialog that asks for the file of an import or a backup; no store is opened. The tests
 * set the path or queue a file dialog answer, call the slots directly, and read back the texts,
 * the recorded boxes and the result. The second and third constructor arguments pick the set-up:
 * true, false for the import and false, true for the backup. A refused path leaves a message and
 * an open dialog, while an accepted one ends it with the path and the merge or replace choice.
 */
#include "maintenance/widgets/DBInOutProcess.h"

#include "common/MainLanguage.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

class DBInOutProcessTest : public testing::Test {
protected:
    test::CRecordingUiServices ui;
    CScopedUiServices scoped{&ui};
    // Used as a path to compare with: choosing User4.db inside it is refused with
    // ShouldNotCurrentPath.
    QString member = test::NewTempFolder() + QStringLiteral("/Users/seller");
};

TEST_F(DBInOutProcessTest, TheImportSetUpOffersMergeAndReplaceWithMergeChosen) {
    CDBInOutProcess dialog(nullptr, true, false, member);
    const auto catalogue = GetMainLanguage();
    EXPECT_EQ(dialog.windowTitle(), catalogue->Strings.ImportData);
    EXPECT_EQ(dialog.GetLabel()->text(), catalogue->Strings.ChoiseImportPath);
    EXPECT_FALSE(dialog.GetMergeButton()->isHidden());
    EXPECT_FALSE(dialog.GetReplaceButton()->isHidden());
    EXPECT_TRUE(dialog.GetMergeButton()->isChecked());
    EXPECT_FALSE(dialog.GetReplaceButton()->isChecked());
    // Read-only stops typing but not setText(), which is how the other tests put a path in without
    // browsing.
    EXPECT_TRUE(dialog.GetPathEdit()->isReadOnly());
}

TEST_F(DBInOutProcessTest, TheBackupSetUpHidesTheChoice) {
    CDBInOutProcess dialog(nullptr, false, true, member);
    EXPECT_EQ(dialog.windowTitle(), GetMainLanguage()->Strings.ExportData);
    EXPECT_EQ(dialog.GetLabel()->text(), GetMainLanguage()->Strings.ChoiseExportPath);
    EXPECT_TRUE(dialog.GetMergeButton()->isHidden());
    EXPECT_TRUE(dialog.GetReplaceButton()->isHidden());
}

TEST_F(DBInOutProcessTest, BrowseAsksForTheFileOfItsSetUp) {
    CDBInOutProcess backup(nullptr, false, true, member);
    // The first answer is a chosen file; the second is empty, which stands for a cancelled file
    // dialog.
    ui.fileDialogAnswers = {{QStringLiteral("/tmp/x/userdb_bak.db")}, {}};
    backup.OnBrowse();
    ASSERT_EQ(ui.fileDialogs.size(), 1);
    EXPECT_FALSE(ui.fileDialogs[0].open);
    EXPECT_EQ(ui.fileDialogs[0].fileName, QStringLiteral("userdb_bak"));
    EXPECT_EQ(ui.fileDialogs[0].defaultExtension, QStringLiteral("db"));
    EXPECT_EQ(ui.fileDialogs[0].filter, QStringLiteral("ZanVel Files (*.db)|*.db||"));
    EXPECT_EQ(backup.GetPathEdit()->text(), QStringLiteral("/tmp/x/userdb_bak.db"));
    backup.OnBrowse();  // cancelled: nothing changes
    EXPECT_EQ(backup.GetPathEdit()->text(), QStringLiteral("/tmp/x/userdb_bak.db"));

    CDBInOutProcess import(nullptr, true, false, member);
    import.OnBrowse();
    // The two backup calls took records 0 and 1, so the import's file dialog is record 2. No
    // answer is queued for it, and only the way it was opened is checked.
    ASSERT_EQ(ui.fileDialogs.size(), 3);
    EXPECT_TRUE(ui.fileDialogs[2].open);
    EXPECT_EQ(ui.fileDialogs[2].filter, QStringLiteral("ZanVel Files (*.db;*.mdb)|*.db;*.mdb||"));
}

TEST_F(DBInOutProcessTest, ARefusedChoiceShowsItsMessageAndKeepsTheDialogOpen) {
    CDBInOutProcess dialog(nullptr, true, false, member);
    dialog.show();
    // The path is still empty here, which is the first of the three refusals.
    dialog.OnConfirm();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.ShouldNotEmptyPath);
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Warning);
    EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::Ok);
    EXPECT_TRUE(dialog.isVisible());

    dialog.GetPathEdit()->setText(member + QStringLiteral("/User4.db"));
    dialog.OnConfirm();
    EXPECT_EQ(ui.messageBoxes.back().text, GetMainLanguage()->Messages.ShouldNotCurrentPath);
    dialog.GetPathEdit()->setText(QStringLiteral("/tmp/other/old.mdb"));
    // The import's file filter offers .mdb files, but with Replace chosen such a file is refused.
    dialog.GetReplaceButton()->setChecked(true);
    dialog.OnConfirm();
    EXPECT_EQ(ui.messageBoxes.back().text, GetMainLanguage()->Messages.ShouldConDbPostfix);
    EXPECT_TRUE(dialog.isVisible());

    // The capital ending shows that the check for .db ignores case, while GetPath() gives the path
    // back as it was entered.
    dialog.GetPathEdit()->setText(QStringLiteral("/tmp/other/old.DB"));
    dialog.OnConfirm();
    // Still the three refusals: an accepted choice adds no message.
    EXPECT_EQ(ui.messageBoxes.size(), 3);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPath(), QStringLiteral("/tmp/other/old.DB"));
    EXPECT_TRUE(dialog.IsReplace());
    EXPECT_FALSE(dialog.IsMerge());
}

TEST_F(DBInOutProcessTest, ASecondBackupIntoTheSameFolderIsRefused) {
    const QString folder = test::NewTempFolder();
    // An images folder beside the chosen file is enough for the refusal; bak.db itself does not
    // exist there.
    QDir().mkpath(folder + QStringLiteral("/images"));
    CDBInOutProcess dialog(nullptr, false, true, member);
    dialog.show();
    dialog.GetPathEdit()->setText(folder + QStringLiteral("/bak.db"));
    dialog.OnConfirm();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.ShouldNotImagePath);
}

TEST_F(DBInOutProcessTest, CancelEmptiesThePath) {
    CDBInOutProcess dialog(nullptr, true, false, member);
    dialog.show();
    dialog.GetPathEdit()->setText(QStringLiteral("/tmp/old.db"));
    dialog.OnCancel();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel drops the path that was set, so a caller reading GetPath() afterwards finds nothing
    // to work on.
    EXPECT_TRUE(dialog.GetPath().isEmpty());
}

}  // namespace
