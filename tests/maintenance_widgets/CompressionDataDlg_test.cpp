/*
 * Runs the compaction dialog on a store file and a picture folder that holds one unused picture,
 * then checks the files, the dialog's result and the message boxes. The recording services answer
 * the boxes in place of a seller, so exec() returns without a click. The run starts once the
 * dialog is shown, so a test that must act before it calls the dialog's slots ahead of exec() or
 * show().
 */
#include "maintenance/widgets/CompressionDataDlg.h"

#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/StoreFault.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/maintenance/UserDataFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class CompressionDataDlgTest : public test::UserDataStoreTest {
protected:
    void SetUp() override {
        UserDataStoreTest::SetUp();
        CMainThreadCallWnd::instance().Create();
        QDir().mkpath(pictureFolder);
        // The run is expected to delete this picture, and it is the one file that
        // GetDeletedFiles() counts in the first test.
        unused = pictureFolder + QString(32, QChar(u'c')) + QStringLiteral(".zvi");
        test::WriteBytes(unused, QByteArray("picture"));
    }

    test::CRecordingUiServices ui;
    // Members are destroyed in reverse order, so this goes before the recorder whose address it
    // was given.
    CScopedUiServices scoped{&ui};
    QString unused;
};

TEST_F(CompressionDataDlgTest, RunsAsSoonAsShownAndEndsWithTheCompletionMessage) {
    CCompressionDataDlg dialog(*store, pictureFolder);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(QFileInfo::exists(unused));
    EXPECT_EQ(dialog.GetDeletedFiles(), 1);
    EXPECT_TRUE(dialog.IsCompacted());
    EXPECT_EQ(dialog.GetProgressBar()->value(), 100);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.CompressCompleted);
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Information);
}

TEST_F(CompressionDataDlgTest, CancelAsksFirstAndNoKeepsItRunning) {
    CCompressionDataDlg dialog(*store, pictureFolder);
    // The answers are used up in order: No for the first question, Yes for the second.
    ui.messageBoxAnswers = {EMsgAnswer::No, EMsgAnswer::Yes};
    // Called before exec(), so no work has started yet; the later exec() meets a dialog that is
    // already cancelled.
    dialog.OnCancelButton();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.CancelCompressMsg);
    EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::YesNo);
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_TRUE(dialog.GetCancelButton()->isEnabled());

    dialog.OnCancelButton();
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_FALSE(dialog.GetCancelButton()->isEnabled());
    // Cancelled: nothing deleted, no compaction, no message.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(QFileInfo::exists(unused));
    EXPECT_FALSE(dialog.IsCompacted());
    // Still the two cancel questions; a completion message would have made it three.
    EXPECT_EQ(ui.messageBoxes.size(), 2);
}

TEST_F(CompressionDataDlgTest, EscapeAndTheCloseBoxDoNotEndItWhileItRuns) {
    CCompressionDataDlg dialog(*store, pictureFolder);
    dialog.show();
    // Qt turns the Escape key into reject(), so this call stands for the key press.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.isVisible());
    // The run ends it.
    for (int i = 0; i < 500 && dialog.isVisible(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Also fails when the 500 rounds above, of about 20 ms at most, run out first: some 10 seconds
    // in all.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(CompressionDataDlgTest, AFailedCompactionShowsTheFailureNotTheCompletion) {
    // A second connection with a transaction and a SELECT left open keeps the store in use, which
    // makes the compaction fail.
    sqlite3xx::SQLite3Database reader = test::OpenStoreFile();
    reader.BeginTransaction();
    sqlite3xx::SQLite3Statement rows = reader.Query(QStringLiteral("SELECT Title FROM Goods"));
    CCompressionDataDlg dialog(*store, pictureFolder);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // The statement is released before the rollback and the close, because SQLite does not fully
    // close a connection that still has statements.
    rows = sqlite3xx::SQLite3Statement();
    reader.RollbackTransaction();
    reader.Close();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.CompressError);
    EXPECT_FALSE(dialog.IsCompacted());
}

// A page of the store fails its checksum: the compaction cannot read it, and the seller reads the damaged
// store's words, which name the repair, after the failure, never the store's developer description.
TEST_F(CompressionDataDlgTest, AFailedCompactionOfADamagedStoreNamesTheDamagedStore) {
    DamageAGoodsPage();
    // Read after the damage was done, so the comparison at the end shows whether the failed
    // compaction itself changed the file.
    const QByteArray storeBefore = test::ReadBytes(test::StoreFilePath());
    CCompressionDataDlg dialog(*store, pictureFolder);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text,
              GetMainLanguage()->Messages.CompressError + u'\n' + QString::fromUtf16(kDamagedStoreText));
    EXPECT_FALSE(dialog.IsCompacted());
    EXPECT_EQ(test::ReadBytes(test::StoreFilePath()), storeBefore);
}

}  // namespace
