/*
 * Checks that an edit shows its grey hint while it is empty and drops it once there is text, alone
 * and as the edit part of a combo box. The edit's tests compare what IsHintShown reports with what
 * is really painted, by grabbing the widget and taking its darkest pixel. The fixture fixes the
 * colours and shows the edit first, as the grey levels mean nothing otherwise.
 */
#include "app/widgets/SimpleEdit.h"
#include "app/widgets/ZVQCComboBox.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// The darkest grey level in the edit's picture, inside the frame and right of the text cursor.
int DarkestGrey(QWidget& edit) {
    const QImage picture = edit.grab().toImage();
    int darkest = 255;
    for (int y = 3; y < picture.height() - 3; ++y)
        for (int x = kHintTextLeft + 1; x < picture.width() - 4; ++x)
            darkest = std::min(darkest, qGray(picture.pixel(x, y)));
    return darkest;
}

// Whether the picture holds the hint's grey: a pixel close to (150, 150, 150) and nothing much darker.
bool ShowsHintGrey(QWidget& edit) {
    const int darkest = DarkestGrey(edit);
    // The hint is drawn at 150, and 15 levels either way allow for text smoothing. Typed black
    // text falls below the band and an empty white edit lies above it.
    return darkest >= 135 && darkest <= 165;
}

class SimpleEditTest : public testing::Test {
protected:
    void SetUp() override {
        // A white base and black text keep the measured levels independent of the desktop's theme.
        QPalette palette = edit.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        edit.setPalette(palette);
        edit.resize(200, 28);
        edit.show();
        QApplication::processEvents();
    }
    void TearDown() override { edit.hide(); }

    CSimpleEdit edit;
};

TEST_F(SimpleEditTest, AnEmptyEditShowsItsHintInGreyAndTypedTextHidesIt) {
    edit.SetHintText(QStringLiteral("会员名"));
    EXPECT_EQ(edit.GetHintText(), QStringLiteral("会员名"));
    EXPECT_TRUE(edit.IsHintShown());
    EXPECT_TRUE(ShowsHintGrey(edit)) << DarkestGrey(edit);

    edit.insert(QStringLiteral("demoseller"));
    EXPECT_FALSE(edit.IsHintShown());
    EXPECT_LT(DarkestGrey(edit), 100);
}

TEST_F(SimpleEditTest, TheHintReappearsAsSoonAsTheLastCharacterIsDeleted) {
    edit.SetHintText(QStringLiteral("请输入宝贝标题"));
    edit.insert(QStringLiteral("ab"));
    edit.backspace();
    // One character is left after the first backspace, so the hint must still be hidden.
    EXPECT_FALSE(edit.IsHintShown());
    edit.backspace();
    EXPECT_TRUE(edit.IsHintShown());
    EXPECT_TRUE(ShowsHintGrey(edit)) << DarkestGrey(edit);
}

TEST_F(SimpleEditTest, TheHintShowsAlsoWithTheFocusAndNothingWithoutAHint) {
    EXPECT_FALSE(edit.IsHintShown());
    EXPECT_GT(DarkestGrey(edit), 200);
    edit.SetHintText(QStringLiteral("会员名"));
    edit.setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(edit.IsHintShown());
}

TEST(ZVQCComboBox, ItsEditPartCarriesTheHint) {
    CZVQCComboBox combo;
    combo.addItems({QStringLiteral("demoseller"), QStringLiteral("小店掌柜")});
    // addItems selects the first entry of an empty combo; -1 clears the edit again, so that the
    // hint can show.
    combo.setCurrentIndex(-1);
    combo.SetHintText(QStringLiteral("会员名"));
    ASSERT_NE(combo.GetEdit(), nullptr);
    EXPECT_EQ(combo.lineEdit(), combo.GetEdit());
    EXPECT_EQ(combo.GetHintText(), QStringLiteral("会员名"));
    EXPECT_TRUE(combo.GetEdit()->IsHintShown());

    combo.setCurrentIndex(1);
    EXPECT_FALSE(combo.GetEdit()->IsHintShown());
    combo.GetEdit()->selectAll();
    combo.GetEdit()->del();
    EXPECT_TRUE(combo.GetEdit()->IsHintShown());
}

}  // namespace
