#include "dbcommon/SqliteSettings.h"

#include <sqlite3.h>

#include <atomic>

namespace {

std::atomic<bool> g_applied{false};

}  // namespace

bool ApplySqliteProcessSettings() {
    // Both are taken only before SQLite starts: when the first is refused, so is the second.
    if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK ||
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, int(kStatementJournalMemoryBytes)) != SQLITE_OK)
        return false;
    g_applied.store(true, std::memory_order_release);
    return true;
}

bool StatementJournalsStayInMemory() { return g_applied.load(std::memory_order_acquire); }
