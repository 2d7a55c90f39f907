// The category, shop-category and location choosers, the goods find dialog with its result dialog and the
// product search dialog, rendered into build/screens/.

#include "app/core/Categories.h"
#include "app/core/ShopCategories.h"
#include "app/widgets/CategoryChooseDlg.h"
#include "app/widgets/ChooseShopCategory.h"
#include "app/widgets/LocaleChooseDlg.h"
#include "app/widgets/SearchProductDlg.h"
#include "app/widgets/ShopCategoryTreeCtrl.h"
#include "common/MainLanguage.h"
#include "shell/GoodsGroupCountDelegate.h"
#include "shell/GoodsGroupTreeView.h"
#include "shell/GoodsListView.h"
#include "shell/QueryDlg.h"
#include "shell/QueryResultDlg.h"
#include "tests/app_widgets/MemoryCategoryTree.h"
#include "tests/screens/ScreensSupport.h"
#include "tests/shell/FakeWebKiss.h"
#include "tests/shell/GoodsViewsFixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <map>

namespace {

class ChoosersScreensCategories : public test::CMemoryCategoryTree {
public:
    ChoosersScreensCategories() {
        Add(16, 0, QStringLiteral("女装/女士精品"));
        Add(30, 0, QStringLiteral("男装"));
        Add(50011740, 0, QStringLiteral("流行男鞋"));
        Add(162104, 16, QStringLiteral("衬衫"));
        Add(50000671, 16, QStringLiteral("T恤"));
        Add(50010850, 16, QStringLiteral("连衣裙"));
        Add(50011744, 50011740, QStringLiteral("休闲鞋"));
        Add(50011745, 50011740, QStringLiteral("运动鞋"));
        Add(50011746, 50011740, QStringLiteral("皮鞋"));
        Add(3035, 30, QStringLiteral("休闲裤"));
    }
};

// Only GetAllCategories supplies data. The other queries return empty results, and HasCategory
// accepts any id, so a dialog that came to depend on them would need more from this class.
class ChoosersScreensShopCategories : public IShopCategories {
public:
    void Load() override {}
    void GetAllCategories(std::vector<ShopCategoryRecord>& all) const override {
        // The last value of a row is the id of its parent, with 0 for the top level: 101 and 102
        // lie under 100, 201 and 202 under 200, and 300 has no children. The third value counts up
        // among rows of the same parent.
        all = {{100, QStringLiteral("夏季新品"), 1, 0},   {101, QStringLiteral("短袖T恤"), 1, 100},
               {102, QStringLiteral("薄款衬衫"), 2, 100}, {200, QStringLiteral("鞋靴"), 2, 0},
               {201, QStringLiteral("帆布鞋"), 1, 200},   {202, QStringLiteral("凉鞋"), 2, 200},
               {300, QStringLiteral("清仓特价"), 3, 0}};
    }
    void GetLeafCategories(std::vector<ShopCategoryRecord>& leaves) const override { leaves.clear(); }
    bool HasCategory(int64_t) const override { return true; }
    void GetNamesOfIds(QString& names, const std::vector<int64_t>&) const override { names.clear(); }
    void GetNamesOfIdText(QString& names, const QString&) const override { names.clear(); }
    void FormatCategoryIds(QString& text, const std::vector<int64_t>&) const override { text.clear(); }
};

class ChoosersScreensProducts : public test::CFakeWebKiss {
public:
    void SearchProducts(int64_t categoryId, const QString&, const QString&, int32_t, int32_t, int32_t pageNo,
                        std::vector<ProductRecord>& products, int64_t& total, QString& code, QString&) override {
        code = QStringLiteral("1000");
        total = 27;
        const QString names[] = {QStringLiteral("星河 S3 系列 运动鞋"), QStringLiteral("云图 轻跑 2代"),
                                 QStringLiteral("远山 经典帆布鞋 低帮"), QStringLiteral("星河 S5 缓震跑鞋")};
        // Pages hold 20 rows out of 27: page 1 gives rows 0 to 19, page 2 gives rows 20 to 26, and
        // page 3 would start at 40 and give none.
        for (int i = (pageNo - 1) * 20; i < std::min(27, pageNo * 20); ++i) {
            ProductRecord row;
            row.cid = categoryId;
            row.product_id = 880100 + i;
            // The four names repeat, while the price rises by 10 a row, so row 1 costs 209 and row
            // 5, with the same name, costs 249.
            row.name = names[i % 4];
            row.price = 199.0 + 10 * i;
            // Rows 2, 5, 8 and so on carry property 20000, the number that the product search test
            // sets as BrandPropertyId. The others carry a different property.
            row.props = i % 3 == 2 ? QStringLiteral("20000:3050009") : QStringLiteral("21541:3052001");
            products.push_back(row);
        }
    }
};

class ChoosersScreens : public screens::Screens {};

TEST_F(ChoosersScreens, CategoryChooser) {
    ChoosersScreensCategories categories;
    CCategoryChooseDlg dialog(categories, 0, 50011745);
    screens::Render(dialog, QStringLiteral("choosers_category"));
    // The search text goes into the dialog already rendered, so the second picture shows the same
    // tree after typing.
    dialog.GetSearchEdit()->setText(QStringLiteral("衬衫"));
    screens::Render(dialog, QStringLiteral("choosers_category_search"));
}

TEST_F(ChoosersScreens, ShopCategoryChooser) {
    ChoosersScreensShopCategories categories;
    CChooseShopCategory dialog(&categories);
    // The ids are given as text with a comma at both ends. They pick one of the two children of
    // 100 and both children of 200, so the picture shows a partly and a fully chosen group.
    dialog.SetSelectedIds(QStringLiteral(",101,201,202,"));
    screens::Render(dialog, QStringLiteral("choosers_shop_category"));
}

TEST_F(ChoosersScreens, LocationChooser) {
    CLocaleChooseDlg dialog(GetMainLanguage()->Strings.LocationInf, QStringLiteral("浙江"), QStringLiteral("杭州"));
    screens::Render(dialog, QStringLiteral("choosers_location"));
}

TEST_F(ChoosersScreens, QueryResultDialog) {
    CQueryResultDlg dialog(FormatStringText(&SStringTexts::QueryResult, {12}));
    screens::Render(dialog, QStringLiteral("choosers_query_result"));
}

TEST_F(ChoosersScreens, ProductSearchDialog) {
    ChoosersScreensProducts service;
    ChoosersScreensCategories categories;
    SSearchProductContext context;
    // The context holds plain pointers, so the service and the categories must live as long as the
    // dialog.
    context.WebKiss = &service;
    context.Categories = &categories;
    context.BrandPropertyId = 20000;
    ProductRecord goods;
    goods.cid = 50011745;
    CSearchProductDlg dialog(context, goods, goods.cid);
    // No search is started here, so the test relies on the list being filled once the dialog is
    // constructed. Item 1 is the second row.
    dialog.GetList()->setCurrentItem(dialog.GetList()->topLevelItem(1));
    screens::Render(dialog, QStringLiteral("choosers_product_search"));
}

// The find dialog needs a member with its group tree.
class ChoosersFindScreens : public test::GoodsViewsTest {
protected:
    void SetUp() override {
        GoodsViewsTest::SetUp();
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        // The font is set only where it is installed with Chinese support. Elsewhere the
        // application's font stays as it was.
        if (families.contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
    }
};

TEST_F(ChoosersFindScreens, FindDialog) {
    CGoodsListView list;
    CGoodsGroupTreeView tree;
    // The tree is given its list before the groups are loaded, and the list is declared first so
    // that it is destroyed after the tree.
    tree.SetGoodsListView(&list);
    tree.LoadUserGroups(user);
    CQueryDlg dialog(*user, tree);
    dialog.SetAllGroups(true);
    screens::Render(dialog, QStringLiteral("choosers_find"));
    dialog.OnMoreConditions();
    screens::Render(dialog, QStringLiteral("choosers_find_more"));
}

// Without a language pack: the scope list and the mirrors of the groups searched, under 查询结果.
TEST_F(ChoosersFindScreens, FindDialogAndItsResultsWithTheBuiltInTexts) {
    // The texts are replaced before the views and the dialog are built, so that they pick up the
    // built-in ones.
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
    AddGoods(user->GetStockGroup(), {QStringLiteral("陶瓷 花瓶"), QStringLiteral("陶瓷 茶杯")});
    CGoodsListView list;
    CGoodsGroupTreeView tree;
    tree.SetGoodsListView(&list);
    tree.LoadUserGroups(user);
    CQueryDlg dialog(*user, tree);
    dialog.SetAllGroups(true);
    // The runner takes the place of the result dialog and returns at once, so the click on the
    // start button below does not wait for an answer.
    dialog.SetResultDialogRunner([](QWidget*, const QString&) { return false; });
    screens::Render(dialog, QStringLiteral("choosers_find_builtin_texts"));
    dialog.show();
    // The scope list open.
    QComboBox* scope = dialog.GetCombo(CQueryDlg::kScopeId);
    // A popup is a window of its own and would be missing from a grab of the dialog, so the
    // picture is taken from the window that holds the list's view.
    scope->showPopup();
    QApplication::processEvents();
    EXPECT_TRUE(scope->view()->window()->grab().save(ScreensFolder() + QStringLiteral("choosers_find_scopes.png")));
    scope->hidePopup();
    // Both stored titles contain 陶瓷, which is where the two results in the check below come from.
    dialog.GetCombo(CQueryDlg::kKeywordId)->setEditText(QStringLiteral("陶瓷"));
    // click() runs the connected handlers before it returns, so the tree can be examined right
    // afterwards.
    dialog.GetStartButton()->click();
    dialog.hide();
    tree.expandAll();
    // The search's own group counts the results under it.
    EXPECT_EQ(tree.FindItemOfGroup(user->GetQueryItemGroup())->data(0, CGoodsGroupCountDelegate::kCountsRole),
              QStringLiteral("[2/2]"));
    tree.resize(260, 360);
    tree.show();
    QApplication::processEvents();
    EXPECT_TRUE(tree.grab().save(ScreensFolder() + QStringLiteral("choosers_find_results_tree.png")));
    tree.hide();
}

}  // namespace
