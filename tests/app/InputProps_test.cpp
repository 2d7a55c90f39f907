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
