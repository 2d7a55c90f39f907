/*
 * Checks, by tables of inputs and expected answers, the arithmetic behind a form editor's canvas:
 * which part of a label a press grabs, how a drag resizes it, how millimetres become pixels, and
 * when two layouts count as different. The later tests cover a form's properties: how chosen
 * labels turn into show flags and back, and which rule refuses a form's name, picture or size. The
 * tests share no state, so each can be run or changed alone.
 */
#include "printing/CanvasGeometry.h"

#include "printing/TemplateProperties.h"

#include <gtest/gtest.h>

namespace {

struct SZoneCase {
    int x, y;
    EDragZone zone;
};

}  // namespace

// Pins the grabbing bands: 4 pixels inside an edge and 4 outside it, then the ring, then the
// inside that moves the label. Across the width of 113, x from 0 to 3 is the left edge, 4 the
// ring, 5 to 107 the inside, 108 the ring and 109 to 112 the right edge; 116 still grabs, 117 does
// not. An edge wins over the other axis's ring, so (3, 4) is the left edge.
TEST(CanvasGeometry, APressGrabsItsZoneAndTheOnePixelRingGrabsNothing) {
    // A label of 113 x 30 pixels.
    const QSize size(113, 30);
    const SZoneCase cases[] = {
        {5, 5, EDragZone::Move},         {107, 24, EDragZone::Move},        {56, 15, EDragZone::Move},
        {4, 15, EDragZone::None},        {108, 15, EDragZone::None},        {56, 4, EDragZone::None},
        {56, 25, EDragZone::None},       {0, 15, EDragZone::LeftEdge},      {3, 4, EDragZone::LeftEdge},
        {109, 15, EDragZone::RightEdge}, {112, 25, EDragZone::RightEdge},   {56, 0, EDragZone::TopEdge},
        {56, 3, EDragZone::TopEdge},     {56, 26, EDragZone::BottomEdge},   {56, 29, EDragZone::BottomEdge},
        {0, 0, EDragZone::TopLeft},      {3, 3, EDragZone::TopLeft},        {112, 0, EDragZone::TopRight},
        {0, 29, EDragZone::BottomLeft},  {112, 29, EDragZone::BottomRight}, {109, 26, EDragZone::BottomRight},
        {-4, 15, EDragZone::LeftEdge},   {116, 15, EDragZone::RightEdge},   {117, 15, EDragZone::None},
    };
    for (const SZoneCase& c : cases)
        EXPECT_EQ(HitDragZone(QPoint(c.x, c.y), size), c.zone) << c.x << "," << c.y;
}

TEST(CanvasGeometry, AResizeNeverLeavesLessThanTwentyPixels) {
    // These edges lie one past the last pixel; QRect::right() would say 212.
    const QRect rect(100, 50, 113, 30);  // right edge at 213, bottom at 80
    struct SCase {
        EDragZone handle;
        QPoint pointer;
        QRect expected;
    };
    // The dragged side follows the pointer and the opposite side stays put, so the minimum stops
    // the dragged side: the left edge pulled to 300 ends at 213 - 20 = 193, the top pulled to 200
    // at 80 - 20 = 60. A corner treats each axis on its own: the top right at (0, 40) puts the top
    // at 40 and holds the width at 20.
    const SCase cases[] = {
        {EDragZone::LeftEdge, QPoint(90, 0), QRect(90, 50, 123, 30)},
        {EDragZone::LeftEdge, QPoint(300, 0), QRect(193, 50, 20, 30)},
        {EDragZone::RightEdge, QPoint(150, 0), QRect(100, 50, 50, 30)},
        {EDragZone::RightEdge, QPoint(10, 0), QRect(100, 50, 20, 30)},
        {EDragZone::TopEdge, QPoint(0, 200), QRect(100, 60, 113, 20)},
        {EDragZone::BottomEdge, QPoint(0, 0), QRect(100, 50, 113, 20)},
        {EDragZone::BottomEdge, QPoint(0, 100), QRect(100, 50, 113, 50)},
        {EDragZone::TopLeft, QPoint(500, 500), QRect(193, 60, 20, 20)},
        {EDragZone::TopRight, QPoint(0, 40), QRect(100, 40, 20, 40)},
        {EDragZone::BottomLeft, QPoint(80, 0), QRect(80, 50, 133, 20)},
        {EDragZone::BottomRight, QPoint(250, 90), QRect(100, 50, 150, 40)},
        {EDragZone::Move, QPoint(0, 0), rect},
        {EDragZone::None, QPoint(0, 0), rect},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ResizeLabelRect(rect, c.handle, c.pointer), c.expected) << int(c.handle);
}

TEST(CanvasGeometry, TheCanvasTakesTheFormsRealSizeAtTheScreenResolution) {
    struct SCase {
        const char* realSize;
        double width, height;
        int pixelsWide, pixelsHigh;
    };
    // Millimetres turn into pixels at 96 per inch, rounded down: 230 / 25.4 * 96 is 869.3, giving
    // 869, and 300 mm is 1133.9, giving 1133. A lone number is read as the height, and text that
    // is no number reads as 0.
    const SCase cases[] = {
        {"230,127", 230, 127, 869, 480},
        {"230.00,127.00", 230, 127, 869, 480},
        {"127", 0, 127, 0, 480},
        {"", 0, 0, 0, 0},
        {"abc,x", 0, 0, 0, 0},
        {"-5,1e30", -5, 1e30, 0, 1133},
        // A hand-edited size shows at the largest a form may have, 300 mm.
        {"26000,26000", 26000, 26000, 1133, 1133},
        {"300,127", 300, 127, 1133, 480},
        // And one too small at the smallest, 50 mm.
        {"1,1", 1, 1, 188, 188},
    };
    for (const SCase& c : cases) {
        // Parsing hands back the size as written, even 26000; the limits come in only when the
        // pixels are worked out.
        const SRealSize size = ParseRealSize(QString::fromLatin1(c.realSize));
        EXPECT_DOUBLE_EQ(size.width, c.width) << c.realSize;
        EXPECT_DOUBLE_EQ(size.height, c.height) << c.realSize;
        EXPECT_EQ(CanvasPixelSize(size, 96, 96), QSize(c.pixelsWide, c.pixelsHigh)) << c.realSize;
    }
}

TEST(CanvasGeometry, SizesAreClampedToTheRangeOfAFormAndSayWhenTheyWere) {
    // A side of zero or less is left as it is and does not count as clamped, so (0, 1) becomes (0,
    // 50) and reports true for the height alone. The limits themselves, 50 and 300, pass
    // unchanged.
    const struct {
        SRealSize size;
        double width, height;
        bool clamped;
    } cases[] = {
        {{230, 127}, 230, 127, false},  {{300, 300}, 300, 300, false}, {{26000, 26000}, 300, 300, true},
        {{230, 300.5}, 230, 300, true}, {{-5, 0}, -5, 0, false},       {{1.1, 1.1}, 50, 50, true},
        {{49.99, 127}, 50, 127, true},  {{50, 50}, 50, 50, false},     {{0, 1}, 0, 50, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so the row fails if the function leaves
        // the flag unwritten.
        bool clamped = !c.clamped;
        const SRealSize cut = ClampedRealSize(c.size, &clamped);
        EXPECT_DOUBLE_EQ(cut.width, c.width) << c.size.width;
        EXPECT_DOUBLE_EQ(cut.height, c.height) << c.size.height;
        EXPECT_EQ(clamped, c.clamped) << c.size.width << "," << c.size.height;
    }
}

TEST(CanvasGeometry, RectanglesWithinAPixelAreTheSame) {
    struct SCase {
        const char* a;
        const char* b;
        bool same;
    };
    // At 96 per inch a pixel is 25.4 / 96, about 0.26 mm, which separates the 0.06 and 0.30 rows.
    // Empty text matches four zeros, and text without numbers matches empty text.
    const SCase cases[] = {
        {"0.00,0.00,29.90,7.94", "0,0,29.9,7.94", true},
        {"0.00,0.00,29.90,7.94", "0.00,0.00,29.96,7.94", true},   // 0.06 mm: under a pixel
        {"0.00,0.00,29.90,7.94", "0.00,0.00,30.20,7.94", false},  // 0.30 mm: more than a pixel
        {"0.00,0.00,29.90,7.94", "0.00,0.30,29.90,7.94", false},
        {"", "0,0,0,0", true},
        {"abc", "", true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(SameRectText(QString::fromLatin1(c.a), QString::fromLatin1(c.b), 96, 96), c.same)
            << c.a << " " << c.b;
}

TEST(CanvasGeometry, TheLabelListsDifferInAnyFieldButTheFontFaceAndColourCase) {
    TemplateLabelList file(kTemplateLabelCount);
    for (TemplateLabel& label : file) {
        label.Rect = QStringLiteral("1,1,20,20");
        label.FontName = QStringLiteral("Arial");
        label.FontColorRGB = QStringLiteral("0,0,255");
    }
    // Equal lists must compare equal first, or the rows that expect a difference would prove
    // nothing.
    EXPECT_FALSE(LabelListsDiffer(file, file, 96, 96));
    struct SCase {
        const char* what;
        void (*change)(TemplateLabel&);
        bool differs;
    };
    const SCase cases[] = {
        {"show", [](TemplateLabel& l) { l.Show = 0; }, true},
        {"rect", [](TemplateLabel& l) { l.Rect = QStringLiteral("1,1,21,20"); }, true},
        {"height", [](TemplateLabel& l) { l.FontHeight = -16; }, true},
        {"face case", [](TemplateLabel& l) { l.FontName = QStringLiteral("ARIAL"); }, false},
        {"face", [](TemplateLabel& l) { l.FontName = QStringLiteral("Verdana"); }, true},
        {"charset", [](TemplateLabel& l) { l.FontCharset = 134; }, true},
        {"weight", [](TemplateLabel& l) { l.FontBold = 400; }, true},
        {"italic", [](TemplateLabel& l) { l.FontItalic = true; }, true},
        {"underline", [](TemplateLabel& l) { l.FontUnderline = true; }, true},
        {"strikeout", [](TemplateLabel& l) { l.FontStrikeout = true; }, true},
        {"colour", [](TemplateLabel& l) { l.FontColorRGB = QStringLiteral("0,0,254"); }, true},
    };
    for (const SCase& c : cases) {
        TemplateLabelList canvas = file;
        c.change(canvas[25]);
        EXPECT_EQ(LabelListsDiffer(canvas, file, 96, 96), c.differs) << c.what;
    }
}

TEST(CanvasGeometry, TheGoodsCaptionListsTheSetPartsFromQuantityDown) {
    // 30 sets bits 1 to 4 and leaves out bit 0, the goods name that 1 alone gives. Four bits yield
    // five parts here, so parts and bits do not pair one to one. Passing true drops the slash
    // after the last part.
    EXPECT_EQ(GoodsLabelCaption(30, true), QString::fromUtf8("数量/总计/销售属性/商家编码/宝贝简称"));
    EXPECT_EQ(GoodsLabelCaption(30, false), QString::fromUtf8("数量/总计/销售属性/商家编码/宝贝简称/"));
    EXPECT_EQ(GoodsLabelCaption(1, true), QString::fromUtf8("宝贝名称"));
    EXPECT_EQ(GoodsLabelCaption(0, true), QString());
    EXPECT_EQ(TemplateLabelCaption(LabelFromName), QString::fromUtf8("发件人姓名"));
    EXPECT_EQ(TemplateLabelCaption(LabelSalerMessage), QString::fromUtf8("买家留言"));
}

TEST(TemplateProperties, TheChoicesMapToTheLabelsAndTheGoodsBits) {
    std::array<uint8_t, kTemplateLabelCount> flags{};
    // Each of the 25 plain labels alone, then each goods bit alone.
    const int plainChoices[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  13, 14, 15, 16,
                                17, 18, 19, 10, 11, 12, 21, 22, 23, 20, -1, 29, 30};
    for (int label = 0; label < kTemplateLabelCount; ++label) {
        // The -1 in the table holds the goods label's place and must not reach the index below.
        if (label == LabelGoodsInfoName)
            continue;
        flags.fill(0);
        flags[std::size_t(label)] = 1;
        PrintLabelChoices expected{};
        // Choices are numbered from 1 and the array from 0, so label 9 with choice 13 sets index
        // 12.
        expected[std::size_t(plainChoices[label] - 1)] = 1;
        EXPECT_EQ(ChoicesFromShowFlags(flags), expected) << label;
        EXPECT_EQ(ShowFlagsFromChoices(expected), flags) << label;
    }
    for (int bit = 0; bit < 5; ++bit) {
        flags.fill(0);
        flags[LabelGoodsInfoName] = uint8_t(1 << bit);
        PrintLabelChoices expected{};
        // Bits 0 to 4 take indexes 23 to 27, which are choices 24 to 28, the numbers the plain
        // table leaves free.
        expected[std::size_t(23 + bit)] = 1;
        EXPECT_EQ(ChoicesFromShowFlags(flags), expected) << bit;
        EXPECT_EQ(ShowFlagsFromChoices(expected), flags) << bit;
    }
    flags.fill(0);
    flags[LabelGoodsInfoName] = 30;
    flags[LabelToName] = 7;  // any non-zero Show is a chosen label, written back as 1
    const PrintLabelChoices choices = ChoicesFromShowFlags(flags);
    EXPECT_EQ(choices[12], 1);
    EXPECT_EQ(ShowFlagsFromChoices(choices)[LabelToName], 1);
    EXPECT_EQ(ShowFlagsFromChoices(choices)[LabelGoodsInfoName], 30);
}

TEST(TemplateProperties, TheChecksRunInOrderAndTheFirstBrokenRuleAnswers) {
    struct SCase {
        const char* what;
        const char* name;
        const char* picture;
        const char* width;
        const char* height;
        bool editing;
        bool system;
        const char* opening;
        ETemplatePropsCheck expected;
        const char* trimmed;
        const char* forbidden;
    };
    // The "all nine" row also has no picture and a size of 1 by 1, so it shows that the name's
    // characters are checked before both. The size limits are exclusive here: 50 and 300 are
    // refused, while ClampedRealSize lets them stand. Forbidden characters are reported as they
    // occur, repeats included, which is why "a/b/c" gives two slashes.
    const SCase cases[] = {
        {"no width", "A", "p.jpg", "", "127", false, false, "", ETemplatePropsCheck::NoWidthOrHeight, "A", ""},
        {"not a number", "A", "p.jpg", "2x", "127", false, false, "", ETemplatePropsCheck::SizeNotNumber, "A", ""},
        {"two slashes", "a/b/c", "p.jpg", "230", "127", false, false, "", ETemplatePropsCheck::ForbiddenChars, "a/b/c",
         "//"},
        {"all nine", "|\\/:*?\"<>", "", "1", "1", false, false, "", ETemplatePropsCheck::ForbiddenChars, "|\\/:*?\"<>",
         "|\\/:*?\"<>"},
        {"two dots", "a..b", "p.jpg", "230", "127", false, false, "", ETemplatePropsCheck::ForbiddenChars, "a..b",
         ".."},
        {"a control character", "a\tb", "p.jpg", "230", "127", false, false, "", ETemplatePropsCheck::ForbiddenChars,
         "a\tb", "\t"},
        {"one dot", "v1.5", "p.jpg", "230", "127", false, false, "", ETemplatePropsCheck::Ok, "v1.5", ""},
        {"blank name", "   ", "p.jpg", "230", "127", false, false, "", ETemplatePropsCheck::EmptyName, "", ""},
        {"no picture", "A", "", "230", "127", false, false, "", ETemplatePropsCheck::NoPicture, "A", ""},
        {"system prefix", " 系统-A", "p.jpg", "230", "127", false, false, "", ETemplatePropsCheck::SystemPrefix,
         "系统-A", ""},
        {"system template", "系统-A", "p.jpg", "230", "127", true, true, "系统-A", ETemplatePropsCheck::Ok, "系统-A",
         ""},
        {"width 50", "A", "p.jpg", "50", "127", false, false, "", ETemplatePropsCheck::SizeOutOfRange, "A", ""},
        {"height 300", "A", "p.jpg", "230", "300", false, false, "", ETemplatePropsCheck::SizeOutOfRange, "A", ""},
        {"50.1 and 299.9", "A", "p.jpg", "50.1", "299.9", false, false, "", ETemplatePropsCheck::Ok, "A", ""},
        {"trimmed", "  New Form  ", "p.jpg", "230", "127", false, false, "", ETemplatePropsCheck::Ok, "New Form", ""},
        {"duplicate", "ems", "p.jpg", "230", "127", false, false, "", ETemplatePropsCheck::DuplicateName, "ems", ""},
        {"own name in another case", "MINE", "p.jpg", "230", "127", true, false, "Mine", ETemplatePropsCheck::Ok,
         "MINE", ""},
        {"renamed onto another", "Ems", "p.jpg", "230", "127", true, false, "Mine", ETemplatePropsCheck::DuplicateName,
         "Ems", ""},
    };
    for (const SCase& c : cases) {
        STemplateProps props;
        props.name = QString::fromUtf8(c.name);
        props.picturePath = QString::fromUtf8(c.picture);
        props.widthText = QString::fromUtf8(c.width);
        props.heightText = QString::fromUtf8(c.height);
        STemplatePropsContext context;
        context.editing = c.editing;
        context.systemTemplate = c.system;
        context.openingName = QString::fromUtf8(c.opening);
        // Names match without regard to case, so "ems" collides with EMS. When editing, the
        // opening name does not count as taken: Mine may become MINE but not Ems.
        context.existingNames = {QStringLiteral("EMS"), QStringLiteral("Mine")};
        QString forbidden;
        // The check writes the trimmed name back into props and tests the prefix on it, so " 系统-A"
        // is refused although it starts with a space.
        EXPECT_EQ(CheckTemplateProperties(props, context, forbidden), c.expected) << c.what;
        EXPECT_EQ(forbidden, QString::fromUtf8(c.forbidden)) << c.what;
        // The two answers about the size text are left out, so the check is free to give them
        // before it trims the name.
        if (c.expected != ETemplatePropsCheck::NoWidthOrHeight && c.expected != ETemplatePropsCheck::SizeNotNumber) {
            EXPECT_EQ(props.name, QString::fromUtf8(c.trimmed)) << c.what;
        }
    }
}
