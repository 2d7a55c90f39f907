/*
 * Checks how the texts of a TextMap section reach a dialog, its controls and a menu. "Title" and
 * "Font" serve the dialog, IDC_ with an id serves a control, IDM_ with an id a menu command, and
 * SUB_ with a running number a pop-up menu. ParseFontText splits the Font text, and
 * ApplyDialogTexts makes a font from it in the caller's optional, which may already hold one from
 * before. Ids have to be set before the texts are applied, which AddControl and AddCommand see to.
 */
#include "common/widgets/WindowTexts.h"

#include "common/widgets/ControlIds.h"
#include "support/TestRoot.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <climits>

#include <gtest/gtest.h>

namespace {

// Works for control types built from a text and a parent. The parent owns the control, and it is a
// direct child, which ApplyDialogTexts needs to give it a text.
template <class Control>
Control* AddControl(QWidget* parent, int id, const QString& text) {
    auto* control = new Control(text, parent);
    SetControlId(control, id);
    return control;
}

// The action belongs to the menu; its id is the number in its IDM_ key.
QAction* AddCommand(QWidget* menu, int id, const QString& text) {
    auto* action = new QAction(text, menu);
    SetControlId(action, id);
    menu->addAction(action);
    return action;
}

}  // namespace

TEST(WindowTexts, ParseFontTextSplitsFaceAndHeight) {
    // Blanks and commas both separate. For " ,,Arial,, +10" the leading three are skipped, "Arial"
    // is taken as the face, the next three are skipped and "+10" is read as 10.
    struct Case {
        const char* text;
        const char* face;
        int height;
    } const cases[] = {
        {"Arial,-12", "Arial", -12},
        {"Arial,9", "Arial", 9},
        {"Arial, 9", "Arial", 9},                 // runs of delimiters count once
        {" ,,Arial,, +10", "Arial", 10},          // leading delimiters are skipped
        {"Tahoma,12pt", "Tahoma", 12},            // digits up to the first other character
        {"Tahoma,-", "Tahoma", 0},                // no digits
        {"Tahoma", "Tahoma", 0},                  // no second token
        {"Microsoft YaHei,-12", "Microsoft", 0},  // a blank cuts the face; "YaHei" has no digits
        {"宋体,-12", "宋体", -12},
        {"Arial,99999999999", "Arial", INT_MAX},  // held at the limit
        {"", "", 0},
        {", ,", "", 0},
        {",-12", "-12", 0},  // the first token is the face, whatever it holds
    };
    for (const Case& c : cases) {
        // Values no case expects: both outputs must be written every time, even for an empty text,
        // which gives an empty face and 0.
        QString face = QStringLiteral("stale");
        int height = 77;
        ParseFontText(QString::fromUtf8(c.text), face, height);
        EXPECT_EQ(face, QString::fromUtf8(c.face)) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
    }
}

TEST(WindowTexts, GetCatalogueTextNeverAddsAKey) {
    const TextMap section{{QStringLiteral("Title"), QStringLiteral("标题")}, {QStringLiteral("IDC_1001"), QString()}};
    EXPECT_EQ(GetCatalogueText(section, QStringLiteral("Title")), QStringLiteral("标题"));
    EXPECT_TRUE(GetCatalogueText(section, QStringLiteral("Font")).isEmpty());
    EXPECT_TRUE(GetCatalogueText(section, QStringLiteral("title")).isEmpty());  // keys keep their case
    // The look-ups that found nothing must not leave empty entries behind, since an entry that is
    // present but empty has a meaning of its own.
    EXPECT_EQ(section.size(), 2u);
    // The id 1001 is looked up as "IDC_1001". GetCatalogueText gives an empty text both for a
    // missing key and for an empty one, so only this call tells them apart.
    EXPECT_TRUE(HasControlText(section, 1001));  // present, even though empty
    EXPECT_FALSE(HasControlText(section, 1002));
}

TEST(WindowTexts, ApplyDialogTextsPutsTheSectionOnTheDialogAndItsControls) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("resource caption"));
    auto* label = AddControl<QLabel>(&dialog, 1001, QStringLiteral("label"));
    auto* ok = AddControl<QPushButton>(&dialog, 1, QStringLiteral("确定"));
    auto* group = AddControl<QGroupBox>(&dialog, 1003, QStringLiteral("group"));
    auto* emptied = AddControl<QLabel>(&dialog, 1005, QStringLiteral("to be emptied"));
    auto* untouched = AddControl<QLabel>(&dialog, 1006, QStringLiteral("keeps its text"));
    // Two controls share one id and both must get the text; a look-up by id that stops at the
    // first match would miss the second.
    auto* twinA = AddControl<QLabel>(&dialog, 1007, QStringLiteral("twin a"));
    auto* twinB = AddControl<QLabel>(&dialog, 1007, QStringLiteral("twin b"));
    auto* nested = AddControl<QLabel>(group, 1008, QStringLiteral("nested"));  // not a direct child
    // Never given an id, so the IDC_0 entry of the section must not land on it.
    auto* noId = new QLabel(QStringLiteral("no id"), &dialog);
    auto* edit = new QLineEdit(QStringLiteral("typed"), &dialog);
    SetControlId(edit, 1002);
    const TextMap section{
        {QStringLiteral("Title"), QStringLiteral("Edit goods")},
        {QStringLiteral("Font"), QStringLiteral("Arial,-12")},
        {QStringLiteral("IDC_1001"), QStringLiteral("Name")},
        {QStringLiteral("IDC_1"), QStringLiteral("OK")},
        {QStringLiteral("IDC_1002"), QStringLiteral("edit text")},
        {QStringLiteral("IDC_1003"), QStringLiteral("Group")},
        {QStringLiteral("IDC_1005"), QString()},
        {QStringLiteral("idc_1006"), QStringLiteral("lower-case key")},
        {QStringLiteral("IDC_1007"), QStringLiteral("Twins")},
        {QStringLiteral("IDC_1008"), QStringLiteral("Nested")},
        {QStringLiteral("IDC_0"), QStringLiteral("Helper")},
    };
    // Starts without a font; the call fills it from the Font entry.
    std::optional<QFont> font;

    ApplyDialogTexts(&dialog, section, font);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit goods"));
    EXPECT_EQ(label->text(), QStringLiteral("Name"));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(edit->text(), QStringLiteral("edit text"));
    EXPECT_EQ(group->title(), QStringLiteral("Group"));
    EXPECT_EQ(emptied->text(), QString());  // an empty text is put on all the same
    // The only entry for 1006 is spelt "idc_1006", and keys are compared with their case.
    EXPECT_EQ(untouched->text(), QStringLiteral("keeps its text"));
    EXPECT_EQ(twinA->text(), QStringLiteral("Twins"));
    EXPECT_EQ(twinB->text(), QStringLiteral("Twins"));
    EXPECT_EQ(nested->text(), QStringLiteral("nested"));
    EXPECT_EQ(noId->text(), QStringLiteral("no id"));

    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->family(), QStringLiteral("Arial"));
    EXPECT_EQ(font->pixelSize(), 12);  // a negative height is the character height
    EXPECT_EQ(dialog.font(), *font);
    EXPECT_EQ(label->font(), *font);
    // The font goes to children without an id as well, unlike the texts.
    EXPECT_EQ(noId->font(), *font);
}

TEST(WindowTexts, AnEmptyTitleEmptiesTheCaptionAndAMissingOneKeepsIt) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("resource caption"));
    std::optional<QFont> font;

    // No Title and no Font entry: the caption stays and no font is made.
    ApplyDialogTexts(&dialog, TextMap{}, font);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("resource caption"));
    EXPECT_FALSE(font.has_value());

    // The last argument is written out here; the other calls leave it to its default.
    ApplyDialogTexts(&dialog, TextMap{{QStringLiteral("Title"), QString()}}, font, kApplyDialogTexts);
    EXPECT_EQ(dialog.windowTitle(), QString());
}

// Each case fails to make a font for another reason, and each time the font already held must stay
// and still be applied.
TEST(WindowTexts, TheFontObjectKeepsItsFontWhenTheSectionMakesNone) {
    QFont held(QStringLiteral("Courier"));
    held.setPixelSize(15);
    // " , " holds nothing but delimiters, so the face is empty. -2000000 fits an int and comes
    // through the parsing, so it has to be refused when the font is made.
    const struct {
        const char* name;
        TextMap section;
    } cases[] = {
        {"no Font key", {}},
        {"no face", {{QStringLiteral("Font"), QStringLiteral(" , ")}}},
        {"a height no window should get", {{QStringLiteral("Font"), QStringLiteral("Arial,-2000000")}}},
    };
    for (const auto& c : cases) {
        QDialog dialog;
        auto* label = AddControl<QLabel>(&dialog, 1001, QStringLiteral("label"));
        QFont own(QStringLiteral("Serif"));
        own.setPixelSize(30);
        // A font set on the control itself is not replaced by the one its parent hands down in Qt,
        // so the label ends up with the held font only if it is set on the label directly.
        label->setFont(own);
        // A fresh copy for each case, so that no case sees what an earlier one did.
        std::optional<QFont> font = held;

        ApplyDialogTexts(&dialog, c.section, font);

        ASSERT_TRUE(font.has_value()) << c.name;
        EXPECT_EQ(*font, held) << c.name;
        // The font the object holds still goes to the window and its children.
        EXPECT_EQ(dialog.font(), held) << c.name;
        EXPECT_EQ(label->font(), held) << c.name;
    }
}

TEST(WindowTexts, APositiveHeightIsTheCellHeight) {
    QDialog dialog;
    std::optional<QFont> font;
    ApplyDialogTexts(&dialog, TextMap{{QStringLiteral("Font"), QStringLiteral("Arial,9")}}, font);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->family(), QStringLiteral("Arial"));
    EXPECT_GT(font->pixelSize(), 0);
    // A cell is the whole line height, so the characters come out no larger than 9 pixels. The
    // exact size depends on the fonts installed, hence a range and not a number.
    EXPECT_LE(font->pixelSize(), 9);
}

// The pop-ups of the bar are numbered first, File 1, Edit 2 and Help 3, and only then the level
// below, Advanced 4. A depth-first walk would give 3 to Advanced and 4 to Help, and the
// translations would be swapped.
TEST(WindowTexts, ApplyMenuTextsNumbersPopUpsBreadthFirst) {
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("文件"));
    QMenu* edit = bar.addMenu(QStringLiteral("编辑"));
    QMenu* help = bar.addMenu(QStringLiteral("帮助"));
    QAction* open = AddCommand(file, 57601, QStringLiteral("打开"));
    file->addSeparator();
    QAction* quit = AddCommand(file, 57665, QStringLiteral("退出"));
    // An action with no id. Neither it nor the separator above may take the IDM_0 text.
    QAction* noCommand = file->addAction(QStringLiteral("无命令"));
    QMenu* advanced = edit->addMenu(QStringLiteral("高级"));
    QAction* copy = AddCommand(advanced, 33135, QStringLiteral("复制"));
    QAction* about = AddCommand(help, 57664, QStringLiteral("关于"));
    const TextMap section{
        {QStringLiteral("SUB_1"), QStringLiteral("File")},
        {QStringLiteral("SUB_2"), QStringLiteral("Edit")},
        {QStringLiteral("SUB_3"), QStringLiteral("Help")},
        {QStringLiteral("SUB_4"), QStringLiteral("Advanced")},
        {QStringLiteral("IDM_57601"), QStringLiteral("Open")},
        {QStringLiteral("IDM_57665"), QString()},  // empty: the caption stays
        {QStringLiteral("IDM_33135"), QStringLiteral("Copy")},
        {QStringLiteral("IDM_0"), QStringLiteral("Separator")},
    };

    ApplyMenuTexts(&bar, section);

    EXPECT_EQ(file->title(), QStringLiteral("File"));
    EXPECT_EQ(edit->title(), QStringLiteral("Edit"));
    EXPECT_EQ(help->title(), QStringLiteral("Help"));
    EXPECT_EQ(advanced->title(), QStringLiteral("Advanced"));
    EXPECT_EQ(open->text(), QStringLiteral("Open"));
    EXPECT_EQ(quit->text(), QStringLiteral("退出"));
    EXPECT_EQ(noCommand->text(), QStringLiteral("无命令"));
    // Commands inside nested pop-ups are reached too, by id and not by place.
    EXPECT_EQ(copy->text(), QStringLiteral("Copy"));
    EXPECT_EQ(about->text(), QStringLiteral("关于"));  // no key
    for (QAction* item : file->actions()) {
        if (item->isSeparator()) {
            EXPECT_TRUE(item->text().isEmpty());
        }
    }
}

TEST(WindowTexts, AMenuThatHoldsItselfIsWalkedOnce) {
    QMenu menu(QStringLiteral("top"));
    QMenu* sub = menu.addMenu(QStringLiteral("sub"));
    // The walk goes from menu to sub and back to menu, so it must remember the menus it has seen
    // or it would never end.
    sub->addMenu(&menu);  // a loop no resource menu has
    // Added after the entry that closes the loop: the walk has to skip that entry and still go on
    // to this one.
    QAction* command = AddCommand(sub, 100, QStringLiteral("command"));

    ApplyMenuTexts(&menu, TextMap{{QStringLiteral("SUB_1"), QStringLiteral("Sub")},
                                  {QStringLiteral("IDM_100"), QStringLiteral("Command")}});

    // Number 1 goes to sub, so the menu the walk starts from is not counted.
    EXPECT_EQ(sub->title(), QStringLiteral("Sub"));
    EXPECT_EQ(command->text(), QStringLiteral("Command"));
}
