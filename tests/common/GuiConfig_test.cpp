/*
 * Checks how the GUI settings get their values: built-in defaults first, then an INI file read
 * over them, then the shared object that GetGuiConfig hands out. The parsing tests fill a local
 * CGuiConfig through LoadSettingsFile and leave the shared one untouched. The tests of the shared
 * object put a fixture at GetGuiIniPath instead, and must do so before the first GetGuiConfig
 * call, since the file is read once and the same object is returned from then on. They, like the
 * test of the defaults, therefore need a start in which nothing has loaded the settings yet.
 */
#include "common/GuiConfig.h"

#include "common/AppPathes.h"
#include "common/Startup.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// EXPECT_TRUE is used because the ASSERT macros need a void function. After a failed load the
// caller still gets the object and its own checks run, with the fixture's name printed beside the
// failure.
CGuiConfig LoadFixture(const char* name) {
    CGuiConfig cfg;
    EXPECT_TRUE(LoadSettingsFile(test::DataFile(QString::fromLatin1(name)), cfg)) << name;
    return cfg;
}

CGuiConfig LoadText(const QString& iniText) {
    // The file name is joined on directly, so the folder path has to end with a slash.
    const QString path = test::NewTempFolder() + QStringLiteral("GUI.ini");
    test::WriteBytes(path, iniText.toUtf8());
    CGuiConfig cfg;
    EXPECT_TRUE(LoadSettingsFile(path, cfg));
    return cfg;
}

void PutInConfigurations(const char* fixture) {
    QDir().mkpath(CAppPathes::instance().ConfigurationsFolder);
    // QFile::copy does not overwrite an existing file, so the old one goes first. Without this the
    // second call within one test would fail.
    QFile::remove(GetGuiIniPath());
    ASSERT_TRUE(QFile::copy(test::DataFile(QString::fromLatin1(fixture)), GetGuiIniPath()));
}

}  // namespace

TEST(GuiConfig, DefaultsWithoutAFile) {
    // A leftover file would supply the values checked below, and the test would no longer be about
    // the defaults.
    ASSERT_FALSE(QFileInfo::exists(GetGuiIniPath()));
    const auto cfg = GetGuiConfig();
    ASSERT_TRUE(cfg);

    // The goods editor opens at 780 by 480 and cannot be made smaller.
    EXPECT_EQ(cfg->GoodsEditDlg.IdealWidth, 780);
    EXPECT_EQ(cfg->GoodsEditDlg.IdealHeight, 480);
    EXPECT_EQ(cfg->GoodsEditDlg.MinTrackX, 780);
    EXPECT_EQ(cfg->GoodsEditDlg.MinTrackY, 480);
    EXPECT_EQ(cfg->GoodsEditDlg.IDC_HTMLEDIT, 20001);
    EXPECT_EQ(cfg->GoodsEditDlg.MaxHistoryOpCount, 20);
    // In the 0x00BBGGRR layout 14811135 is 0x00E1FFFF: red 255, green 255, blue 225.
    EXPECT_EQ(cfg->GoodsEditDlg.DiffBkColor, 14811135u);

    // No column is listed, so every column takes its list's default width.
    EXPECT_TRUE(cfg->GoodsListColumns.empty());
    EXPECT_TRUE(cfg->TradeListColunms.empty());
    EXPECT_TRUE(cfg->GoodsGroupTreeNodes.empty());
    EXPECT_EQ(cfg->GoodsList.DefaultColumnWidth, 48);
    EXPECT_EQ(cfg->TradeList.DefaultColumnWidth, 48);
    EXPECT_EQ(cfg->GoodsList.ListCacheSize, 256);
    EXPECT_EQ(cfg->GoodsGroupTree.DragDelay, 100u);

    // Progress bars run from a pale yellow to blue on white with a black percentage text, in every
    // progress section.
    for (const auto* bar : {&cfg->UpdateDataDlg.ProgressBkColor, &cfg->DownloadGoodsDlg.ProgressBkColor,
                            &cfg->OrderDownloadDlg.ProgressBkColor, &cfg->UploadGoodsDlg.ProgressBkColor})
        EXPECT_EQ(QColorFromColorref(*bar), QColor(255, 255, 255));
    EXPECT_EQ(QColorFromColorref(cfg->UploadGoodsDlg.ProgressStartColor), QColor(255, 255, 224));
    EXPECT_EQ(QColorFromColorref(cfg->UploadGoodsDlg.ProgressEndColor), QColor(0, 0, 255));
    EXPECT_EQ(QColorFromColorref(cfg->UploadGoodsDlg.ProgressTextColor), QColor(0, 0, 0));
    EXPECT_EQ(cfg->OrderDownloadDlg.ShowProgressText, 1);
    EXPECT_EQ(cfg->UpdateDataDlg.StatusBarHeight, 22);

    // The error lists' title column differs between the download and the upload dialog.
    EXPECT_EQ(cfg->DownloadGoodsDlg.ErrorListColumnTitleWidth, 100);
    EXPECT_EQ(cfg->UploadGoodsDlg.ErrorListColumnTitleWidth, 200);
    EXPECT_EQ(cfg->UploadGoodsDlg.ErrorListColumnImageWidth, 40);

    EXPECT_EQ(cfg->TooltipCtrl.Behaviour, 29u);
    EXPECT_EQ(cfg->TooltipCtrl.MidColor, 16775152u);
    EXPECT_EQ(cfg->BatEditDescriptionPage.NewContentTextLength, 102400u);
    EXPECT_EQ(cfg->BatEditTimingReleasePage.uiMaxLenTimingRelease, 1209600u);
    EXPECT_EQ(cfg->BatEditTimingReleasePage.strDay, u"天");
    EXPECT_EQ(cfg->BatEditTimingReleasePage.strHour, u"小时");
    EXPECT_EQ(cfg->BatEditTimingReleasePage.strMin, u"分钟");
    EXPECT_EQ(cfg->ValidateUserDlg.FakePassword, u"Jkp owa e vtv?");
    EXPECT_EQ(cfg->GoodsGroupTree.ImportGroupNameFormat, u"%Y-%m-%d %H:%M:%S");

    // Asking for the settings must not create the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(GetGuiIniPath()));
}

TEST(GuiConfig, OneListedColumnChangesOnlyThatEntry) {
    const CGuiConfig cfg = LoadFixture("gui/one_column.ini");
    EXPECT_EQ(cfg.GoodsListColumns, (TextIntMap{{QStringLiteral("title"), 120}}));
    EXPECT_TRUE(cfg.TradeListColunms.empty());
    // Comparing with a default-constructed object keeps this check valid when the default width
    // changes.
    const CGuiConfig defaults;
    EXPECT_EQ(cfg.GoodsList.DefaultColumnWidth, defaults.GoodsList.DefaultColumnWidth);
}

// Several files are read into one object. A load starts from what the object already holds, and a
// map whose section is present is replaced as a whole, not merged key by key.
TEST(GuiConfig, PresentMapSectionReplacesAbsentOneKeeps) {
    CGuiConfig cfg;
    ASSERT_TRUE(LoadSettingsFile(test::DataFile(QStringLiteral("gui/maps_first.ini")), cfg));
    ASSERT_EQ(cfg.GoodsListColumns.size(), 2u);
    ASSERT_EQ(cfg.TradeListColunms, (TextIntMap{{QStringLiteral("tid"), 90}}));

    ASSERT_TRUE(LoadSettingsFile(test::DataFile(QStringLiteral("gui/maps_second.ini")), cfg));
    // Both entries of the first file are gone, although the second file does not mention them.
    EXPECT_EQ(cfg.GoodsListColumns, (TextIntMap{{QStringLiteral("num"), 40}}));
    EXPECT_EQ(cfg.TradeListColunms, (TextIntMap{{QStringLiteral("tid"), 90}}));

    // A present section without keys empties its map.
    ASSERT_TRUE(LoadSettingsFile(test::DataFile(QStringLiteral("gui/maps_first.ini")), cfg));
    const QString path = test::NewTempFolder() + QStringLiteral("GUI.ini");
    // The section name has to repeat the field's spelling, "Colunms". With any other spelling the
    // section would count as absent and the map would keep its entry.
    test::WriteBytes(path, "[TradeListColunms]\r\n[GoodsList]\r\nListCacheSize=64\r\n");
    ASSERT_TRUE(LoadSettingsFile(path, cfg));
    EXPECT_TRUE(cfg.TradeListColunms.empty());
    EXPECT_EQ(cfg.GoodsListColumns.size(), 2u);
    EXPECT_EQ(cfg.GoodsList.ListCacheSize, 64);
}

TEST(GuiConfig, ValuesFollowTheReadingRules) {
    // The fixture is UTF-16LE with a byte-order mark, as the program's own settings files are.
    const CGuiConfig cfg = LoadFixture("gui/custom.ini");
    const CGuiConfig defaults;

    // A number that cannot be read leaves the default; sections match case-sensitively.
    EXPECT_EQ(cfg.GoodsEditDlg.MinTrackX, 780);
    EXPECT_EQ(cfg.GoodsEditDlg.IdealWidth, 1024);
    EXPECT_EQ(cfg.GoodsEditDlg.IdealHeight, 480);
    // Colours are read in the 0x00BBGGRR layout: 255 is red.
    EXPECT_EQ(QColorFromColorref(cfg.UpdateDataDlg.ProgressStartColor), QColor(255, 0, 0));
    EXPECT_EQ(cfg.UpdateDataDlg.ShowProgressText, 0);
    EXPECT_EQ(cfg.DownloadGoodsDlg.ShowProgressText, 1);
    // In a number map an unreadable value becomes 0 and the first of two equal keys wins.
    EXPECT_EQ(cfg.TradeListColunms, (TextIntMap{{QStringLiteral("buyer_nick"), 0}, {QStringLiteral("tid"), 1}}));
    EXPECT_EQ(cfg.GoodsGroupTreeNodes, (TextMap{{QStringLiteral("root"), QStringLiteral("我的店铺")}}));
    EXPECT_EQ(cfg.BatEditTimingReleasePage.strDay, u"日");
    EXPECT_EQ(cfg.BatEditTimingReleasePage.strHour, defaults.BatEditTimingReleasePage.strHour);
    // The default is not empty, so an empty result shows that an empty value in the file overrides
    // it instead of counting as missing.
    EXPECT_TRUE(cfg.ValidateUserDlg.FakePassword.isEmpty());
}

// Values outside the expected range arrive exactly as written: 2 for a flag, -3 for a count, 0 for
// a width or length. 4294967295 is the largest 32-bit unsigned number and must not be cut to the
// signed range.
TEST(GuiConfig, SignedAndUnsignedKeysAreNotClamped) {
    const CGuiConfig cfg = LoadText(QStringLiteral(
        "[UpdateDataDlg]\nShowProgressText=2\n[GoodsEditDlg]\nMaxHistoryOpCount=-3\n"
        "[TooltipCtrl]\nMaxWidth=0\nBehaviour=4294967295\n[BatEditDescriptionPage]\nNewContentTextLength=0\n"));
    EXPECT_EQ(cfg.UpdateDataDlg.ShowProgressText, 2);
    EXPECT_EQ(cfg.GoodsEditDlg.MaxHistoryOpCount, -3);
    EXPECT_EQ(cfg.TooltipCtrl.MaxWidth, 0);
    EXPECT_EQ(cfg.TooltipCtrl.Behaviour, 4294967295u);
    EXPECT_EQ(cfg.BatEditDescriptionPage.NewContentTextLength, 0u);
}

TEST(GuiConfig, ColorrefBecomesQColor) {
    // The lowest byte is red. 0x00E1FFFF gives red 0xFF = 255, green 0xFF = 255 and blue 0xE1 =
    // 225; reading the bytes the other way round would swap red and blue.
    const std::pair<uint32_t, QColor> cases[] = {
        {0x000000FFu, QColor(255, 0, 0)},     {0x0000FF00u, QColor(0, 255, 0)},
        {0x00FF0000u, QColor(0, 0, 255)},     {0x00E1FFFFu, QColor(255, 255, 225)},
        {0x00FFF7F0u, QColor(240, 247, 255)}, {0xFF000000u, QColor(0, 0, 0)},  // the top byte is no colour
    };
    for (const auto& [colorref, color] : cases)
        EXPECT_EQ(QColorFromColorref(colorref), color) << colorref;
}

TEST(GuiConfig, HolderLoadsTheConfigurationsFileOncePerRun) {
    PutInConfigurations("gui/one_column.ini");
    EXPECT_EQ(GetGuiIniPath(), CAppPathes::instance().ConfigurationsFolder + QStringLiteral("GUI.ini"));
    const auto first = GetGuiConfig();
    EXPECT_EQ(first->GoodsListColumns.size(), 1u);

    // Editing the file while the program runs changes nothing until the next start.
    PutInConfigurations("gui/maps_first.ini");
    const auto second = GetGuiConfig();
    // Comparing the pointers shows that the same object came back, not a second one with equal
    // content.
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(second->GoodsListColumns.size(), 1u);
}

TEST(GuiConfig, StartUpLoadsTheGuiSettingsAndExitLeavesTheFileAlone) {
    PutInConfigurations("gui/one_column.ini");
    const QByteArray before = test::ReadBytes(GetGuiIniPath());
    InitFoundation();
    // The file is swapped after start-up. One column below means the settings were read during
    // InitFoundation; a load on the first GetGuiConfig call would find the two columns of this
    // fixture.
    PutInConfigurations("gui/maps_first.ini");
    EXPECT_EQ(GetGuiConfig()->GoodsListColumns.size(), 1u);

    // Puts the original bytes back, so a difference after the exit step can come only from that
    // step.
    PutInConfigurations("gui/one_column.ini");
    SaveFoundationAtExit();
    EXPECT_EQ(test::ReadBytes(GetGuiIniPath()), before);
}
