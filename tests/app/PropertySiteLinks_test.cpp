/*
 * Checks two site addresses that come from the common configuration. The test puts a filled
 * configuration into the global holder, and the address functions take their settings from it, so
 * it must be in place before they are called. CategoryNewProductAddress writes the category id
 * into its format; SignConsumerAddress gives its setting unchanged or nothing.
 */
#include "app/core/PropertySiteLinks.h"

#include "common/CommonConfiguration.h"

#include <gtest/gtest.h>

namespace {

class PropertySiteLinksTest : public testing::Test {
protected:
    // The holder outlives a test, so defaults go back in and later tests do not see these
    // settings.
    void TearDown() override { GetCommonConfigHolder().Reset(new CCommonConfiguration()); }
    static void UseSettings(const QString& newProductSite, const QString& signConsumer) {
        auto* common = new CCommonConfiguration();
        common->SearchProduct.CategoryNewProductSite = newProductSite;
        common->HelpInfor.SignConsumerUrl = signConsumer;
        GetCommonConfigHolder().Reset(common);
    }
};

TEST_F(PropertySiteLinksTest, OnlyWebAddressesAreOpenedAndTheFormatIsCheckedAgainstTheCategoryId) {
    struct Case {
        const char* name;
        const char* newProductSite;
        const char* signConsumer;
        const char* newProduct;
        const char* sign;
    };
    const Case cases[] = {
        {"built-in", "https://sell.zanvel.example/auction/spu/add_spu.htm?cat_id=%I64u&pvs=",
         "https://www.zanvel.example/prepay/sign_agreement.htm",
         "https://sell.zanvel.example/auction/spu/add_spu.htm?cat_id=50012345678&pvs=",
         "https://www.zanvel.example/prepay/sign_agreement.htm"},
        {"plain http", "http://sell.example/new?c=%I64u", "http://www.example/sign",
         "http://sell.example/new?c=50012345678", "http://www.example/sign"},
        // A format whose conversion does not fit the id falls back to the built-in text.
        {"wrong conversion", "https://sell.example/new?c=%s%s", "https://ok.example/",
         "https://sell.zanvel.example/auction/spu/add_spu.htm?cat_id=50012345678&pvs=", "https://ok.example/"},
        {"other schemes", "file:///etc/passwd?%I64u", "javascript:alert(1)", "", ""},
        {"programs", "calc.exe %I64u", "C:\\Windows\\notepad.exe", "", ""},
        {"empty", "", "", "", ""},
    };
    // The id 50012345678 does not fit in 32 bits, so a %I64u read too narrowly would show. An
    // address that is not http or https comes back empty, and so does an empty format, which is
    // not replaced by the built-in text.
    for (const Case& c : cases) {
        UseSettings(QString::fromUtf8(c.newProductSite), QString::fromUtf8(c.signConsumer));
        EXPECT_EQ(CategoryNewProductAddress(50012345678LL), QString::fromUtf8(c.newProduct)) << c.name;
        EXPECT_EQ(SignConsumerAddress(), QString::fromUtf8(c.sign)) << c.name;
    }
}

}  // namespace
