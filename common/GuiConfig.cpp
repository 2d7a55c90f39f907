/*
 * Instantiates the settings holders of the GUI settings and pins the shape of their table at
 * compile time. The checks count the sections, then the whole-section maps, then the keys of each
 * fixed section, so a change to the table stops the build until the matching number here is
 * changed too.
 */
#include "common/GuiConfig.h"

QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(CGuiConfig);

// The total is made up of the 3 map sections and the 13 fixed-key sections checked one by one
// below.
static_assert(SettingsLayout<CGuiConfig>().size() == 16, "GUI.ini has sixteen sections");
static_assert(CountSettingsSections<CGuiConfig>(ESettingSection::Map) == 1 &&
                  CountSettingsSections<CGuiConfig>(ESettingSection::NumberMap) == 2,
              "three of them are whole-section maps: one of texts and two of widths");
// Only fixed sections have a key count to pin; the keys of a map section come from the ini file.
static_assert(SettingsSectionKeys<CGuiConfig>(u"GoodsGroupTree") == 4, "GoodsGroupTree has 4 keys");
static_assert(SettingsSectionKeys<CGuiConfig>(u"GoodsList") == 3, "GoodsList has 3 keys");
static_assert(SettingsSectionKeys<CGuiConfig>(u"TradeList") == 2, "TradeList has 2 keys");
static_assert(SettingsSectionKeys<CGuiConfig>(u"GoodsEditDlg") == 20, "GoodsEditDlg has 20 keys");
static_assert(SettingsSectionKeys<CGuiConfig>(u"TooltipCtrl") == 7, "TooltipCtrl has 7 keys");
static_assert(SettingsSectionKeys<CGuiConfig>(u"ValidateUserDlg") == 1, "ValidateUserDlg has 1 key");
static_assert(SettingsSectionKeys<CGuiConfig>(u"UpdateDataDlg") == 6,
              "UpdateDataDlg: the five bar keys and StatusBarHeight");
static_assert(SettingsSectionKeys<CGuiConfig>(u"DownloadGoodsDlg") == 9, "DownloadGoodsDlg has 9 keys");
static_assert(SettingsSectionKeys<CGuiConfig>(u"OrderDownloadDlg") == 5, "OrderDownloadDlg: the five bar keys");
static_assert(SettingsSectionKeys<CGuiConfig>(u"UploadGoodsDlg") == 10, "UploadGoodsDlg has 10 keys");
static_assert(SettingsSectionKeys<CGuiConfig>(u"BatEditMainDlg") == 2, "BatEditMainDlg has 2 keys");
static_assert(SettingsSectionKeys<CGuiConfig>(u"BatEditDescriptionPage") == 1, "BatEditDescriptionPage has 1 key");
static_assert(SettingsSectionKeys<CGuiConfig>(u"BatEditTimingReleasePage") == 4, "BatEditTimingReleasePage has 4 keys");

QString GetGuiIniPath() { return SettingsFilePath<CGuiConfig>(); }
