/*
 * Checks how a text of provinces and cities is split into groups, and how the dialog offers them
 * as a two-level tree. Groups end with ";" and names inside them are separated by commas; the
 * first name is the province, the rest are its cities. The dialog takes that text with a province
 * and city to start from, and accept() passes only while a city is current.
 */
#include "app/widgets/LocaleChooseDlg.h"

#include "common/MainLanguage.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(LocaleChooseDlg, ParsesTheLocationList) {
    struct Case {
        QString text;
        std::vector<LocationGroup> groups;
    };
    const Case cases[] = {
        {QStringLiteral("浙江, 杭州, 安吉;北京, 北京;"),
         {{QStringLiteral("浙江"), QStringLiteral("杭州"), QStringLiteral("安吉")},
          {QStringLiteral("北京"), QStringLiteral("北京")}}},
        // Leading spaces, a province without cities, a group without its closing ";" at the end.
        {QStringLiteral("  江苏,南京,  苏州;海外;上海, 崇明"),
         {{QStringLiteral("江苏"), QStringLiteral("南京"), QStringLiteral("苏州")}, {QStringLiteral("海外")}}},
        // A name counts only with its separator right behind it.
        {QStringLiteral("浙江 , 杭州;"), {{QStringLiteral("杭州")}}},
        {QString(), {}},
        {QStringLiteral(",,;;"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLocationList(c.text), c.groups) << c.text.toStdString();

    QString many;
    // Forty groups go past the limit. Parsing stops when it is reached and keeps the first ones,
    // numbers 0 to 34, so the last is "省34".
    for (int i = 0; i < 40; ++i)
        many += QStringLiteral("省%1, 市%1;").arg(i);
    const auto groups = ParseLocationList(many);
    ASSERT_EQ(int(groups.size()), kMaxLocationGroups);
    EXPECT_EQ(groups.back().front(), QStringLiteral("省34"));
}

TEST(LocaleChooseDlg, TheCatalogueListHasEveryProvince) {
    // The program's own list fills the limit exactly. As later groups are the ones cut, "海外" at
    // the end would be the first lost under a smaller limit.
    const auto groups = ParseLocationList(GetMainLanguage()->Strings.LocationInf);
    ASSERT_EQ(int(groups.size()), kMaxLocationGroups);
    EXPECT_EQ(groups.front(), (LocationGroup{QStringLiteral("北京"), QStringLiteral("北京")}));
    EXPECT_EQ(groups.back().front(), QStringLiteral("海外"));
}

TEST(LocaleChooseDlg, SelectsTheGivenCityAndConfirmsOnlyACity) {
    const QString list = QStringLiteral("浙江, 杭州, 安吉;海外;上海, 上海, 崇明;");
    CLocaleChooseDlg dialog(list, QStringLiteral("浙江"), QStringLiteral("安吉"));
    QTreeWidget* tree = dialog.GetTree();
    // The group with only a province adds nothing.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("安吉"));
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());

    // Item 1 is "上海", since "海外" was left out of the tree. It is a province, so OK is disabled,
    // and calling accept() directly has to be refused too.
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The refused accept() leaves the earlier choice as it was.
    EXPECT_EQ(dialog.GetProvince(), QStringLiteral("浙江"));

    // Child 0 is the city "上海", named like its province; child 1 is "崇明".
    tree->setCurrentItem(tree->topLevelItem(1)->child(1));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetProvince(), QStringLiteral("上海"));
    EXPECT_EQ(dialog.GetCity(), QStringLiteral("崇明"));
}

TEST(LocaleChooseDlg, AnUnlistedProvinceOrAMissingCitySelectsNothing) {
    const QString list = QStringLiteral("浙江, 杭州, 安吉;");
    // An unknown province with a real city, a known province without a city, and a city without
    // its province: each half alone is too little to select an item.
    const std::pair<QString, QString> cases[] = {{QStringLiteral("火星"), QStringLiteral("杭州")},
                                                 {QStringLiteral("浙江"), QString()},
                                                 {QString(), QStringLiteral("杭州")}};
    for (const auto& [province, city] : cases) {
        CLocaleChooseDlg dialog(list, province, city);
        EXPECT_EQ(dialog.GetTree()->currentItem(), nullptr);
        EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    }
}

}  // namespace
