// The reference-data records: the values of new records and the category features text.

#include "database/ReferenceRecords.h"

#include "common/UrlEncode.h"

#include <gtest/gtest.h>

namespace {

TEST(ReferenceRecords, ANewPropertyIsAnEnumerationAndAllElseZero) {
    const CategoryPropertyRecord p;
    EXPECT_EQ(p.IsEnumProp, 1);
    for (const int32_t value : {p.PropertyId, p.Required, p.MultiSelect, p.SortOrder, p.KeyProperty, p.SellProperty,
                                p.ParentId, p.ParentValueId, p.AllowPic, p.CustomerRename, p.IsInputProp})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(p.CategoryId, 0);
    EXPECT_TRUE(p.AliasName.isEmpty());
    EXPECT_TRUE(p.ChildTemplate.isEmpty());

    const CategoryPropertyValueRecord v;
    EXPECT_EQ(v.CategoryId, 0);
    for (const int32_t value : {v.PropertyId, v.ValueId, v.SortOrder, v.BusinessBrand})
        EXPECT_EQ(value, 0);
    EXPECT_TRUE(v.ValueName.isEmpty());
    EXPECT_TRUE(v.ValueName_Alias.isEmpty());

    const ProductRecord product;
    EXPECT_EQ(product.authorized, 0);
    EXPECT_TRUE(product.status.isEmpty());
    EXPECT_EQ(product.vertical_market, 0);
    EXPECT_EQ(product.price, 0.0);
}

TEST(CategoryFeaturesText, EntriesInKeyOrderWithoutATrailingSeparator) {
    struct Case {
        TextMap features;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{{QStringLiteral("vm"), QStringLiteral("1")}}, "vm:1"},
        {{{QStringLiteral("vm"), QStringLiteral("1")}, {QStringLiteral("bseller-enum-chk"), QStringLiteral("1")}},
         "bseller-enum-chk:1;vm:1"},
        // Ordinal order: upper case before lower case.
        {{{QStringLiteral("sku_price"), QStringLiteral("1")}, {QStringLiteral("Zeta"), QString()}},
         "Zeta:;sku_price:1"},
        // Key and value are each encoded, so a ':' or ';' in them cannot split an entry.
        {{{QStringLiteral("a:b"), QStringLiteral("x;y")}}, "a%3Ab:x%3By"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CategoryFeaturesText(c.features), QString::fromUtf8(c.text));
}

TEST(CategoryFeaturesText, AnEntryDecodesBackAsTheStoreReadsIt) {
    // The store decodes each entry in the ANSI code page and splits it at its first ':'.
    const QString text = CategoryFeaturesText({{QStringLiteral("desc_guide_c"), QStringLiteral("请填写描述")}});
    const QString decoded = CURLEncode::Decode(text);
    EXPECT_EQ(decoded, QStringLiteral("desc_guide_c:请填写描述"));
}

}  // namespace
