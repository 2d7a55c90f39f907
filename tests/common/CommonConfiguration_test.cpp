/*
 * Checks how the shared settings are read at start-up and written back at exit. InitFoundation and
 * SaveFoundationAtExit bracket each run, and GetCommonConfigHolder hands out the live object in
 * between. A settings file under test is put in place before InitFoundation, and the file is
 * compared again after the exit step. The last test needs neither step, as it works on a plain
 * CCommonConfiguration.
 */
#include "common/CommonConfiguration.h"

#include "common/AppPathes.h"
#include "common/Startup.h"
#include "common/TextFile.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

// The exact text expected from the defaults. Sections and keys stand in code-unit order, so
// itemDeleted comes after WebServiceFailed because lower case sorts behind upper case. Lines end
// in CR LF, a blank line closes each section including the last, and the semicolon inside
// DescAppendHead is written with a backslash before it.
const char16_t kDefaultFile[] =
    u"[BizRules]\r\n"
    u"DatamoveTopChosen=100\r\n"
    u"DescAppendHead=<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\\; charset=gb2312\" />"
    u"</head><body>%s</body></html>\r\n"
    u"DescMaxChars=25000\r\n"
    u"PostMaxBytes=512000\r\n"
    u"StoryMaxChars=4000\r\n"
    u"TitleMaxBytes=60\r\n"
    u"\r\n"
    u"[HelpInfor]\r\n"
    u"SignConsumerUrl=https://www.zanvel.example/prepay/sign_agreement.htm\r\n"
    u"Url=https://help.zanvel.example/support/11933.htm\r\n"
    u"\r\n"
    u"[Language]\r\n"
    u"AutoSelect=1\r\n"
    u"LanguageID=0\r\n"
    u"\r\n"
    u"[Login]\r\n"
    u"IsHttps=true\r\n"
    u"LastLoginUser=\r\n"
    u"\r\n"
    u"[Misc]\r\n"
    u"CalcFileHashBufSize=32768\r\n"
    u"SaveLanguageFile=0\r\n"
    u"\r\n"
    u"[Murmel]\r\n"
    u"Program=\r\n"
    u"\r\n"
    u"[SearchProduct]\r\n"
    u"CategoryNewProductSite=https://sell.zanvel.example/auction/spu/add_spu.htm?cat_id=%I64u&pvs=\r\n"
    u"SeeDetailInfo=https://sell.zanvel.example/auction/spu/detail.htm?\r\n"
    u"\r\n"
    u"[TradeManager]\r\n"
    u"TradeManagerEnable=TRUE\r\n"
    u"\r\n"
    u"[TradesCheck]\r\n"
    u"DownloadPerTime=1\r\n"
    u"TradesCheckFrequence=30\r\n"
    u"\r\n"
    u"[UploadImage]\r\n"
    u"NoGood=code:530,subcode:app.item-image-upload-service-error:ITEM_NOT_FOUND\r\n"
    u"NoItem=code:530,subcode:app.item-get-service-error:ITEM_NOT_FOUND\r\n"
    u"WebServiceError=\r\n"
    u"WebServiceFailed=\r\n"
    u"itemDeleted=code:530,subcode:app.item-is-delete:invalid-numIid-or-iid\r\n"
    u"\r\n";

}  // namespace

TEST(CCommonConfiguration, WithoutAFileTheExitWritesEveryKeyAsUtf16) {
    InitFoundation();
    CAppPathes::instance().MakeSureAppFolders();
    // Start-up with no file must not create one; it appears only with the exit step below.
    EXPECT_FALSE(QFile::exists(GetCommonIniPath()));
    SaveFoundationAtExit();
    EXPECT_EQ(test::ReadBytes(GetCommonIniPath()),
              EncodeTextFile(QString::fromUtf16(kDefaultFile), TextEncodingUtf16LE));
    // Counts the keys in the expected text itself, so that a key added to or dropped from the
    // constant is noticed as well. An empty name starts each walk at the first section or key.
    CIniNode written(QString::fromUtf16(kDefaultFile));
    int keys = 0;
    for (CIniSection* s = written.FindSection(QString()); s; s = written.NextSection(s))
        for (CIniKey* k = CIniNode::FindKey(s, QString()); k; k = CIniNode::NextKey(k))
            ++keys;
    EXPECT_EQ(keys, 25);
}

TEST(CCommonConfiguration, LoadsTheFileOverTheDefaults) {
    CAppPathes::instance().MakeSureAppFolders();
    // The input differs from what the program writes: UTF-8 with bare line feeds, keys out of
    // order and a section the structure does not have.
    ASSERT_TRUE(WriteTextFile(GetCommonIniPath(),
                              QString::fromUtf8("[Login]\nLastLoginUser=卖家\nIsHttps=TRUE\n"
                                                "[Language]\nLanguageID=2052\nAutoSelect=0\n"
                                                "[Misc]\nCalcFileHashBufSize=4000000000\n"
                                                "[Unknown]\nKey=dropped\n"),
                              TextEncodingUtf8));
    InitFoundation();
    auto settings = GetCommonConfigHolder().Get();
    EXPECT_EQ(settings->Login.LastLoginUser, QString::fromUtf8("卖家"));
    // IsHttps is held as text, so the file's upper-case spelling survives where a boolean would
    // lose it.
    EXPECT_EQ(settings->Login.IsHttps, QStringLiteral("TRUE"));
    EXPECT_EQ(settings->Language.LanguageID.load(), 2052);
    EXPECT_FALSE(settings->Language.AutoSelect);
    // 4000000000 is above 2147483647, so the value comes through only if it is parsed and stored
    // as unsigned.
    EXPECT_EQ(settings->Misc.CalcFileHashBufSize, 4000000000u);
    // The file does not mention this key, so the built-in 60 stays.
    EXPECT_EQ(settings->BizRules.TitleMaxBytes, 60);

    // Changed in place during the run and written back whole, unknown keys left out.
    settings->Login.LastLoginUser = QStringLiteral("next");
    SaveFoundationAtExit();
    CTextFile file;
    ASSERT_TRUE(file.Read(GetCommonIniPath()));
    EXPECT_EQ(file.Encoding(), TextEncodingUtf16LE);
    EXPECT_TRUE(file.GetText().contains(QStringLiteral("LastLoginUser=next\r\n")));
    EXPECT_TRUE(file.GetText().contains(QStringLiteral("CalcFileHashBufSize=4000000000\r\n")));
    EXPECT_FALSE(file.GetText().contains(QStringLiteral("Unknown")));
}

TEST(CCommonConfiguration, UnreadableFileSurvivesTheExit) {
    CAppPathes::instance().MakeSureAppFolders();
    // After the UTF-8 mark, E5 8D begins a three-byte character that the line feed cuts short, so
    // the text is not valid UTF-8.
    const QByteArray damaged("\xEF\xBB\xBF[Login]\nLastLoginUser=\xE5\x8D\n[Language]\nLanguageID=1028\n");
    test::WriteBytes(GetCommonIniPath(), damaged);
    InitFoundation();
    // The LanguageID line is well formed, yet 1028 is not taken: one bad character rejects the
    // whole file and the default 0 stays.
    EXPECT_EQ(GetCommonConfigHolder().Get()->Language.LanguageID.load(), 0);
    SaveFoundationAtExit();
    EXPECT_EQ(test::ReadBytes(GetCommonIniPath()), damaged);
    // The rest of what the exit writes is still written.
    EXPECT_TRUE(QFile::exists(CAppPathes::instance().TemporaryFolder + QStringLiteral("ErrorMsg.ini")));
}

TEST(CCommonConfiguration, SettingsThatMustBeAtLeastOneAreTakenAsOne) {
    CCommonConfiguration cfg;
    // The fields accept unusable numbers; the two functions raise them when they are read. Here 0
    // and -3 both give 1, while 4096 and 2 below pass through unchanged.
    cfg.Misc.CalcFileHashBufSize = 0;
    cfg.TradesCheck.DownloadPerTime = -3;
    EXPECT_EQ(HashChunkBytes(cfg), 1u);
    EXPECT_EQ(TradeDownloadSliceDays(cfg), 1);
    cfg.Misc.CalcFileHashBufSize = 4096;
    cfg.TradesCheck.DownloadPerTime = 2;
    EXPECT_EQ(HashChunkBytes(cfg), 4096u);
    EXPECT_EQ(TradeDownloadSliceDays(cfg), 2);
}
