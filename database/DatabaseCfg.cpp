/*
 * Expands the settings table at compile time into one array of text descriptions, indexed by
 * EDbText, and serves lookups by id from it. The ids come from the same table in the same order,
 * so a text's position in the array is its id. Each description holds an accessor instead of the
 * text itself, which lets one array serve both the loaded configuration and the built-in one.
 * Reading the file is left to the shared settings templates.
 */
#include "database/DatabaseCfg.h"

#include "common/IniNode.h"

#include <array>

QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(CDatabaseCfg);

// These checks pin the shape of the table: adding or removing a set or key stops the build until
// the number here is changed too. The key counts of the sets other than Misc add up to 328, the
// number of ids; the two Misc values are integers and have no id.
static_assert(SettingsLayout<CDatabaseCfg>().size() == 24, "twenty-four sets: twenty-three of texts and Misc");
static_assert(CountSettingsSections<CDatabaseCfg>(ESettingSection::Keys) == 20, "Database.ini has twenty sections");
static_assert(kDbTextCount == 328, "three hundred and twenty-eight texts");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"KeyValuesSqls") == 9, "KeyValuesSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"UserSqls") == 9, "UserSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"GoodsSqls") == 63, "GoodsSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"UpdateDataSql") == 6, "UpdateDataSql");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"CategorySqls") == 22, "CategorySqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"ShopCategorySqls") == 6, "ShopCategorySqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"GoodsGroupSqls") == 37, "GoodsGroupSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"PropertyValueRelationSqls") == 5, "PropertyValueRelationSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"CategoryPropertyValueSqls") == 11, "CategoryPropertyValueSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"CategoryPropertySqls") == 6, "CategoryPropertySqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"PostPagesSqls") == 5, "PostPagesSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"ShopCategoryMapGroupSqls") == 7, "ShopCategoryMapGroupSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"Misc") == 2, "Misc");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"PicUnitSqls") == 15, "PicUnitSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"UniqueGoodsRecordSqls") == 7, "UniqueGoodsRecordSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"VideoUnitSqls") == 8, "VideoUnitSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"SkuUnitSqls") == 10, "SkuUnitSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"UserInfoSqls") == 16, "UserInfoSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"TradesSqls") == 45, "TradesSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"OrdersSqls") == 13, "OrdersSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"LogisticCompanyInfoSqls") == 5, "LogisticCompanyInfoSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"TradesUpdateDataSqls") == 4, "TradesUpdateDataSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"PicturesSqls") == 14, "PicturesSqls");
static_assert(SettingsSectionKeys<CDatabaseCfg>(u"TradeLocalSql") == 5, "TradeLocalSql");

namespace {

using TextOf = const QString& (*)(const CDatabaseCfg&);

// One line of the table as the configuration reads it: a set with its store and whether the file may
// override it (no key), or a text with its role, fill and member.
struct SDbTableLine {
    const char16_t* Set;
    const char16_t* Key;
    EDbStore Store;
    bool InFile;
    EDbTextRole Role;
    EDbTextFill Fill;
    TextOf Text;
};

// A set's line must come before the lines of its texts, since those carry only placeholder values
// for the store and the file flag. Shared integers expand to nothing, so Misc contributes a set
// line and no texts.
constexpr SDbTableLine kTableLines[] = {
#define SETTINGS_SECTION(set, store) {u"" #set, nullptr, EDbStore::store, true, {}, {}, nullptr},
#define SETTINGS_BUILTIN_SECTION(set, store) {u"" #set, nullptr, EDbStore::store, false, {}, {}, nullptr},
#define SETTINGS_SECTION_END(set)
#define SETTINGS_TEXT(set, key, text, role, fill) \
    {u"" #set,                                    \
     u"" #key,                                    \
     EDbStore::None,                              \
     false,                                       \
     EDbTextRole::role,                           \
     EDbTextFill::fill,                           \
     [](const CDatabaseCfg& cfg) -> const QString& { return cfg.set.key; }},
#define SETTINGS_SHARED_INT(set, key, value)
#include "database/DatabaseCfgTable.inc"
// The end marker undefines the table's macros: it stays after the table.
#include "common/SettingsTableEnd.inc"

};

struct SDbText {
    SDbTextInfo Info;
    TextOf Text;
};

// Every text in id order; its store and file section are those of its set.
constexpr std::array<SDbText, kDbTextCount> DescribeTexts() {
    std::array<SDbText, kDbTextCount> texts{};
    SDbTableLine set{};
    int next = 0;
    for (const SDbTableLine& line : kTableLines) {
        // A line without a key opens a new set; it is remembered for the texts that follow and
        // takes no place in the array, so the index advances on texts only.
        if (!line.Key) {
            set = line;
            continue;
        }
        texts[next++] = {{line.Set, line.Key, set.Store, line.Role, line.Fill, set.InFile}, line.Text};
    }
    return texts;
}

constexpr int CountTexts() {
    int count = 0;
    for (const SDbTableLine& line : kTableLines)
        count += line.Key ? 1 : 0;
    return count;
}
// With fewer texts than ids, the last entries would keep a null accessor, which Text() would then
// call.
static_assert(CountTexts() == kDbTextCount, "one description per text");

constexpr std::array<SDbText, kDbTextCount> kTexts = DescribeTexts();

// An id out of range gets the first entry, so the reference is valid for whatever value is passed:
// EDbText::Count, 328, yields entry 0.
const SDbText& TextEntry(EDbText id) {
    const int index = int(id);
    return kTexts[index >= 0 && index < kDbTextCount ? index : 0];
}

}  // namespace

bool CDatabaseCfg::LoadIni(const QString& path, CDatabaseCfg& cfg) { return LoadSettingsFile(path, cfg); }

void CDatabaseCfg::ApplySections(const CIniNode& document, CDatabaseCfg& cfg) { LoadSettings(document, cfg); }

const CDatabaseCfg& CDatabaseCfg::BuiltIn() {
    // Built on the first call and const from then on, so what Database.ini overrides elsewhere
    // does not reach it.
    static const CDatabaseCfg builtIn;
    return builtIn;
}

const QString& CDatabaseCfg::Text(EDbText id) const {
    const int index = int(id);
    if (index < 0 || index >= kDbTextCount) {
        // Static because the function returns a reference, which must outlive the call. Unlike
        // Info(), which falls back to the first entry, an id out of range gives an empty text
        // here.
        static const QString none;
        return none;
    }
    return kTexts[index].Text(*this);
}

const SDbTextInfo& CDatabaseCfg::Info(EDbText id) { return TextEntry(id).Info; }

// Nothing here keeps the pointer: the caller takes over the new object.
CDatabaseCfg* CreateDatabaseCfg() { return new CDatabaseCfg(); }

QString GetDatabaseIniPath() { return SettingsFilePath<CDatabaseCfg>(); }

// Only the side effect of the first instance() call matters here; GetDatabaseCfg() later uses the
// same holder.
void InitDatabaseCfg() { CAutoLoadConfigIni<CDatabaseCfg>::instance(); }
