#include "app/core/InputProps.h"

#include "tests/app/WorkspaceMember.h"
#include "tests/database/GoodsStoreFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(InputProps, IsbnCheckCharactersOfThirteenAndTenCharacters) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"9787111111115", true},
        {"9787111111110", false},
        // Weighted sum 9+21+8+3*4 = 50, a multiple of 10: check digit 0; a last character that is not a
        // digit counts as 0.
        {"9780000000040", true},
        {"978000000004X", true},
        {"9780000000041", false},
        // ISBN-10: weighted sum 130 = 11*11+9: check 2.
        {"0306406152", true},
        {"0306406156", false},
        // Weighted sum 10+2 = 12: check value 10, so X or x and never a digit.
        {"100000001X", true},
        {"100000001x", true},
        {"1000000010", false},
        // Sum a multiple of 11: 0000000000 -> check 0.
        {"0000000000", true},
        {"978711111111", false},
        {"", false},
        {" 9787111111115", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidIsbn(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(InputProps, StoredTextsReadIntoListsPerPropertyAndWriteBackInAscendingOrder) {
    struct Case {
        const char* ids;
        const char* values;
        InputValueMap read;
        const char* idsBack;
        const char* valuesBack;
    };
    const Case cases[] = {
        // Two properties, the first with a typed value and a template name and value.
        {"101,202", "A;S;V,B", {{101, {"A", "S", "V"}}, {202, {"B"}}}, "101,202", "A;S;V,B"},
        // Read in step until either text runs out: fewer values than ids give the first only.
        {"101,202", "A", {{101, {"A"}}}, "101", "A"},
        {"101", "A,B", {{101, {"A"}}}, "101", "A"},
        // Either text empty gives nothing; an empty piece is one empty value.
        {"", "A", {}, "", ""},
        {"101", "", {}, "", ""},
        {"101,202", ",B", {{101, {""}}, {202, {"B"}}}, "101,202", ",B"},
        // Descending ids come back ascending; the first list of a repeated id stays.
        {"303,101,303", "C,A,D", {{101, {"A"}}, {303, {"C"}}}, "101,303", "A,C"},
        // Pieces that are no property id name nothing and are left out; blanks before digits are read.
        {"12,abc,,7", "a,b,c,d", {{7, {"d"}}, {12, {"a"}}}, "7,12", "d,a"},
        {" 15x,-3", "a,b", {{15, {"a"}}}, "15", "a"},
    };
    for (const Case& c : cases) {
        InputValueMap values{{999, {"stale"}}};
        ParseInputProps(QString::fromUtf8(c.ids), QString::fromUtf8(c.values), values);
        EXPECT_EQ(values, c.read) << c.ids << " / " << c.values;
        QString ids, text;
        FormatInputProps(values, ids, text);
        EXPECT_EQ(ids, QString::fromUtf8(c.idsBack)) << c.ids;
        EXPECT_EQ(text, QString::fromUtf8(c.valuesBack)) << c.ids;
    }
}

TEST(InputProps, TypedSeparatorsAreStoredFullWidthSoTheSplitNeverMoves) {
    const InputValueMap typed{{101, {QStringLiteral("红,蓝;绿"), QStringLiteral("厂名"), QStringLiteral("a;b")}},
                              {202, {QStringLiteral("普通文字 ：：")}}};
    QString ids, text;
    FormatInputProps(typed, ids, text);
    EXPECT_EQ(ids, QStringLiteral("101,202"));
    EXPECT_EQ(text, QStringLiteral("红，蓝；绿;厂名;a；b,普通文字 ：："));
    InputValueMap read;
    ParseInputProps(ids, text, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[101], (QStringList{QStringLiteral("红，蓝；绿"), QStringLiteral("厂名"), QStringLiteral("a；b")}));
    EXPECT_EQ(read[202], QStringList{QStringLiteral("普通文字 ：：")}) << "a text without separators round-trips";
    EXPECT_EQ(InputPropValueText(QStringLiteral("x,y;z")), QStringLiteral("x，y；z"));
}

TEST(InputProps, SplittingKeepsEmptyPiecesAndTheFirstListOfAnId) {
    InputValueMap values;
    SplitInputPropValues(5, QString(), values);
    SplitInputPropValues(6, QStringLiteral("a;;b;"), values);
    SplitInputPropValues(6, QStringLiteral("ignored"), values);
    EXPECT_EQ(values[5], QStringList{QString()});
    EXPECT_EQ(values[6], (QStringList{"a", "", "b", ""}));
}

class InputPropsAliasTest : public testing::Test {
protected:
    void SetUp() override {
        store = test::OpenStore();
        member = std::make_unique<test::LoggedInWorkspaceMember>(store.get());
        for (const auto& [id, alias] : {std::pair{11, "品牌"}, std::pair{22, "ISBN编号"}, std::pair{33, "ISBN编号"}}) {
            CategoryPropertyRecord property;
            property.CategoryId = 100;
            property.PropertyId = id;
            property.AliasName = QString::fromUtf8(alias);
            store->UpdateOrInsertCategoryProperty(property);
        }
    }
    void TearDown() override {
        member.reset();
        store.reset();
    }
    std::unique_ptr<CUserDB> store;
    std::unique_ptr<test::LoggedInWorkspaceMember> member;
};

TEST_F(InputPropsAliasTest, TheValueAtThePositionOfTheFirstIsbnPropertyIsFound) {
    struct Case {
        const char* ids;
        const char* values;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"11,44,33", "a,b,c", true, "c"}, {"11,22", "a", true, ""}, {"11,44", "a,b", false, ""}, {"", "a", false, ""},
        {"11,33", "a,x;y", true, "x;y"},
    };
    for (const Case& c : cases) {
        QString value = QStringLiteral("unchanged");
        EXPECT_EQ(FindInputPropValueByAlias(QString::fromUtf8(c.ids), QString::fromUtf8(c.values), value), c.found)
            << c.ids;
        if (c.found) {
            EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.ids;
        }
    }
}

}  // namespace
