#pragma once
// The database configuration, "Database.ini": every SQL text the stores run, every table name they use,
// the identifiers and names of the built-in goods groups, and the flag that switches the database page
// scrambler on.
//
// One object is built with the texts compiled into the program and read over, text by text, from the
// file once per run, before any worker thread exists. It is never written back and never reloaded;
// readers on any thread read its texts without a lock. The one value that changes afterwards is
// Misc.Encrypted, which the common user database may invert at start-up (a single atomic store).
//
// Stores never look a statement up by name: each operation reads the member that holds its statement.
// The set and key names serve as the keys of the file and, through EDbText, as the index of the
// table-driven checks of the statements.

#include "common/ConfigHolder.h"

#include <QString>

#include <atomic>
#include <cstdint>

// The database file whose statements a set holds.
enum class EDbStore { None, Goods, Trade, Pictures, Common };

// What a text of the configuration is.
enum class EDbTextRole {
    Name,       // a table name
    Create,     // the creation text of a table with its indexes (and, for GoodsGroup, its built-in rows)
    AddColumn,  // a column addition of a schema upgrade
    Statement,  // one complete statement
    Fragment,   // a piece that callers join with others into one statement
    Value,      // data that is not SQL: the built-in goods-group identifiers and names
};

// What the caller writes into a text's printf-style places before preparing. Nothing else is ever
// written into a statement text: every other value is bound as a named parameter.
enum class EDbTextFill {
    None,
    RowIds,          // "(%s)": decimal row ids the program read itself, joined by ","
    CategoryIds,     // "(%s)": decimal category ids, joined by ","
    GroupIdList,     // "IN %s": a parenthesised list of quoted built-in group identifiers
    SortColumnDir,   // "ORDER BY %s %s": a column from the caller's fixed list, then ASC or DESC
    SortExpression,  // "ORDER BY %s": an expression from the caller's fixed list
    LikeNumber,      // "'%%%ld%%'": one shop-category number inside a LIKE pattern
};

enum class EDbSection { Section, NoSection };

// One id per text, named <set>_<key>.
enum class EDbText {
#define DB_SET(set, store, section)
#define DB_SET_END(set)
#define DB_TEXT(set, key, role, fill, text) set##_##key,
#define DB_INT(set, key, value)
#include "database/DatabaseCfgTable.inc"
#undef DB_SET
#undef DB_SET_END
#undef DB_TEXT
#undef DB_INT
    Count
};

inline constexpr int kDbTextCount = int(EDbText::Count);

struct SDbTextInfo {
    const char16_t* Set;
    const char16_t* Key;
    EDbStore Store;
    EDbTextRole Role;
    EDbTextFill Fill;
    bool InFile;  // Database.ini may override it
};

class CDatabaseCfg {
public:
    // One record per statement set, one text member per key, named like the key.
#define DB_SET(set, store, section) struct S##set {
#define DB_SET_END(set) \
    }                   \
    ;
#define DB_TEXT(set, key, role, fill, text) QString key = QString::fromUtf16(text);
#define DB_INT(set, key, value) std::atomic<int32_t> key{value};
#include "database/DatabaseCfgTable.inc"
#undef DB_SET
#undef DB_SET_END
#undef DB_TEXT
#undef DB_INT

#define DB_SET(set, store, section) S##set set;
#define DB_SET_END(set)
#define DB_TEXT(set, key, role, fill, text)
#define DB_INT(set, key, value)
#include "database/DatabaseCfgTable.inc"
#undef DB_SET
#undef DB_SET_END
#undef DB_TEXT
#undef DB_INT

    static QString SettingsFileName() { return QStringLiteral("Database.ini"); }

    // Load list only: the file is never written. Sets without a section keep their built-in texts.
    template <class Self, class Binder>
    static void BindSettings(Self& self, Binder& b) {
        static_assert(!Binder::kSaving, "Database.ini is never written");
        bool inFile = false;
#define DB_SET(set, store, section)                      \
    inFile = EDbSection::section == EDbSection::Section; \
    if (inFile)                                          \
        b.Section(QStringLiteral(#set));
#define DB_SET_END(set)
#define DB_TEXT(set, key, role, fill, text) \
    if (inFile)                             \
        b.Key(QStringLiteral(#key), self.set.key);
#define DB_INT(set, key, value) b.Key(QStringLiteral(#key), self.set.key);
#include "database/DatabaseCfgTable.inc"
#undef DB_SET
#undef DB_SET_END
#undef DB_TEXT
#undef DB_INT
    }

    // Reads the file over the configuration. False, changing nothing, when the file cannot be read.
    static bool LoadIni(const QString& path, CDatabaseCfg& cfg);
    // Applies a parsed document: for each set with a section, every key found replaces its text
    // (Misc values read as signed decimal integers); absent keys and unknown keys change nothing.
    static void ApplySections(const CIniNode& document, CDatabaseCfg& cfg);

    // The configuration as built in: the fallback when a configured text does not fit its values.
    static const CDatabaseCfg& BuiltIn();

    // The text of an id, and what the id is.
    const QString& Text(EDbText id) const;
    static const SDbTextInfo& Info(EDbText id);

    // Texts (and Misc integers) per set, in field order.
    static constexpr int kTextsPerSet[] = {
#define DB_SET(set, store, section) 0
#define DB_SET_END(set) ,
#define DB_TEXT(set, key, role, fill, text) +1
#define DB_INT(set, key, value) +1
#include "database/DatabaseCfgTable.inc"
#undef DB_SET
#undef DB_SET_END
#undef DB_TEXT
#undef DB_INT
    };
    static constexpr int kSetCount = int(sizeof kTextsPerSet / sizeof kTextsPerSet[0]);

    // Sets that Database.ini may override.
    static constexpr int kSectionCount = 0
#define DB_SET(set, store, section) +(EDbSection::section == EDbSection::Section ? 1 : 0)
#define DB_SET_END(set)
#define DB_TEXT(set, key, role, fill, text)
#define DB_INT(set, key, value)
#include "database/DatabaseCfgTable.inc"
#undef DB_SET
#undef DB_SET_END
#undef DB_TEXT
#undef DB_INT
        ;
};

static_assert(CDatabaseCfg::kSetCount == 24, "twenty-four sets: twenty-three of texts and Misc");
static_assert(CDatabaseCfg::kSectionCount == 20, "Database.ini has twenty sections");
static_assert(kDbTextCount == 317, "three hundred and seventeen texts");
static_assert(CDatabaseCfg::kTextsPerSet[0] == 9, "KeyValuesSqls");
static_assert(CDatabaseCfg::kTextsPerSet[1] == 9, "UserSqls");
static_assert(CDatabaseCfg::kTextsPerSet[2] == 55, "GoodsSqls");
static_assert(CDatabaseCfg::kTextsPerSet[3] == 6, "UpdateDataSql");
static_assert(CDatabaseCfg::kTextsPerSet[4] == 22, "CategorySqls");
static_assert(CDatabaseCfg::kTextsPerSet[5] == 6, "ShopCategorySqls");
static_assert(CDatabaseCfg::kTextsPerSet[6] == 37, "GoodsGroupSqls");
static_assert(CDatabaseCfg::kTextsPerSet[7] == 5, "PropertyValueRelationSqls");
static_assert(CDatabaseCfg::kTextsPerSet[8] == 11, "CategoryPropertyValueSqls");
static_assert(CDatabaseCfg::kTextsPerSet[9] == 6, "CategoryPropertySqls");
static_assert(CDatabaseCfg::kTextsPerSet[10] == 5, "PostPagesSqls");
static_assert(CDatabaseCfg::kTextsPerSet[11] == 7, "ShopCategoryMapGroupSqls");
static_assert(CDatabaseCfg::kTextsPerSet[12] == 2, "Misc");
static_assert(CDatabaseCfg::kTextsPerSet[13] == 13, "PicUnitSqls");
static_assert(CDatabaseCfg::kTextsPerSet[14] == 7, "UniqueGoodsRecordSqls");
static_assert(CDatabaseCfg::kTextsPerSet[15] == 8, "VideoUnitSqls");
static_assert(CDatabaseCfg::kTextsPerSet[16] == 10, "SkuUnitSqls");
static_assert(CDatabaseCfg::kTextsPerSet[17] == 16, "UserInfoSqls");
static_assert(CDatabaseCfg::kTextsPerSet[18] == 44, "TradesSqls");
static_assert(CDatabaseCfg::kTextsPerSet[19] == 13, "OrdersSqls");
static_assert(CDatabaseCfg::kTextsPerSet[20] == 5, "LogisticCompanyInfoSqls");
static_assert(CDatabaseCfg::kTextsPerSet[21] == 4, "TradesUpdateDataSqls");
static_assert(CDatabaseCfg::kTextsPerSet[22] == 14, "PicturesSqls");
static_assert(CDatabaseCfg::kTextsPerSet[23] == 5, "TradeLocalSql");

// A new configuration with every built-in text, Encrypted 1 and ForceBuildUserDB 0.
CDatabaseCfg* CreateDatabaseCfg();

// The configurations folder followed by "Database.ini".
QString GetDatabaseIniPath();

// The process-wide configuration (loaded on the first call). The object is loaded once and never
// replaced, so a snapshot stays the current configuration for the whole run.
inline ref_ptr<CDatabaseCfg> GetDatabaseCfg() { return CAutoLoadConfigIni<CDatabaseCfg>::instance().Get(); }

// Reads Database.ini at start-up, right after the foundation's settings and before any thread starts,
// so that no store ever waits for the file and every store of the run sees the same texts.
void InitDatabaseCfg();
