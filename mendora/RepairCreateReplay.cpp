// The replay of one schema row's CREATE in the new file under an authorizer: the file's schema is outside
// input, so each statement may create only its own row's object (see RepairRun.h). Called by the repair
// worker.

#include "mendora/RepairRun.h"

#include <cctype>
#include <cstring>

namespace repairrun {

namespace {

// What the authorizer lets a replayed CREATE do: create the one object of its own row, in main, and
// write the schema table while doing it. Everything else (ATTACH, PRAGMA, another object, a temporary
// one) is refused at compile time.
struct SAllowedCreate {
    int Action = 0;
    QByteArray Name;
};

int AuthorizeCreate(void* data, int action, const char* first, const char* second, const char* database, const char*) {
    const auto* allowed = static_cast<const SAllowedCreate*>(data);
    const bool inMain = database != nullptr && std::strcmp(database, "main") == 0;
    const auto isAllowedName = [&](const char* name) {
        return name != nullptr && sqlite3_stricmp(name, allowed->Name.constData()) == 0;
    };
    // A table's UNIQUE and PRIMARY KEY constraints make their own indexes, named by SQLite.
    if (action == SQLITE_CREATE_INDEX && allowed->Action == SQLITE_CREATE_TABLE && inMain && isAllowedName(second) &&
        first != nullptr && sqlite3_strnicmp(first, "sqlite_autoindex_", 17) == 0)
        return SQLITE_OK;
    // The first AUTOINCREMENT table makes the table of the counters.
    if (action == SQLITE_CREATE_TABLE && allowed->Action == SQLITE_CREATE_TABLE && inMain && first != nullptr &&
        sqlite3_stricmp(first, "sqlite_sequence") == 0)
        return SQLITE_OK;
    // A new index is filled at once.
    if (action == SQLITE_REINDEX)
        return allowed->Action == SQLITE_CREATE_INDEX && inMain && isAllowedName(first) ? SQLITE_OK : SQLITE_DENY;
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TRIGGER:
        return action == allowed->Action && inMain && isAllowedName(first) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return inMain && first != nullptr &&
                       (sqlite3_stricmp(first, "sqlite_master") == 0 || sqlite3_stricmp(first, "sqlite_schema") == 0)
                   ? SQLITE_OK
                   : SQLITE_DENY;
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

int CreateActionOf(const QString& type) {
    if (type == QLatin1String("table"))
        return SQLITE_CREATE_TABLE;
    if (type == QLatin1String("index"))
        return SQLITE_CREATE_INDEX;
    if (type == QLatin1String("view"))
        return SQLITE_CREATE_VIEW;
    if (type == QLatin1String("trigger"))
        return SQLITE_CREATE_TRIGGER;
    return 0;
}

bool OnlySpaceOrSemicolons(const char* tail) {
    for (; tail != nullptr && *tail != '\0'; ++tail)
        if (*tail != ';' && !std::isspace(static_cast<unsigned char>(*tail)))
            return false;
    return true;
}

}  // namespace

// Compiles the row's statement alone under the authorizer and runs it once; false when it is refused,
// holds more than one statement or fails.
bool ReplayCreate(sqlite3* target, const SSchemaRow& row) {
    SAllowedCreate allowed{CreateActionOf(row.Type), row.Name.toUtf8()};
    if (allowed.Action == 0)
        return false;
    const QByteArray sql = row.Sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    sqlite3_set_authorizer(target, AuthorizeCreate, &allowed);
    const int prepared = sqlite3_prepare_v2(target, sql.constData(), int(sql.size()), &statement, &tail);
    sqlite3_set_authorizer(target, nullptr, nullptr);
    bool made = prepared == SQLITE_OK && statement != nullptr && OnlySpaceOrSemicolons(tail);
    made = made && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return made;
}

}  // namespace repairrun
