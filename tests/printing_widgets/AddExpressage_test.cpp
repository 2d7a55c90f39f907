/*
 * Drives the template properties dialog and the print label chooser without showing them: a test
 * sets the public fields, calls InitDialog to move them into the controls, changes the controls
 * and calls OnOK directly. Outcomes are read from the dialog's result, its fields and the message
 * boxes recorded in ui. Preset fields have to be set before InitDialog, and the companies are
 * filled in after it. The last test swaps the process-wide language catalogue and installs a fresh
 * one at its end.
 */
#include "printing/widgets/AddExpressage.h"

#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "printing/widgets/ChoosePrintLabel.h"
#include "tests/printing_widgets/PrintingWidgetsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

class NewTemplateDialogTest : public test::PrintingWidgetsTest {};

// OTHER has to stay last, because the dialog falls back to the last entry when no company name was
// set and the accepted case below expects it.
std::vector<LogisticsCompanyRecord> Companies() {
    return {{QStringLiteral("1"), QStringLiteral("QL"), QString::fromUtf8("青鸾快递")},
            {QStringLiteral("2"), QStringLiteral("YQ"), QString::fromUtf8("云雀速运")},
            {QStringLiteral("3"), QStringLiteral("OTHER"), QString::fromUtf8("其他")}};
}

TEST_F(NewTemplateDialogTest, ChecksTheFieldsInOrderAndStaysOpenWithTheFirstProblem) {
    // The stored EMS is what the typed "ems" collides with, as names are compared without regard
    // to case.
    MakeTemplate(QStringLiteral("EMS"));
    struct SCase {
        const char* what;
        const char* name;
        bool picture;
        const char* width;
        const char* height;
        const char* message;  // empty: accepted
        // The name box after OnOK, which shows the trimming: "  New Form " becomes "New Form" and
        // three blanks become an empty text.
        const char* nameAfter;
    };
    // The size limits are exclusive: 50 and 300 are refused while 50.1 and 299.9 pass. Forbidden
    // characters are listed once per occurrence, so a/b/c reports the slash twice.
    const SCase cases[] = {
        {"no height", "A", true, "230", "", "宽度和高度都不能为空!", "A"},
        {"two slashes", "a/b/c", true, "230", "127",
         "模板名称不能包含的字符, 即：| \\ / : * ? \" < >\n您已经包含了下列的不合法模板名称符:/ / ", "a/b/c"},
        {"blank", "   ", true, "230", "127", "请填写模板名称(忽略首尾空格)!", ""},
        {"no picture", "A", false, "230", "127", "请选择快递单背景图片!", "A"},
        {"system prefix", "系统-A", true, "230", "127", "自定义模板名不能使用系统-开头", "系统-A"},
        {"width 50", "A", true, "50", "127", "请检查宽度和高度，范围都要求在50 - 300毫米之间!", "A"},
        {"height 300", "A", true, "230", "300", "请检查宽度和高度，范围都要求在50 - 300毫米之间!", "A"},
        {"another case of a name", "ems", true, "230", "127", "请检查模板名称(忽略大小写, 忽略首尾空格), 请勿重名!",
         "ems"},
        {"50.1 and 299.9", "  New Form ", true, "50.1", "299.9", "", "New Form"},
    };
    for (const SCase& c : cases) {
        ui.messageBoxes.clear();
        CAddExpressage dialog(nullptr);
        dialog.InitDialog();
        dialog.FillLogisticsCompanies(Companies());
        dialog.NameEdit()->setText(QString::fromUtf8(c.name));
        dialog.PictureEdit()->setText(c.picture ? m_picture : QString());
        dialog.WidthEdit()->setText(QLatin1String(c.width));
        dialog.HeightEdit()->setText(QLatin1String(c.height));
        // Called without exec, so result() still holds its initial 0, which is Rejected, unless
        // OnOK accepts.
        dialog.OnOK();
        EXPECT_EQ(dialog.NameEdit()->text(), QString::fromUtf8(c.nameAfter)) << c.what;
        if (*c.message) {
            ASSERT_EQ(ui.messageBoxes.size(), 1) << c.what;
            EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8(c.message)) << c.what;
            EXPECT_EQ(ui.messageBoxes[0].caption, QStringLiteral("ZanvelQuillmate")) << c.what;
            EXPECT_NE(dialog.result(), QDialog::Accepted) << c.what;
        } else {
            EXPECT_TRUE(ui.messageBoxes.isEmpty()) << c.what;
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what;
            EXPECT_EQ(dialog.Name, QString::fromUtf8(c.nameAfter));
            EXPECT_FLOAT_EQ(dialog.Width, 50.1f);
            EXPECT_FLOAT_EQ(dialog.Height, 299.9f);
            EXPECT_EQ(dialog.CompanyName, QString::fromUtf8("其他"));  // none preset: the last one
            EXPECT_EQ(dialog.CompanyCode(), QStringLiteral("OTHER"));
        }
    }
}

TEST_F(NewTemplateDialogTest, EditingKeepsTheNameInAnotherCaseAndASystemTemplatesName) {
    MakeTemplate(QStringLiteral("Mine"));
    MakeTemplate(QString::fromUtf8("系统-青鸾快递"));
    {
        // With false the name of an existing template stays editable; the system case below passes
        // true and gets a read-only box.
        CAddExpressage dialog(nullptr, false);
        dialog.Name = QStringLiteral("Mine");
        dialog.PicturePath = TemplatePicturePath(QStringLiteral("Mine"));
        // 229.5 has an exact float value, so the text comparison below cannot fail on rounding.
        // Height is left at the dialog's own starting value, which must lie within the limits for
        // OnOK to accept.
        dialog.Width = 229.5f;
        dialog.CompanyName = QString::fromUtf8("云雀速运");
        dialog.InitDialog();
        dialog.FillLogisticsCompanies(Companies());
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("修改模板属性"));
        EXPECT_EQ(dialog.WidthEdit()->text(), QStringLiteral("229.5"));
        EXPECT_EQ(dialog.CompanyCombo()->currentText(), QString::fromUtf8("云雀速运"));
        EXPECT_FALSE(dialog.NameEdit()->isReadOnly());
        // MINE equals the stored Mine apart from case; the duplicate check has to leave out the
        // template being edited, or this would be refused like ems above.
        dialog.NameEdit()->setText(QStringLiteral("MINE"));
        dialog.OnOK();
        EXPECT_TRUE(ui.messageBoxes.isEmpty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.CompanyCode(), QStringLiteral("YQ"));
    }
    {
        CAddExpressage dialog(nullptr, true);
        dialog.Name = QString::fromUtf8("系统-青鸾快递");
        dialog.PicturePath = TemplatePicturePath(dialog.Name);
        dialog.InitDialog();
        EXPECT_TRUE(dialog.NameEdit()->isReadOnly());
        EXPECT_TRUE(dialog.NameEdit()->toolTip().contains(QStringLiteral("<b>")));
        // The 系统- prefix refused for a new template must pass here for an existing system
        // template. No companies were filled in, and that must not stop OnOK either.
        dialog.OnOK();
        EXPECT_TRUE(ui.messageBoxes.isEmpty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(NewTemplateDialogTest, BrowsingOffersJpegFilesAndTakesTheChosenPath) {
    CAddExpressage dialog(nullptr);
    dialog.InitDialog();
    // One answer for two calls: the second call finds none left and ends as a cancel.
    ui.fileDialogAnswers = {QStringList{m_picture}};
    dialog.OnBrowsePicture();
    ASSERT_EQ(ui.fileDialogs.size(), 1);
    EXPECT_TRUE(ui.fileDialogs[0].open);
    EXPECT_TRUE(ui.fileDialogs[0].filter.contains(QStringLiteral("*.jpg")));
    EXPECT_EQ(dialog.PictureEdit()->text(), m_picture);
    dialog.OnBrowsePicture();  // cancelled: the path stays
    EXPECT_EQ(dialog.PictureEdit()->text(), m_picture);
}

TEST_F(NewTemplateDialogTest, TheLabelChooserShowsAndReturnsItsThirtyValues) {
    CChoosePrintLabel chooser(nullptr);
    EXPECT_EQ(chooser.Values, PrintLabelChoices{});
    // InitDialog copies these numbers to the boxes and OnOK copies the boxes back. The pattern set
    // later differs at index 2 (0 becomes 1) and index 3 (1 becomes 0), so stale values would
    // show.
    for (std::size_t i = 0; i < chooser.Values.size(); ++i)
        chooser.Values[i] = int32_t(i % 3 == 0);
    chooser.InitDialog();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(chooser.Box(i)->isChecked(), i % 3 == 0) << i;
    EXPECT_EQ(chooser.Box(19)->text(), QString::fromUtf8("买家会员名"));
    EXPECT_EQ(chooser.Box(26)->text(), QString::fromUtf8("销售属性(只显示属性值)"));
    for (int i = 0; i < 30; ++i)
        chooser.Box(i)->setChecked(i % 2 == 0);
    chooser.OnOK();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    for (std::size_t i = 0; i < chooser.Values.size(); ++i)
        EXPECT_EQ(chooser.Values[i], int32_t(i % 2 == 0)) << i;
}

TEST_F(NewTemplateDialogTest, TheCatalogueNamesTheControlsInsideTheGroupsToo) {
    CMainLanguage* catalogue = CreateMainLanguage();
    catalogue->ChoosePrintLabelDlg[QStringLiteral("IDC_1622")] = QStringLiteral("Item title");
    catalogue->ChoosePrintLabelDlg[QStringLiteral("IDC_301")] = QStringLiteral("Sender");
    catalogue->AddExpressageDlg[QStringLiteral("IDC_1408")] = QStringLiteral("Width");
    catalogue->AddExpressageDlg[QStringLiteral("IDC_1401")] = QStringLiteral("Name");
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);

    CChoosePrintLabel chooser(nullptr);
    chooser.InitDialog();
    EXPECT_EQ(chooser.Box(23)->text(), QStringLiteral("Item title"));
    EXPECT_EQ(chooser.Box(0)->parentWidget()->property("title").toString(), QStringLiteral("Sender"));

    CAddExpressage dialog(nullptr);
    dialog.InitDialog();
    // findChildren searches all depths, so labels inside group boxes are found too. An id without
    // a label gives an empty text and the comparison fails.
    const auto labelWith = [&](int id) {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (GetControlId(label) == id)
                return label->text();
        return QString();
    };
    EXPECT_EQ(labelWith(1408), QStringLiteral("Width"));
    EXPECT_EQ(labelWith(1401), QStringLiteral("Name"));
    // The catalogue is shared by the whole process; a fresh one keeps the English names from
    // reaching later tests.
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
}

}  // namespace
