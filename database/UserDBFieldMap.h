#pragma once
// Mapping a record to a statement by name, from one list of its fields: each field names the statement
// parameter (":" + name) it is bound to and the result column it is read from. A field whose parameter
// the statement does not declare is not bound (it stays NULL); a field whose column the row lacks keeps
// its value. Names compare exactly, letter case included.

#include "dbcommon/Sqlite3Binding.h"
#include "dbcommon/Sqlite3Blob.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace userdb {

template <class R>
using FieldMember = std::variant<int32_t R::*, int64_t R::*, double R::*, bool R::*, QString R::*,
                                 sqlite3xx::SQLite3Blob R::*>;

template <class R>
struct SMappedField {
    QString Name;
    FieldMember<R> Member;
};

template <class R>
using FieldList = std::vector<SMappedField<R>>;

// Binds one field when the statement declares its parameter (a flag as 0 or 1).
template <class R>
void BindField(const SMappedField<R>& field, const R& record, const sqlite3xx::SQLite3Statement& statement) {
    std::visit([&](auto member) { sqlite3xx::BindParamIfPresent(statement, {field.Name, &(record.*member)}); },
               field.Member);
}

// Reads one field when the row has its column (SQL NULL gives 0, the empty text or the empty blob).
template <class R>
void ReadField(const SMappedField<R>& field, R& record, const sqlite3xx::SQLite3Statement& statement) {
    std::visit(
        [&](auto member) {
            using Value = std::remove_cvref_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<Value, bool>) {
                const sqlite3xx::SQLite3Field column = statement.FieldByName(field.Name);
                if (column.IsValid())
                    record.*member = column.AsInt() != 0;
            } else {
                sqlite3xx::ReadColumnIfPresent(statement, {field.Name, &(record.*member)});
            }
        },
        field.Member);
}

template <class R>
void BindFields(const FieldList<R>& fields, const R& record, const sqlite3xx::SQLite3Statement& statement) {
    for (const SMappedField<R>& field : fields)
        BindField(field, record, statement);
}

template <class R>
void ReadFields(const FieldList<R>& fields, R& record, const sqlite3xx::SQLite3Statement& statement) {
    for (const SMappedField<R>& field : fields)
        ReadField(field, record, statement);
}

// From the current row to the end of the result: one new record per row, filled by `read`, appended to
// `list` after it was emptied.
template <class List, class Read>
void CollectRows(sqlite3xx::SQLite3Statement& statement, List& list, Read read) {
    list.clear();
    while (!statement.IsEof()) {
        typename List::value_type record{};
        read(record, statement);
        list.push_back(std::move(record));
        statement.NextRow();
    }
}

}  // namespace userdb
