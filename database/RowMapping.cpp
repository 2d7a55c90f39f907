/*
 * Finds result columns by name and moves text and blob values from the current SQLite row into
 * record members, or empties those members. FindColumn supplies the index that ReadAt is later
 * given.
 */
#include "database/RowMapping.h"

#include <sqlite3.h>

namespace rowmap {

int32_t FindColumn(const sqlite3xx::SQLite3Statement& statement, const QString& name, EColumnMatch match) {
    const int32_t exact = statement.FindColumnIndex(name);
    // Without a handle there is nothing to scan, so the failed exact result goes back as it is.
    if (exact >= 0 || match == EColumnMatch::Exact || !statement.get())
        return exact;
    sqlite3_stmt* raw = statement.get()->Statement();
    const int count = statement.GetColumnCount();
    for (int index = 0; index < count; ++index) {
        const auto* columnName = static_cast<const char16_t*>(sqlite3_column_name16(raw, index));
        if (columnName && QString::fromUtf16(columnName).compare(name, Qt::CaseInsensitive) == 0)
            return index;
    }
    return -1;
}

namespace detail {

void ReadAt(sqlite3_stmt* row, int32_t index, QString& value) {
    // The text is fetched before its size: this call converts the value to UTF-16, and the byte
    // count below then describes that form. 10 bytes make 5 char16_t units.
    const void* text = sqlite3_column_text16(row, index);
    value = text ? QString::fromUtf16(static_cast<const char16_t*>(text),
                                      sqlite3_column_bytes16(row, index) / qsizetype(sizeof(char16_t)))
                 : QString();
}

void ReadAt(sqlite3_stmt* row, int32_t index, sqlite3xx::SQLite3Blob& value) {
    const void* data = sqlite3_column_blob(row, index);
    const int bytes = sqlite3_column_bytes(row, index);
    // Assigning the borrowed bytes copies them into the record's own buffer.
    value = data && bytes > 0 ? sqlite3xx::SQLite3Blob(data, bytes, false) : sqlite3xx::SQLite3Blob();
}

void SetZero(QString& value) { value = QString(); }

void SetZero(sqlite3xx::SQLite3Blob& value) { value = sqlite3xx::SQLite3Blob(); }

}  // namespace detail

}  // namespace rowmap
