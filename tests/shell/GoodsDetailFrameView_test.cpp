#include "shell/GoodsDetailFrameView.h"

#include "common/widgets/ControlIds.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

TEST(GoodsDetailFrameView, TheEditorHostCoversTheWholePaneAtEverySize) {
    QWidget window;
    auto* view = new CGoodsDetailFrameView(&window);
    view->setGeometry(0, 0, 640, 270);
    window.show();
    QApplication::processEvents();

    QWidget* host = view->GetEditorHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->parentWidget(), view);
    EXPECT_EQ(GetControlId(host), CGoodsDetailFrameView::kEditorId);
    EXPECT_FALSE(host->isWindow());
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->geometry(), QRect(0, 0, 640, 270));

    for (const QSize size : {QSize(900, 310), QSize(200, 40), QSize(0, 0)}) {
        view->resize(size);
        EXPECT_EQ(host->geometry(), QRect(QPoint(0, 0), size)) << size.width() << "x" << size.height();
    }
}

}  // namespace
