/*
 * Checks how a template's settings file is created, turned into a list of labels and saved again.
 * A new file is compared byte for byte with text composed from one table of labels. The other
 * tests mostly write a file into the template folder, build a layout from it by name and save that
 * layout under the same name. For a non-empty name the layout is a full list even when the file
 * cannot be read, so the refusal to write shows only in the result of saving. Font heights are
 * points in a file and negative pixels in a layout, which is why one label is 11 in one place and
 * -15 in another.
 */
#include "printing/TemplateConfiguration.h"

#include "printing/LayoutUnits.h"
#include "printing/TemplateFiles.h"
#include "printing/TemplateFixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// One section of a newly created settings file. The rectangle is kept as text because the file is
// compared by bytes: 0 in place of 0.00 would already fail.
struct SGoldenLabel {
    const char* section;
    int show;
    const char* rect;
    // Picks the font pair: true gives Arial with charset 0, false gives 宋体 with charset 134.
    bool digits;
};

// A row's position is the label's index, and the bare indices in later tests rely on it: 16 to 21
// are the custom labels, 22 to 25 the last four rows.
const SGoldenLabel kGoldenLabels[] = {
    {"LabelFromName", 1, "150.02,0.00,179.91,7.94", false},
    {"LabelFromTel", 1, "60.06,7.94,89.96,15.87", true},
    {"LabelFromMobile", 1, "120.12,0.00,150.02,7.94", true},
    {"LabelFromCompanyName", 1, "89.96,0.00,120.12,7.94", false},
    {"LabelFromAddr", 1, "29.90,0.00,60.06,7.94", false},
    {"LabelFromPostalCode", 1, "0.00,7.94,29.90,15.87", true},
    {"LabelFromCity", 1, "60.06,0.00,89.96,7.94", false},
    {"LabelFormDate", 1, "0.00,0.00,29.90,7.94", true},
    {"LabelFromSignature", 1, "29.90,7.94,60.06,15.87", false},
    {"LabelToName", 1, "120.12,20.11,150.02,28.05", false},
    {"LabelToTel", 1, "0.00,28.05,29.90,35.98", true},
    {"LabelToMobile", 1, "89.96,20.11,120.12,28.05", true},
    {"LabelToCompanyName", 1, "60.06,20.11,89.96,28.05", false},
    {"LabelToAddr", 1, "0.00,20.11,29.90,28.05", false},
    {"LabelToPostalCode", 1, "150.02,20.11,179.91,28.05", true},
    {"LabelToCity", 1, "29.90,20.11,60.06,28.05", false},
    {"CustomLabelFrom1", 0, "89.96,7.94,120.12,15.87", false},
    {"CustomLabelFrom2", 0, "120.12,7.94,150.02,15.87", false},
    {"CustomLabelFrom3", 0, "153.72,9.00,187.06,18.26", false},
    {"CustomLabelTo1", 0, "60.06,28.05,89.96,35.98", false},
    {"CustomLabelTo2", 0, "89.96,28.05,120.12,35.98", false},
    {"CustomLabelTo3", 0, "120.12,28.05,150.02,35.98", false},
    {"LabelToBuyerName", 0, "182.29,19.31,215.63,28.31", false},
    {"LabelGoodsInfoName", 30, "13.76,0.53,120.12,23.28", false},
    {"LabelBuyerRemark", 0, "5.03,82.02,42.86,92.87", false},
    {"LabelSalerMessage", 0, "4.76,67.20,41.80,79.11", false},
};

// Composes the sections in the order the file must have, the labels by index and then Info, each
// closed by a blank line. Since bytes are compared, a changed key order or line end fails just as
// a wrong value does.
QString GoldenTemplateText() {
    QString text;
    for (const SGoldenLabel& label : kGoldenLabels) {
        text += QStringLiteral("[%1]\r\nShow=%2\r\nRect=%3\r\n")
                    .arg(QLatin1String(label.section))
                    .arg(label.show)
                    .arg(QLatin1String(label.rect));
        text += label.digits ? QStringLiteral("FontName=Arial\r\nFontCharset=0\r\n")
                             : QString::fromUtf8("FontName=宋体\r\nFontCharset=134\r\n");
        text += QStringLiteral(
            "FontBold=700\r\nFontStrikeout=0\r\nFontUnderline=0\r\nFontItalic=0\r\nFontHeight=11\r\n"
            "FontColorRGB=0,0,255\r\n\r\n");
    }
    text += QString::fromUtf8("[Info]\r\nRealSize=230,127\r\nLogisticsCompany=其他\r\nLogisticsCode=OTHER\r\n\r\n");
    return text;
}

// The name is joined on directly, so the folder path has to end in a separator. The default bytes
// need not be a real picture, as the copy is only compared with its source.
QString MakePicture(const QString& name, const QByteArray& bytes = QByteArray("\xFF\xD8 scan")) {
    const QString path = test::NewTempFolder() + name;
    test::WriteBytes(path, bytes);
    return path;
}

// Starts from an empty list, so whatever comes back was put there by BuildDefaultLayout. An empty
// name would leave it empty, and the size checks of the callers would fail.
TemplateLabelList Layout(const QString& name) {
    TemplateLabelList labels;
    CTemplateConfiguration::BuildDefaultLayout(name, labels);
    return labels;
}

}  // namespace

TEST(TemplateConfiguration, CreateDefaultWritesTheLabelsInIndexOrderThenInfoWithTheirKeysInOrder) {
    test::TemplateFolder();
    const QString picture = MakePicture(QStringLiteral("scan.jpg"));
    const auto result = CTemplateConfiguration::CreateDefault(QStringLiteral("顺达快运"), picture);
    EXPECT_TRUE(result.pictureCopied);
    EXPECT_TRUE(result.settingsWritten);
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(QStringLiteral("顺达快运"))),
              EncodeTextFile(GoldenTemplateText(), TextEncodingUtf16LE));
    EXPECT_EQ(test::ReadBytes(TemplatePicturePath(QStringLiteral("顺达快运"))), test::ReadBytes(picture));
    // Ties the rows of the table to the indices the program uses, so that inserting a label in
    // only one of the two places is noticed.
    for (int i = 0; i < kTemplateLabelCount; ++i)
        EXPECT_EQ(TemplateLabelSection(i), QLatin1String(kGoldenLabels[i].section)) << i;
}

TEST(TemplateConfiguration, CreateDefaultSaysWhichFileItCouldNotMake) {
    test::TemplateFolder();
    // The folder is new, so x.jpg is not in it. The settings are written all the same: the two
    // flags are independent, and a caller has to look at both.
    const auto noPicture = CTemplateConfiguration::CreateDefault(QStringLiteral("NoScan"),
                                                                 test::NewTempFolder() + QStringLiteral("x.jpg"));
    EXPECT_FALSE(noPicture.pictureCopied);
    EXPECT_TRUE(noPicture.settingsWritten);

    // This picture does exist, so only the name can be the cause of the two refusals.
    const auto unsafe = CTemplateConfiguration::CreateDefault(QStringLiteral("../Escape"), MakePicture("a.jpg"));
    EXPECT_FALSE(unsafe.pictureCopied);
    EXPECT_FALSE(unsafe.settingsWritten);
    EXPECT_FALSE(QFileInfo::exists(CAppPathes::instance().RootFolder + QStringLiteral("Escape.ini")));
}

TEST(TemplateConfiguration, LabelsAFileLacksGetTheirLayoutDefaultsAndSavingWritesAllOfThem) {
    const QString folder = test::TemplateFolder();
    // An older file: only the first label, with a rectangle and no font keys.
    test::WriteTemplateText(folder, QStringLiteral("Old.ini"),
                            QStringLiteral("[LabelFromName]\r\nRect=1,2,30,10\r\n[Info]\r\nRealSize=200,100\r\n"));
    const TemplateLabelList labels = Layout(QStringLiteral("Old"));
    ASSERT_EQ(labels.size(), std::size_t(kTemplateLabelCount));

    struct SCase {
        int index;
        int show;
        const char* rect;
    };
    // Only label 23 has the same rectangle here as in a newly created file. Label 22, for one,
    // starts at 151.34,15.61 here and at 182.29,19.31 in the table above, so the two sets of
    // defaults cannot be merged.
    const SCase defaults[] = {{22, 0, "151.34,15.61,181.50,23.55"},
                              {23, 30, "13.76,0.53,120.12,23.28"},
                              {24, 0, "83.34,108.74,143.93,123.56"},
                              {25, 0, "14.29,108.74,83.34,123.82"}};
    for (const SCase& c : defaults) {
        const TemplateLabel& label = labels[std::size_t(c.index)];
        EXPECT_EQ(int(label.Show), c.show) << c.index;
        EXPECT_EQ(label.Rect, QLatin1String(c.rect)) << c.index;
        EXPECT_EQ(label.FontName, QString::fromUtf8("宋体")) << c.index;
        EXPECT_EQ(label.FontCharset, 134) << c.index;
        EXPECT_EQ(label.FontHeight, -15) << c.index;  // 11 points at 96 dpi
        EXPECT_EQ(label.FontColorRGB, QStringLiteral("0,0,255")) << c.index;
    }
    // Labels 0 to 21 are never defaulted; their numbers are the base label's, never undefined.
    EXPECT_EQ(labels[0].Rect, QStringLiteral("1,2,30,10"));
    // Label 5 has no section in the file and, unlike labels 22 to 25, gets no rectangle. Code that
    // uses a layout has to cope with an empty one.
    EXPECT_TRUE(labels[5].Rect.isEmpty());
    // Covers label 0, whose section holds only a rectangle, and labels with no section. Show is 1
    // even for the custom labels 16 to 21, which a new file sets to 0, and the charset is 0 rather
    // than 134.
    for (int i = 0; i < 22; ++i) {
        EXPECT_EQ(int(labels[std::size_t(i)].Show), 1) << i;
        EXPECT_EQ(labels[std::size_t(i)].FontHeight, -15) << i;
        EXPECT_EQ(labels[std::size_t(i)].FontBold, 700) << i;
        EXPECT_EQ(labels[std::size_t(i)].FontCharset, 0) << i;
        EXPECT_FALSE(labels[std::size_t(i)].FontItalic) << i;
    }

    ASSERT_TRUE(CTemplateConfiguration::SaveLayout(QStringLiteral("Old"), labels));
    CTemplateConfiguration saved;
    ASSERT_TRUE(LoadSettingsFile(TemplateSettingsPath(QStringLiteral("Old")), saved));
    EXPECT_EQ(saved.Info.RealSize, QStringLiteral("200,100"));  // Info kept
    EXPECT_EQ(saved.Label(LabelSalerMessage).Rect, QStringLiteral("14.29,108.74,83.34,123.82"));
    // Read straight from the file, so the height is in points again: 15 * 72 / 96 is 11.25, which
    // rounds to 11.
    EXPECT_EQ(saved.Label(LabelFromName).FontHeight, 11);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(
        test::ReadBytes(TemplateSettingsPath(QStringLiteral("Old"))).constData() + 2));
    // The old file had no such key, so this count shows that labels without a section were written
    // in full too.
    EXPECT_EQ(text.count(QStringLiteral("FontColorRGB=")), kTemplateLabelCount);
}

TEST(TemplateConfiguration, WholePointHeightsSurviveALoadAndASaveAt96Dpi) {
    const QString folder = test::TemplateFolder();
    QString text;
    // The heights have to survive rounding both ways. 10 points are 13.33 pixels, kept as 13, and
    // 13 pixels are 9.75 points, which must round up to 10; cutting the fraction off would give 9.
    const int heights[] = {9, 10, 11, 12};
    // Labels 22 to 25 have defaults of their own; i % 4 gives them 11, 12, 9 and 10, so each
    // height is tried on them as well.
    for (int i = 0; i < kTemplateLabelCount; ++i)
        text += QStringLiteral("[%1]\r\nRect=0,0,10,10\r\nFontHeight=%2\r\n")
                    .arg(TemplateLabelSection(i))
                    .arg(heights[i % 4]);
    test::WriteTemplateText(folder, QStringLiteral("Sizes.ini"), text);
    ASSERT_TRUE(CTemplateConfiguration::SaveLayout(QStringLiteral("Sizes"), Layout(QStringLiteral("Sizes"))));
    CTemplateConfiguration saved;
    ASSERT_TRUE(LoadSettingsFile(TemplateSettingsPath(QStringLiteral("Sizes")), saved));
    for (int i = 0; i < kTemplateLabelCount; ++i)
        EXPECT_EQ(saved.Label(i).FontHeight, heights[i % 4]) << i;
}

TEST(TemplateConfiguration, AnEmptyNameLeavesTheListAndAnUnusableOneGivesTheDefaults) {
    // Three entries, one of them marked, so that a list cleared, resized or refilled would show.
    TemplateLabelList labels(3);
    labels[1].Rect = QStringLiteral("kept");
    CTemplateConfiguration::BuildDefaultLayout(QString(), labels);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1].Rect, QStringLiteral("kept"));

    const QString folder = test::TemplateFolder();
    // A name from a hand-edited Print.ini that points outside the template folder reads nothing there.
    test::WriteBytes(CAppPathes::instance().RootFolder + QStringLiteral("Outside.ini"),
                     "[LabelFromName]\r\nRect=9,9,9,9\r\n");
    // Each name holds a separator or a control character. The first leads to the file just
    // written, whose 9,9,9,9 would turn up in label 0 if it were read.
    for (const char* name : {"../Outside", "a/b", "a\\b", "bad\x01name"}) {
        const TemplateLabelList layout = Layout(QString::fromLatin1(name));
        ASSERT_EQ(layout.size(), std::size_t(kTemplateLabelCount)) << name;
        EXPECT_TRUE(layout[0].Rect.isEmpty()) << name;
        EXPECT_EQ(layout[LabelGoodsInfoName].Show, 30) << name;
        EXPECT_FALSE(CTemplateConfiguration::SaveLayout(QString::fromLatin1(name), layout)) << name;
    }
    // Counts the whole folder, so it must hold no files when the test starts.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 0);
}

TEST(TemplateConfiguration, ReadsFilesInEveryEncodingAndSurvivesBadContent) {
    const QString folder = test::TemplateFolder();
    struct SCase {
        const char* what;
        int32_t encoding;
        const char* text;
        const char* rect;
        int height;
        int show;
    };
    // A bad value falls back on its own: in the garbage row the height becomes -15 and Show 1,
    // while Rect=abc passes through as text. A stated Show=0 is kept and not taken for absent, and
    // 12 points become -16, which is 12 * 96 / 72.
    const SCase cases[] = {
        {"utf-8", TextEncodingUtf8, "[LabelFromName]\nRect=1,2,3,4\nFontHeight=12\nFontName=黑体\n", "1,2,3,4", -16, 1},
        {"ansi", TextEncodingAnsi, "[LabelFromName]\nRect=5,6,7,8\nShow=0\n", "5,6,7,8", -15, 0},
        {"utf-16be", TextEncodingUtf16BE, "[LabelFromName]\nRect=1,1,2,2\nShow=257\n", "1,1,2,2", -15, 1},
        {"garbage", TextEncodingUtf16LE, "[LabelFromName]\nRect=abc\nFontHeight=x\nShow=\n", "abc", -15, 1},
        {"no sections", TextEncodingUtf8, "just words\n", "", -15, 1},
    };
    for (const SCase& c : cases) {
        const QString name = QLatin1String(c.what);
        test::WriteTemplateText(folder, name + QStringLiteral(".ini"), QString::fromUtf8(c.text), c.encoding);
        const TemplateLabelList labels = Layout(name);
        ASSERT_EQ(labels.size(), std::size_t(kTemplateLabelCount)) << c.what;
        EXPECT_EQ(labels[0].Rect, QString::fromUtf8(c.rect)) << c.what;
        EXPECT_EQ(labels[0].FontHeight, c.height) << c.what;
        EXPECT_EQ(int(labels[0].Show), c.show) << c.what;
    }
    // The font name is the text here that is not plain ASCII, so it shows that the bytes were
    // really decoded.
    EXPECT_EQ(Layout(QStringLiteral("utf-8"))[0].FontName, QString::fromUtf8("黑体"));
}

TEST(TemplateConfiguration, SavingOverAFileThatCouldNotBeDecodedWritesNothing) {
    const QString folder = test::TemplateFolder();
    // The byte order mark declares UTF-8, but \xC3 opens a two-byte sequence that \x28 cannot
    // continue. The mark matters: the Ansi row of the next test also holds bytes that are not
    // UTF-8, but has no mark, and is loaded.
    QByteArray broken("\xEF\xBB\xBF[LabelFromName]\nRect=1,2,3,4\nFontName=\xC3\x28\n");
    test::WriteBytes(folder + QStringLiteral("Broken.ini"), broken);
    const TemplateLabelList labels = Layout(QStringLiteral("Broken"));
    EXPECT_FALSE(CTemplateConfiguration::SaveLayout(QStringLiteral("Broken"), labels));
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("Broken.ini")), broken);
}

// What a template's file holds decides whether it is read, and a file that is not read is never written
// over: a picture's bytes, text with none of the template's sections, a file over the bound.
TEST(TemplateConfiguration, FilesThatAreNoTemplateAreNotReadAndNeverWrittenOver) {
    const QString folder = test::TemplateFolder();
    struct SCase {
        const char* name;
        QByteArray bytes;
        ETemplateFileState state;
    };
    // The length is given because the literal holds zero bytes; without it the array would end
    // after the first 8 bytes.
    QByteArray picture("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0", 20);
    // 73 is odd, so each run of 256 steps yields each byte value once (11, 84, 157, 230, 47 and so
    // on), zero included, and the noise is the same on each run.
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 73 + 11) % 256));
    // Begins as a proper template, so only the size can be the reason for refusing it: the 26
    // bytes of text put it that far over the bound.
    QByteArray large("[Info]\r\nRealSize=230,127\r\n");
    large.append(QByteArray(int(kMaxTemplateFileBytes), ';'));
    // An empty file counts as loaded, unlike one with words but no section: saving over it loses
    // nothing.
    const SCase cases[] = {
        {"Picture", picture, ETemplateFileState::Unreadable},
        {"Noise", noise, ETemplateFileState::Unreadable},
        {"Words", QByteArray("just some words\r\nno section here\r\n"), ETemplateFileState::Unreadable},
        {"TooLarge", large, ETemplateFileState::TooLarge},
        {"Empty", QByteArray(), ETemplateFileState::Loaded},
        {"Ansi", QByteArray("[LabelFromName]\r\nRect=1,2,3,4\r\nFontName=\xBA\xDA\xCC\xE5\r\n"),
         ETemplateFileState::Loaded},
    };
    for (const SCase& c : cases) {
        const QString name = QLatin1String(c.name);
        const QString path = folder + name + QStringLiteral(".ini");
        test::WriteBytes(path, c.bytes);
        EXPECT_EQ(TemplateFileState(name), c.state) << c.name;
        const TemplateLabelList labels = Layout(name);
        ASSERT_EQ(labels.size(), std::size_t(kTemplateLabelCount)) << c.name;
        const bool loaded = c.state == ETemplateFileState::Loaded;
        // The list handed over is complete in each case, so the refusal has to come from the state
        // of the file.
        EXPECT_EQ(CTemplateConfiguration::SaveLayout(name, labels), loaded) << c.name;
        if (!loaded) {
            EXPECT_EQ(test::ReadBytes(path), c.bytes) << c.name;
        }
    }
    EXPECT_EQ(Layout(QStringLiteral("Ansi"))[0].Rect, QStringLiteral("1,2,3,4"));
    EXPECT_EQ(TemplateFileState(QStringLiteral("NotThere")), ETemplateFileState::Missing);
}

// A huge file is refused by its size, without reading it: a sparse file of 2 GB takes no time.
TEST(TemplateConfiguration, AHugeFileIsRefusedByItsSizeWithoutBeingRead) {
    const QString path = test::TemplateFolder() + QStringLiteral("Huge.ini");
    {
        // The block closes the file before it is read, so the text is flushed and the size is
        // final.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Info]\r\nRealSize=230,127\r\n");
        // qint64 comes first because the product is 2^31, one more than a 32-bit int can hold.
        ASSERT_TRUE(file.resize(qint64(2) * 1024 * 1024 * 1024));
    }
    CIniNode document;
    EXPECT_EQ(ReadTemplateDocument(path, document), ETemplateFileState::TooLarge);
    // The file does begin with an Info section, so finding none shows that a refused file leaves
    // the document without it.
    EXPECT_EQ(document.FindSection(QStringLiteral("Info")), nullptr);
    CDynamicConfig<CTemplateConfiguration> holder;
    // The holder reports the oversized file as Unreadable, and the save that follows to the same
    // path is refused.
    EXPECT_EQ(holder.LoadFromFile(path), ESettingsFileState::Unreadable);
    EXPECT_FALSE(holder.SaveToFile(path));
    EXPECT_EQ(QFileInfo(path).size(), qint64(2) * 1024 * 1024 * 1024);
    QFile::remove(path);
}
