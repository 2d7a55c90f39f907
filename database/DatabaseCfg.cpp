#include "database/DatabaseCfg.h"

#include "common/IniNode.h"
#include "common/SettingsBinding.h"

namespace {

// The store and the section of a text are those of its set.
#define DB_SET(set, store, section)                      \
    constexpr EDbStore kStoreOf_##set = EDbStore::store; \
    constexpr bool kInFileOf_##set = EDbSection::section == EDbSection::Section;
#define DB_SET_END(set)
#define DB_TEXT(set, key, role, fill, text)
#define DB_INT(set, key, value)
#include "database/DatabaseCfgTable.inc"
#undef DB_SET
#undef DB_SET_END
#undef DB_TEXT
#undef DB_INT

const SDbTextInfo kTextInfo[] = {
#define DB_SET(set, store, section)
#define DB_SET_END(set)
#define DB_TEXT(set, key, role, fill, text) \
    {u"" #set, u"" #key, kStoreOf_##set, EDbTextRole::role, EDbTextFill::fill, kInFileOf_##set},
#define DB_INT(set, key, value)
#include "database/DatabaseCfgTable.inc"
#undef DB_SET
#undef DB_SET_END
#undef DB_TEXT
#undef DB_INT
};
static_assert(sizeof kTextInfo / sizeof kTextInfo[0] == kDbTextCount, "one description per text");

}  // namespace

bool CDatabaseCfg::LoadIni(const QString& path, CDatabaseCfg& cfg) { return LoadSettingsFile(path, cfg); }

void CDatabaseCfg::ApplySections(const CIniNode& document, CDatabaseCfg& cfg) {
    CSettingsLoader loader(document);
    BindSettings(cfg, loader);
}

const CDatabaseCfg& CDatabaseCfg::BuiltIn() {
    static const CDatabaseCfg builtIn;
    return builtIn;
}

const QString& CDatabaseCfg::Text(EDbText id) const {
    switch (id) {
#define DB_SET(set, store, section)
#define DB_SET_END(set)
#define DB_TEXT(set, key, role, fill, text) \
    case EDbText::set##_##key:              \
        return set.key;
#define DB_INT(set, key, value)
#include "database/DatabaseCfgTable.inc"
#undef DB_SET
#undef DB_SET_END
#undef DB_TEXT
#undef DB_INT
    case EDbText::Count:
        break;
    }
    static const QString none;
    return none;
}

const SDbTextInfo& CDatabaseCfg::Info(EDbText id) {
    const int index = int(id);
    return kTextInfo[index >= 0 && index < kDbTextCount ? index : 0];
}

CDatabaseCfg* CreateDatabaseCfg() { return new CDatabaseCfg(); }

QString GetDatabaseIniPath() { return SettingsFilePath<CDatabaseCfg>(); }

void InitDatabaseCfg() { CAutoLoadConfigIni<CDatabaseCfg>::instance(); }
