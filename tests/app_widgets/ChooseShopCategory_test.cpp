/*
 * Checks the shop category dialog from the id text that goes in to the ids, id text and names that
 * come out. Each test builds a small category tree in memory, passes its address to a dialog, sets
 * the selected ids and reads the result back. Until the dialog is accepted the ids come back as
 * they were read from the text; accept() replaces them with the checked leaves of the tree. The
 * categories are declared before the dialog, so they outlive it.
 */
#include "app/widgets/ChooseShopCategory.h"

#include "app/core/ShopCategories.h"
#include "app/widgets/ShopCategoryTreeCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Shop categories held in memory, with the id text and name rules of the real ones.
class ShopCategoryChooseFake : public IShopCategories {
public:
    // The last value of a record is its parent id, 0 at the top. So 100 holds 101 and 102, 200
    // holds 205, and the leaves are 101, 102, 205 and 300.
    ShopCategoryChooseFake() {
        m_all = {{100, QStringLiteral("上衣"), 1, 0},   {101, QStringLiteral("T恤"), 1, 100},
                 {102, QStringLiteral("卫衣"), 2, 100}, {200, QStringLiteral("裤子"), 2, 0},
                 {205, QStringLiteral("短裤"), 1, 200}, {300, QStringLiteral("清仓"), 3, 0}};
    }
    void Load() override {}
    void GetAllCategories(std::vector<ShopCategoryRecord>& categories) const override { categories = m_all; }
    void GetLeafCategories(std::vector<ShopCategoryRecord>& categories) const override {
        categories.clear();
        for (const auto& record : m_all)
            if (IsLeaf(record.Id))
                categories.push_back(record);
    }
    bool HasCategory(int64_t id) const override {
        return std::any_of(m_all.begin(), m_all.end(), [id](const auto& record) { return record.Id == id; });
    }
    // Names follow the order of the ids, and an id that is unknown or has children adds nothing:
    // {101, 205, 200} gives "T恤,短裤".
    void GetNamesOfIds(QString& names, const std::vector<int64_t>& ids) const override {
        QStringList parts;
        for (int64_t id : ids)
            for (const auto& record : m_all)
                if (record.Id == id && IsLeaf(id))
                    parts << record.Name;
        names = parts.join(QLatin1Char(','));
    }
    void GetNamesOfIdText(QString&, const QString&) const override {}
    void FormatCategoryIds(QString& idText, const std::vector<int64_t>& ids) const override {
        // The opening comma is written even for an empty list, and each id brings its own closing
        // one: {} gives "," and {101, 205} gives ",101,205,".
        idText = QStringLiteral(",");
        for (int64_t id : ids)
            idText += QString::number(id) + QLatin1Char(',');
    }

private:
    // An unknown id has no children either, so it must be ruled out first or it would count as a
    // leaf.
    bool IsLeaf(int64_t id) const {
        return HasCategory(id) &&
               std::none_of(m_all.begin(), m_all.end(), [id](const auto& record) { return record.ParentId == id; });
    }
    std::vector<ShopCategoryRecord> m_all;
};

// Searches the children too and takes the first exact match, which is enough because the names
// above are all different. The result is null when nothing matches.
QTreeWidgetItem* ShopChooseItem(CChooseShopCategory& dialog, const QString& text) {
    const auto found = dialog.GetTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

TEST(ChooseShopCategory, ReadsTheIdTextPieceByPiece) {
    ShopCategoryChooseFake categories;
    CChooseShopCategory dialog(&categories);
    struct Case {
        const char* text;
        std::vector<int64_t> ids;
    };
    // A comma separates two pieces, and an empty piece reads as 0, so "," gives two zeros while
    // the empty text gives no ids. "7x" counts by its leading digits.
    const Case cases[] = {{"", {}},
                          {",", {0, 0}},
                          {",101,205,", {0, 101, 205, 0}},
                          {"101", {101}},
                          {"7x,-3,9223372036854775807", {7, -3, 9223372036854775807LL}}};
    // One dialog serves all the cases, so each call also has to drop the ids of the case before.
    for (const Case& c : cases) {
        dialog.SetSelectedIds(QString::fromLatin1(c.text));
        EXPECT_EQ(dialog.GetSelectedIds(), c.ids) << c.text;
    }
}

TEST(ChooseShopCategory, OkWithoutChangesGivesBackTheCheckedLeaves) {
    ShopCategoryChooseFake categories;
    CChooseShopCategory dialog(&categories);
    dialog.SetSelectedIds(QStringLiteral(",101,205,200,"));
    dialog.show();
    CShopCategoryTreeCtrl* tree = dialog.GetTree();
    // 100 is partly checked because 102 is left out; 200 is fully checked because 205 is its one
    // child.
    EXPECT_EQ(tree->GetState(ShopChooseItem(dialog, QStringLiteral("上衣"))), CShopCategoryTreeCtrl::kPartlyChecked);
    EXPECT_EQ(tree->GetState(ShopChooseItem(dialog, QStringLiteral("裤子"))), CShopCategoryTreeCtrl::kChecked);
    EXPECT_TRUE(ShopChooseItem(dialog, QStringLiteral("上衣"))->isExpanded());
    dialog.accept();
    // The parent 200 shows checked through its child but is not returned itself.
    EXPECT_EQ(dialog.GetSelectedIds(), (std::vector<int64_t>{101, 205}));
    QString idText;
    dialog.FormatSelectedIds(idText);
    EXPECT_EQ(idText, QStringLiteral(",101,205,"));
    QString names;
    dialog.GetSelectedNames(names);
    EXPECT_EQ(names, QStringLiteral("T恤,短裤"));
}

TEST(ChooseShopCategory, ClicksFollowTheTriStateRules) {
    ShopCategoryChooseFake categories;
    CChooseShopCategory dialog(&categories);
    dialog.SetSelectedIds(QStringLiteral(",101,"));
    dialog.show();
    CShopCategoryTreeCtrl* tree = dialog.GetTree();
    QTreeWidgetItem* tops = ShopChooseItem(dialog, QStringLiteral("上衣"));
    QTreeWidgetItem* tee = ShopChooseItem(dialog, QStringLiteral("T恤"));
    QTreeWidgetItem* hoodie = ShopChooseItem(dialog, QStringLiteral("卫衣"));
    QTreeWidgetItem* sale = ShopChooseItem(dialog, QStringLiteral("清仓"));
    using S = CShopCategoryTreeCtrl::State;
    struct Step {
        QTreeWidgetItem* clicked;
        S top, first, second;
    };
    const Step steps[] = {
        {tops, S::kChecked, S::kChecked, S::kChecked},        // partly checked -> checked with all children
        {tops, S::kUnchecked, S::kUnchecked, S::kUnchecked},  // checked -> unchecked
        {hoodie, S::kPartlyChecked, S::kUnchecked, S::kChecked}, {tee, S::kChecked, S::kChecked, S::kChecked},
        {hoodie, S::kPartlyChecked, S::kChecked, S::kUnchecked},
    };
    // The steps build on each other and cannot be reordered. 101 starts checked, so the first
    // click on the top fills it, the second empties it, and the last three switch single children.
    for (const Step& step : steps) {
        tree->ClickItem(step.clicked);
        EXPECT_EQ(tree->GetState(tops), step.top);
        EXPECT_EQ(tree->GetState(tee), step.first);
        EXPECT_EQ(tree->GetState(hoodie), step.second);
    }
    // A top category without children is a leaf of its own.
    tree->ClickItem(sale);
    EXPECT_EQ(tree->GetState(sale), S::kChecked);
    dialog.accept();
    // The last step left 101 checked and 102 unchecked, and the click on the childless top
    // category adds 300.
    EXPECT_EQ(dialog.GetSelectedIds(), (std::vector<int64_t>{101, 300}));
}

}  // namespace
