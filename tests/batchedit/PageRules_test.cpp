/*
 * Checks batch edit rules that work on plain values and goods records in memory, with no window or
 * store. Each test calls free functions of batchedit and looks both at what they write and at what
 * they leave alone when input is refused. The property tests cover two steps:
 * FilterEditedProperties thins out a list of edits, and ApplyProperties merges such a list into
 * each goods' packed property bytes, which WritePropertyPairs and ReadPropertyPairs build and read
 * back.
 */
#include "batchedit/PageRules.h"

#include "batchedit/CategoryChange.h"

#include <gtest/gtest.h>

namespace {

TEST(PageRules, SplitLocationCutsAtTheFirstSeparatorOnly) {
    struct SCase {
        const char* text;
        const char* separator;
        const char* province;
        const char* city;
    };
    // The two-character separator shows that the city begins after the whole separator, not one
    // character past the cut. An empty side is still a result: "/杭州" empties the province and
    // "浙江/" empties the city.
    const std::vector<SCase> cases{
        {"浙江/杭州", "/", "浙江", "杭州"},   {"北京", "/", "旧省", "旧市"},  // no separator: both stay
        {"/杭州", "/", "", "杭州"},           {"浙江/杭州/西湖", "/", "浙江", "杭州/西湖"},
        {"浙江--杭州", "--", "浙江", "杭州"}, {"浙江/", "/", "浙江", ""},
    };
    for (const SCase& c : cases) {
        // Both outputs start with old values, so a call that leaves them alone can be told from
        // one that writes an empty text.
        QString province = QStringLiteral("旧省");
        QString city = QStringLiteral("旧市");
        batchedit::SplitLocation(QString::fromUtf8(c.text), QString::fromUtf8(c.separator), province, city);
        EXPECT_EQ(province, QString::fromUtf8(c.province)) << c.text;
        EXPECT_EQ(city, QString::fromUtf8(c.city)) << c.text;
    }
}

TEST(PageRules, ActionPointTakesWholeNumbersFromOneToAThousand) {
    // Both ends of the range are accepted, spaces around the number are ignored, and 12.5 is
    // refused, not rounded.
    const std::vector<std::pair<const char*, bool>> cases{{"0", false},    {"1", true},    {"1000", true},
                                                          {"1001", false}, {"-5", false},  {"12.5", false},
                                                          {"", false},     {"abc", false}, {" 30 ", true}};
    for (const auto& [text, accepted] : cases) {
        // -7 is itself outside the accepted range, so its survival shows that a refused text wrote
        // nothing to the output.
        int32_t ratio = -7;
        EXPECT_EQ(batchedit::ParseActionPoint(QString::fromLatin1(text), ratio), accepted) << text;
        if (!accepted) {
            EXPECT_EQ(ratio, -7) << text;
        }
    }
}

TEST(PageRules, PostageTemplateBelowZeroIsRefusedAndChangesNothing) {
    std::vector<SGoodsRecord> goods(2);
    goods[0].PostPageId = 4;
    EXPECT_FALSE(batchedit::ApplyPostageTemplate(-1, goods));
    // The template set beforehand must outlive the refused call. The accepted call is then checked
    // on the second goods, to show that it reaches past the first.
    EXPECT_EQ(goods[0].PostPageId, 4);
    EXPECT_TRUE(batchedit::ApplyPostageTemplate(8, goods));
    EXPECT_EQ(goods[1].PostPageId, 8);
}

TEST(PageRules, FilterEditedPropertiesDropsOnlyKeepEntriesAndTheTopLevelNotChangingText) {
    const QString notChanging = QString::fromUtf16(batchedit::kNotChanging);
    std::vector<SEditedProperty> edited{
        {10, kBatchKeepValueId, 0, QString()},                   // dropped
        {11, kBatchKeepValueId, 2, notChanging},                 // dropped whatever it says
        {12, kCustomValueId, 0, notChanging},                    // dropped
        {13, kCustomValueId, 1, notChanging},                    // kept: not top level
        {14, 555, 0, notChanging},                               // kept: a chosen value
        {15, kCustomValueId, 0, QStringLiteral("不打算修改 ")},  // kept: not the exact text
        {16, -1, 0, QString()},                                  // kept: clears the property
    };
    batchedit::FilterEditedProperties(edited);
    std::vector<int32_t> kept;
    for (const SEditedProperty& entry : edited)
        kept.push_back(entry.PropertyId);
    EXPECT_EQ(kept, (std::vector<int32_t>{13, 14, 15, 16}));
}

TEST(PageRules, ApplyPropertiesReplacesAPropertyWithItsDescendantsAndKeepsTheRest) {
    batchedit::SPropertyEdit edit;
    // 20000 brand > 31 model > 32 series; 40 material; 50 clear.
    edit.PropertyParents = {{20000, 0}, {31, 20000}, {32, 31}, {40, 0}, {50, 0}, {60, 0}};
    // Two entries for 40 are two values of one property, so both must be written. The -1 for 50
    // removes the old pair and adds none.
    edit.Edited = {{20000, 3001, 0, QString()},
                   {40, 7, 0, QString()},
                   {40, 8, 0, QString()},
                   {50, -1, 0, QString()},
                   {60, kCustomValueId, 0, QStringLiteral("自定")}};
    // The window holds texts for 60 and 70, but only 60 is among the edits, so 70 must keep the
    // text the goods already has.
    edit.WindowInputValues = {{60, QStringList{QStringLiteral("新值")}}, {70, QStringList{QStringLiteral("不改")}}};
    edit.RelationDescription = QStringLiteral("<p>标准描述</p>");

    std::vector<SGoodsRecord> goods(2);
    goods[0].SetPropertiesBytes(
        batchedit::WritePropertyPairs({{20000, 1}, {31, 2}, {32, 3}, {40, 5}, {50, 9}, {99, 4}, {60, kCustomValueId}}));
    // The two lists run in parallel, split at commas: 60 goes with 旧值 and 70 with 他值. Replacing
    // one text must not shift the other.
    goods[0].InputPropIds = QStringLiteral("60,70");
    goods[0].InputPropStr = QStringLiteral("旧值,他值");
    goods[1].Description = QStringLiteral("<p>自己的</p>");
    batchedit::ApplyProperties(edit, goods);

    // Kept pairs come first, then the edits in their own order. 99 has no entry in PropertyParents
    // and no edit, so it stays.
    EXPECT_EQ(
        batchedit::ReadPropertyPairs(goods[0].PropertiesBytes()),
        (std::vector<std::pair<int32_t, int32_t>>{{99, 4}, {20000, 3001}, {40, 7}, {40, 8}, {60, kCustomValueId}}));
    EXPECT_EQ(goods[0].InputPropIds, QStringLiteral("60,70"));
    EXPECT_EQ(goods[0].InputPropStr, QStringLiteral("新值,他值"));
    // The relation description fills only an empty description; the second goods has its own and
    // keeps it.
    EXPECT_EQ(goods[0].Description, QStringLiteral("<p>标准描述</p>"));
    EXPECT_EQ(goods[1].Description, QStringLiteral("<p>自己的</p>"));
    EXPECT_EQ(batchedit::ReadPropertyPairs(goods[1].PropertiesBytes()),
              (std::vector<std::pair<int32_t, int32_t>>{{20000, 3001}, {40, 7}, {40, 8}, {60, kCustomValueId}}));
}

TEST(PageRules, ApplyPropertiesSurvivesAParentLinkThatLoops) {
    batchedit::SPropertyEdit edit;
    // Each property names the other as parent, so a walk up the parents must notice the loop to
    // end. 2 counts as a descendant of 1 and is dropped, while 3 has no parent entry and stays.
    edit.PropertyParents = {{1, 2}, {2, 1}};
    edit.Edited = {{1, 10, 0, QString()}};
    std::vector<SGoodsRecord> goods(1);
    goods[0].SetPropertiesBytes(batchedit::WritePropertyPairs({{2, 5}, {3, 6}}));
    batchedit::ApplyProperties(edit, goods);
    EXPECT_EQ(batchedit::ReadPropertyPairs(goods[0].PropertiesBytes()),
              (std::vector<std::pair<int32_t, int32_t>>{{3, 6}, {1, 10}}));
}

}  // namespace
