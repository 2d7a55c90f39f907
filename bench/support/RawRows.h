#pragma once
// The raw C API baselines of the list benchmarks read a page as the lists do: every text into a QString,
// every number as its type.

#include <QString>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

// Steps the statement to its end reading every column, then finalizes it.
inline void ReadRawRows(sqlite3_stmt* statement) {
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(statement, c));
                break;
            default: {
                const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, c));
                QString value = text ? QString::fromUtf16(text, sqlite3_column_bytes16(statement, c) / 2) : QString();
                benchmark::DoNotOptimize(value);
                break;
            }
            }
        }
    }
    sqlite3_finalize(statement);
}
