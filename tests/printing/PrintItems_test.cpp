// Print items drawn into real PDF files: wrapped texts keep only whole lines, nothing is drawn below the
// paper, the face names of templates find fonts with Chinese glyphs, and markup characters stay text.

#include "printing/PrintItems.h"

#include "support/TestRoot.h"
#include "tests/printing/PrintFixture.h"

#include <QFontInfo>
#include <QFontMetrics>

using namespace test;

namespace {

// Draws the items on one A4 page at 96 screen pixels per inch and returns the file.
QString DrawOnA4(const std::vector<SPrintItem>& items, const std::vector<QFont>& fonts, const QRect& paper = {}) {
    const QString path = NewTempFolder() + QStringLiteral("/items.pdf");
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter painter(&writer);
    painter.scale(300.0 / 96, 300.0 / 96);
    EXPECT_TRUE(DrawPrintItems(painter, fonts, items, paper, {}));
    painter.end();
    return path;
}

SPrintItem TextItem(const QRect& rect, int flags, const QString& text) {
    SPrintItem item;
    item.Rect = rect;
    item.Flags = flags;
    item.Text = text;
    return item;
}

TEST(PrintItems, AWrappedTextShowsOnlyTheLinesThatFitWhole) {
    InstallPrintFontSubstitutions();
    const QFont font = MakePrintFont(QStringLiteral("宋体"), 16);
    const int line = PrintLineHeight(font);
    const QString text = QStringLiteral("第一行\n第二行\n第三行");
    const struct {
        int height;
        int lines;
    } cases[] = {{line * 5 / 2, 2}, {line * 3, 3}, {line - 1, 0}};
    for (const auto& c : cases) {
        const QString path = DrawOnA4({TextItem(QRect(100, 100, 300, c.height), kPrintWordBreak, text)}, {font});
        const QString read = PdfLayoutText(path);
        EXPECT_EQ(read.contains(QStringLiteral("第一行")), c.lines >= 1) << c.height;
        EXPECT_EQ(read.contains(QStringLiteral("第二行")), c.lines >= 2) << c.height;
        EXPECT_EQ(read.contains(QStringLiteral("第三行")), c.lines >= 3) << c.height;
    }
    EXPECT_EQ(WrappedTextHeight(font, 300, text), 3 * line);
}

TEST(PrintItems, NoLineIsDrawnBelowThePaper) {
    InstallPrintFontSubstitutions();
    const QFont font = MakePrintFont(QStringLiteral("Arial"), 16);
    const int line = PrintLineHeight(font);
    const QString path =
        DrawOnA4({TextItem(QRect(100, 1000, 300, 10 * line), kPrintWordBreak, QStringLiteral("above\nbelow")),
                  TextItem(QRect(100, 1000 + line, 300, line), kPrintSingleLine, QStringLiteral("cell"))},
                 {font}, QRect(0, 0, 793, 1000 + line + line / 2));
    const QString read = PdfLayoutText(path);
    EXPECT_TRUE(read.contains(QStringLiteral("above")));
    EXPECT_FALSE(read.contains(QStringLiteral("below")));
    EXPECT_FALSE(read.contains(QStringLiteral("cell")));
}

TEST(PrintItems, OneLineIsCutAtItsCellAndNothingCutOffReachesThePdf) {
    InstallPrintFontSubstitutions();
    const QFont font = MakePrintFont(QStringLiteral("Arial"), 16);
    const int width = SingleLineWidth(font, QStringLiteral("alpha beta"));
    const QString path =
        DrawOnA4({TextItem(QRect(100, 100, width + 2, 30), kPrintSingleLine, QStringLiteral("alpha beta gamma")),
                  TextItem(QRect(700, 200, 400, 30), kPrintSingleLine, QStringLiteral("edge overflow"))},
                 {font}, QRect(0, 0, 793, 1122));
    const QString read = PdfLayoutText(path);
    EXPECT_TRUE(read.contains(QStringLiteral("alpha beta")));
    EXPECT_FALSE(read.contains(QStringLiteral("gamma")));
    EXPECT_FALSE(read.contains(QStringLiteral("overflow")));
    for (const SPdfWord& word : PdfWords(path))
        EXPECT_LE(word.Right, 210.2) << word.Text.toStdString();
}

TEST(PrintItems, AWrappedTextBeyondThePapersSideWrapsOnThePaper) {
    InstallPrintFontSubstitutions();
    const QFont font = MakePrintFont(QStringLiteral("Arial"), 16);
    const QString path = DrawOnA4({TextItem(QRect(600, 100, 900, 400), kPrintWordBreak,
                                            QStringLiteral("one two three four five six seven eight"))},
                                  {font}, QRect(0, 0, 793, 1122));
    const std::vector<SPdfWord> words = PdfWords(path);
    ASSERT_EQ(words.size(), 8u);
    for (const SPdfWord& word : words)
        EXPECT_LE(word.Right, 210.2) << word.Text.toStdString();
}

TEST(PrintItems, TemplateFaceNamesFindFontsWithChineseGlyphsAndTheTextReadsBack) {
    InstallPrintFontSubstitutions();
    for (const char* face : {"宋体", "SimSun", "Arial", "黑体"}) {
        const QFont font = MakePrintFont(QString::fromUtf8(face), 20);
        EXPECT_TRUE(QFontMetrics(font).inFontUcs4(U'发')) << face << " -> " << QFontInfo(font).family().toStdString();
        const QString path = DrawOnA4(
            {TextItem(QRect(50, 50, 600, 40), kPrintSingleLine, QStringLiteral("发货单 <b>&amp; A&B"))}, {font});
        EXPECT_TRUE(PdfLayoutText(path).contains(QStringLiteral("发货单 <b>&amp; A&B"))) << face;
    }
}

TEST(PrintItems, FontsKeepTheirSizeStylesAndAShortFaceName) {
    const QFont font = MakePrintFont(QString(40, u'x'), -15, 700, true, true, true);
    EXPECT_EQ(font.families().value(0).size(), 31);
    EXPECT_EQ(font.pixelSize(), 15);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic() && font.underline() && font.strikeOut());
    EXPECT_EQ(MakePrintFont(QStringLiteral("宋体"), 0).pixelSize(), 12);
    EXPECT_EQ(MakePrintFont(QStringLiteral("宋体"), 10, 5000).weight(), QFont::Black);
}

}  // namespace

// A fitted text is never cut off unseen. The boxes are measured in the font that is installed, so each
// case holds whatever face the name finds: a box narrower than the number (as a face wider than the
// template's makes it) and one line high, a list of many lines with its total, a text that fits as it is.
TEST(PrintItems, AFittedTextShrinksToItsBoxOrMarksWhatItLeftOut) {
    InstallPrintFontSubstitutions();
    const QFont font = MakePrintFont(QStringLiteral("Arial"), 15, 700);
    const int line = PrintLineHeight(font);
    const QString mobile = QStringLiteral("13912345678");
    const int numberWidth = SingleLineWidth(font, mobile);
    QString goods;
    for (int i = 1; i <= 40; ++i)
        goods += QStringLiteral("Goods%1/2pcs\n").arg(i);
    goods += QString::fromUtf8("总计:80件");
    const struct {
        const char* what;
        QRect box;
        int flags;
        QString text;
        bool smaller;
        bool shortened;
        std::vector<const char*> shown;
    } cases[] = {
        {"number wider than its box",
         QRect(50, 50, numberWidth * 4 / 5, line + 2),
         kPrintWordBreak | kPrintShrinkToFit,
         mobile,
         true,
         false,
         {"13912345678"}},
        {"many lines and their total",
         QRect(50, 50, 300, line * 5),
         kPrintWordBreak | kPrintShrinkToFit | kPrintKeepLastLine,
         goods,
         true,
         true,
         {"Goods1/2pcs", "…", "总计:80件"}},
        {"many lines without a total to keep",
         QRect(50, 50, 300, line * 5),
         kPrintWordBreak | kPrintShrinkToFit,
         goods,
         true,
         true,
         {"Goods1/2pcs", "…"}},
        {"a text that fits",
         QRect(50, 50, numberWidth + 20, line + 2),
         kPrintWordBreak | kPrintShrinkToFit,
         mobile,
         false,
         false,
         {"13912345678"}},
    };
    for (const auto& c : cases) {
        const SFittedText fitted = FitWrappedText(font, c.text, c.box.size(), c.flags);
        EXPECT_EQ(fitted.Font.pixelSize() < font.pixelSize(), c.smaller) << c.what;
        EXPECT_GE(fitted.Font.pixelSize(), std::min(font.pixelSize(), kPrintMinFitPixels)) << c.what;
        EXPECT_EQ(fitted.Shortened, c.shortened) << c.what;
        EXPECT_LE(WrappedTextHeight(fitted.Font, c.box.width(), fitted.Text), c.box.height()) << c.what;

        const QString path = DrawOnA4({TextItem(c.box, c.flags, c.text)}, {font});
        const QString read = PdfDrawnText(path);
        for (const char* expected : c.shown)
            EXPECT_TRUE(read.contains(QString::fromUtf8(expected)))
                << c.what << ": " << expected << " in " << read.toStdString();
    }

    // Without fitting, the number wraps and its second line does not fit: the fault the fitting mends.
    const QString cut =
        DrawOnA4({TextItem(QRect(50, 50, numberWidth * 4 / 5, line + 2), kPrintWordBreak, mobile)}, {font});
    EXPECT_FALSE(PdfDrawnText(cut).contains(mobile));
}

// Goods lines, one short line each, run on across the box's width before they are drawn smaller, and "…"
// stands only where text was left out. Measured in the installed face: each case compares with what the
// same face gives the lines as they are.
TEST(PrintItems, GoodsLinesUseTheWidthBeforeTheyShrinkAndAreMarkedOnlyWhereTextIsLeftOut) {
    InstallPrintFontSubstitutions();
    const QFont font = MakePrintFont(QStringLiteral("Arial"), 15, 700);
    const int line = PrintLineHeight(font);
    const auto goodsLines = [](int count) {
        QString goods;
        for (int i = 1; i <= count; ++i)
            goods += QStringLiteral("G%1/2pcs\n").arg(i);
        return goods + QString::fromUtf8("总计:%1件").arg(count * 2);
    };
    constexpr int kFlow = kPrintWordBreak | kPrintShrinkToFit | kPrintKeepLastLine | kPrintFlowLines;
    const struct {
        const char* what;
        QSize box;
        int lines;
        bool runOn;      // the lines run on
        bool shortened;  // some left out and marked
    } cases[] = {
        {"twelve lines in a wide box four lines high", QSize(700, line * 4), 12, true, false},
        {"three lines that fit as they are", QSize(700, line * 5), 3, false, false},
        {"two hundred lines in a small box", QSize(300, line * 3), 200, true, true},
    };
    for (const auto& c : cases) {
        const QString text = goodsLines(c.lines);
        const SFittedText fitted = FitWrappedText(font, text, c.box, kFlow);
        const SFittedText asLines = FitWrappedText(font, text, c.box, kFlow & ~kPrintFlowLines);
        EXPECT_EQ(fitted.Shortened, c.shortened) << c.what;
        EXPECT_EQ(fitted.Text.contains(QChar(0x2026)), c.shortened) << c.what;
        EXPECT_EQ(fitted.Text.contains(QChar(0x3000)), c.runOn) << c.what;
        EXPECT_LE(WrappedTextHeight(fitted.Font, c.box.width(), fitted.Text), c.box.height()) << c.what;
        // Never smaller than the lines as they are; larger where they run on, as they had to shrink.
        if (c.runOn && !c.shortened)
            EXPECT_GT(fitted.Font.pixelSize(), asLines.Font.pixelSize()) << c.what;
        else
            EXPECT_GE(fitted.Font.pixelSize(), asLines.Font.pixelSize()) << c.what;
        EXPECT_TRUE(fitted.Text.endsWith(QString::fromUtf8("总计:%1件").arg(c.lines * 2))) << c.what;
        if (!c.shortened) {
            const QString path = DrawOnA4({TextItem(QRect(QPoint(50, 50), c.box), kFlow, text)}, {font});
            const QString read = PdfDrawnText(path);
            for (int i = 1; i <= c.lines; ++i)
                EXPECT_TRUE(read.contains(QStringLiteral("G%1/2pcs").arg(i))) << c.what << ": " << read.toStdString();
            EXPECT_FALSE(read.contains(QChar(0x2026))) << c.what;
        }
    }

    // Lines that end up joined on the last line shown but lose nothing there carry no mark: a box two
    // lines of the smallest size high, as wide as a form.
    QFont smallest = font;
    smallest.setPixelSize(kPrintMinFitPixels);
    const QSize low(2000, WrappedTextHeight(smallest, 2000, QStringLiteral("x\ny")));
    const SFittedText joined = FitWrappedText(font, goodsLines(5), low, kFlow & ~kPrintFlowLines);
    EXPECT_FALSE(joined.Text.contains(QChar(0x2026))) << joined.Text.toStdString();
    EXPECT_FALSE(joined.Shortened);
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(joined.Text.contains(QStringLiteral("G%1/2pcs").arg(i))) << joined.Text.toStdString();
}
