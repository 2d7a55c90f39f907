#include "dbcommon/SqliteSettings.h"

#include <sqlite3.h>

#include <atomic>

namespace {

std::atomic<bool> g_applied{false};

}  // namespace

bool ApplySqliteProcessSettings() {
    if (sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, int(kStatementJournalMemoryBytes)) != SQLITE_OK)
        return false;
    g_applied.store(true, std::memory_order_release);
    return true;
}

bool StatementJournalsStayInMemory() { return g_applied.load(std::memory_order_acquire); }
