/*
 * Shows a splitter with two panes and checks that its bar keeps a fixed place: it takes no mouse,
 * is disabled and shows the plain arrow. The splitter is shown and its events are processed first,
 * because the heights are only real after layout.
 */
#include "shell/DerivedSplitter.h"

#include <QApplication>
#include <QSplitterHandle>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(DerivedSplitter, TheBarBetweenToolPanelAndWorkspaceCannotBeDragged) {
    CDerivedSplitter splitter;
    // No delete is needed: addWidget makes the splitter the parent, which destroys both panes.
    auto* tools = new QWidget;
    auto* workspace = new QWidget;
    splitter.addWidget(tools);
    splitter.addWidget(workspace);
    splitter.resize(800, 600);
    // 90 and 506 take 596 of the 600 pixels and leave 4 for the bar, so the upper pane should come
    // out at exactly 90.
    splitter.setSizes({90, 506});
    splitter.show();
    QApplication::processEvents();

    EXPECT_EQ(splitter.orientation(), Qt::Vertical);
    EXPECT_EQ(splitter.handleWidth(), CDerivedSplitter::kBarWidth);
    EXPECT_FALSE(splitter.childrenCollapsible());
    // Handle 0 belongs to the first pane and stays hidden; the bar between the two panes is handle
    // 1.
    QSplitterHandle* bar = splitter.handle(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(splitter.IsBarDraggable(1));
    // The mouse never reaches the bar, and nothing over it offers to resize.
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(tools->height(), 90);
    splitter.hide();
}

}  // namespace
