/*
 * Checks how language packs are found, chosen and installed. Enumerate lists the usable pack
 * folders; Select takes a language identifier and SelectByIndex a position in that list, and both
 * load the pack's MainLang.ini and ErrorMsgs.ini into the shared catalogues read through
 * GetMainLanguage and GetErrorMsgs. ChooseStartupLanguage does the whole sequence from the stored
 * LanguageID. The list, the catalogues and the stored identifier are shared by the process, so a
 * test enumerates its own folders before it selects. Packs carry recognisable texts, so that the
 * source of an installed text can be told from its content.
 */
#include "common/LanguageList.h"

#include "common/AppPathes.h"
#include "common/CatalogueText.h"
#include "common/CommonConfiguration.h"
#include "common/ErrorMsgs.h"
#include "common/FileUtils.h"
#include "common/LanguageId.h"
#include "common/MainLanguage.h"
#include "common/RegionTableHook.h"
#include "common/Startup.h"
#include "common/XException.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace {

QString Languages() { return CAppPathes::instance().LanguagesFolder; }

// The path needs a slash, as the part before the last one is the folder to create. The text is
// written with a byte-order mark in front.
void WriteUtf8(const QString& path, const QString& text) {
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    test::WriteBytes(path, (QStringLiteral("\uFEFF") + text).toUtf8());
}

// A pack folder whose catalogue names its language and marks every text it installs with its folder
// name: Misc/GoodsGroupBaseName and the province map (which the region table is built from).
void WritePack(const QString& root, const QString& folder, const QString& langName, const QString& langId) {
    WriteUtf8(root + folder + QStringLiteral("/MainLang.ini"),
              QStringLiteral("[_LangInfo_]\r\nLangName=%1\r\nLangId=%2\r\n[Misc]\r\nGoodsGroupBaseName=pack %3\r\n"
                             "[ADDRPROVINCE]\r\n1=%3\r\n")
                  .arg(langName, langId, folder));
}

void WritePack(const QString& root, const QString& folder, const QString& langName, int32_t langId) {
    WritePack(root, folder, langName, QString::number(langId));
}

// Copies a fixture pack of tests/data/langpacks into the languages folder.
void CopyFixturePack(const QString& fixture) {
    const QString target = Languages() + fixture + QStringLiteral("/");
    QDir().mkpath(target);
    // QFile::copy refuses to overwrite, so a fixture can be copied into the same languages folder
    // only once.
    for (const QString& file : {QStringLiteral("MainLang.ini"), QStringLiteral("ErrorMsgs.ini")})
        ASSERT_TRUE(QFile::copy(test::DataFile(QStringLiteral("langpacks/%1/%2").arg(fixture, file)), target + file));
}

// Texts of the configurations folder, loaded by the catalogues' first use.
void WriteConfigurationsCatalogues() {
    const QString folder = CAppPathes::instance().ConfigurationsFolder;
    WriteUtf8(folder + QStringLiteral("MainLang.ini"),
              QStringLiteral("[Misc]\r\nGoodsGroupBaseName=from configurations\r\n"
                             "[Tooltips]\r\nUpOKBtn=from configurations\r\n"
                             "[ADDRPROVINCE]\r\n1=configurations\r\n"));
    WriteUtf8(folder + QStringLiteral("ErrorMsgs.ini"),
              QStringLiteral("[Thread]\r\nUnknownExceptionInThread=from configurations\r\n"));
}

// Reading the marker is also a use of the catalogue: the first call makes it load the texts of the
// configurations folder.
QString InstalledMarker() { return GetMainLanguage()->Misc.GoodsGroupBaseName; }

int32_t StoredLanguageId() {
    const auto config = CAutoLoadConfigIni<CCommonConfiguration>::instance().Get();
    // The lowest 32-bit number stands for "no configuration" and equals none of the identifiers
    // used here, so a missing configuration shows up as a failed comparison.
    return config ? config->Language.LanguageID.load() : INT32_MIN;
}

// Changes the shared configuration in memory only; no file is written here.
void SetStoredLanguageId(int32_t id) {
    if (const auto config = CAutoLoadConfigIni<CCommonConfiguration>::instance().Get())
        config->Language.LanguageID.store(id);
}

std::vector<QString> NamesOf(const std::vector<SLanguagePack>& packs) {
    std::vector<QString> names;
    for (const SLanguagePack& pack : packs)
        names.push_back(pack.LangName);
    return names;
}

}  // namespace

// Packs are listed by folder name, not by creation order or language name: b-english is made first
// and still comes second.
TEST(LanguageList, EnumerateListsNamedPacksInNameOrder) {
    const QString root = test::NewTempFolder();
    const QString outside = test::NewTempFolder();
    WritePack(root, QStringLiteral("b-english"), QStringLiteral("English"), 1033);
    WritePack(root, QStringLiteral("a-chinese"), DefaultPackName, 2052);
    // Folders that do not name a language are left out.
    WritePack(root, QStringLiteral("c-no-id"), QStringLiteral("Nameless id"), 0);
    WritePack(root, QStringLiteral("d-no-name"), QString(), 1041);
    WritePack(root, QStringLiteral("e-id-not-a-number"), QStringLiteral("Deutsch"), QStringLiteral("abc"));
    QDir().mkpath(root + QStringLiteral("f-no-catalogue"));
    WriteUtf8(root + QStringLiteral("readme.txt"), QStringLiteral("not a pack"));
    // Nothing outside the languages folder is read: neither a linked folder nor a linked catalogue.
    WritePack(outside, QStringLiteral("elsewhere"), QStringLiteral("Elsewhere"), 1031);
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("elsewhere"), root + QStringLiteral("g-linked-folder")));
    QDir().mkpath(root + QStringLiteral("h-linked-catalogue"));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("elsewhere/MainLang.ini"),
                            root + QStringLiteral("h-linked-catalogue/MainLang.ini")));

    CLanguageList& list = CLanguageList::instance();
    list.Enumerate(root);

    ASSERT_EQ(list.GetPacks().size(), 2u);
    EXPECT_EQ(list.GetPacks()[0].LangName, DefaultPackName);
    EXPECT_EQ(list.GetPacks()[0].LangId, 2052);
    EXPECT_EQ(list.GetPacks()[0].Folder, root + QStringLiteral("a-chinese/"));
    EXPECT_EQ(list.GetPacks()[1].LangName, QStringLiteral("English"));
    EXPECT_EQ(list.GetPacks()[1].LangId, 1033);
    EXPECT_EQ(list.GetPacks()[1].Folder, root + QStringLiteral("b-english/"));

    // Every enumeration starts from an empty list.
    list.Enumerate(test::NewTempFolder());
    EXPECT_TRUE(list.GetPacks().empty());
    list.Enumerate(root);
    // The list holds two packs at this point, so an empty result shows that a missing folder
    // clears it too and does not leave the earlier entries.
    list.Enumerate(root + QStringLiteral("no-such-folder/"));
    EXPECT_TRUE(list.GetPacks().empty());
}

// ---- The start-up choice ----

namespace {

struct PackSpec {
    // Both names are UTF-8 and have to be read with fromUtf8, as the language names are not ASCII.
    const char* folder;
    const char* langName;
    int32_t langId;  // kSystemId: the system's default language identifier
};

// The real identifier is known only at run time, so the table holds this mark and Resolve replaces
// it.
constexpr int32_t kSystemId = -1;

// One row of the choice table: the packs on disk, the identifier stored before, and the pack and
// identifier expected afterwards.
struct StartupChoice {
    const char* name;
    std::vector<PackSpec> packs;
    int32_t configured;        // LanguageID before start-up
    const char* chosenFolder;  // null: no pack, the catalogues stay as they were
    int32_t stored;            // LanguageID after start-up (kSystemId: the system's identifier)
};

int32_t Resolve(int32_t id) { return id == kSystemId ? SystemDefaultLangId() : id; }

class LanguageStartup : public testing::TestWithParam<StartupChoice> {};

}  // namespace

// The order of the steps matters. The catalogues are loaded from the configurations folder first,
// so that a kept text can be told from an installed one; the packs and the stored identifier must
// be in place before ChooseStartupLanguage reads them.
TEST_P(LanguageStartup, ChoosesThePackAndStoresTheIdentifier) {
    const StartupChoice& row = GetParam();
    WriteConfigurationsCatalogues();
    EXPECT_EQ(InstalledMarker(), QStringLiteral("from configurations"));
    for (const PackSpec& pack : row.packs)
        WritePack(Languages(), QString::fromUtf8(pack.folder), QString::fromUtf8(pack.langName), Resolve(pack.langId));
    SetStoredLanguageId(row.configured);
    std::vector<TextMap> builtProvinces;
    // Records the province map at each build of the region table. The count checked below shows
    // that start-up builds it once, with or without a pack.
    InstallRegionTableBuilder(
        [&](const TextMap&, const TextMap& provinces, const TextMap&) { builtProvinces.push_back(provinces); });

    ChooseStartupLanguage();

    // The stored identifier is the one asked for, not the one of the pack found: with 1041
    // configured and only 1033 and 2052 on disk, 2052 is installed and 1041 stays stored. Only 0
    // is replaced, by the system's identifier.
    EXPECT_EQ(StoredLanguageId(), Resolve(row.stored));
    const QString expectedRegion =
        row.chosenFolder ? QString::fromUtf8(row.chosenFolder) : QStringLiteral("configurations");
    // Without a pack the texts of the configurations folder stay in use.
    EXPECT_EQ(InstalledMarker(),
              row.chosenFolder ? QStringLiteral("pack ") + expectedRegion : QStringLiteral("from configurations"));
    ASSERT_EQ(builtProvinces.size(), 1u);
    EXPECT_EQ(builtProvinces[0], (TextMap{{QStringLiteral("1"), expectedRegion}}));
    // Each row's packs are all valid, so the list must hold every one of them.
    EXPECT_EQ(CLanguageList::instance().GetPacks().size(), row.packs.size());
    InstallRegionTableBuilder(nullptr);
}

// The rows follow the order of the choice: a pack with the wanted identifier, then one with the
// default name, then the first in the list. With 1041 wanted and packs 1033 and 1028 present, the
// first two steps find nothing and a-english is taken. In the row for the system language the
// other pack is placed first on purpose: if 0 were not resolved before the search, the last step
// would pick a-other and the row would fail.
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageStartup,
    testing::Values(StartupChoice{"ConfiguredIdentifier",
                                  {{"a-chinese", "简体中文", 2052}, {"b-english", "English", 1033}},
                                  1033,
                                  "b-english",
                                  1033},
                    StartupChoice{"DefaultPackNameWhenNoPackServesTheIdentifier",
                                  {{"a-english", "English", 1033}, {"b-chinese", "简体中文", 2052}},
                                  1041,
                                  "b-chinese",
                                  1041},
                    StartupChoice{"FirstPackWhenNoneServesTheIdentifierOrHasTheDefaultName",
                                  {{"a-english", "English", 1033}, {"b-traditional", "繁體中文", 1028}},
                                  1041,
                                  "a-english",
                                  1041},
                    StartupChoice{"FirstOfTwoPacksWithTheSameIdentifier",
                                  {{"a-english", "English", 1033}, {"b-english", "English (US)", 1033}},
                                  1033,
                                  "a-english",
                                  1033},
                    StartupChoice{"ZeroStandsForTheSystemLanguage",
                                  {{"a-other", "Other", 0x7FFF}, {"b-system", "System", kSystemId}},
                                  0,
                                  "b-system",
                                  kSystemId},
                    StartupChoice{"NoPackKeepsTheCatalogues", {}, 1033, nullptr, 1033},
                    StartupChoice{"NoPackStillStoresTheSystemIdentifierForZero", {}, 0, nullptr, kSystemId}),
    [](const testing::TestParamInfo<StartupChoice>& info) { return std::string(info.param.name); });

// ---- What a pack installs ----

TEST(LanguageList, APackReplacesTextsAndAMisfittingFormatFallsBackToTheBuiltInText) {
    CopyFixturePack(QStringLiteral("english"));
    CLanguageList& list = CLanguageList::instance();
    list.Enumerate(Languages());
    list.Select(1033);

    const auto catalogue = GetMainLanguage();
    EXPECT_EQ(catalogue->LangInfo.LangName, QStringLiteral("English"));
    EXPECT_EQ(catalogue->Misc.GoodsGroupBaseName, QStringLiteral("New group"));
    EXPECT_EQ(GetCatalogueText(catalogue->EditGoodsDlg, QStringLiteral("Title")), QStringLiteral("Edit goods"));
    // The pack's own format fits two numbers, so its text is used and filled with 1 and 30.
    EXPECT_EQ(FormatMessageText(&SMessageTexts::DayOperError, {1, 30}),
              QStringLiteral("Days must be between 1 and 30"));
    // "(%s): ... %s" does not fit a line number and two counts: the built-in text is filled instead.
    EXPECT_EQ(FormatMessageText(&SMessageTexts::DescrpTooLong, {3, 30000, 25000}),
              QStringLiteral("(3): 当前宝贝的描述长度为30000，已经超过25000个字符的限制；\r\n"));

    // Error texts go the same way when a real operation raises them.
    const QString blocker = test::NewTempFolder() + QStringLiteral("file");
    // A regular file stands where a parent folder is needed, so creating the folder below it has
    // to fail.
    test::WriteBytes(blocker, "x");
    try {
        CAppPathes::MakeSureDir(blocker + QStringLiteral("/below/"));
        // Reached only when nothing was thrown; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "a folder below a file was made";
    } catch (const CXException& e) {
        // Only the beginning is compared, because the rest of the message depends on the path and
        // the system's error code.
        EXPECT_TRUE(e.Desc.startsWith(QStringLiteral("Cannot make the folder '"))) << e.Desc.toStdString();
    }
    const QString missing = test::NewTempFolder() + QStringLiteral("missing.bin");
    try {
        GetFileMD5(missing);
        ADD_FAILURE() << "a missing file was hashed";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DISKERR_CREATE_READING_FILE"));
        // Error code 2 is the system's number for a file that does not exist.
        EXPECT_EQ(e.Desc, QStringLiteral("Can't create file '%1' for reading. system errcode : 2.").arg(missing));
    }
}

TEST(LanguageList, AKeyTheNewPackLacksHasItsBuiltInText) {
    WriteConfigurationsCatalogues();
    // Makes the configurations text the current one before the switches, so that its disappearance
    // below means something.
    EXPECT_EQ(GetMainLanguage()->Tooltips.UpOKBtn, QStringLiteral("from configurations"));
    CopyFixturePack(QStringLiteral("english"));
    CopyFixturePack(QStringLiteral("chinese"));
    CLanguageList& list = CLanguageList::instance();
    list.Enumerate(Languages());
    list.Select(1033);
    // English has to be installed before the second switch, otherwise there would be no foreign
    // text that could be left behind.
    ASSERT_EQ(InstalledMarker(), QStringLiteral("New group"));

    list.Select(2052);

    const CMainLanguage& builtIn = CMainLanguage::BuiltIn();
    const auto catalogue = GetMainLanguage();
    EXPECT_EQ(catalogue->LangInfo.LangName, DefaultPackName);
    EXPECT_EQ(catalogue->Misc.GoodsGroupBaseName, builtIn.Misc.GoodsGroupBaseName);  // English had one
    EXPECT_EQ(catalogue->Messages.DayOperError, builtIn.Messages.DayOperError);
    EXPECT_EQ(catalogue->Tooltips.UpOKBtn, builtIn.Tooltips.UpOKBtn);  // the configurations text is gone
    // The English pack had a title in this map. A switch starts from the built-in texts and not
    // from the catalogue in use, so keys the new pack lacks do not keep the previous language.
    EXPECT_TRUE(catalogue->EditGoodsDlg.empty());
    EXPECT_EQ(catalogue->ADDRPROVINCE, (TextMap{{QStringLiteral("110000"), QStringLiteral("北京")}}));
    const auto errors = GetErrorMsgs();
    EXPECT_EQ(errors->Disk.MakeSureDirectory, CErrorMsgs::BuiltIn().Disk.MakeSureDirectory);
    EXPECT_EQ(errors->Thread.UnknownExceptionInThread, QStringLiteral("工作线程发生未知异常。"));
}

TEST(LanguageList, SnapshotsTakenBeforeASwitchKeepTheirTexts) {
    CopyFixturePack(QStringLiteral("english"));
    CopyFixturePack(QStringLiteral("chinese"));
    CLanguageList& list = CLanguageList::instance();
    list.Enumerate(Languages());
    list.Select(1033);
    // These shared pointers keep the old catalogues alive. A switch installs new objects and
    // leaves the old ones unchanged, so code that is halfway through using a snapshot sees one
    // language throughout.
    const auto oldCatalogue = GetMainLanguage();
    const auto oldErrors = GetErrorMsgs();

    list.SelectByIndex(0);  // "chinese" comes first by name

    EXPECT_EQ(oldCatalogue->Misc.GoodsGroupBaseName, QStringLiteral("New group"));
    EXPECT_EQ(oldErrors->Disk.MakeSureDirectory, QStringLiteral("Cannot make the folder '%s' (error %d)."));
    // Different pointers confirm that the catalogue was exchanged and not edited in place.
    EXPECT_NE(GetMainLanguage().get(), oldCatalogue.get());
    EXPECT_EQ(InstalledMarker(), CMainLanguage::BuiltIn().Misc.GoodsGroupBaseName);
    EXPECT_EQ(GetErrorMsgs()->Disk.MakeSureDirectory, CErrorMsgs::BuiltIn().Disk.MakeSureDirectory);
}

TEST(LanguageList, SelectByIndexStoresThePackIdentifierAndIgnoresIndexesOutsideTheList) {
    WritePack(Languages(), QStringLiteral("a"), QStringLiteral("A"), 1111);
    WritePack(Languages(), QStringLiteral("b"), QStringLiteral("B"), 2222);
    CLanguageList& list = CLanguageList::instance();
    list.Enumerate(Languages());
    // 777 belongs to neither pack, so any write by an ignored call would show.
    SetStoredLanguageId(777);
    const auto before = GetMainLanguage();

    // With two packs the valid positions are 0 and 1. The values test below the range, the first
    // position past the end, and a very large number.
    for (int outside : {-1, 2, 1 << 30})
        list.SelectByIndex(outside);
    EXPECT_EQ(StoredLanguageId(), 777);
    // The same pointer means that nothing was reinstalled, not even with equal texts.
    EXPECT_EQ(GetMainLanguage().get(), before.get());

    list.SelectByIndex(1);
    EXPECT_EQ(StoredLanguageId(), 2222);
    EXPECT_EQ(InstalledMarker(), QStringLiteral("pack b"));
}

// The pack's MainLang.ini is a real file and its ErrorMsgs.ini a link to the outside. The pack is
// therefore listed and its texts are installed, while the linked file counts as absent and the
// error texts are the built-in ones.
TEST(LanguageList, PackFilesThatLeadOutsideTheLanguagesFolderAreNotRead) {
    const QString outside = test::NewTempFolder();
    WriteUtf8(outside + QStringLiteral("ErrorMsgs.ini"), QStringLiteral("[Disk]\r\nMakeSureDirectory=outside\r\n"));
    WritePack(Languages(), QStringLiteral("linked"), QStringLiteral("Linked"), 1033);
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("ErrorMsgs.ini"), Languages() + QStringLiteral("linked/ErrorMsgs.ini")));
    CLanguageList& list = CLanguageList::instance();
    list.Enumerate(Languages());
    ASSERT_EQ(list.GetPacks().size(), 1u);

    list.Select(1033);

    EXPECT_EQ(InstalledMarker(), QStringLiteral("pack linked"));
    EXPECT_EQ(GetErrorMsgs()->Disk.MakeSureDirectory, CErrorMsgs::BuiltIn().Disk.MakeSureDirectory);
}

TEST(LanguageList, APackWhoseFilesAreGoneAtTheSwitchGivesTheBuiltInTexts) {
    WriteConfigurationsCatalogues();
    CopyFixturePack(QStringLiteral("english"));
    CLanguageList& list = CLanguageList::instance();
    list.Enumerate(Languages());
    // The first use loads the configurations texts, so the check after the switch can tell them
    // from the built-in ones.
    ASSERT_EQ(InstalledMarker(), QStringLiteral("from configurations"));
    // The files are removed between Enumerate and Select. The list still holds the entry with
    // 1033, so the selection finds a pack whose files can no longer be read.
    QFile::remove(Languages() + QStringLiteral("english/MainLang.ini"));
    QFile::remove(Languages() + QStringLiteral("english/ErrorMsgs.ini"));

    list.Select(1033);

    // The result is the built-in text and not the one in use before the switch, because loading a
    // pack starts from the built-in catalogue.
    EXPECT_EQ(InstalledMarker(), CMainLanguage::BuiltIn().Misc.GoodsGroupBaseName);
    EXPECT_EQ(GetErrorMsgs()->Thread.UnknownExceptionInThread, CErrorMsgs::BuiltIn().Thread.UnknownExceptionInThread);
    // The choice is stored even though no text could be read from the pack.
    EXPECT_EQ(StoredLanguageId(), 1033);
}

TEST(LanguageList, ShutdownFreesTheListAndALaterRequestStartsEmpty) {
    WritePack(Languages(), QStringLiteral("a"), QStringLiteral("A"), 1111);
    InitFoundation();
    // Enumerated explicitly after start-up, so the check of the list before shutdown does not
    // depend on what start-up put there.
    CLanguageList::instance().Enumerate(Languages());
    ASSERT_EQ(NamesOf(CLanguageList::instance().GetPacks()), std::vector<QString>{QStringLiteral("A")});

    SaveFoundationAtExit();

    // Calling instance() after the shutdown is allowed and gives a usable list without the earlier
    // packs.
    EXPECT_TRUE(CLanguageList::instance().GetPacks().empty());
}
