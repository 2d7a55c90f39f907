// The insert-picture dialog offscreen: addresses and spacing checked with their messages and the focus,
// the layout given back as attribute pairs, initial values from a selected picture, local files over the
// upload size refused and the others allowed to the description's upload.

#include "app/widgets/InsertImageDlg.h"

#include "app/core/dataservice/PictureFileAccess.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/widgets/UiServices.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Joins the pairs in list order without quoting the values, so a comparison also checks the order
// of the attributes, and a blank inside a value looks like the blank between pairs.
QString AttributesText(const SHtmlAttributes& attributes) {
    QStringList parts;
    for (const auto& [name, value] : attributes)
        parts << name + u'=' + value;
    return parts.join(u' ');
}

class InsertImageDlgTest : public testing::Test {
protected:
    // Declared before the scope that takes its address, so it is built first and destroyed last.
    test::CRecordingUiServices ui;
    CScopedUiServices scope{&ui};
};

TEST_F(InsertImageDlgTest, WebAddressesNeedHttpAndOneCharacterMore) {
    CInsertImageDlg dialog(EInsertImageMode::Web, nullptr);
    EXPECT_EQ(dialog.AddressEdit()->text(), QStringLiteral("http://"));
    EXPECT_FALSE(dialog.BrowseButton()->isVisibleTo(&dialog));
    // The address is still just the prefix, so it is refused. QDialog::Rejected is also the result
    // of a dialog that has not been closed yet, which is why the message is checked as well.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.WebImageFormatError);
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Warning);
    // The refused text is left selected, so the next typing replaces it.
    EXPECT_TRUE(dialog.AddressEdit()->hasSelectedText());

    // The scheme matches in any case and one character behind it is enough; the address comes back
    // in the case it was typed.
    dialog.AddressEdit()->setText(QStringLiteral("HTTP://x"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Addresses(), QStringList{QStringLiteral("HTTP://x")});
    // Alternative text and spacing were left empty and give no pair, while the alignment is given
    // even when untouched.
    EXPECT_EQ(AttributesText(dialog.Attributes()), QStringLiteral("align=middle"));
}

TEST_F(InsertImageDlgTest, ARefusedSpacingKeepsTheDialogOpenAndOneCorrectionInsertsOnce) {
    CInsertImageDlg dialog(EInsertImageMode::Web, nullptr);
    dialog.show();
    dialog.AddressEdit()->setText(QStringLiteral("https://img.zanvel.example/a.jpg"));
    dialog.AltEdit()->setText(QStringLiteral("红色 连衣裙"));
    dialog.BorderEdit()->setText(QStringLiteral("12a"));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.PicBorderError);
    // QApplication reports no focus widget when no window is active, as can happen offscreen. The
    // dialog's own focusWidget() then tells which field would have the focus.
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.focusWidget(), dialog.BorderEdit());
    // Leading zeros are accepted and kept: the attribute below reads border=007, not border=7.
    dialog.BorderEdit()->setText(QStringLiteral("007"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // accept() ran twice, and the refused run must not have left an address behind.
    EXPECT_EQ(dialog.Addresses().size(), 1);
    EXPECT_EQ(AttributesText(dialog.Attributes()), QStringLiteral("alt=红色 连衣裙 align=middle border=007"));
}

TEST_F(InsertImageDlgTest, ASelectedPictureFillsTheFieldsAndComesBackUnchanged) {
    SImageInitialValues initial;
    initial.src = QStringLiteral("http://img.zanvel.example/b.jpg");
    // The alignment is matched in any case: "RIGHT" selects entry 1 and comes back as "right".
    initial.align = QStringLiteral("RIGHT");
    initial.border = QStringLiteral("1");
    initial.hspace = QStringLiteral("5");
    initial.vspace = QStringLiteral("9");
    CInsertImageDlg dialog(EInsertImageMode::Web, &initial);
    EXPECT_EQ(dialog.AddressEdit()->text(), initial.src);
    EXPECT_EQ(dialog.AlignList()->currentIndex(), 1);
    EXPECT_EQ(dialog.HspaceEdit()->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.VspaceEdit()->text(), QStringLiteral("9"));
    dialog.accept();
    EXPECT_EQ(AttributesText(dialog.Attributes()), QStringLiteral("align=right border=1 hspace=5 vspace=9"));
    // an alignment the list does not know leaves the default
    initial.align = QStringLiteral("center");
    CInsertImageDlg other(EInsertImageMode::Web, &initial);
    EXPECT_EQ(other.AlignList()->currentIndex(), kDefaultImageAlign);
}

TEST_F(InsertImageDlgTest, LocalFilesOverTheUploadSizeAreRefusedTheOthersAllowedToTheUpload) {
    // Blanks and Chinese characters in the folder and file names check that paths survive the
    // quoting and the upload lookup.
    const QString folder = QDir::cleanPath(test::NewTempFolder() + QStringLiteral("/本地 图片"));
    QDir().mkpath(folder);
    const qint64 limit = qint64(GetNetworkCfg()->HttpOption.UploadPicSize);
    const QString exact = folder + QStringLiteral("/正好 大小.jpg");
    const QString over = folder + QStringLiteral("/太大.jpg");
    // Three leading bytes plus limit - 3 make exactly the limit, which is still accepted. The
    // second file gets limit - 2 after the same three bytes, one byte too many.
    test::WriteBytes(exact, QByteArray("\xFF\xD8\xFF", 3) + QByteArray(limit - 3, 'x'));
    test::WriteBytes(over, QByteArray("\xFF\xD8\xFF", 3) + QByteArray(limit - 2, 'x'));
    // The answer has to be queued before the click below, because the click runs the file dialog
    // at once.
    ui.fileDialogAnswers.push_back({exact, over});

    CInsertImageDlg dialog(EInsertImageMode::Local, nullptr);
    EXPECT_FALSE(dialog.AddressEdit()->isVisibleTo(&dialog));
    dialog.BrowseButton()->click();
    ASSERT_EQ(ui.fileDialogs.size(), 1);
    EXPECT_TRUE(ui.fileDialogs[0].allowMultiple);
    // The filter speaks the program's language, with the patterns the files are chosen by.
    const QStringList filters = ConvertFileFilter(ui.fileDialogs[0].filter);
    EXPECT_EQ(filters, (QStringList{QStringLiteral("图片文件 (*.jpg *.jpeg *.gif *.png)"),
                                    QStringLiteral("JPEG 图片 (*.jpg *.jpeg)"), QStringLiteral("GIF 图片 (*.gif)"),
                                    QStringLiteral("PNG 图片 (*.png)")}))
        << filters.join(u'|').toStdString();
    // One file too large does not spoil the choice: the other is kept, and the single message
    // names just the refused path.
    EXPECT_EQ(dialog.Addresses(), QStringList{exact});
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_TRUE(ui.messageBoxes[0].text.contains(over));
    EXPECT_FALSE(ui.messageBoxes[0].text.contains(exact));
    // Each path is shown in double quotes, so blanks inside it do not look like the end of a name.
    EXPECT_TRUE(dialog.FilesEdit()->text().contains(u'"' + exact + u'"'));

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The permission is looked up without the dialog, so it is kept outside it. It has to be
    // cleared at the end, before the folder is removed.
    EXPECT_FALSE(ResolveAllowedPictureFile(QStringLiteral("demoseller"), exact).isEmpty());
    EXPECT_TRUE(ResolveAllowedPictureFile(QStringLiteral("demoseller"), over).isEmpty());
    ClearSessionPictureFiles();
    test::RemoveFolder(folder);
}

TEST_F(InsertImageDlgTest, NoLocalFileTakenEndsAsCancelled) {
    CInsertImageDlg dialog(EInsertImageMode::Local, nullptr);
    // With no file chosen, accept() closes as a cancel and shows no message, unlike an incomplete
    // web address, which is refused with a warning.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

}  // namespace
