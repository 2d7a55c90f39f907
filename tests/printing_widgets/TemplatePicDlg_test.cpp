/*
 * Exercises the template canvas inside its scrolling host: loading a form, moving and resizing
 * labels by mouse and keys, choosing fonts, and switching labels on and off. SetUp gives each test
 * a shown host and borrows its canvas. A test makes a template, loads it, acts through calls or
 * simulated events, and compares pixels on the canvas with the millimetres and points that Save
 * writes. Loading has to come before acting, because the labels take their places from the file.
 */
#include "printing/widgets/TemplatePicDlg.h"

#include "printing/CanvasGeometry.h"
#include "printing/widgets/TemplatePositionDlg.h"
#include "tests/printing_widgets/PrintingWidgetsFixture.h"

#include <QFile>

#include <cstdlib>
#include <memory>

namespace {

class TemplateCanvasTest : public test::PrintingWidgetsTest {
protected:
    // 1000 x 600 leaves room for the 869 x 480 form, so it can be centred without scrolling.
    void SetUp() override {
        PrintingWidgetsTest::SetUp();
        host = std::make_unique<CTemplatePositionDlg>(nullptr);
        host->resize(1000, 600);
        host->show();
        canvas = host->Canvas();
    }
    // Runs in the reverse order of SetUp, so the host goes while the base fixture is still in
    // place. The canvas belongs to the host, and its pointer must not be used after this.
    void TearDown() override {
        host.reset();
        PrintingWidgetsTest::TearDown();
    }
    CDragLabel* Label(int index) const { return canvas->Labels()[std::size_t(index)]; }
    // Reads from disk and not from the canvas. If loading fails, the test is marked as failed and
    // goes on with what the configuration holds by then.
    TemplateLabel SavedLabel(const QString& name, int index) const {
        CTemplateConfiguration saved;
        EXPECT_TRUE(LoadSettingsFile(TemplateSettingsPath(name), saved));
        return saved.Label(index);
    }

    std::unique_ptr<CTemplatePositionDlg> host;
    CTemplatePicDlg* canvas = nullptr;
};

TEST_F(TemplateCanvasTest, LoadsTheFormAtScreenSizeAndSavesItUnchanged) {
    MakeTemplate(QStringLiteral("Form"));
    canvas->LoadTemplate(QStringLiteral("Form"), true);
    EXPECT_EQ(canvas->size(), QSize(869, 480));  // 230 x 127 mm at 96 dpi
    // Centred in its area, to the pixel either way.
    const QSize area = host->viewport()->size();
    EXPECT_LE(std::abs(canvas->x() - (area.width() - 869) / 2), 1) << canvas->x();
    EXPECT_LE(std::abs(canvas->y() - (area.height() - 480) / 2), 1) << canvas->y();
    EXPECT_TRUE(canvas->HasPicture());
    // 29.90 mm x 96 / 25.4 = 113.0 pixels, and 7.94 mm gives 30.0.
    EXPECT_EQ(Label(LabelFormDate)->geometry(), QRect(0, 0, 113, 30));
    EXPECT_EQ(Label(LabelFormDate)->GetLogFont().FaceName, QStringLiteral("Arial"));
    // 11 points x 96 / 72 = 14.67, rounded to 15. The minus sign follows the LOGFONT convention
    // for a character height, as opposed to a cell height.
    EXPECT_EQ(Label(LabelFormDate)->GetLogFont().Height, -15);
    EXPECT_EQ(Label(LabelFormDate)->GetColor(), QColor(0, 0, 255));
    EXPECT_TRUE(Label(CustomLabelFrom1)->isHidden());
    EXPECT_FALSE(Label(LabelFromName)->isHidden());
    EXPECT_EQ(Label(LabelGoodsInfoName)->Caption(), QString::fromUtf8("数量/总计/销售属性/商家编码/宝贝简称"));
    EXPECT_FALSE(canvas->IsModified(QStringLiteral("Form")));

    EXPECT_TRUE(canvas->Save(QStringLiteral("Form")));
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8("保存成功!"));
    EXPECT_EQ(ui.messageBoxes[0].caption, QStringLiteral("ZanvelQuillmate"));
    const TemplateLabel saved = SavedLabel(QStringLiteral("Form"), LabelFormDate);
    // Pixels go back to millimetres with two decimals: 113 x 25.4 / 96 = 29.898 is written as
    // 29.90, and 30 gives 7.94. Loading these yields the same pixels, so repeated saving does not
    // shift the label.
    EXPECT_EQ(saved.Rect, QStringLiteral("0.00,0.00,29.90,7.94"));
    // 15 pixels x 72 / 96 = 11.25, which returns to the 11 points loaded.
    EXPECT_EQ(saved.FontHeight, 11);
    EXPECT_FALSE(canvas->IsModified(QStringLiteral("Form")));
    EXPECT_FALSE(canvas->IsModified(QString()));
}

TEST_F(TemplateCanvasTest, SaveReportsAFileItCouldNotWrite) {
    MakeTemplate(QStringLiteral("Locked"));
    canvas->LoadTemplate(QStringLiteral("Locked"), true);
    // A file that can no longer be read is never written over.
    test::WriteBytes(TemplateSettingsPath(QStringLiteral("Locked")), "\xEF\xBB\xBF[Info]\nRealSize=\xC3\x28\n");
    // The canvas was loaded while the file was good, so Save has to look at the file again before
    // writing.
    EXPECT_FALSE(canvas->Save(QStringLiteral("Locked")));
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_NE(ui.messageBoxes[0].text, QString::fromUtf8("保存成功!"));
    EXPECT_TRUE(ui.messageBoxes[0].text.contains(QStringLiteral("Locked")));
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Error);
}

TEST_F(TemplateCanvasTest, APressGrabsItsZoneAndTheRingOnlySelects) {
    MakeTemplate(QStringLiteral("Form"));
    canvas->LoadTemplate(QStringLiteral("Form"), true);
    CDragLabel* label = Label(LabelToName);  // 120.12,20.11,150.02,28.05
    const QRect start = label->geometry();
    // 120.12 mm is 453.997 pixels and lands on 454: label edges are rounded, unlike the canvas
    // size, which drops the fraction.
    ASSERT_EQ(start, QRect(454, 76, 113, 30));

    // at is where the press falls, in the label's own coordinates; delta is how far the pointer
    // then travels.
    struct SCase {
        const char* what;
        QPoint at;
        QPoint delta;
        QRect expected;
    };
    // The rows add up on one label. The move puts it at 479,86. Pulling the right edge 300 to the
    // left stops at the least width, 20, with the left edge in place. The corner then gives 19 +
    // 40 = 59 by 29 + 20 = 49. Pushing the top past the bottom keeps the bottom at 86 + 49 = 135,
    // so the least height of 20 puts the top at 115.
    const SCase cases[] = {
        {"ring x = 4", QPoint(4, 15), QPoint(30, 7), start},
        {"ring y = h - 5", QPoint(50, 25), QPoint(30, 7), start},
        {"move zone", QPoint(50, 15), QPoint(25, 10), start.translated(25, 10)},
        {"right edge past the left one", QPoint(111, 15), QPoint(-300, 0), QRect(479, 86, 20, 30)},
        // A grabbed edge goes where the pointer is: grabbed a pixel inside, it ends a pixel short.
        {"bottom-right corner", QPoint(19, 29), QPoint(40, 20), QRect(479, 86, 59, 49)},
        {"top edge past the bottom", QPoint(30, 1), QPoint(0, 200), QRect(479, 115, 59, 20)},
    };
    for (const SCase& c : cases) {
        test::PrintingWidgetsTest::Drag(label, c.at, c.delta);
        EXPECT_TRUE(label->IsSelected()) << c.what;
        EXPECT_FALSE(label->IsTracking()) << c.what;
        EXPECT_EQ(label->geometry(), c.expected) << c.what;
    }
    EXPECT_TRUE(canvas->IsModified(QStringLiteral("Form")));
}

TEST_F(TemplateCanvasTest, OneLabelIsSelectedAtATimeAndTheArrowKeysMoveItByAPixel) {
    MakeTemplate(QStringLiteral("Form"));
    canvas->LoadTemplate(QStringLiteral("Form"), true);
    CDragLabel* first = Label(LabelFromName);
    CDragLabel* second = Label(LabelToAddr);
    // A drag of no distance is a plain click: it selects the label and leaves it in place.
    Drag(first, QPoint(50, 15), QPoint());
    EXPECT_TRUE(first->IsSelected());
    Drag(second, QPoint(50, 15), QPoint());
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_EQ(canvas->SelectedLabel(), second);

    const QRect firstAt = first->geometry();
    const QRect secondAt = second->geometry();
    // The offsets count from the starting place and not from the step before: Right and Down lead
    // to 1,1, then Left and Up lead back to 0,0.
    const std::pair<int, QPoint> keys[] = {{Qt::Key_Right, QPoint(1, 0)},
                                           {Qt::Key_Down, QPoint(1, 1)},
                                           {Qt::Key_Left, QPoint(0, 1)},
                                           {Qt::Key_Up, QPoint(0, 0)},
                                           {Qt::Key_Right, QPoint(1, 0)}};
    for (const auto& [key, offset] : keys) {
        SendKey(second, key);
        SendKey(second, key, QEvent::KeyRelease);  // releasing moves nothing
        EXPECT_EQ(second->geometry(), secondAt.translated(offset)) << key;
    }
    EXPECT_EQ(first->geometry(), firstAt);
    // The canvas itself moves the selected label too.
    SendKey(canvas, Qt::Key_Down);
    EXPECT_EQ(second->geometry(), secondAt.translated(1, 1));
}

TEST_F(TemplateCanvasTest, APointerLeavingTheCanvasIsPutBackOnePixelInside) {
    MakeTemplate(QStringLiteral("Form"));
    canvas->LoadTemplate(QStringLiteral("Form"), true);
    CDragLabel* label = Label(LabelFormDate);  // at the canvas's top-left corner
    const QPoint origin = canvas->mapToGlobal(QPoint(0, 0));
    // The label is grabbed 50,15 from its corner. That distance is kept while dragging, so the
    // corner is the pointer's place minus 50,15.
    const QPoint start = label->mapToGlobal(QPoint(50, 15));
    SendMouse(label, QEvent::MouseButtonPress, start, Qt::LeftButton);
    SendMouse(label, QEvent::MouseMove, origin + QPoint(-40, -30), Qt::LeftButton);
    ASSERT_EQ(pointerMoves.size(), 1u);
    EXPECT_EQ(pointerMoves[0], origin + QPoint(1, 1));
    // The label followed the pointer only as far as it was kept.
    EXPECT_EQ(label->geometry().topLeft(), QPoint(1 - 50, 1 - 15));
    EXPECT_TRUE(canvas->IsLabelTracking());
    SendMouse(label, QEvent::MouseMove, origin + QPoint(60, 40), Qt::LeftButton);
    // At 60,40 the pointer is inside again and is left alone, while the drag goes on because the
    // button is still down.
    EXPECT_EQ(pointerMoves.size(), 1u);
    EXPECT_EQ(label->geometry().topLeft(), QPoint(60 - 50, 40 - 15));
    SendMouse(label, QEvent::MouseButtonRelease, origin + QPoint(60, 40), Qt::NoButton);
    EXPECT_FALSE(canvas->IsLabelTracking());
}

TEST_F(TemplateCanvasTest, TheGoodsCaptionKeepsItsTrailingSlashUntilReloaded) {
    MakeTemplate(QStringLiteral("Form"));
    canvas->LoadTemplate(QStringLiteral("Form"), true);
    TemplateShowFlags flags = canvas->GetShowFlags();
    // The goods entry is a set of bits, where the custom label below has a plain 0 or 1. 30 holds
    // short name, seller code, sale properties and quantity, without the title.
    EXPECT_EQ(flags[LabelGoodsInfoName], 30);
    EXPECT_EQ(flags[CustomLabelFrom1], 0);
    flags[LabelGoodsInfoName] = GoodsPartTitle | GoodsPartQuantity;
    flags[CustomLabelFrom1] = 1;
    flags[LabelFromName] = 0;
    canvas->SetShowFlags(flags);
    EXPECT_EQ(Label(LabelGoodsInfoName)->Caption(), QString::fromUtf8("数量/总计/宝贝名称/"));
    EXPECT_FALSE(Label(CustomLabelFrom1)->isHidden());
    EXPECT_TRUE(Label(LabelFromName)->isHidden());
    EXPECT_EQ(canvas->GetShowFlags(), flags);
    EXPECT_TRUE(canvas->IsModified(QStringLiteral("Form")));

    flags[LabelGoodsInfoName] = 0;
    canvas->SetShowFlags(flags);
    // With no goods part left the label is hidden, like one that is switched off.
    EXPECT_TRUE(Label(LabelGoodsInfoName)->isHidden());

    ASSERT_TRUE(canvas->Save(QStringLiteral("Form")));
    // The label was just saved as hidden; one part is enough to bring it back. The reload below
    // then builds the caption without the closing slash.
    flags[LabelGoodsInfoName] = GoodsPartSellerCode;
    canvas->SetShowFlags(flags);
    canvas->Save(QStringLiteral("Form"));
    canvas->LoadTemplate(QStringLiteral("Form"), true);
    EXPECT_EQ(Label(LabelGoodsInfoName)->Caption(), QString::fromUtf8("商家编码"));
    EXPECT_EQ(canvas->GetShowFlags(), flags);
}

TEST_F(TemplateCanvasTest, AFormPictureIsReadByItsContentAndABadOneLeavesABlankCanvas) {
    // hasFile tells an empty picture file from none at all, a difference that bytes alone could
    // not show.
    struct SCase {
        const char* what;
        QByteArray bytes;
        bool hasFile;
        bool picture;
        QSize size;
    };
    const QString pngPath = test::NewTempFolder() + QStringLiteral("form.png");
    QImage png(50, 30, QImage::Format_RGB32);
    png.fill(Qt::blue);
    png.save(pngPath, "PNG");
    // A picture file that exists but cannot be decoded still gives the canvas the size of the
    // form. With no file the size is 0 x 0, yet the labels are laid out as usual.
    const SCase cases[] = {
        {"a png under a jpg name", test::ReadBytes(pngPath), true, true, QSize(869, 480)},
        {"an empty file", QByteArray(), true, false, QSize(869, 480)},
        {"no picture at all", QByteArray("not a picture"), true, false, QSize(869, 480)},
        {"no picture file", QByteArray(), false, false, QSize(0, 0)},
    };
    for (const SCase& c : cases) {
        MakeTemplate(QStringLiteral("Form"));
        if (c.hasFile)
            test::WriteBytes(TemplatePicturePath(QStringLiteral("Form")), c.bytes);
        else
            QFile::remove(TemplatePicturePath(QStringLiteral("Form")));
        canvas->LoadTemplate(QStringLiteral("Form"), true);
        EXPECT_EQ(canvas->HasPicture(), c.picture) << c.what;
        EXPECT_EQ(canvas->size(), c.size) << c.what;
        EXPECT_EQ(Label(LabelFormDate)->geometry(), QRect(0, 0, 113, 30)) << c.what;
        // It paints without a picture too.
        EXPECT_FALSE(canvas->grab().isNull() && c.size.width() > 0) << c.what;
    }
}

TEST_F(TemplateCanvasTest, ADoubleClickChoosesFontAndColourAndKeepsTheScript) {
    MakeTemplate(QStringLiteral("Form"));
    canvas->LoadTemplate(QStringLiteral("Form"), true);
    // The font and colour are changed in place, and returning true accepts them. The charset is
    // not touched here, so the label's 134 has to survive.
    InstallLabelFontChooser([](QWidget*, SLabelFont& font, QColor& color) {
        font.FaceName = QStringLiteral("Liberation Serif");
        font.Height = -20;
        font.Weight = 400;
        font.Italic = true;
        color = QColor(10, 20, 30);
        return true;
    });
    CDragLabel* label = Label(LabelToName);
    const QPoint at = label->mapToGlobal(QPoint(50, 15));
    // A real double click begins with a press, so one is sent first.
    SendMouse(label, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(label, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    EXPECT_EQ(label->GetLogFont().FaceName, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(label->GetLogFont().Charset, 134);
    EXPECT_EQ(label->GetColor(), QColor(10, 20, 30));
    ASSERT_TRUE(canvas->Save(QStringLiteral("Form")));
    const TemplateLabel saved = SavedLabel(QStringLiteral("Form"), LabelToName);
    EXPECT_EQ(saved.FontName, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(saved.FontHeight, 15);  // 20 pixels at 96 dpi
    EXPECT_EQ(saved.FontBold, 400);
    EXPECT_TRUE(saved.FontItalic);
    EXPECT_EQ(saved.FontColorRGB, QStringLiteral("10,20,30"));
    EXPECT_EQ(saved.FontCharset, 134);

    // Writes into the font and then cancels, so the label must not have taken over the change.
    InstallLabelFontChooser([](QWidget*, SLabelFont& font, QColor&) {
        font.FaceName = QStringLiteral("Changed");
        return false;  // cancelled
    });
    SendMouse(label, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    EXPECT_EQ(label->GetLogFont().FaceName, QStringLiteral("Liberation Serif"));
}

TEST_F(TemplateCanvasTest, WithoutRelayoutOnlyThePictureAndTheSizeChange) {
    MakeTemplate(QStringLiteral("Form"));
    canvas->LoadTemplate(QStringLiteral("Form"), true);
    // Moved on the canvas but not saved, so the file keeps the old place and the two loads below
    // can be told apart.
    Label(LabelToName)->MoveByKey(5, 5);
    const QRect moved = Label(LabelToName)->geometry();
    CDynamicConfig<CTemplateConfiguration> holder;
    holder.LoadFromFile(TemplateSettingsPath(QStringLiteral("Form")));
    auto* changed = new CTemplateConfiguration(*holder.Get());
    changed->Info.RealSize = QStringLiteral("100.00,60.00");
    holder.Reset(changed);
    ASSERT_TRUE(holder.SaveToFile(TemplateSettingsPath(QStringLiteral("Form"))));
    canvas->LoadTemplate(QStringLiteral("Form"), false);
    // 100 mm is 377.95 pixels and 60 mm is 226.8, with the fractions dropped.
    EXPECT_EQ(canvas->size(), QSize(377, 226));
    EXPECT_EQ(Label(LabelToName)->geometry(), moved);
    canvas->LoadTemplate(QStringLiteral("Form"), true);
    // With relayout the place comes from the file again, and the unsaved move is lost.
    EXPECT_EQ(Label(LabelToName)->geometry(), QRect(454, 76, 113, 30));
}

// Needs an exact match. Smoothed edges of text blend with the background, so a hit takes at least
// one pixel in the full colour.
bool HasColour(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST_F(TemplateCanvasTest, ALabelDrawsItsFaceAgainAfterEveryChangeButNotAfterAMove) {
    MakeTemplate(QStringLiteral("Form"));
    canvas->LoadTemplate(QStringLiteral("Form"), true);
    CDragLabel* label = Label(LabelToAddr);
    const QImage blue = label->grab().toImage();
    EXPECT_TRUE(HasColour(blue, QColor(0, 0, 255)));
    // Green has to be absent at first, or finding it later would prove nothing.
    EXPECT_FALSE(HasColour(blue, QColor(0, 160, 0)));
    label->SetColor(QColor(0, 160, 0));
    EXPECT_TRUE(HasColour(label->grab().toImage(), QColor(0, 160, 0)));
    label->MoveByKey(3, 3);
    EXPECT_TRUE(HasColour(label->grab().toImage(), QColor(0, 160, 0)));
    // Selected: the solid red handles appear; deselected they go.
    Drag(label, QPoint(50, 15), QPoint());
    // Pixel 1,1 lies within the handle at the top left corner.
    EXPECT_EQ(label->grab().toImage().pixelColor(1, 1), QColor(255, 0, 0));
    label->Deselect();
    EXPECT_NE(label->grab().toImage().pixelColor(1, 1), QColor(255, 0, 0));
    label->SetCaption(QString());
    // With the caption gone, no pixel in the text colour may remain from the face drawn before.
    EXPECT_FALSE(HasColour(label->grab().toImage(), QColor(0, 160, 0)));
}

}  // namespace
