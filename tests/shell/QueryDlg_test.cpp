// The goods find dialog over a real member and group tree: result groups under QueryItem, literal
// wildcards in the keyword, the histories and repeated searches.

#include "shell/QueryDlg.h"

#include "app/core/groups/GoodsGroupInterface.h"

#include "app/core/UserConfig.h"
#include "common/MainLanguage.h"
#include "shell/GoodsGroupCountDelegate.h"
#include "shell/GoodsGroupTreeView.h"
#include "shell/GoodsListView.h"
#include "tests/shell/GoodsViewsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class QueryDlgTest : public test::GoodsViewsTest {
protected:
    void SetUp() override {
        GoodsViewsTest::SetUp();
        list = std::make_unique<CGoodsListView>();
        tree = std::make_unique<CGoodsGroupTreeView>();
        tree->SetGoodsListView(list.get());
    }
    void TearDown() override {
        dialog.reset();
        tree.reset();
        list.reset();
        GoodsViewsTest::TearDown();
    }

    void OpenDialog(bool allGroups, IGoodsGroup* scope = nullptr) {
        tree->LoadUserGroups(user);
        dialog = std::make_unique<CQueryDlg>(*user, *tree);
        dialog->SetAllGroups(allGroups);
        dialog->SetScopeGroup(scope);
        dialog->SetResultDialogRunner([this](QWidget*, const QString& text) {
            resultTexts << text;
            return false;
        });
        dialog->show();
    }
    void Find(const QString& keyword) {
        dialog->GetCombo(CQueryDlg::kKeywordId)->setEditText(keyword);
        dialog->GetStartButton()->click();
    }
    // The result items under QueryItem as "name(total)" lines, depth first, indented by level.
    QStringList ResultTree() const {
        QStringList lines;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            for (int i = 0; i < item->childCount(); ++i) {
                IGoodsGroup* group = CGoodsGroupTreeView::GroupOfItem(item->child(i));
                lines << QString(depth * 2, u' ') + group->GetName() +
                             QStringLiteral("(%1)").arg(group->GetTotalGoodsCount());
                walk(item->child(i), depth + 1);
            }
        };
        walk(tree->FindItemOfGroup(user->GetQueryItemGroup()), 0);
        return lines;
    }

    std::unique_ptr<CGoodsListView> list;
    std::unique_ptr<CGoodsGroupTreeView> tree;
    std::unique_ptr<CQueryDlg> dialog;
    QStringList resultTexts;
};

TEST_F(QueryDlgTest, AFindOverAllGroupsMirrorsTheGroupsWithHitsUnderQueryItem) {
    IGoodsGroup* stock = user->GetStockGroup();
    IGoodsGroup* cups = stock->AddChildGroup(QStringLiteral("杯子"), QString());
    IGoodsGroup* plates = stock->AddChildGroup(QStringLiteral("盘子"), QString());
    AddGoods(stock, {QStringLiteral("陶瓷 花瓶"), QStringLiteral("木 花架")});
    AddGoods(cups, {QStringLiteral("陶瓷 马克杯"), QStringLiteral("玻璃杯")});
    AddGoods(plates, {QStringLiteral("木 托盘")});
    AddGoods(user->GetTemplateGroup(), {QStringLiteral("陶瓷 模板")});
    OpenDialog(true);
    EXPECT_EQ(dialog->GetCombo(CQueryDlg::kScopeId)->currentText(), QStringLiteral("全部分组"));

    Find(QStringLiteral("陶瓷"));
    EXPECT_TRUE(dialog->GetCriteria().GoodsGroupId.isEmpty());
    EXPECT_TRUE(dialog->GetSearchedGroupIds().isEmpty());
    ASSERT_EQ(resultTexts.size(), 1);
    EXPECT_TRUE(resultTexts.front().contains(u'3')) << resultTexts.front().toStdString();
    EXPECT_EQ(user->GetQueryItemGroup()->GetTotalGoodsCount(), 3);
    const QStringList lines = ResultTree();
    // Only mirrors with hits stay below the top level; the top-level mirrors stay as they are.
    EXPECT_TRUE(lines.contains(QStringLiteral("  杯子(1)"))) << lines.join(u'|').toStdString();
    EXPECT_FALSE(lines.join(u'|').contains(QStringLiteral("盘子")));
    QTreeWidgetItem* queryItem = tree->FindItemOfGroup(user->GetQueryItemGroup());
    ASSERT_GT(queryItem->childCount(), 0);
    EXPECT_EQ(tree->currentItem(), queryItem->child(0));
    EXPECT_TRUE(dialog->GetStartButton()->isEnabled());

    // A second search starts from an empty QueryItem.
    Find(QStringLiteral("木"));
    EXPECT_EQ(user->GetQueryItemGroup()->GetTotalGoodsCount(), 2);
    EXPECT_FALSE(ResultTree().join(u'|').contains(QStringLiteral("杯子")));
    EXPECT_TRUE(ResultTree().contains(QStringLiteral("  盘子(1)")));

    // No hit: the notice, and only the top-level mirrors are left.
    Find(QStringLiteral("不存在的宝贝"));
    EXPECT_EQ(user->GetQueryItemGroup()->GetTotalGoodsCount(), 0);
    ASSERT_FALSE(ui.messageBoxes.empty());
    EXPECT_EQ(ui.messageBoxes.back().text, QStringLiteral("没有符合条件的宝贝"));
    for (const QString& line : ResultTree())
        EXPECT_FALSE(line.startsWith(u' ')) << line.toStdString();
}

// The search's own group holds no goods itself: the tree counts all the results under it, as its
// children count theirs, and never shows 0 above a child with hits.
TEST_F(QueryDlgTest, TheSearchesOwnGroupCountsTheResultsBelowIt) {
    AddGoods(user->GetStockGroup(), {QStringLiteral("陶瓷 花瓶"), QStringLiteral("陶瓷 茶杯")});
    OpenDialog(true);
    Find(QStringLiteral("陶瓷"));
    const auto counts = [](QTreeWidgetItem* item) {
        return item->data(0, CGoodsGroupCountDelegate::kCountsRole).toString();
    };
    QTreeWidgetItem* queryItem = tree->FindItemOfGroup(user->GetQueryItemGroup());
    ASSERT_NE(queryItem, nullptr);
    ASSERT_GT(queryItem->childCount(), 0);
    EXPECT_EQ(counts(queryItem), QStringLiteral("[2/2]"));
    EXPECT_EQ(counts(queryItem->child(0)), QStringLiteral("[2/2]"));
    // A search without hits counts none.
    Find(QStringLiteral("不存在的宝贝"));
    EXPECT_EQ(counts(queryItem), QStringLiteral("[0/0]"));
}

// Without a language pack the catalogue names no group: the scope list and the groups that mirror the
// groups searched still show each group's name, as the tree does, and every box fits its texts.
TEST_F(QueryDlgTest, WithoutALanguagePackTheScopesAndMirrorsHaveTheGroupsNamesAndTheBoxesFitTheirTexts) {
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
    AddGoods(user->GetStockGroup(), {QStringLiteral("陶瓷 花瓶")});
    const QString longestCode = QStringLiteral("ZV-2026-TEE-CREW-NECK-0037-XL1");
    ASSERT_EQ(longestCode.size(), CQueryDlg::kSellerCodeLimit);
    user->GetUserConfig().HistoryOp.QuerySellerCodes = {longestCode};
    OpenDialog(true);
    QApplication::processEvents();

    QComboBox* scope = dialog->GetCombo(CQueryDlg::kScopeId);
    ASSERT_GT(scope->count(), 1);
    for (int i = 0; i + 1 < scope->count(); ++i) {
        auto* group = static_cast<IGoodsGroup*>(scope->itemData(i).value<void*>());
        ASSERT_NE(group, nullptr);
        EXPECT_FALSE(scope->itemText(i).isEmpty()) << i;
        EXPECT_EQ(scope->itemText(i), tree->FindItemOfGroup(group)->text(0)) << i;
    }
    EXPECT_EQ(scope->itemText(scope->count() - 1), QStringLiteral("全部分组"));

    // Every entry fits the field of its box; the typed boxes take a whole seller code.
    dialog->OnMoreConditions();
    QApplication::processEvents();
    const auto fieldWidth = [](QComboBox* combo) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        return combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .width();
    };
    for (const int id : {CQueryDlg::kKeywordId, CQueryDlg::kScopeId, CQueryDlg::kCategoryId, CQueryDlg::kSellerCodeId,
                         CQueryDlg::kShopCategoryId, CQueryDlg::kUploadStatusId}) {
        QComboBox* combo = dialog->GetCombo(id);
        const QFontMetrics metrics(combo->font());
        QStringList texts{longestCode};
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        for (const QString& text : texts)
            EXPECT_GE(fieldWidth(combo), metrics.horizontalAdvance(text)) << id << " " << text.toStdString();
    }

    Find(QStringLiteral("陶瓷"));
    QTreeWidgetItem* queryItem = tree->FindItemOfGroup(user->GetQueryItemGroup());
    ASSERT_GT(queryItem->childCount(), 0);
    for (int i = 0; i < queryItem->childCount(); ++i) {
        IGoodsGroup* mirror = CGoodsGroupTreeView::GroupOfItem(queryItem->child(i));
        auto* searched = mirror->GetQueryRecord();
        ASSERT_NE(searched, nullptr);
        EXPECT_EQ(queryItem->child(i)->text(0), tree->FindItemOfGroup(searched)->text(0)) << i;
        EXPECT_FALSE(queryItem->child(i)->text(0).isEmpty()) << i;
    }
}

TEST_F(QueryDlgTest, PercentAndUnderscoreInTheKeywordMatchOnlyThemselves) {
    IGoodsGroup* stock = user->GetStockGroup();
    AddGoods(stock, {QStringLiteral("满100%退款"), QStringLiteral("满1000退款"), QStringLiteral("型号A_1"),
                     QStringLiteral("型号AB1")});
    OpenDialog(true);
    struct Case {
        QString keyword;
        int hits;
    };
    const Case cases[] = {{QStringLiteral("100%"), 1},
                          {QStringLiteral("A_1"), 1},
                          {QStringLiteral("%"), 1},
                          {QStringLiteral("_"), 1},
                          {QStringLiteral("型号"), 2}};
    for (const Case& c : cases) {
        Find(c.keyword);
        EXPECT_EQ(user->GetQueryItemGroup()->GetTotalGoodsCount(), c.hits) << c.keyword.toStdString();
    }
}

TEST_F(QueryDlgTest, AScopeSearchCoversTheGroupAndItsSubGroupsWithGoods) {
    IGoodsGroup* stock = user->GetStockGroup();
    IGoodsGroup* cups = stock->AddChildGroup(QStringLiteral("杯子"), QString());
    IGoodsGroup* mugs = cups->AddChildGroup(QStringLiteral("马克杯"), QString());
    IGoodsGroup* glasses = cups->AddChildGroup(QStringLiteral("玻璃杯"), QString());
    AddGoods(mugs, {QStringLiteral("陶瓷 马克杯")});
    AddGoods(stock, {QStringLiteral("陶瓷 花瓶")});
    OpenDialog(false, cups);
    EXPECT_EQ(dialog->GetCombo(CQueryDlg::kScopeId)->currentText(), QStringLiteral("当前组及其子组"));
    Find(QStringLiteral("陶瓷"));
    // The scope group first (it has no goods of its own), then its sub-groups that have goods.
    // Stock, above the scope, is mirrored but not searched: its own goods are outside the scope.
    EXPECT_EQ(dialog->GetSearchedGroupIds(), (QStringList{cups->GetId(), mugs->GetId()}));
    EXPECT_FALSE(dialog->GetSearchedGroupIds().contains(glasses->GetId()));
    EXPECT_EQ(user->GetQueryItemGroup()->GetTotalGoodsCount(), 1);

    // A top-level group as the scope is selected by name.
    dialog.reset();
    OpenDialog(false, stock);
    EXPECT_EQ(dialog->GetCombo(CQueryDlg::kScopeId)->currentData().value<void*>(), static_cast<void*>(stock));
}

TEST_F(QueryDlgTest, HistoriesKeepTheNewestEntriesFirstUpToTheLimit) {
    const ref_ptr<CGuiConfig> savedGui = GetGuiConfig();
    auto* gui = new CGuiConfig(*savedGui);
    gui->GoodsEditDlg.MaxHistoryOpCount = 3;
    CAutoLoadConfigIni<CGuiConfig>::instance().Reset(gui);
    // The member's settings outlive a test: start from empty histories.
    user->GetUserConfig().HistoryOp.QueryGoodsTitles.clear();
    user->GetUserConfig().HistoryOp.QuerySellerCodes.clear();
    AddGoods(user->GetStockGroup(), {QStringLiteral("一")});
    OpenDialog(true);
    for (const char* keyword : {"甲", "乙", "丙", "乙", "丁"})
        Find(QString::fromUtf8(keyword));
    EXPECT_EQ(user->GetUserConfig().HistoryOp.QueryGoodsTitles,
              (QStringList{QStringLiteral("丁"), QStringLiteral("丙"), QStringLiteral("乙")}));
    // The box keeps what it showed; a keyword already in it is not added again.
    QComboBox* keywords = dialog->GetCombo(CQueryDlg::kKeywordId);
    QStringList shown;
    for (int i = 0; i < keywords->count(); ++i)
        shown << keywords->itemText(i);
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("丁"), QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")}));

    // The seller code is used, and remembered, even with the further conditions hidden.
    dialog->GetCombo(CQueryDlg::kSellerCodeId)->setEditText(QStringLiteral(" SC-01 "));
    Find(QString());
    EXPECT_EQ(dialog->GetCriteria().SellerCode, QStringLiteral("SC-01"));
    EXPECT_EQ(user->GetUserConfig().HistoryOp.QuerySellerCodes, QStringList{QStringLiteral("SC-01")});
    CAutoLoadConfigIni<CGuiConfig>::instance().Reset(new CGuiConfig(*savedGui));
}

}  // namespace
