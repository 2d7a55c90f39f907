/*
 * Registers tips on controls and follows a help event from the control to the recording services,
 * which keep the balloon instead of drawing it. The services are installed before the event is
 * sent, because the test reads the balloon from their list. The other tests cover a deleted
 * control and the escaping of the page built for a tip.
 */
#include "common/widgets/PPToolTip.h"

#include "support/widgets/RecordingUiServices.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

TEST(PPToolTip, RegisteredTipsShowWhenTheMouseRests) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    QWidget dialog;
    auto* edit = new QLineEdit(&dialog);
    CPPToolTip tooltip;
    tooltip.Create(&dialog);
    tooltip.AddTool(edit, QStringLiteral("数量<br>1 - 999"));
    EXPECT_TRUE(tooltip.HasTool(edit));

    QHelpEvent help(QEvent::ToolTip, QPoint(3, 4), QPoint(103, 204));
    QApplication::sendEvent(edit, &help);
    ASSERT_EQ(services.balloons.size(), 1);
    EXPECT_EQ(services.balloons.first().control, edit);
    EXPECT_EQ(services.balloons.first().globalPos, QPoint(103, 204));
    EXPECT_EQ(services.balloons.first().text, QStringLiteral("数量<br>1 - 999"));

    tooltip.AddTool(edit, QString());  // removes it
    EXPECT_FALSE(tooltip.HasTool(edit));
    // The same event again must add no balloon, so the count stays at 1.
    QApplication::sendEvent(edit, &help);
    EXPECT_EQ(services.balloons.size(), 1);
}

TEST(PPToolTip, ForgetsControlsThatAreGone) {
    CPPToolTip tooltip;
    auto* edit = new QLineEdit;
    tooltip.AddTool(edit, QStringLiteral("tip"));
    // The address serves just as a lookup key; the control behind it is already deleted.
    const QWidget* address = edit;
    delete edit;
    EXPECT_FALSE(tooltip.HasTool(address));
}

TEST(PPToolTip, TheBodyStyleCannotBreakOutOfItsAttribute) {
    CPPToolTip tooltip;
    // Copied unescaped, the quote and bracket would end the style attribute and start an image
    // tag.
    tooltip.SetHtmlStyle(QStringLiteral("body"), QStringLiteral("font-family:x\"><img src=\"file:///etc/passwd"));
    const QString page = tooltip.FormatTip(QStringLiteral("tip"));
    EXPECT_FALSE(page.contains(QStringLiteral("<img")));
    EXPECT_TRUE(page.contains(QStringLiteral("&quot;&gt;&lt;img")));

    QTextDocument document;
    document.setHtml(page);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("tip"));
}

}  // namespace
