/*
 * Checks how GetCategoryFeatures turns the feature text stored for a category into a map. The
 * function is given an id and no store, so a member is logged in on the test's store first. Each
 * case writes the category, passes it to UpdateFeatures and reads it back into a map that already
 * has an entry.
 */
#include "app/core/CategoryFeatures.h"

#include "tests/app/WorkspaceMember.h"
#include "tests/database/GoodsStoreFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(CategoryFeatures, EntriesAreDecodedBeforeTheirFirstColonSplitsThemAndTheFirstValueOfAKeyStays) {
    std::unique_ptr<CUserDB> store = test::OpenStore();
    test::LoggedInWorkspaceMember member(store.get());
    struct Case {
        const char* features;
        std::map<QString, QString> expected;
    };
    // In the second case a%3Ab:c decodes to a:b:c, which gives key a and value b:c; splitting
    // first would give key a:b. An entry without a colon goes under the empty key, and kept:2 does
    // not replace the 1 already there.
    const Case cases[] = {
        {"", {{QStringLiteral("kept"), QStringLiteral("1")}}},
        {"a%3Ab:c;plain;h_videoshow:1;h_videoshow:0;kept:2",
         {{QStringLiteral("a"), QStringLiteral("b:c")},
          {QString(), QStringLiteral("plain")},
          {QStringLiteral("h_videoshow"), QStringLiteral("1")},
          {QStringLiteral("kept"), QStringLiteral("1")}}},
        // Percent escapes are bytes of the code page the marketplace writes them in.
        {"orbmall_point_lmt:%BB%FD%B7%D6;orbmallEnable",
         {{QStringLiteral("orbmall_point_lmt"), QStringLiteral("积分")},
          {QString(), QStringLiteral("orbmallEnable")},
          {QStringLiteral("kept"), QStringLiteral("1")}}},
    };
    int64_t id = 500;
    for (const Case& c : cases) {
        CategoryRecord category;
        // A new id per case keeps the features of one case out of the next.
        category.Id = ++id;
        category.Name = QStringLiteral("类目");
        category.Features = QString::fromUtf8(c.features);
        store->UpdateOrInsertCategory(category);
        store->UpdateFeatures(category);
        std::map<QString, QString> features{{QStringLiteral("kept"), QStringLiteral("1")}};
        GetCategoryFeatures(id, features);
        EXPECT_EQ(features, c.expected) << c.features;
    }
    // A category the store does not hold adds nothing.
    std::map<QString, QString> none;
    GetCategoryFeatures(999, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
