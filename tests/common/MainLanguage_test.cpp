/*
 * Checks the language catalogue: the texts a new CMainLanguage starts with, the sections and keys
 * it binds, and how settings files are loaded over it and written from it. The helpers flatten the
 * catalogue into plain lists and maps through ForEachRecordKey and ForEachSettingsSection, so a
 * whole record can be compared at once with CMainLanguage::BuiltIn(). The tests that load and save
 * work on catalogues of their own, while the holder and exit tests go through the shared one
 * behind GetMainLanguage and CAutoLoadConfigIni. Those need their file or replacement in place
 * before the call that reads it.
 */
#include "common/MainLanguage.h"

#include "common/AppPathes.h"
#include "common/Startup.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using KeyTexts = std::vector<std::pair<QString, QString>>;

// The view is copied into a std::u16string first because fromStdU16String takes that type; a view
// alone need not end in a null character.
QString NameText(std::u16string_view name) { return QString::fromStdU16String(std::u16string(name)); }

// Every key of a fixed-key record with its text, in binding order.
template <class Record>
KeyTexts TextsOf(const Record& record) {
    KeyTexts texts;
    // The callback is generic because a record may bind members of several types; the constexpr
    // test keeps the QString ones and compiles to nothing for the rest.
    ForEachRecordKey(record, [&](const auto& key, const auto& text) {
        if constexpr (std::is_same_v<std::decay_t<decltype(text)>, QString>)
            texts.emplace_back(NameText(key.name), text);
    });
    return texts;
}

// The members of `actual` that differ from `expected`, by key.
template <class Record>
std::map<QString, QString> ChangedTexts(const Record& actual, const Record& expected) {
    const KeyTexts a = TextsOf(actual);
    const KeyTexts e = TextsOf(expected);
    std::map<QString, QString> changed;
    // Pairs the two lists by index, which works because both come from the same Record type and so
    // have the same keys in the same order. The result holds the text of `actual`, not the
    // expected one, and an empty map means that no text differs.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].second != e[i].second)
            changed[a[i].first] = a[i].second;
    return changed;
}

// One section as it stands in a saved file, with the number of keys found under it rather than
// their texts.
struct SavedSection {
    QString name;
    int keys = 0;
};

std::vector<SavedSection> SectionsOfFile(const QString& path) {
    CIniNode document;
    ESettingsFileState state = ESettingsFileState::Missing;
    // EXPECT is used since ASSERT cannot return from a function that has a result. After a failed
    // read the walk still runs over whatever the document holds, and the test is already marked as
    // failed.
    EXPECT_TRUE(settings_detail::ReadSettingsDocument(path, document, state));
    std::vector<SavedSection> sections;
    for (const CIniSection* s = document.FindSection(QString()); s; s = document.NextSection(s)) {
        SavedSection saved{s->Name()};
        // The key count starts at 0 from the member's default, so a section without keys would
        // still be listed, with a count of 0.
        for (const CIniKey* k = CIniNode::FindKey(s, QString()); k; k = CIniNode::NextKey(k))
            ++saved.keys;
        sections.push_back(saved);
    }
    return sections;
}

// The pointers lead into the catalogue passed in, so it must outlive the result; passing a
// temporary would leave them dangling.
std::vector<const TextMap*> AllMaps(const CMainLanguage& catalogue) {
    std::vector<const TextMap*> maps;
    ForEachSettingsSection(catalogue, [&](std::u16string_view, const auto& content) {
        if constexpr (std::is_same_v<std::decay_t<decltype(content)>, TextMap>)
            maps.push_back(&content);
    });
    return maps;
}

// Creates the folder first, as a test may run before anything else has made it. Call this before
// GetMainLanguage, so that the file is there when the holder loads.
void WriteConfigurationsFile(const QString& name, const QByteArray& bytes) {
    const QString folder = CAppPathes::instance().ConfigurationsFolder;
    QDir().mkpath(folder);
    test::WriteBytes(folder + name, bytes);
}

}  // namespace

TEST(MainLanguage, FreshCatalogueHoldsBuiltInTextsAndEmptyMaps) {
    const CMainLanguage catalogue;
    EXPECT_TRUE(catalogue.LangInfo.LangName.isEmpty());
    EXPECT_EQ(catalogue.LangInfo.LangId, 0);
    EXPECT_TRUE(catalogue.WebSite.isEmpty());

    const std::vector<const TextMap*> maps = AllMaps(catalogue);
    // 79 maps and the six other sections (_LangInfo_, Misc, Strings, Tooltips, Messages and
    // WebSite) make up the 85 that the next test counts. A new map section changes both numbers.
    EXPECT_EQ(maps.size(), 79u);
    for (const TextMap* map : maps)
        EXPECT_TRUE(map->empty());

    // One literal from each of three records pins actual wording; the loop at the end of the test
    // only tells empty texts from filled ones.
    EXPECT_EQ(catalogue.Misc.GoodsGroupBaseName, QStringLiteral("新建分组"));
    EXPECT_EQ(catalogue.Tooltips.UpOKBtn, QStringLiteral("开始上传"));
    EXPECT_EQ(catalogue.Messages.XErrorMsgFmt, QStringLiteral("错误代码: %s，错误描述: %s，额外描述: %s"));
    // The category, shop-category and goods-status tooltips of the download dialog repeat the title one.
    for (const QString* tooltip :
         {&catalogue.Tooltips.DownCategoryStatic, &catalogue.Tooltips.DownCategoryCombo,
          &catalogue.Tooltips.DownShopCategoryStatic, &catalogue.Tooltips.DownShopCategoryCombo,
          &catalogue.Tooltips.DownGoodsStatusStatic, &catalogue.Tooltips.DownGoodsStatusCombo})
        EXPECT_EQ(*tooltip, catalogue.Tooltips.DownTitleKeyWordStatic);

    // Only the one Strings key is built in empty; every other fixed-key text has content.
    for (const auto& texts : {TextsOf(catalogue.Misc), TextsOf(catalogue.Tooltips), TextsOf(catalogue.Messages),
                              TextsOf(catalogue.Strings)})
        for (const auto& [key, text] : texts)
            EXPECT_EQ(text.isEmpty(), key == QStringLiteral("NoMark")) << key.toStdString();
}

TEST(MainLanguage, ListsBindSectionsInTheirListPositions) {
    CMainLanguage catalogue;
    std::vector<QString> sections;
    std::vector<QString> mapSections;
    // Filled from two walks: WebSite is set to 1 in the section walk because its content is a bare
    // QString, and the key walk then counts the keys of the records. A key walk that also visited
    // WebSite would make it 2 and fail the last check.
    std::map<QString, int> keysPerSection;
    ForEachSettingsSection(catalogue, [&](std::u16string_view name, const auto& content) {
        sections.push_back(NameText(name));
        if constexpr (std::is_same_v<std::decay_t<decltype(content)>, TextMap>)
            mapSections.push_back(sections.back());
        if constexpr (std::is_same_v<std::decay_t<decltype(content)>, QString>)
            keysPerSection[sections.back()] = 1;  // one key named like its section
    });
    ForEachSettingKey(catalogue,
                      [&](const SSettingKeyName& key, const auto&) { ++keysPerSection[NameText(key.section)]; });

    // Must be an ASSERT, because the anchors below index into this list and a shorter one would be
    // read past its end. The set of the same size shows that no section name is bound twice.
    ASSERT_EQ(sections.size(), 85u);
    EXPECT_EQ(std::set<QString>(sections.begin(), sections.end()).size(), 85u);
    EXPECT_EQ(mapSections.size(), 79u);
    const std::vector<std::pair<int, QString>> anchors = {
        {1, QStringLiteral("_LangInfo_")},
        {2, QStringLiteral("MainFrame")},
        {25, QStringLiteral("BatEditPropertyPage")},
        {26, QStringLiteral("DBInOutProcess")},
        {32, QStringLiteral("BatEditPostPage")},
        {48, QStringLiteral("InvoicePrintDlg")},
        {50, QStringLiteral("PrintPreviewDlg")},
        {68, QStringLiteral("SenderDlg")},
        {69, QStringLiteral("UploadTradeProgressDlg")},
        {71, QStringLiteral("ADDRSTATE")},
        {72, QStringLiteral("ADDRPROVINCE")},
        {73, QStringLiteral("ADDRCITY")},
        {74, QStringLiteral("SearchProductDlg")},
        {80, QStringLiteral("TradeListColumns")},
        {81, QStringLiteral("Misc")},
        {82, QStringLiteral("Strings")},
        {83, QStringLiteral("Tooltips")},
        {84, QStringLiteral("Messages")},
        {85, QStringLiteral("WebSite")},
    };
    // Positions count from 1, so 85 looks at sections[84], the last one. Inserting a section in
    // the middle shifts every anchor after it.
    for (const auto& [position, name] : anchors)
        EXPECT_EQ(sections[size_t(position - 1)], name) << position;

    // The record sizes are fixed here and again in the next test, where the same numbers must come
    // back from a saved file. Adding a key to a record means changing both.
    EXPECT_EQ(keysPerSection[QStringLiteral("_LangInfo_")], 2);
    EXPECT_EQ(keysPerSection[QStringLiteral("Misc")], 3);
    EXPECT_EQ(keysPerSection[QStringLiteral("Strings")], 693);
    EXPECT_EQ(keysPerSection[QStringLiteral("Tooltips")], 104);
    EXPECT_EQ(keysPerSection[QStringLiteral("Messages")], 228);
    EXPECT_EQ(keysPerSection[QStringLiteral("WebSite")], 1);
}

TEST(MainLanguage, SavingAFreshCatalogueWritesOnlyTheFixedKeySections) {
    const QString path = test::NewTempFolder() + QStringLiteral("MainLang.ini");
    ASSERT_TRUE(WriteSettingsFile(path, QString(), CMainLanguage()));

    const std::vector<SavedSection> sections = SectionsOfFile(path);
    std::vector<std::pair<QString, int>> written;
    for (const SavedSection& s : sections)
        written.emplace_back(s.name, s.keys);
    // Of the 85 sections the 79 empty maps leave no trace, which gives these six. They are
    // expected in character code order, where the underscore follows the capital letters, so
    // _LangInfo_ is last here although it is first in the binding list.
    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("Messages"), 228}, {QStringLiteral("Misc"), 3},    {QStringLiteral("Strings"), 693},
        {QStringLiteral("Tooltips"), 104}, {QStringLiteral("WebSite"), 1}, {QStringLiteral("_LangInfo_"), 2},
    };
    EXPECT_EQ(written, expected);

    // Loading that file into another fresh catalogue gives the same texts.
    CMainLanguage reloaded;
    // A fresh catalogue already holds the built-in texts, so comparing it after loading would
    // prove little. Emptying one text in each record first means that only the file can bring it
    // back.
    reloaded.Strings.ErrMessage.clear();
    reloaded.Tooltips.UpOKBtn.clear();
    ASSERT_TRUE(LoadSettingsFile(path, reloaded));
    EXPECT_TRUE(ChangedTexts(reloaded.Strings, CMainLanguage::BuiltIn().Strings).empty());
    EXPECT_TRUE(ChangedTexts(reloaded.Tooltips, CMainLanguage::BuiltIn().Tooltips).empty());
}

TEST(MainLanguage, RoundTripKeepsMapsLangInfoAndWebSite) {
    CMainLanguage catalogue;
    catalogue.LangInfo.LangName = QStringLiteral("繁體中文");
    catalogue.LangInfo.LangId = 3076;
    // Contains a semicolon and equals signs, characters with a meaning of their own in ini files,
    // which must come back as part of the value.
    catalogue.WebSite = QStringLiteral("我的店铺(https://a.zanvel.example/x?a=1;b=2) 帮助(https://b.zanvel.example/)");
    // These values are the hard ones for a line-based file: a tab, a line break, a backslash, a
    // semicolon, and spaces at both ends. Each must return unchanged, since the maps are compared
    // whole below.
    catalogue.EditGoodsDlg = {{QStringLiteral("Title"), QStringLiteral("一;二\t三\r\n四\\五")},
                              {QStringLiteral("IDC_1001"), QStringLiteral("  前后空格  ")},
                              {QStringLiteral("Font"), QStringLiteral("宋体,-12")}};
    catalogue.ADDRCITY = {{QStringLiteral("110100"), QStringLiteral("北京市")}};
    const QString path = test::NewTempFolder() + QStringLiteral("MainLang.ini");
    ASSERT_TRUE(WriteSettingsFile(path, QString(), catalogue));

    CMainLanguage reloaded;
    ASSERT_TRUE(LoadSettingsFile(path, reloaded));
    EXPECT_EQ(reloaded.LangInfo.LangName, catalogue.LangInfo.LangName);
    EXPECT_EQ(reloaded.LangInfo.LangId, 3076);
    EXPECT_EQ(reloaded.WebSite, catalogue.WebSite);
    EXPECT_EQ(reloaded.EditGoodsDlg, catalogue.EditGoodsDlg);
    EXPECT_EQ(reloaded.ADDRCITY, catalogue.ADDRCITY);
    // The saved catalogue had no MainFrame texts, so the reloaded map stays empty as well.
    EXPECT_TRUE(reloaded.MainFrame.empty());
}

TEST(MainLanguage, AMapSectionInAFileReplacesTheMapAndAFixedKeyOnlyItsText) {
    CMainLanguage catalogue;
    ASSERT_TRUE(LoadSettingsFile(test::DataFile(QStringLiteral("mainlang/earlier.ini")), catalogue));
    // Shows that the first file really filled both maps; without that, the checks after the second
    // load could pass with nothing replaced.
    ASSERT_EQ(catalogue.EditGoodsDlg.size(), 3u);
    ASSERT_EQ(catalogue.MainMenu.size(), 1u);
    // Loads into the same catalogue on purpose: the checks below depend on what the first file
    // left there.
    ASSERT_TRUE(LoadSettingsFile(test::DataFile(QStringLiteral("mainlang/replacing.ini")), catalogue));

    // Replaced wholesale, never merged; keys keep their letter case.
    const TextMap editGoods = {{QStringLiteral("Title"), QStringLiteral("宝贝编辑器")},
                               {QStringLiteral("idc_1002"), QStringLiteral("小写的键")}};
    EXPECT_EQ(catalogue.EditGoodsDlg, editGoods);
    EXPECT_EQ(catalogue.EditGoodsDlg.count(QStringLiteral("IDC_1002")), 0u);
    EXPECT_TRUE(catalogue.MainMenu.empty());  // present without keys
    // A section the second file does not have keeps what the first one gave.
    EXPECT_EQ(catalogue.MainFrame, (TextMap{{QStringLiteral("Title"), QStringLiteral("主窗口")}}));

    const std::map<QString, QString> tooltips = {{QStringLiteral("UpCloseBtn"), QStringLiteral("关闭窗口")},
                                                 {QStringLiteral("UpOKBtn"), QStringLiteral("现在上传")}};
    // Compared with the built-in texts after both loads, so a tooltip changed by mistake would
    // appear as an extra entry in the map.
    EXPECT_EQ(ChangedTexts(catalogue.Tooltips, CMainLanguage::BuiltIn().Tooltips), tooltips);
    EXPECT_TRUE(ChangedTexts(catalogue.Strings, CMainLanguage::BuiltIn().Strings).empty());
    EXPECT_TRUE(ChangedTexts(catalogue.Messages, CMainLanguage::BuiltIn().Messages).empty());
    EXPECT_TRUE(ChangedTexts(catalogue.Misc, CMainLanguage::BuiltIn().Misc).empty());

    // A LangId that is not a number leaves the earlier one.
    EXPECT_EQ(catalogue.LangInfo.LangName, QStringLiteral("简体中文"));
    EXPECT_EQ(catalogue.LangInfo.LangId, 2052);
}

TEST(MainLanguage, HolderLoadsTheConfigurationsFileOverBuiltInTexts) {
    EXPECT_EQ(GetMainLangIniPath(), CAppPathes::instance().ConfigurationsFolder + QStringLiteral("MainLang.ini"));
    // The file opens with the UTF-8 byte order mark directly before [Strings]. If the mark were
    // taken as part of that line, the section would not be recognised and QueryBegin would keep
    // its built-in text.
    WriteConfigurationsFile(
        QStringLiteral("MainLang.ini"),
        QByteArray("\xEF\xBB\xBF[Strings]\r\nQueryBegin=Search\r\n[WebSite]\r\nWebSite=Help(https://"
                   "help.zanvel.example/)\r\n"));
    const auto catalogue = GetMainLanguage();
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->Strings.QueryBegin, QStringLiteral("Search"));
    // A neighbouring key that the file leaves out keeps its built-in text, so a partial
    // translation is enough.
    EXPECT_EQ(catalogue->Strings.QueryResult, CMainLanguage::BuiltIn().Strings.QueryResult);
    EXPECT_EQ(catalogue->WebSite, QStringLiteral("Help(https://help.zanvel.example/)"));
}

// Relies on neither the file nor the loaded catalogue of the test above still being there;
// otherwise QueryBegin would show up as a changed text.
TEST(MainLanguage, HolderWithoutAFileHasTheBuiltInTexts) {
    const auto catalogue = GetMainLanguage();
    ASSERT_TRUE(catalogue);
    EXPECT_TRUE(ChangedTexts(catalogue->Strings, CMainLanguage::BuiltIn().Strings).empty());
    EXPECT_TRUE(catalogue->GoodsListColumns.empty());
}

TEST(MainLanguage, ExitWritesTheActiveCatalogueToTheTemporaryFolder) {
    CAppPathes::instance().MakeSureAppFolders();
    InitFoundation();
    CMainLanguage* pack = CreateMainLanguage();
    pack->LangInfo.LangName = QStringLiteral("English");
    pack->LangInfo.LangId = 1033;
    pack->Strings.Yes = QStringLiteral("Yes");
    // Makes pack the active catalogue, after InitFoundation and before the exit step that saves
    // it. The holder has the pointer from here on, and the test does not delete it.
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(pack);

    SaveFoundationAtExit();

    const QString temporary = CAppPathes::instance().TemporaryFolder;
    // Starts with an empty LangName and a LangId of 0, so finding English and 1033 after the load
    // proves that they came from the written file.
    CMainLanguage dumped;
    ASSERT_TRUE(LoadSettingsFile(temporary + QStringLiteral("MainLang.ini"), dumped));
    EXPECT_EQ(dumped.LangInfo.LangName, QStringLiteral("English"));
    EXPECT_EQ(dumped.LangInfo.LangId, 1033);
    EXPECT_EQ(dumped.Strings.Yes, QStringLiteral("Yes"));
    EXPECT_TRUE(QFile::exists(temporary + QStringLiteral("ErrorMsg.ini")));
}

TEST(MainLanguage, MessageFormatsFallBackToTheBuiltInTextWhenFieldsDoNotFit) {
    CMainLanguage catalogue;
    catalogue.Messages.DayOperError = QStringLiteral("Days from %s to %s");  // texts where numbers are passed
    catalogue.Messages.PictureNumber = QStringLiteral("Picture %d");
    // The changed text asks for two strings but gets the numbers 1 and 30, so it is passed over
    // and the built-in format is filled in with them.
    EXPECT_EQ(FormatMessageText(catalogue, &SMessageTexts::DayOperError, {1, 30}),
              QStringLiteral("请确保操作天数在1到30之间"));
    // The replaced text has one %d for the one number, so it is used as it stands.
    EXPECT_EQ(FormatMessageText(catalogue, &SMessageTexts::PictureNumber, {3}), QStringLiteral("Picture 3"));
    // This format was not replaced. It mixes a whole number with two prices, and 1.5 and 20.0 must
    // come out with two decimals, as 1.50 and 20.00.
    EXPECT_EQ(FormatMessageText(catalogue, &SMessageTexts::Err_BscEdt_Range, {2, 1.5, 20.0}),
              QStringLiteral("(2): 当前宝贝的价格必须在 1.50 元 - 20.00 元的范围内；\r\n"));
}
