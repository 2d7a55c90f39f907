/*
 * Checks the widget helpers: the clipboard pair, disabling of windows, look-ups in combo boxes and
 * menus, and tool tips. Where a helper's effect would land outside the widgets, a
 * CRecordingUiServices is installed through CScopedUiServices, and the test then reads the
 * clipboard text or the balloons recorded in it. TipFixture does this for the balloon tests and
 * adds a dialog with two controls. Menu look-ups depend on ids, so AddCommand gives each action
 * its id before the search.
 */
#include "common/widgets/WindowHelpers.h"

#include "common/widgets/ControlIds.h"
#include "support/QtPrinters.h"
#include "support/widgets/RecordingUiServices.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(Clipboard, RoundTripKeepsEveryCharacter) {
    // Chinese, Japanese, Korean, an emoji (a surrogate pair) and characters the ANSI code page lacks.
    const QString text = QString::fromUtf8("宝贝标题 かな 한글 \xF0\x9F\x98\x80 € ✓\r\nline two");
    ASSERT_TRUE(SetClipboardText(text));
    // The read must give back the very same string, the "\r\n" included: neither call may change
    // line ends.
    EXPECT_EQ(GetClipboardText(), text);
    // An empty text counts as a successful write and replaces the earlier text, which must not
    // come back from the next read.
    ASSERT_TRUE(SetClipboardText(QString()));
    EXPECT_EQ(GetClipboardText(), QString());
}

TEST(Clipboard, GoesThroughTheInstalledServices) {
    test::CRecordingUiServices services;
    // Declared after the recorder, so it is destroyed first and the installed services never
    // outlive the object they point to.
    CScopedUiServices installed(&services);
    ASSERT_TRUE(SetClipboardText(QStringLiteral("https://item.example/1")));
    EXPECT_EQ(services.clipboard, QStringLiteral("https://item.example/1"));
    // Changed behind the helpers' back: a copy kept by SetClipboardText would still give the link
    // here.
    services.clipboard = QStringLiteral("pasted");
    EXPECT_EQ(GetClipboardText(), QStringLiteral("pasted"));
}

TEST(EnableChildWindows, ReachesEveryDepthButNotTheWindow) {
    QDialog dialog;
    auto* group = new QWidget(&dialog);
    auto* deep = new QLineEdit(group);
    auto* button = new QPushButton(&dialog);
    auto* ownedWindow = new QDialog(&dialog);  // a separate window, not a control

    EnableChildWindows(&dialog, false);
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_FALSE(group->isEnabled());
    // Qt reports a control as disabled while its parent is, so this holds whether deep was
    // disabled itself or through group. The check for true further down needs both of them enabled
    // again.
    EXPECT_FALSE(deep->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(ownedWindow->isEnabled());

    EnableChildWindows(&dialog, true);
    EXPECT_TRUE(group->isEnabled());
    EXPECT_TRUE(deep->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    // A null window is accepted and nothing is done.
    EnableChildWindows(nullptr, false);
}

TEST(WindowDisabler, DisablesForItsLifetime) {
    QDialog dialog;
    {
        // The constructor disables the window and the destructor, at the closing brace, enables it
        // again.
        CWindowDisabler disabler(&dialog);
        EXPECT_FALSE(dialog.isEnabled());
    }
    EXPECT_TRUE(dialog.isEnabled());

    // A window destroyed while disabled is not touched afterwards.
    auto* gone = new QDialog;
    {
        CWindowDisabler disabler(gone);
        // The disabler is still alive here and its destructor runs after this line, so it has to
        // notice that the window is gone; enabling it through a plain pointer would touch freed
        // memory.
        delete gone;
    }
    CWindowDisabler none(nullptr);
}

TEST(FindComboItem, MatchesTheWholeTextWithItsCase) {
    QComboBox combo;
    // "Red" stands at 0 and at 3, and the search has to give the first. "red" at 2 differs from it
    // by case alone.
    combo.addItems({QStringLiteral("Red"), QStringLiteral("红色"), QStringLiteral("red"), QStringLiteral("Red")});
    EXPECT_EQ(FindComboItem(&combo, QStringLiteral("Red")), 0);
    EXPECT_EQ(FindComboItem(&combo, QStringLiteral("red")), 2);
    EXPECT_EQ(FindComboItem(&combo, QStringLiteral("红色")), 1);
    EXPECT_EQ(FindComboItem(&combo, QStringLiteral("RED")), -1);
    // The beginning of an item is no match. No match and a null combo box both give -1.
    EXPECT_EQ(FindComboItem(&combo, QStringLiteral("Re")), -1);
    EXPECT_EQ(FindComboItem(nullptr, QStringLiteral("Red")), -1);
}

// Adds an action that FindMenuItem can find by its id. The menu is the action's parent and deletes
// it.
QAction* AddCommand(QWidget* menu, int id) {
    auto* action = new QAction(QStringLiteral("Item %1").arg(id), menu);
    SetControlId(action, id);
    menu->addAction(action);
    return action;
}

TEST(FindMenuItem, SearchesBreadthFirst) {
    QMenu top;
    AddCommand(&top, 100);
    QMenu* first = top.addMenu(QStringLiteral("First"));
    AddCommand(first, 200);
    QMenu* second = first->addMenu(QStringLiteral("Second"));
    AddCommand(second, 300);
    AddCommand(second, 400);
    top.addSeparator();
    AddCommand(&top, 400);  // also at the top, after the sub-menu

    // The entries of top are command 100 at 0, First at 1, the separator at 2 and command 400 at
    // 3, so sub-menus and separators count in the position. The other 400 lies two levels down in
    // Second; a depth-first search would meet that one first and return second.
    int position = -1;
    EXPECT_EQ(FindMenuItem(&top, 400, &position), &top);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(FindMenuItem(&top, 300, &position), second);
    EXPECT_EQ(position, 0);
    // The position argument may be left out.
    EXPECT_EQ(FindMenuItem(&top, 200), first);
    EXPECT_EQ(FindMenuItem(&top, 999, &position), nullptr);
    EXPECT_EQ(FindMenuItem(nullptr, 100), nullptr);

    QMenuBar bar;
    bar.addMenu(&top);
    // From a menu bar the search goes down through top and First to Second.
    EXPECT_EQ(FindMenuItem(&bar, 300, &position), second);
}

// The type is local to this file, so InitToolTip works from the members it finds here; renaming
// one breaks the call.
struct TooltipCtrlDefaults {
    uint32_t Behaviour = 29;
    uint32_t EffectBk = 15;
    uint32_t BeginColor = 16777215;
    uint32_t MidColor = 16775152;
    uint32_t EndColor = 12632272;
    int32_t Transparency = 25;
    int32_t MaxWidth = 200;
};

TEST(InitToolTip, AppliesTheSevenSettings) {
    QDialog dialog;
    CPPToolTip tooltip;
    InitToolTip(tooltip, &dialog, TooltipCtrlDefaults{});
    EXPECT_EQ(tooltip.GetParentWindow(), &dialog);
    EXPECT_TRUE(tooltip.IsBalloon());
    EXPECT_EQ(tooltip.GetBehaviour(), 29u);
    EXPECT_EQ(tooltip.GetBeginColor(), 16777215u);
    EXPECT_EQ(tooltip.GetMidColor(), 16775152u);
    EXPECT_EQ(tooltip.GetEndColor(), 12632272u);
    EXPECT_EQ(tooltip.GetEffectBk(), 15u);
    // None of the settings holds this 5, so it does not come from the struct.
    EXPECT_EQ(tooltip.GetEffectGranularity(), 5);
    EXPECT_EQ(tooltip.GetTransparency(), 25);
    EXPECT_EQ(tooltip.GetMaxTipWidth(), 200);
}

TEST(SetHtmlBodyFont, WritesTheFontIntoTheBodyStyle) {
    CPPToolTip tooltip;
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    SetHtmlBodyFont(tooltip, &font);
    EXPECT_EQ(tooltip.GetHtmlStyle(QStringLiteral("body")),
              QStringLiteral("font-size: 12pt; color:black; font-family:WenQuanYi Micro Hei"));

    SetHtmlBodyFont(tooltip, nullptr);  // nothing changes
    EXPECT_EQ(tooltip.GetHtmlStyle(QStringLiteral("body")),
              QStringLiteral("font-size: 12pt; color:black; font-family:WenQuanYi Micro Hei"));
}

// Members are destroyed in reverse order: the tool tip and the dialog go while the recording
// services are still installed, and the recorder goes last. Keep this order when adding members.
struct TipFixture : testing::Test {
    test::CRecordingUiServices services;
    CScopedUiServices installed{&services};
    QDialog dialog;
    QLineEdit* edit = new QLineEdit(&dialog);
    QPushButton* other = new QPushButton(&dialog);
    CPPToolTip tooltip;

    void SetUp() override {
        dialog.setGeometry(100, 50, 400, 300);
        // Odd sizes on purpose: 101 / 2 gives 50 and 31 / 2 gives 15, which shows how the centre
        // is rounded.
        edit->setGeometry(10, 20, 101, 31);
        other->setGeometry(10, 200, 80, 24);
        dialog.show();
        // The focus starts on the other control, so finding it on edit later proves that
        // ShowControlTip moved it.
        other->setFocus();
        InitToolTip(tooltip, &dialog, TooltipCtrlDefaults{});
    }
};

TEST_F(TipFixture, ShowsTheTextAtTheControlsCentreAndFocusesIt) {
    ShowControlTip(tooltip, edit, QStringLiteral("请输入宝贝标题"));
    ASSERT_EQ(services.balloons.size(), 1);
    const SBalloonTip& tip = services.balloons.first();
    EXPECT_EQ(tip.control, edit);
    // Asked of the widget instead of added up from the geometry, because the platform may place
    // the shown dialog elsewhere.
    const QPoint topLeft = edit->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(tip.globalPos, QPoint(topLeft.x() + 50, topLeft.y() + 15));  // halves rounded down
    EXPECT_EQ(tip.text, QStringLiteral("请输入宝贝标题"));
    EXPECT_TRUE(tip.html.contains(QStringLiteral("请输入宝贝标题")));
    EXPECT_EQ(dialog.focusWidget(), edit);
}

TEST_F(TipFixture, AnEmptyTextShowsTheRegisteredTip) {
    // The empty text below makes ShowControlTip fall back on this one, and its markup arrives
    // unchanged in the balloon's text.
    tooltip.AddTool(edit, QStringLiteral("<b>registered</b>"));
    ShowControlTip(tooltip, edit, QString());
    ASSERT_EQ(services.balloons.size(), 1);
    EXPECT_EQ(services.balloons.first().text, QStringLiteral("<b>registered</b>"));
}

TEST_F(TipFixture, AnEmptyTextWithoutARegisteredTipOnlyFocuses) {
    ShowControlTip(tooltip, edit, QString());
    EXPECT_TRUE(services.balloons.isEmpty());
    EXPECT_EQ(dialog.focusWidget(), edit);

    // Without a control there is no place for a balloon, even when there is a text.
    ShowControlTip(tooltip, nullptr, QStringLiteral("text"));
    EXPECT_TRUE(services.balloons.isEmpty());
}

}  // namespace
