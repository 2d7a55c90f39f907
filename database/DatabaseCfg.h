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

// One id per text, named <set>_<key>.
enum class EDbText {
#define SETTINGS_SECTION(set, store)
#define SETTINGS_BUILTIN_SECTION(set, store)
#define SETTINGS_SECTION_END(set)
#define SETTINGS_TEXT(set, key, text, role, fill) set##_##key,
#define SETTINGS_SHARED_INT(set, key, value)
#include "database/DatabaseCfgTable.inc"
// The end marker undefines the table's macros: it stays after the table.
#include "common/SettingsTableEnd.inc"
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
#define SETTINGS_TABLE "database/DatabaseCfgTable.inc"
#include "common/SettingsSections.inc"
#undef SETTINGS_TABLE

    static QString SettingsFileName() { return QStringLiteral("Database.ini"); }

    // Only ever loaded: the file is never written. Built-in sets keep their texts whatever the file says.
    static constexpr bool kSettingsNeverWritten = true;
    static constexpr auto SettingsSections() { return TableSections<CDatabaseCfg>(); }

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
};

QUILLMATE_SETTINGS_HOLDERS(CDatabaseCfg);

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
