// The goods editor's window over a real embedded browser, on whatever screen the test runs on (offscreen,
// or an X server without a window manager): it opens at a size that shows the basic data page where the
// screen has room and stays on the screen, and it stays where it was when its description tab first makes
// the browser (which gives the window a new native window).

#include "app/widgets/DescWebViews.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "goodseditor/widgets/EditGoodsDescPage.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "tests/goodseditor_widgets/EditorWindowFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

class EditorPlacementTest : public test::EditorWindowTest {
protected:
    // Lets the window system's answers arrive.
    static void Settle() {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Where the window system has the editor's client area: on X asked of the server, not Qt's own idea.
    static QPoint OnScreen(QWidget& window) { return window.mapToGlobal(QPoint(0, 0)); }
};

TEST_F(EditorPlacementTest, TheEditorStaysWhereItWasWhenItsDescriptionTabFirstOpens) {
    const struct {
        const char* name;
        bool movedBySeller;
    } cases[] = {{"where it opened", false}, {"where the seller moved it", true}};
    StoreGoods(1);
    for (const auto& c : cases) {
        auto editor = Editor({0});
        editor->show();
        Settle();
        if (c.movedBySeller) {
            editor->move(editor->screen()->availableGeometry().topLeft() + QPoint(40, 30));
            Settle();
        }
        const QPoint before = OnScreen(*editor);
        const QSize size = editor->size();

        editor->GetTabs()->setCurrentIndex(CEditGoodsDlg::kDescriptionTab);
        auto* page = qobject_cast<CEditGoodsDescPage*>(editor->GetTabs()->currentWidget());
        ASSERT_NE(page, nullptr) << c.name;
        ASSERT_NE(page->View(), nullptr) << c.name;
        ASSERT_TRUE(page->View()->WaitLoaded(20000)) << c.name;
        Settle();
        EXPECT_EQ(OnScreen(*editor), before) << c.name;
        EXPECT_EQ(editor->size(), size) << c.name;
        EXPECT_TRUE(editor->isVisible()) << c.name;
    }
}

TEST_F(EditorPlacementTest, TheEditorOpensShowingTheBasicPageWholeWhereTheScreenHasRoomAndStaysOnTheScreen) {
    StoreGoods(1);
    auto editor = Editor({0});
    editor->show();
    Settle();
    const QRect available = editor->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(QRect(OnScreen(*editor), editor->size())))
        << available.width() << "x" << available.height() << " " << editor->width() << "x" << editor->height();
    CEditGoodsBasicPage* basic = editor->GetBasicPage();
    const QSize design = basic->GetDesignSize();
    // What the editor needs around the page: the tab bar and the button strip.
    const QSize around = editor->size() - basic->size();
    const bool room = available.width() >= design.width() + around.width() + 16 &&
                      available.height() >= design.height() + around.height() + 48;
    if (room) {
        EXPECT_GE(basic->width(), design.width());
        EXPECT_GE(basic->height(), design.height());
    } else {
        EXPECT_GE(editor->width(), std::min(available.width() - 16, design.width() + around.width()));
        EXPECT_GE(editor->height(), std::min(available.height() - 48, design.height() + around.height()));
    }
}

}  // namespace
