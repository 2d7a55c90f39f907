/*
 * Checks how the print settings travel between Print.ini and memory: the defaults, the exact bytes
 * written, files with missing or unreadable values, the text encodings, and the holder that loads
 * the file by itself. Most tests work on their own objects and new temporary folders. The first
 * and the last use the holder shared by the whole process, which reads the file at its first use.
 * The last one therefore has to write the file before it touches the holder, and checks something
 * only in a process of its own.
 */
#include "printing/PrintConfiguration.h"

#include "common/AppPathes.h"
#include "common/TextFile.h"
#include "support/OwnProcess.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The file the defaults write, with the two offsets left open.
QString PrintIniText(const QString& leftOffset, const QString& topOffset) {
    // The comparison is byte for byte, so the order of keys, the CRLF line ends and the blank line
    // after each section are all part of the expected format. A key added to the settings or moved
    // has to be changed here too.
    return QString::fromUtf16(
               u"[Invoice]\r\n"
               u"CurrentPrintName=\r\n"
               u"PrintPaperSize=9\r\n"
               u"PrintPaperLength=2970\r\n"
               u"PrintPaperWidth=2100\r\n"
               u"isDisplayDocTitle_=1\r\n"
               u"strDocTitle_=发货单\r\n"
               u"isDisplayPageNumber_=1\r\n"
               u"OrderNumSelect=0\r\n"
               u"SendDateSelect=0\r\n"
               u"ToNameSelect=0\r\n"
               u"isDisplayBuyerNickName_=1\r\n"
               u"ToIDSelect=1\r\n"
               u"ToMobileSelect=1\r\n"
               u"ToTelSelect=1\r\n"
               u"ToAddrSelect=1\r\n"
               u"LeaveWordSelect=1\r\n"
               u"FromNameSelect=1\r\n"
               u"FromIDSelect=1\r\n"
               u"FromMobileSelect=1\r\n"
               u"FromTelSelect=1\r\n"
               u"FromShopNameSelect=0\r\n"
               u"RemarksSelect=1\r\n"
               u"titleFontSize_=12\r\n"
               u"contentFontSize_=8\r\n"
               u"isMergeMode=1\r\n"
               u"\r\n"
               u"[Expressage]\r\n"
               u"CurrentPrintName=\r\n"
               u"PrintLeftOffset=") +
           leftOffset + QStringLiteral("\r\nPrintTopOffset=") + topOffset +
           QString::fromUtf16(
               u"\r\n"
               u"CurrentExpressageName=EMS\r\n"
               u"isMergeMode_=1\r\n"
               u"\r\n");
}

QByteArray Utf16LEWithMark(const QString& text) { return EncodeTextFile(text, TextEncodingUtf16LE); }

// Loads the bytes through a real file into a newly constructed object. Whatever the file doesn't
// set keeps its constructed default, which is what the callers check. The result of the load isn't
// looked at, so a file that sets nothing shows up as plain defaults.
CPrintConfiguration LoadPrintText(const QByteArray& bytes) {
    const QString path = test::NewTempFolder() + QStringLiteral("Print.ini");
    test::WriteBytes(path, bytes);
    CPrintConfiguration cfg;
    LoadSettingsFile(path, cfg);
    return cfg;
}

// The expected values are mostly written out as numbers, so a changed default fails here instead
// of agreeing with itself. ToIDSelect alone is compared with a newly constructed object and
// follows whatever the default is.
void ExpectInvoiceDefaults(const CPrintConfiguration::SInvoice& invoice) {
    const CPrintConfiguration::SInvoice defaults;
    EXPECT_EQ(invoice.CurrentPrintName, QString());
    EXPECT_EQ(invoice.PrintPaperSize, 9);
    EXPECT_EQ(invoice.PrintPaperWidth, 2100);
    EXPECT_EQ(invoice.PrintPaperLength, 2970);
    EXPECT_EQ(invoice.strDocTitle_, QString::fromUtf8("发货单"));
    EXPECT_EQ(invoice.titleFontSize_, 12);
    EXPECT_EQ(invoice.contentFontSize_, 8);
    EXPECT_EQ(invoice.isMergeMode, 1);
    EXPECT_EQ(invoice.ToIDSelect, defaults.ToIDSelect);
    EXPECT_EQ(invoice.FromShopNameSelect, 0);
}

}  // namespace

TEST(PrintConfiguration, WithoutAFileTheHolderHoldsTheDefaults) {
    // This is the process-wide holder, so the defaults are seen only if no Print.ini was there at
    // its first use and no earlier test in the process changed its settings.
    const auto cfg = CAutoLoadConfigIni<CPrintConfiguration>::instance().Get();
    ASSERT_TRUE(cfg);
    ExpectInvoiceDefaults(cfg->Invoice);
    EXPECT_EQ(cfg->Expressage.CurrentExpressageName, QStringLiteral("EMS"));
    EXPECT_EQ(cfg->Expressage.PrintLeftOffset, 0.0);
    EXPECT_EQ(cfg->Expressage.PrintTopOffset, 0.0);
    EXPECT_EQ(cfg->Expressage.isMergeMode_, 1);
    EXPECT_EQ(GetPrintIniPath(), CAppPathes::instance().ConfigurationsFolder + QStringLiteral("Print.ini"));
}

TEST(PrintConfiguration, WritesBothSectionsInTheirKeyOrderWithEachOffsetAsAStreamWritesIt) {
    struct SCase {
        double left;
        double top;
        const char* leftText;
        const char* topText;
    };
    // The second and third case swap the same two numbers, so offsets written under each other's
    // key would be noticed. All the values are exact in binary, which lets the doubles be compared
    // with EXPECT_EQ after reading.
    const SCase cases[] = {{0.0, 0.0, "0", "0"}, {1.5, -2.5, "1.5", "-2.5"}, {-2.5, 1.5, "-2.5", "1.5"}};
    for (const SCase& c : cases) {
        CDynamicConfig<CPrintConfiguration> holder;
        auto* cfg = new CPrintConfiguration();
        cfg->Expressage.PrintLeftOffset = c.left;
        cfg->Expressage.PrintTopOffset = c.top;
        // The settings are filled in before the holder gets them; the test doesn't delete the
        // object afterwards.
        holder.Reset(cfg);
        const QString path = test::NewTempFolder() + QStringLiteral("Print.ini");
        ASSERT_TRUE(holder.SaveToFile(path));
        EXPECT_EQ(test::ReadBytes(path),
                  Utf16LEWithMark(PrintIniText(QString::fromLatin1(c.leftText), QString::fromLatin1(c.topText))))
            << c.leftText;

        // Read back and written again, the offsets come out unchanged.
        CDynamicConfig<CPrintConfiguration> again;
        again.LoadFromFile(path);
        EXPECT_EQ(again.Get()->Expressage.PrintLeftOffset, c.left);
        EXPECT_EQ(again.Get()->Expressage.PrintTopOffset, c.top);
        // The second save goes to a folder of its own. Saved over the first file, the comparison
        // below would only compare a file with itself.
        const QString second = test::NewTempFolder() + QStringLiteral("Print.ini");
        ASSERT_TRUE(again.SaveToFile(second));
        EXPECT_EQ(test::ReadBytes(second), test::ReadBytes(path));
    }
}

TEST(PrintConfiguration, BindsOnlyTheSectionsAndKeysAFileHas) {
    struct SCase {
        const char* what;
        const char* text;
    };
    // Neither an empty section nor a value that is no number may disturb a default: with
    // PrintPaperSize=abc the size stays 9, and with nothing after titleFontSize_= the size stays
    // 12, where a plain conversion to a number would store 0. In the first case Invoice is missing
    // altogether and must stay complete.
    const SCase cases[] = {
        {"only Expressage", "[Expressage]\nCurrentExpressageName=顺风\nPrintLeftOffset=-2.5\nisMergeMode_=0\n"},
        {"empty sections", "[Invoice]\n\n[Expressage]\n"},
        {"garbage numbers", "[Invoice]\nPrintPaperSize=abc\ntitleFontSize_=\n[Expressage]\nPrintLeftOffset=x1\n"},
    };
    for (const SCase& c : cases) {
        const CPrintConfiguration cfg = LoadPrintText(EncodeTextFile(QString::fromUtf8(c.text), TextEncodingUtf8));
        ExpectInvoiceDefaults(cfg.Invoice);
        // The std::string makes this a comparison of characters; two const char pointers would be
        // compared by address.
        if (std::string(c.what) == "only Expressage") {
            EXPECT_EQ(cfg.Expressage.CurrentExpressageName, QString::fromUtf8("顺风"));
            EXPECT_EQ(cfg.Expressage.PrintLeftOffset, -2.5);
            EXPECT_EQ(cfg.Expressage.isMergeMode_, 0);
        } else {
            EXPECT_EQ(cfg.Expressage.CurrentExpressageName, QStringLiteral("EMS")) << c.what;
            EXPECT_EQ(cfg.Expressage.PrintLeftOffset, 0.0) << c.what;
            EXPECT_EQ(cfg.Expressage.isMergeMode_, 1) << c.what;
        }
    }
}

TEST(PrintConfiguration, ReadsTheFileInEveryEncodingTheTextReaderKnows) {
    const QString text =
        QString::fromUtf8("[Expressage]\r\nCurrentExpressageName=圆通快递\r\nPrintTopOffset=1.5mm\r\n");
    // The loader isn't told the encoding, so it has to find it from the bytes alone. The offset is
    // written as "1.5mm" to show that the leading number counts and the unit behind it is ignored.
    for (const int32_t encoding : {TextEncodingUtf8, TextEncodingUtf16LE, TextEncodingUtf16BE}) {
        const CPrintConfiguration cfg = LoadPrintText(EncodeTextFile(text, encoding));
        EXPECT_EQ(cfg.Expressage.CurrentExpressageName, QString::fromUtf8("圆通快递")) << encoding;
        EXPECT_EQ(cfg.Expressage.PrintTopOffset, 1.5) << encoding;
    }
}

TEST(PrintConfiguration, TheHolderLoadsPrintIniFromTheConfigurationsFolderOnce) {
    // The first use in a process reads the file; any earlier test of this program has used the holder.
    if (!test::InOwnProcess())
        return;
    QDir().mkpath(CAppPathes::instance().ConfigurationsFolder);
    // Both values differ from the defaults, 8 and 0, so finding them in the holder proves that the
    // file was read. It has to be written before the first call of instance() below.
    test::WriteBytes(GetPrintIniPath(), "[Invoice]\ncontentFontSize_=10\n[Expressage]\nPrintLeftOffset=0.75\n");
    auto& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    EXPECT_EQ(holder.Get()->Invoice.contentFontSize_, 10);
    EXPECT_EQ(holder.Get()->Expressage.PrintLeftOffset, 0.75);
    QFile::remove(GetPrintIniPath());
    // With the file gone, a second read could only give the default 8; the 10 shows that the
    // holder kept what it loaded the first time.
    EXPECT_EQ(CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Invoice.contentFontSize_, 10);
}
