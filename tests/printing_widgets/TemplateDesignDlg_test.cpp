/*
 * Drives the template manager dialog through its slots, accessors and key events, and checks what
 * it shows against the template files on disk. A test prepares template files, opens the dialog,
 * queues answers for the coming message boxes in ui.messageBoxAnswers, then acts and reads back
 * ui.messageBoxes, the tree, the labels, the buttons and the files. Modal template dialogs are
 * answered by a runner that has to be installed before the slot that opens them is called. Canvas
 * sizes follow from millimetres at 96 dpi with the fraction dropped, so 230 x 127 mm gives 869 x
 * 480 pixels.
 */
#include "printing/widgets/TemplateDesignDlg.h"

#include "common/SettingsWriteNotice.h"
#include "common/widgets/SettingsWriteMessage.h"
#include "printing/widgets/AddExpressage.h"
#include "printing/widgets/ChoosePrintLabel.h"
#include "tests/printing_widgets/PrintingWidgetsFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

#include <memory>

namespace {

// A template under this name is shipped to the system folder by the tests below. The dialog then
// offers to restore it and disables deleting, the reverse of a user template.
const QString kSystem = QString::fromUtf8("系统-青鸾快递");

// The fields are bools filled by position, so their order has to stay the same here, in Buttons()
// and in the expected lists: a swapped pair would still compile.
struct SButtons {
    bool newEnabled, deleteEnabled, editEnabled, contentEnabled, saveEnabled, restoreEnabled;
    bool operator==(const SButtons&) const = default;
};

class TemplateManagerTest : public test::PrintingWidgetsTest {
protected:
    // Shown and not run modally, so the test keeps control and can call the slots itself.
    // Templates that a test wants listed go into the folder first; ones made later are looked at
    // through a second dialog.
    std::unique_ptr<CTemplateDesignDlg> Open() {
        auto dialog = std::make_unique<CTemplateDesignDlg>();
        dialog->show();
        return dialog;
    }
    static SButtons Buttons(const CTemplateDesignDlg& d) {
        return {d.NewButton()->isEnabled(),     d.DeleteButton()->isEnabled(), d.EditButton()->isEnabled(),
                d.ContentButton()->isEnabled(), d.SaveButton()->isEnabled(),   d.RestoreButton()->isEnabled()};
    }
    // Keeps the order of the tree, which the delete test compares with the order of the names on
    // disk.
    static QStringList TreeNames(const CTemplateDesignDlg& d) {
        QStringList names;
        for (int i = 0; i < d.Tree()->topLevelItemCount(); ++i)
            names << d.Tree()->topLevelItem(i)->text(0);
        return names;
    }
    // Making the item current sets off the dialog's own change of selection, including its
    // question about unsaved changes. Selecting the item that is already current changes nothing.
    // A failed ASSERT leaves just this function, so the calling test goes on.
    static void Select(CTemplateDesignDlg& d, const QString& name) {
        const auto found = d.Tree()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        d.Tree()->setCurrentItem(found[0]);
    }
    // Answers the new-template dialog (or its edit mode) with these fields.
    void AnswerPropertiesWith(const QString& name, const QString& picture, const QString& width, const QString& height,
                              const QString& company) {
        // The fields are captured by value because the runner is called later, when the caller's
        // temporaries are gone. ASSERT macros cannot be used in a lambda that returns a value,
        // hence the EXPECT followed by an early return.
        InstallTemplateDialogRunner([=](QDialog& dialog) {
            auto* properties = qobject_cast<CAddExpressage*>(&dialog);
            EXPECT_NE(properties, nullptr);
            if (!properties)
                return int(QDialog::Rejected);
            // InitDialog and the company list come before the fields, so neither can replace what
            // is typed here, and the company text finds its entry in the combo box.
            properties->InitDialog();
            properties->FillLogisticsCompanies(
                {{QStringLiteral("1"), QStringLiteral("QL"), QString::fromUtf8("青鸾快递")},
                 {QStringLiteral("2"), QStringLiteral("YQ"), QString::fromUtf8("云雀速运")}});
            properties->NameEdit()->setText(name);
            properties->PictureEdit()->setText(picture);
            properties->WidthEdit()->setText(width);
            properties->HeightEdit()->setText(height);
            properties->CompanyCombo()->setCurrentText(company);
            // The result handed back is the one OnOK leaves behind, not one chosen by this helper.
            properties->OnOK();
            return properties->result();
        });
    }
    // Three pixels to the right are enough to make the template count as modified: from its place
    // at 454 the label goes to 457.
    void MoveALabel(CTemplateDesignDlg& d) { d.Canvas()->Labels()[LabelToName]->MoveByKey(3, 0); }
};

TEST_F(TemplateManagerTest, AnEmptyFolderGetsTheShippedTemplatesAndWithoutAnyOnlyNewIsEnabled) {
    {
        // The block ends this dialog before the template is shipped. The second dialog then starts
        // with an empty user folder and fills it while opening.
        auto dialog = Open();
        EXPECT_TRUE(TreeNames(*dialog).isEmpty());
        EXPECT_EQ(Buttons(*dialog), (SButtons{true, false, false, false, false, false}));
        // Without a selection the caption has no unit; with one it reads 物理尺寸(毫米): and then the
        // figures.
        EXPECT_EQ(dialog->SizeLabel()->text(), QString::fromUtf8("物理尺寸:"));
        EXPECT_EQ(dialog->Canvas()->size(), QSize(0, 0));
    }
    ShipSystemTemplate(kSystem);
    auto dialog = Open();
    EXPECT_EQ(TreeNames(*dialog), QStringList{kSystem});
    EXPECT_EQ(dialog->SelectedName(), kSystem);
    EXPECT_TRUE(QFileInfo::exists(TemplatePicturePath(kSystem)));
    EXPECT_EQ(dialog->Canvas()->size(), QSize(869, 480));
    EXPECT_TRUE(ui.messageBoxes.isEmpty());  // the first selection never asks
}

TEST_F(TemplateManagerTest, SystemTemplatesAreRestoredAndUserTemplatesDeleted) {
    ShipSystemTemplate(kSystem);
    MakeTemplate(QStringLiteral("Mine"));
    auto dialog = Open();
    ASSERT_EQ(TreeNames(*dialog), (QStringList{"Mine", kSystem}));
    // Mine is the first item and so is selected on opening. A user template can be deleted but has
    // no shipped copy to go back to.
    EXPECT_EQ(Buttons(*dialog), (SButtons{true, true, true, true, true, false}));
    Select(*dialog, kSystem);
    EXPECT_EQ(Buttons(*dialog), (SButtons{true, false, true, true, true, true}));
    // The file holds the size as width,height; the label puts a star between the two.
    EXPECT_EQ(dialog->SizeLabel()->text(), QString::fromUtf8("物理尺寸(毫米):230 * 127"));
    EXPECT_EQ(dialog->CompanyLabel()->text(), QString::fromUtf8("所属物流: 其他"));

    // Restyled and saved, then restored from the shipped copy.
    MoveALabel(*dialog);
    dialog->OnSaveTemplate();
    const QByteArray shipped =
        test::ReadBytes(TemplateSettingsPathIn(CAppPathes::instance().SystemTemplatesFolder, kSystem));
    // Shows that saving really changed the file. Otherwise the comparison with the shipped bytes
    // further down would pass without any restoring.
    EXPECT_NE(test::ReadBytes(TemplateSettingsPath(kSystem)), shipped);
    // Assigning the list drops leftover answers, so the next question gets this No and the saved
    // file has to stay.
    ui.messageBoxAnswers = {EMsgAnswer::No};
    dialog->OnRestoreTemplate();
    EXPECT_NE(test::ReadBytes(TemplateSettingsPath(kSystem)), shipped);
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    dialog->OnRestoreTemplate();
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(kSystem)), shipped);
    EXPECT_EQ(ui.messageBoxes.last().caption, QString::fromUtf8("模板还原"));
    EXPECT_EQ(ui.messageBoxes.last().buttons, EMsgButtons::YesNo);
    // After the restore the canvas has to agree with the new file, or leaving the template would
    // ask to save the moved label over it.
    EXPECT_FALSE(dialog->Canvas()->IsModified(kSystem));
}

TEST_F(TemplateManagerTest, NewWritesTheDefaultTemplateWithItsPropertiesAndSelectsIt) {
    MakeTemplate(QStringLiteral("Alpha"));
    auto dialog = Open();
    // The blanks around the name are trimmed, giving Beta, and the sizes are written with two
    // decimals, so 100.5 becomes 100.50.
    AnswerPropertiesWith(QStringLiteral("  Beta  "), m_picture, QStringLiteral("200"), QStringLiteral("100.5"),
                         QString::fromUtf8("云雀速运"));
    dialog->OnNewTemplate();
    EXPECT_EQ(TreeNames(*dialog), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(dialog->SelectedName(), QStringLiteral("Beta"));
    // Right after creation the label shows the stored text with its comma; the form with the star
    // comes when the template is selected again.
    EXPECT_EQ(dialog->SizeLabel()->text(), QString::fromUtf8("物理尺寸(毫米):200.00,100.50"));
    EXPECT_EQ(dialog->CompanyLabel()->text(), QString::fromUtf8("所属物流: 云雀速运"));
    CTemplateConfiguration written;
    ASSERT_TRUE(LoadSettingsFile(TemplateSettingsPath(QStringLiteral("Beta")), written));
    EXPECT_EQ(written.Info.RealSize, QStringLiteral("200.00,100.50"));
    EXPECT_EQ(written.Info.LogisticsCompany, QString::fromUtf8("云雀速运"));
    // The test picks the company by name; the code YQ belongs to that name in the list filled in
    // by AnswerPropertiesWith.
    EXPECT_EQ(written.Info.LogisticsCode, QStringLiteral("YQ"));
    // 200 x 96 / 25.4 = 755.9 and 100.5 x 96 / 25.4 = 379.8, both cut down and not rounded.
    EXPECT_EQ(dialog->Canvas()->size(), QSize(755, 379));
    // Identical bytes mean a plain copy, not a picture that was decoded and encoded again.
    EXPECT_EQ(test::ReadBytes(TemplatePicturePath(QStringLiteral("Beta"))), test::ReadBytes(m_picture));

    // Selecting it again shows the size with a star.
    Select(*dialog, QStringLiteral("Alpha"));
    // Beta was current already, so another item has to be selected in between before the dialog
    // loads it again.
    Select(*dialog, QStringLiteral("Beta"));
    EXPECT_EQ(dialog->SizeLabel()->text(), QString::fromUtf8("物理尺寸(毫米):200.00 * 100.50"));
}

TEST_F(TemplateManagerTest, NewReportsATemplateItCouldNotCreate) {
    // The manager's own message names the template: the program's settings file message is not added to it.
    InstallSettingsWriteMessage();
    // Used for its deleter alone: the pointer is non-null just so that the deleter runs when the
    // test ends, also after a failed ASSERT, and takes the installed notice out again. Declared
    // before the dialog, it runs after the dialog is destroyed.
    const std::unique_ptr<void, void (*)(void*)> uninstall(this, [](void*) { InstallSettingsWriteNotice({}); });
    auto dialog = Open();
    // The chosen picture is gone: the template is made without it.
    QDir().mkpath(CAppPathes::instance().TemplateConfigFolder + QStringLiteral("Blocked.ini/x"));
    // The new folder holds no gone.jpg, so copying the picture fails while the settings file can
    // still be written. The folder named Blocked.ini plays no part until the second attempt.
    AnswerPropertiesWith(QStringLiteral("Blocked2"), test::NewTempFolder() + QStringLiteral("gone.jpg"),
                         QStringLiteral("230"), QStringLiteral("127"), QString());
    dialog->OnNewTemplate();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    // The message names the picture the template should have got, not the chosen gone.jpg.
    EXPECT_TRUE(ui.messageBoxes[0].text.contains(QStringLiteral("Blocked2.jpg")));
    EXPECT_EQ(TreeNames(*dialog), QStringList{"Blocked2"});

    // Its settings file cannot be written (a folder stands there): nothing is added.
    ui.messageBoxes.clear();
    // The picture is good this time, so the failure can come from the settings file alone.
    AnswerPropertiesWith(QStringLiteral("Blocked"), m_picture, QStringLiteral("230"), QStringLiteral("127"), QString());
    dialog->OnNewTemplate();
    // A settings write failed while the program's own message was installed, so a second box here
    // would mean that both were shown.
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_TRUE(ui.messageBoxes[0].text.contains(QStringLiteral("Blocked.ini")));
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Error);
    EXPECT_EQ(TreeNames(*dialog), QStringList{"Blocked2"});
    EXPECT_EQ(dialog->SelectedName(), QStringLiteral("Blocked2"));
}

TEST_F(TemplateManagerTest, DeletingSelectsTheNeighbourAndOffersToSaveTheDeletedTemplateFirst) {
    for (const char* name : {"A", "B", "C", "D"})
        MakeTemplate(QLatin1String(name));
    auto dialog = Open();
    // remaining is a comma-separated list of names, empty when no template is left; selected is
    // empty when nothing is selected.
    struct SCase {
        const char* remove;
        EMsgAnswer answer;
        const char* selected;
        const char* remaining;
    };
    // The rows run in order on one dialog, so each starts from what the row before left. From
    // A,B,C,D, deleting A selects B, deleting C steps back to B, and the cancelled D stays.
    // Deleting B, by then the first item, moves on to D.
    const SCase cases[] = {
        {"A", EMsgAnswer::Ok, "B", "B,C,D"},                                   // the first item: the next one
        {"C", EMsgAnswer::Ok, "B", "B,D"},                                     // any other: the previous one
        {"D", EMsgAnswer::Cancel, "D", "B,D"},                                 // not confirmed
        {"B", EMsgAnswer::Ok, "D", "D"},       {"D", EMsgAnswer::Ok, "", ""},  // the last one: an empty canvas
    };
    for (const SCase& c : cases) {
        Select(*dialog, QLatin1String(c.remove));
        // Cleared after selecting, so the first box is the one about deleting.
        ui.messageBoxes.clear();
        ui.messageBoxAnswers = {c.answer};
        dialog->OnDeleteTemplate();
        EXPECT_EQ(ui.messageBoxes.first().text,
                  QString::fromUtf8("确认你要删除模板: [%1] 吗?").arg(QLatin1String(c.remove)));
        EXPECT_EQ(dialog->SelectedName(), QLatin1String(c.selected)) << c.remove;
        // Without SkipEmptyParts an empty string would split into one empty name and not into an
        // empty list.
        const QStringList remaining = QString::fromLatin1(c.remaining).split(u',', Qt::SkipEmptyParts);
        EXPECT_EQ(TreeNames(*dialog), remaining) << c.remove;
        // The folder is compared as well as the tree, so a row fails when the files and the list
        // drift apart.
        EXPECT_EQ(ListTemplateNames(CAppPathes::instance().TemplateConfigFolder), remaining) << c.remove;
    }
    EXPECT_EQ(dialog->Canvas()->size(), QSize(0, 0));
    EXPECT_EQ(dialog->SizeLabel()->text(), QString::fromUtf8("物理尺寸:"));
    EXPECT_EQ(Buttons(*dialog), (SButtons{true, false, false, false, false, false}));

    // A template with unsaved changes is offered for saving before its files go.
    MakeTemplate(QStringLiteral("E"));
    MakeTemplate(QStringLiteral("F"));
    // The first dialog was opened before E and F were made, so a new one is needed to list them.
    auto again = Open();
    Select(*again, QStringLiteral("F"));
    MoveALabel(*again);
    ui.messageBoxes.clear();
    // The answers go out in order: the first confirms the deletion, the second agrees to save.
    ui.messageBoxAnswers = {EMsgAnswer::Ok, EMsgAnswer::Ok};
    again->OnDeleteTemplate();
    // A lower bound, since saving can add a note of its own. The ASSERT also keeps the index below
    // within the list.
    ASSERT_GE(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes[1].text, QString::fromUtf8("模板有修改，是否先保存?"));
    EXPECT_EQ(TreeNames(*again), QStringList{"E"});
}

TEST_F(TemplateManagerTest, LeavingOrClosingAChangedTemplateAsksToSaveIt) {
    MakeTemplate(QStringLiteral("A"));
    MakeTemplate(QStringLiteral("B"));
    auto dialog = Open();
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    // Unchanged: no question.
    Select(*dialog, QStringLiteral("B"));
    EXPECT_TRUE(ui.messageBoxes.isEmpty());

    // Taken before the move, to show that a declined question writes nothing.
    const QByteArray before = test::ReadBytes(TemplateSettingsPath(QStringLiteral("B")));
    MoveALabel(*dialog);
    // Cancel means going on without saving: the selection still moves to A, and the change to B is
    // dropped.
    ui.messageBoxAnswers = {EMsgAnswer::Cancel};
    Select(*dialog, QStringLiteral("A"));
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8("模板有修改，是否先保存?"));
    EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::OkCancel);
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(QStringLiteral("B"))), before);
    // The move made in B must not stick to the canvas and count as a change to A.
    EXPECT_FALSE(dialog->Canvas()->IsModified(QStringLiteral("A")));

    MoveALabel(*dialog);
    // One answer is for the question, one for the note that follows the save. With the declined
    // question still in the list, that makes 1 + 2 = 3 boxes.
    ui.messageBoxAnswers = {EMsgAnswer::Ok, EMsgAnswer::Ok};
    Select(*dialog, QStringLiteral("B"));
    EXPECT_EQ(ui.messageBoxes.size(), 3);  // the question and the saved note
    EXPECT_EQ(ui.messageBoxes[2].text, QString::fromUtf8("保存成功!"));
    Select(*dialog, QStringLiteral("A"));
    EXPECT_FALSE(dialog->Canvas()->IsModified(QStringLiteral("A")));
    // A was read from its file again, with the saved position of 454 + 3 = 457.
    EXPECT_EQ(dialog->Canvas()->Labels()[LabelToName]->geometry().left(), 457);

    // Closing asks too; declining closes without saving.
    MoveALabel(*dialog);
    ui.messageBoxes.clear();
    ui.messageBoxAnswers = {EMsgAnswer::Cancel};
    // In QDialog both Esc and closing the window lead to reject(), so the question has to be asked
    // on that path.
    dialog->reject();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8("模板有修改，是否先保存?"));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(TemplateManagerTest, EnterSavesTheSelectedTemplateWhereverTheFocusIs) {
    MakeTemplate(QStringLiteral("A"));
    auto dialog = Open();
    CTemplatePicDlg* canvas = dialog->Canvas();
    // Several of these treat Enter in their own way: an auto-default push button clicks itself,
    // and QDialog clicks its default button. Enter on NewButton has to save and must not start a
    // new template.
    QWidget* targets[] = {dialog->Tree(), dialog->SaveButton(), dialog->NewButton(), canvas->Labels()[LabelToName],
                          canvas,         dialog.get()};
    int saves = 0;
    for (QWidget* target : targets) {
        // Changed anew on each pass, so that IsModified turning false shows that this pass saved.
        MoveALabel(*dialog);
        SendKey(target, Qt::Key_Return);
        ++saves;
        // The boxes are not cleared, so their number equals the saves so far. A key handled twice,
        // or passed on to a button as well, would break the count.
        ASSERT_EQ(ui.messageBoxes.size(), saves) << target->metaObject()->className();
        EXPECT_EQ(ui.messageBoxes.last().text, QString::fromUtf8("保存成功!"));
        EXPECT_FALSE(canvas->IsModified(QStringLiteral("A")));
        EXPECT_TRUE(dialog->isVisible());
    }
    // Key_Enter is the key on the number pad, with a different code from Key_Return. Nothing was
    // moved this time, and the save still reports itself.
    SendKey(dialog->Tree(), Qt::Key_Enter);
    EXPECT_EQ(ui.messageBoxes.size(), saves + 1);
}

TEST_F(TemplateManagerTest, EditingRenamesTheFilesAndKeepsTheLabelsWhereTheyAre) {
    MakeTemplate(QStringLiteral("Alpha"));
    MakeTemplate(QStringLiteral("Other"));
    auto dialog = Open();
    Select(*dialog, QStringLiteral("Alpha"));
    // The move is not saved before editing, so the edit has to keep the positions on the canvas
    // and not lay the labels out from the old file.
    MoveALabel(*dialog);
    const QRect moved = dialog->Canvas()->Labels()[LabelToName]->geometry();

    struct SCase {
        const char* what;
        const char* from;
        const char* to;
        const char* width;
    };
    // The second row starts from the name the first one gave. It changes nothing in the name but
    // the case, so the check for duplicates must not take the template for its own double.
    const SCase cases[] = {
        {"another name", "Alpha", "Gamma", "210"},
        {"letter case only", "Gamma", "GAMMA", "220"},
    };
    for (const SCase& c : cases) {
        // The picture field holds the template's own picture, whose file is itself renamed by the
        // edit.
        AnswerPropertiesWith(QLatin1String(c.to), TemplatePicturePath(QLatin1String(c.from)), QLatin1String(c.width),
                             QStringLiteral("120"), QString::fromUtf8("青鸾快递"));
        dialog->OnEditTemplate();
        EXPECT_EQ(dialog->SelectedName(), QLatin1String(c.to)) << c.what;
        EXPECT_TRUE(QFileInfo::exists(TemplateSettingsPath(QLatin1String(c.to)))) << c.what;
        EXPECT_TRUE(QFileInfo::exists(TemplatePicturePath(QLatin1String(c.to)))) << c.what;
        // In the second row this needs a file system that tells Gamma from GAMMA; where case is
        // ignored, the old path would still be found.
        EXPECT_FALSE(QFileInfo::exists(TemplateSettingsPath(QLatin1String(c.from)))) << c.what;
        // Editing shows the form with the star at once: a width of 210 gives 210.00 * 120.00.
        EXPECT_EQ(dialog->SizeLabel()->text(),
                  QString::fromUtf8("物理尺寸(毫米):%1.00 * 120.00").arg(QLatin1String(c.width)))
            << c.what;
        EXPECT_EQ(dialog->Canvas()->Labels()[LabelToName]->geometry(), moved) << c.what;
        CTemplateConfiguration written;
        ASSERT_TRUE(LoadSettingsFile(TemplateSettingsPath(QLatin1String(c.to)), written));
        EXPECT_EQ(written.Info.LogisticsCode, QStringLiteral("QL"));
    }
    EXPECT_EQ(ListTemplateNames(CAppPathes::instance().TemplateConfigFolder), (QStringList{"GAMMA", "Other"}));

    // Onto another template's name: refused, nothing changes.
    AnswerPropertiesWith(QStringLiteral("other"), TemplatePicturePath(QStringLiteral("GAMMA")), QStringLiteral("230"),
                         QStringLiteral("127"), QString());
    ui.messageBoxes.clear();
    dialog->OnEditTemplate();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    // The names other and Other differ in case alone, which counts as a duplicate.
    EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8("请检查模板名称(忽略大小写, 忽略首尾空格), 请勿重名!"));
    EXPECT_EQ(dialog->SelectedName(), QStringLiteral("GAMMA"));

    // A new picture that cannot be read: the template keeps its name and files, and the seller is told.
    AnswerPropertiesWith(QStringLiteral("Delta"), test::NewTempFolder() + QStringLiteral("gone.jpg"),
                         QStringLiteral("230"), QStringLiteral("127"), QString());
    ui.messageBoxes.clear();
    dialog->OnEditTemplate();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    // The message uses the name the template keeps, not Delta, which it was to get.
    EXPECT_TRUE(ui.messageBoxes[0].text.contains(QStringLiteral("GAMMA")));
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Error);
    EXPECT_EQ(dialog->SelectedName(), QStringLiteral("GAMMA"));
    EXPECT_EQ(ListTemplateNames(CAppPathes::instance().TemplateConfigFolder), (QStringList{"GAMMA", "Other"}));
    // The old picture has to survive the failed replacement, so it must not be given up before the
    // new one has been read.
    EXPECT_TRUE(QFileInfo::exists(TemplatePicturePath(QStringLiteral("GAMMA"))));
}

// The size label shows the size the canvas and the print use (a hand-edited one brought into the range of a
// form), nothing beside the empty pane of a file that cannot be read, and a canvas larger than its area can
// be scrolled to its far corner.
TEST_F(TemplateManagerTest, TheSizeLabelShowsTheSizeUsedAndALargeCanvasScrolls) {
    // Changes one setting of a template and leaves the others as made: the loaded configuration is
    // copied, altered, handed to the holder and written out. Writing the file directly goes round
    // the properties dialog, so sizes outside 50 to 300 mm can get in.
    const auto sized = [this](const char* name, const char* realSize) {
        MakeTemplate(QString::fromLatin1(name));
        CDynamicConfig<CTemplateConfiguration> holder;
        ASSERT_EQ(holder.LoadFromFile(TemplateSettingsPath(QString::fromLatin1(name))), ESettingsFileState::Loaded);
        auto* configuration = new CTemplateConfiguration(*holder.Get());
        configuration->Info.RealSize = QString::fromLatin1(realSize);
        holder.Reset(configuration);
        ASSERT_TRUE(holder.SaveToFile(TemplateSettingsPath(QString::fromLatin1(name))));
    };
    sized("Big", "26000,26000");
    sized("Tiny", "1,1");
    sized("Usual", "230,127");
    MakeTemplate(QStringLiteral("Broken"));
    // The first three bytes mark the text as UTF-8. In UTF-8, C3 must be followed by a
    // continuation byte, which 28 is not, so the text cannot be decoded.
    test::WriteBytes(TemplateSettingsPath(QStringLiteral("Broken")), "\xEF\xBB\xBF[Info]\nRealSize=\xC3\x28\n");
    auto dialog = Open();
    QScrollArea* area = nullptr;
    // The direct parent of a widget inside a scroll area is the viewport, so the search climbs
    // until it meets the area itself.
    for (QWidget* up = dialog->Canvas()->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    ASSERT_NE(area, nullptr) << "the canvas sits in an area without scroll bars";
    struct SCase {
        const char* name;
        const char* sizeLabel;
        const char* companyLabel;
        QSize canvas;
    };
    // 26000 is cut to 300 mm, and 300 x 96 / 25.4 = 1133.9 gives 1133 pixels; 1 is raised to 50
    // mm, and 188.98 gives 188. The unreadable file leaves both captions without a value.
    const SCase cases[] = {
        {"Big", "物理尺寸(毫米):300 * 300", "所属物流: 其他", QSize(1133, 1133)},
        {"Broken", "物理尺寸(毫米):", "所属物流: ", QSize(0, 0)},
        {"Tiny", "物理尺寸(毫米):50 * 50", "所属物流: 其他", QSize(188, 188)},
        {"Usual", "物理尺寸(毫米):230 * 127", "所属物流: 其他", QSize(869, 480)},
    };
    for (const SCase& c : cases) {
        Select(*dialog, QString::fromLatin1(c.name));
        // Lets pending layout and resize events run, since they settle the viewport and the scroll
        // ranges read below.
        QApplication::processEvents();
        EXPECT_EQ(dialog->SizeLabel()->text(), QString::fromUtf8(c.sizeLabel)) << c.name;
        EXPECT_EQ(dialog->CompanyLabel()->text(), QString::fromUtf8(c.companyLabel)) << c.name;
        EXPECT_EQ(dialog->Canvas()->size(), c.canvas) << c.name;
        // Read again for each row, because a scroll bar that appears can take room from the
        // viewport.
        const QSize view = area->viewport()->size();
        // With a viewport 800 pixels wide, the canvas of 1133 would scroll by 333 and the one of
        // 188 by 0.
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), std::max(0, c.canvas.width() - view.width())) << c.name;
        EXPECT_EQ(area->verticalScrollBar()->maximum(), std::max(0, c.canvas.height() - view.height())) << c.name;
        // Scrolled to the end, the canvas's far corner is in sight.
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // This point lies one pixel beyond the last one of the canvas, so the rectangle below is
        // grown by one to the right and the bottom to admit it.
        const QPoint corner = dialog->Canvas()->mapTo(area->viewport(), QPoint(c.canvas.width(), c.canvas.height()));
        EXPECT_TRUE(QRect(QPoint(0, 0), view).adjusted(0, 0, 1, 1).contains(corner)) << c.name;
    }
}

TEST_F(TemplateManagerTest, EditingAnUnreadableTemplateNeverWritesOverIt) {
    MakeTemplate(QStringLiteral("Broken"));
    auto dialog = Open();
    const QByteArray broken("\xEF\xBB\xBF[Info]\nRealSize=\xC3\x28\n");
    // Spoilt after opening: the canvas still holds the good version, so the dialog has to read the
    // file again when Edit is used.
    test::WriteBytes(TemplateSettingsPath(QStringLiteral("Broken")), broken);
    bool ran = false;
    // Would accept at once if it were called. The flag shows that the file is refused before the
    // properties are asked for.
    InstallTemplateDialogRunner([&](QDialog&) {
        ran = true;
        return int(QDialog::Accepted);
    });
    dialog->OnEditTemplate();
    EXPECT_FALSE(ran);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_TRUE(ui.messageBoxes[0].text.contains(QStringLiteral("Broken")));
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(QStringLiteral("Broken"))), broken);
}

// A garbled file, a file far too large and a read-only one: the seller is told, and none is written over.
TEST_F(TemplateManagerTest, UnusableTemplateFilesAreNamedAndNeverWrittenOver) {
    // A comes first in the tree and can be read, so opening the dialog brings up nothing unusual
    // and each row has a place to return to.
    MakeTemplate(QStringLiteral("A"));
    MakeTemplate(QStringLiteral("Garbled"));
    MakeTemplate(QStringLiteral("Huge"));
    MakeTemplate(QStringLiteral("ReadOnly"));
    QByteArray garbled;
    // 151 is odd, so the sequence 7, 158, 53 and so on runs through all 256 byte values every 256
    // steps, and is the same on every run.
    for (int i = 0; i < 2048; ++i)
        garbled.append(char((i * 151 + 7) % 256));
    test::WriteBytes(TemplateSettingsPath(QStringLiteral("Garbled")), garbled);
    const qint64 hugeSize = qint64(50) * 1024 * 1024;
    {
        // Starts like a proper settings file, and resize fills the rest with zero bytes, so it has
        // to be refused although its beginning can be read. The block closes the file before the
        // dialog opens.
        QFile huge(TemplateSettingsPath(QStringLiteral("Huge")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("[Info]\r\nRealSize=230,127\r\n");
        ASSERT_TRUE(huge.resize(hugeSize));
    }
    const QString readOnlyPath = TemplateSettingsPath(QStringLiteral("ReadOnly"));
    const QByteArray readOnly = test::ReadBytes(readOnlyPath);
    // Reading stays allowed, so the template is shown without a message and the trouble begins
    // with saving.
    ASSERT_TRUE(QFile::setPermissions(readOnlyPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    auto dialog = Open();
    // A null shown means that selecting the template brings no message.
    struct SCase {
        const char* name;
        const char* shown;  // when selected
        const char* saved;  // after a label moved and Save
    };
    const SCase cases[] = {
        {"Garbled", "模板[Garbled]的文件无法读取，请检查该文件。", "模板[Garbled]的文件无法读取，请检查该文件。"},
        {"Huge", "模板[Huge]的文件无法读取，请检查该文件。", "模板[Huge]的文件无法读取，请检查该文件。"},
        {"ReadOnly", nullptr, "模板[ReadOnly]没有保存：无法写入模板文件。"},
    };
    for (const SCase& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        ui.messageBoxes.clear();
        ui.messageBoxAnswers = {EMsgAnswer::Ok, EMsgAnswer::Ok};
        Select(*dialog, name);
        EXPECT_EQ(MessageTexts(), c.shown ? QStringList{QString::fromUtf8(c.shown)} : QStringList()) << c.name;
        // Separates the messages of selecting from those of saving.
        ui.messageBoxes.clear();
        // The labels can be moved even after a file that could not be read, so Save has to refuse
        // by itself.
        MoveALabel(*dialog);
        dialog->OnSaveTemplate();
        EXPECT_EQ(MessageTexts(), QStringList{QString::fromUtf8(c.saved)}) << c.name;
        // Back to A without saving what moved.
        ui.messageBoxAnswers = {EMsgAnswer::Cancel};
        Select(*dialog, QStringLiteral("A"));
    }
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(QStringLiteral("Garbled"))), garbled);
    // Comparing the size avoids reading 50 MB back.
    EXPECT_EQ(QFileInfo(TemplateSettingsPath(QStringLiteral("Huge"))).size(), hugeSize);
    EXPECT_EQ(test::ReadBytes(readOnlyPath), readOnly);
    // Makes the file writable again, since Windows does not delete read-only files.
    QFile::setPermissions(readOnlyPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A hand-edited size of 26 metres: the canvas takes the largest form size and the seller is told the rule.
TEST_F(TemplateManagerTest, AHugeFormSizeShowsClampedWithAMessage) {
    MakeTemplate(QStringLiteral("A"));
    MakeTemplate(QStringLiteral("Huge"));
    {
        CDynamicConfig<CTemplateConfiguration> holder;
        ASSERT_EQ(holder.LoadFromFile(TemplateSettingsPath(QStringLiteral("Huge"))), ESettingsFileState::Loaded);
        auto* configuration = new CTemplateConfiguration(*holder.Get());
        configuration->Info.RealSize = QStringLiteral("26000,26000");
        holder.Reset(configuration);
        ASSERT_TRUE(holder.SaveToFile(TemplateSettingsPath(QStringLiteral("Huge"))));
    }
    auto dialog = Open();
    // A is the first item and its size is within the range, so the message checked below belongs
    // to selecting Huge and not to opening.
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    ui.messageBoxAnswers = {EMsgAnswer::Ok};
    Select(*dialog, QStringLiteral("Huge"));
    EXPECT_EQ(MessageTexts(), QStringList{QString::fromUtf8("请检查宽度和高度，范围都要求在50 - 300毫米之间!")});
    EXPECT_EQ(dialog->Canvas()->size(), QSize(1133, 1133));
}

// The company and the size come from the template's file: markup in them is shown as the characters.
TEST_F(TemplateManagerTest, TheCompanyAndSizeLabelsShowTheFilesTextAsWritten) {
    MakeTemplate(QStringLiteral("Marked"));
    {
        CDynamicConfig<CTemplateConfiguration> holder;
        ASSERT_EQ(holder.LoadFromFile(TemplateSettingsPath(QStringLiteral("Marked"))), ESettingsFileState::Loaded);
        auto* configuration = new CTemplateConfiguration(*holder.Get());
        // Holds a tag and an entity: taken for rich text, it would appear as a bold ampersand.
        configuration->Info.LogisticsCompany = QStringLiteral("<b>&amp;</b>");
        configuration->Info.RealSize = QStringLiteral("230,<i>127</i>");
        holder.Reset(configuration);
        ASSERT_TRUE(holder.SaveToFile(TemplateSettingsPath(QStringLiteral("Marked"))));
    }
    auto dialog = Open();
    // text() returns the string as it was set in either format, so the comparisons below would not
    // notice rendered markup. The format has to be checked too.
    for (const QLabel* label : {dialog->CompanyLabel(), dialog->SizeLabel()})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_EQ(dialog->CompanyLabel()->text(), QString::fromUtf8("所属物流: <b>&amp;</b>"));
    // The second part is not a number, so it is shown as it stands and not brought into the range,
    // while the comma still becomes a star.
    EXPECT_TRUE(dialog->SizeLabel()->text().endsWith(QStringLiteral("230 * <i>127</i>")));
}

TEST_F(TemplateManagerTest, ThePrintContentShowsAndHidesTheLabelsUntilSaved) {
    MakeTemplate(QStringLiteral("A"));
    auto dialog = Open();
    const QByteArray before = test::ReadBytes(TemplateSettingsPath(QStringLiteral("A")));
    // Plays the user in the chooser: checks that the boxes mirror the canvas, flips four of them
    // and accepts. The parameter hides the outer dialog of the same name.
    InstallTemplateDialogRunner([](QDialog& dialog) {
        auto* chooser = qobject_cast<CChoosePrintLabel*>(&dialog);
        EXPECT_NE(chooser, nullptr);
        if (!chooser)
            return int(QDialog::Rejected);
        chooser->InitDialog();
        // What the template shows: the sixteen sender and receiver labels and four goods parts.
        EXPECT_TRUE(chooser->Box(0)->isChecked());
        EXPECT_FALSE(chooser->Box(9)->isChecked());
        EXPECT_FALSE(chooser->Box(23)->isChecked());
        EXPECT_TRUE(chooser->Box(24)->isChecked());
        chooser->Box(0)->setChecked(false);   // sender name
        chooser->Box(23)->setChecked(true);   // goods title
        chooser->Box(27)->setChecked(false);  // quantity
        chooser->Box(29)->setChecked(true);   // buyer message
        chooser->OnOK();
        return chooser->result();
    });
    dialog->OnSetPrintContent();
    const TemplateShowFlags flags = dialog->Canvas()->GetShowFlags();
    EXPECT_EQ(flags[LabelFromName], 0);
    // The goods flags start at 30. Adding the title bit, 1, and taking away the quantity bit, 16,
    // gives 15, the number found in the file after saving.
    EXPECT_EQ(flags[LabelGoodsInfoName],
              GoodsPartTitle | GoodsPartShortName | GoodsPartSellerCode | GoodsPartSaleProperties);
    EXPECT_EQ(flags[LabelSalerMessage], 1);
    // Clearing the quantity removes both 数量 and 总计, since one part yields the two words.
    EXPECT_EQ(dialog->Canvas()->Labels()[LabelGoodsInfoName]->Caption(),
              QString::fromUtf8("销售属性/商家编码/宝贝简称/宝贝名称/"));
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(QStringLiteral("A"))), before);
    dialog->OnSaveTemplate();
    CTemplateConfiguration saved;
    ASSERT_TRUE(LoadSettingsFile(TemplateSettingsPath(QStringLiteral("A")), saved));
    EXPECT_EQ(saved.Label(LabelFromName).Show, 0);
    EXPECT_EQ(saved.Label(LabelGoodsInfoName).Show, 15);
}

}  // namespace
