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
