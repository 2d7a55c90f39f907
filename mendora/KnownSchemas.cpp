/*
 * Works out which tables, indexes and other objects each store should contain by building it empty
 * in memory and reading SQLite's own catalogue back. The result is a list per store file, with a
 * column count for the tables.
 */
#include "mendora/KnownSchemas.h"

#include "database/DatabaseCfg.h"
#include "database/StoreSchemas.h"

#include <sqlite3.h>

namespace {

// The store's build statements run on a database in memory, which no page transform reaches; a
// statement that fails there is left out as the stores leave it out.
SKnownStore BuildKnownStore(EDbStore store, const QString& fileName) {
    SKnownStore known{fileName, {}};
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and it must be closed too; closing
        // null does nothing.
        sqlite3_close(db);
        return known;
    }
    for (const EDbText id : StoreBuildStatements(store).Texts) {
        const QByteArray sql = CDatabaseCfg::BuiltIn().Text(id).toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* list = nullptr;
    // Indexes that SQLite makes by itself for a UNIQUE or PRIMARY KEY constraint have no SQL text,
    // so this condition leaves them out.
    if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL", -1, &list,
                           nullptr) == SQLITE_OK) {
        const auto text = [list](int column) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, column)),
                                     sqlite3_column_bytes(list, column));
        };
        while (sqlite3_step(list) == SQLITE_ROW)
            known.Objects.push_back({text(0), text(1), text(2), text(3), 0});
    }
    sqlite3_finalize(list);
    for (SKnownObject& object : known.Objects) {
        if (object.Type != QLatin1String("table"))
            continue;
        sqlite3_stmt* columns = nullptr;
        const QByteArray name = object.Name.toUtf8();
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM pragma_table_info(?)", -1, &columns, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(columns, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(columns) == SQLITE_ROW)
                object.Columns = sqlite3_column_int(columns, 0);
        }
        sqlite3_finalize(columns);
    }
    sqlite3_close(db);
    return known;
}

}  // namespace

const std::vector<SKnownStore>& KnownStoreSchemas() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A store that could not be opened stays in the list with no objects.
    static const std::vector<SKnownStore> stores{
        BuildKnownStore(EDbStore::Goods, QStringLiteral("User4.db")),
        BuildKnownStore(EDbStore::Trade, QStringLiteral("Trade.db")),
        BuildKnownStore(EDbStore::Pictures, QStringLiteral("Pictures.db")),
        BuildKnownStore(EDbStore::Common, QStringLiteral("Common.db")),
    };
    return stores;
}
