#pragma once
// What a repair by Mendora that stopped in the middle of putting the repaired file in place leaves, as
// both programs see it. Mendora gives the damaged store a second name as its backup (Backup_<name>.db or
// Backup_<name>.<n>.db beside it, mendora/RepairSwap.h) before the repaired file takes the store's path:
// until then the store and its backup are one file, its journal may already sit beside the backup, and a
// program that opened the store would write into the backup, or read the store without its journal.
// Mendora finishes such a repair when run again; the main program must not open the store meanwhile. Any
// thread; nothing here is kept.

#include <QString>

// Whether the store at `storePath` is in that state: the file at its path is also one of its backups.
bool IsRepairSwapUnfinished(const QString& storePath);

// What the main program says when a store of the member is in that state, and the code of the exception
// that tells it (common/XException.h).
extern const char16_t kRepairInterruptedText[];
inline constexpr char kRepairInterruptedCode[] = "APPERR_REPAIR_INTERRUPTED";
