#pragma once
// SQLite's process-wide settings, which it takes only before it starts. The file layer of the page
// transform starts SQLite (PageCodec.h) and applies them right before; any thread, once per process.
//
// A statement journal (the undo of one statement or savepoint inside a transaction) stays in memory up
// to kStatementJournalMemoryBytes, in blocks of that size, before it moves to a temporary file. A
// savepoint around one goods row of a store whose Goods table has many indexes copies some 150 KiB of
// pages: SQLite's own 64 KiB sent every such row to a temporary file, and a journal kept wholly in memory
// (temp_store = MEMORY) grows in blocks of 1 KiB, which cost a third of a bulk import.
//
// SQLite keeps no count of the memory it uses: the program never asks for it nor sets a heap limit, and
// the count takes a process-wide lock around every allocation SQLite makes, some hundred for each goods
// row a bulk import stores (a tenth of the import's time).

#include <cstdint>

inline constexpr int32_t kStatementJournalMemoryBytes = 1 << 20;

// Applies the settings unless SQLite has started already (then it keeps its own). True when applied.
bool ApplySqliteProcessSettings();
// Whether they were applied: a statement journal of up to kStatementJournalMemoryBytes stays in memory.
bool StatementJournalsStayInMemory();
