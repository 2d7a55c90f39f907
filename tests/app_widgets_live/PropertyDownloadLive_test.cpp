// The property window's product download against the stand-in: the worker half under the progress
// dialog, the result applied on the UI thread, and the boxes a failure or an unusable product shows.

#include "app/widgets/PropertyBizWnd.h"

#include "app/core/ProductDownload.h"
#include "app/widgets/StaticColorable.h"
#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app_live/DataServiceFixture.h"

#include <QApplication>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace live {

namespace {

constexpr int64_t kWindowCategory = 500103;

// Puts the category in place for a mall seller and builds property windows with chosen values;
// message boxes go to a recorder, where the tests read their texts.
class PropertyDownloadLiveTest : public DataServiceTest {
protected:
    void SetUp() override {
        DataServiceTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // category would be loaded on a half-built fixture.
        if (HasFatalFailure())
            return;
        LoadCategoryForMallSeller(kWindowCategory);
    }
    // The first property is fixed and modelValue picks the product: 3055001 leads to product
    // 880301, 3055002 to one that cannot be used.
    std::unique_ptr<CPropertyBizWnd> Window(int32_t modelValue) {
        auto window = std::make_unique<CPropertyBizWnd>();
        QByteArray keys;
        // Each pair takes 8 bytes, the property id and then the value id as little-endian 32-bit
        // integers, so the two pairs make a blob of 16 bytes.
        for (const auto& [pid, vid] : {std::pair{20000, 3050001}, std::pair{21541, modelValue}}) {
            char record[8];
            qToLittleEndian<int32_t>(pid, record);
            qToLittleEndian<int32_t>(vid, record + 4);
            keys.append(record, 8);
        }
        window->SetCategoryWithPairs(kWindowCategory, keys);
        return window;
    }
    // Must stay ahead of scopedUi, which points to it and is destroyed first.
    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

TEST_F(PropertyDownloadLiveTest, AFoundProductIsAppliedAndItsSaleValuesHandedOn) {
    auto window = Window(3055001);
    QString saleText;
    // Connected before the fetch, because the signal is sent while FetchStandardProduct runs.
    QObject::connect(window.get(), &CPropertyBizWnd::salePropertiesChanged,
                     [&](const QString& text) { saleText = text; });
    SStandardProductRecord product;
    // Starts as false, so a true value afterwards can only come from the fetch.
    bool apply = false;
    EXPECT_TRUE(window->FetchStandardProduct(1, product, apply));
    EXPECT_TRUE(apply);
    EXPECT_EQ(product.product_id, 880301);
    // The sale values arrive as property:value pairs joined by semicolons; here property 1627207
    // has two values and 20890 one.
    EXPECT_EQ(saleText, QStringLiteral("1627207:28341;1627207:28320;20890:3059001"));
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    // The product's values have also reached the window's own property model, not just the
    // returned record.
    EXPECT_EQ(window->Model()->FindItem(20021)->FirstSelectedId(), 3040103);
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr) << "the progress dialog has closed";
}

TEST_F(PropertyDownloadLiveTest, AFailedDownloadShowsItsBoxAndAnUnusableProductTheMallSellersQuestion) {
    const SStringTexts& texts = CMainLanguage::BuiltIn().Strings;
    struct Case {
        const char* name;
        int32_t model;
        bool fault;
        QString box;
    };
    const Case cases[] = {
        {"error answer", 3055001, true, texts.DownloadSPUError},
        {"unusable product", 3055002, false, texts.DlgDescGotoNewProductSite},
    };
    // Each case takes a new window and an emptied box list, so the single expected box belongs to
    // that case.
    for (const Case& c : cases) {
        if (c.fault)
            Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.product.get"}, {"code", 7}});
        auto window = Window(c.model);
        QByteArray before, after;
        // Taken before the fetch and compared byte for byte afterwards, to show that a refused
        // product leaves the chosen properties alone.
        window->GetPropertyPairs(before);
        ui.messageBoxes.clear();
        SStandardProductRecord product;
        bool apply = false;
        EXPECT_FALSE(window->FetchStandardProduct(0, product, apply)) << c.name;
        ASSERT_EQ(ui.messageBoxes.size(), 1) << c.name;
        EXPECT_EQ(ui.messageBoxes.front().text, c.box) << c.name;
        window->GetPropertyPairs(after);
        EXPECT_EQ(after, before) << c.name << ": the trees stay";
        EXPECT_TRUE(QApplication::activeModalWidget() == nullptr) << c.name;
        // Without clearing it, the fault of the first case could answer the second one too, which
        // needs the real product.
        Sandbox().ControlPost("/__control/faults/clear");
    }
}

TEST_F(PropertyDownloadLiveTest, TheSignedButtonHidesTheAgreementOnceTheMarketplaceHasTheSigning) {
    Sandbox().ControlPost(
        "/__control/user",
        {{"nick", "demoseller"}, {"set", {{"type", "C"}, {"sign_consumer_protection", false}, {"fine_goods", false}}}});
    SUserInfo info = user->GetUserInfo();
    info.UserType = 0;
    info.Is_Service_W_Shop = 0;
    user->SetUserInfo(info);
    auto window = Window(3055001);
    // A child widget counts as visible only while its window is shown, so the checks on the button
    // need this call.
    window->show();
    auto* sign = window->findChild<QWidget*>(QStringLiteral("IDC_1628"));
    ASSERT_TRUE(sign != nullptr);
    EXPECT_TRUE(sign->isVisible());

    // Not signed yet: the reminder as a box, the buttons stay.
    window->OnConsumerSigned();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes.front().text, CMainLanguage::BuiltIn().Strings.SignConsumer);
    EXPECT_TRUE(sign->isVisible());

    Sandbox().ControlPost("/__control/user", {{"nick", "demoseller"}, {"set", {{"sign_consumer_protection", true}}}});
    window->OnConsumerSigned();
    // The count is still the 1 from the first call, so the successful check raised no further box.
    EXPECT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_FALSE(sign->isVisible());
    EXPECT_FALSE(window->HintLabel()->isVisible());
    // Is_Service_W_Shop was set to 0 above, so bit 0x20 can only have been added by
    // OnConsumerSigned.
    EXPECT_EQ(user->GetUserInfo().Is_Service_W_Shop & 0x20, 0x20);
}

}  // namespace

}  // namespace live
