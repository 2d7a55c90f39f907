// The category-property window: an ordinary seller with the agreement hint and a "其他" chain, a mall
// seller with its product buttons, the batch layout with its keep entries, a check-box group open.

#include "app/widgets/PropertyBizWnd.h"
#include "tests/app_widgets/PropertyWndFixture.h"
#include "tests/screens/ScreensSupport.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

class PropertyScreens : public test::PropertyWndTest {
protected:
    void SetUp() override {
        // The CJK font the program relies on, as every screen sets it.
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        ASSERT_FALSE(families.isEmpty()) << "no font with Chinese glyphs is installed";
        if (families.contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
        test::PropertyWndTest::SetUp();
    }
    std::unique_ptr<CPropertyBizWnd> Window(int32_t userType, int32_t services, const QByteArray& pairs,
                                            const QString& ids = QString(), const QString& text = QString()) {
        UseSeller(userType, services);
        auto window = std::make_unique<CPropertyBizWnd>();
        // The size the basic page gives it; the picture keeps it.
        window->setFixedSize(640, 560);
        window->SetInputProperties(ids, text);
        window->SetCategoryWithPairs(kPhones, pairs);
        return window;
    }
};

TEST_F(PropertyScreens, OrdinarySellerWithAnOtherChain) {
    auto window = Window(
        0, 0,
        PairsBlob({{20000, 3050001}, {21541, 3055001}, {31006, kCustomValueId}, {20021, 3040103}, {122217, 3059101}}),
        QStringLiteral("31006"), QStringLiteral("星光声学;厂名;杭州星光"));
    Render(*window, QStringLiteral("property_editor_ordinary_seller"));
}

TEST_F(PropertyScreens, MallSellerWithTheKeyPropertiesFilled) {
    auto window = Window(1, 0, PairsBlob({{20000, 3050001}, {21541, 3055002}, {20022, 3058001}, {20022, 3058002}}));
    window->ShowPrepayHint(2);
    Render(*window, QStringLiteral("property_editor_mall_seller"));
}

TEST_F(PropertyScreens, BatchLayout) {
    UseSeller(1, 0);
    CPropertyBizWnd window;
    // The batch editor's property page is wide and low: the two trees side by side.
    window.setFixedSize(720, 420);
    window.SetBatchMode(true);
    window.SetCategory(kPhones, 1);
    Render(window, QStringLiteral("property_editor_batch"));
}

}  // namespace
