// The goods list's context menu with its batch-edit popup and the attribute commands, as a seller sees
// them over one selected goods of the stock group.

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/MainLanguage.h"
#include "shell/GoodsListMenu.h"
#include "shell/MainMenu.h"
#include "tests/screens/ScreensSupport.h"

#include <QAction>
#include <QMenu>

namespace {

class GoodsListMenuScreens : public screens::Screens {};

TEST_F(GoodsListMenuScreens, TheContextMenuAndItsBatchPopup) {
    SGoodsListMenuState state;
    state.Selected = 1;
    state.Flags = goodsgroup::kStockFamily;
    state.ClipboardEmpty = false;
    state.LoggedIn = true;
    state.BatchEditPages = ~0u;
    const std::unique_ptr<QMenu> menu = BuildGoodsListMenu(state, nullptr, nullptr);
    screens::Render(*menu, QStringLiteral("goods_list_menu"));
    QMenu* batch = menu->actions().back()->menu();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(menu->actions().back()->text(), QStringLiteral("批量编辑(&B)"));
    screens::Render(*batch, QStringLiteral("goods_list_menu_batch"));
    QMenu* other = batch->actions().back()->menu();
    ASSERT_NE(other, nullptr);
    screens::Render(*other, QStringLiteral("goods_list_menu_attributes"));
}

}  // namespace
