#pragma once
// The stores' one mapping between a record and a statement row: a table of the record's fields, each the
// name of its column and the record member it is kept in. From that one table
//  - Bind puts every field into the parameter ":" + name when the statement declares it (the others stay
//    NULL), finding the parameters once per table and statement (a batch binds every row with the same
//    table), its texts copied or, for a caller that binds rows by the thousand, read in place;
//    BindRequired binds every field and raises the type's binding error for a parameter the statement
//    lacks;
//  - a CRowReader finds the column of each field once per statement and then reads every row by index;
//    Read does the same for a single row;
//  - ColumnBinders gives, per column name, the binder of that one field for the update of chosen columns
//    (the fields the table marks as settable that way);
//  - Count, Names and Pick (a table of some of the fields) describe and narrow the table;
//  - BoundDifferences names the fields a statement binds that two records hold differently: what binding
//    one of them instead of the other would change (a writer that stores only what changed).
// A CColumn reads a single column the same way (found once, read by index): a row id beside a record.
// A flag (bool) is bound as 0 or 1 and read as "not 0". Fields are visited in table order.
//
// How a reader finds a field's column and what it does when there is none is its SReadRule: by default
// the exact name, and a field without a column keeps its value. Some results come from statements whose
// spelling differs from the table's declared column (SQLite names a plain column reference after the
// declared column) or lack columns of the record; those read with EColumnMatch::AnyCase and
// EMissingColumn::Zero, which is what a read of a single column by name gives.

#include "dbcommon/Sqlite3BindValue.h"
#include "dbcommon/Sqlite3Binding.h"
#include "dbcommon/Sqlite3Blob.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace rowmap {

template <class R>
using FieldMember =
    std::variant<int32_t R::*, int64_t R::*, double R::*, bool R::*, QString R::*, sqlite3xx::SQLite3Blob R::*>;

template <class R>
struct SField {
    QString Name;  // the column, and the parameter without its ":"
    FieldMember<R> Member;
    bool ColumnBinder = true;  // the update of chosen columns may set this column
};

enum class EColumnMatch {
    Exact,    // the column spelled exactly so (case included); of two such columns the first
    AnyCase,  // that one, else the first whose name matches without regard to letter case
};

enum class EMissingColumn {
    Keep,  // a field without a column keeps its value
    Zero,  // a field without a column becomes 0, the empty text or the empty blob
};

struct SReadRule {
    EColumnMatch Match = EColumnMatch::Exact;
    EMissingColumn Missing = EMissingColumn::Keep;
};

// How Bind hands the record's texts to SQLite.
enum class ETextBinding {
    Copied,   // SQLite copies every text
    InPlace,  // SQLite reads them in the record: the caller keeps the record alive and unchanged until it
              // has run the statement and cleared its bindings
};

// The read of the single columns the goods store looks up by name: any letter case, 0 when missing.
inline constexpr SReadRule kByAnyCaseOrZero{EColumnMatch::AnyCase, EMissingColumn::Zero};

// The 0-based index of the result column for `name` under the rule, -1 when there is none.
int32_t FindColumn(const sqlite3xx::SQLite3Statement& statement, const QString& name, EColumnMatch match);

// The value of the current row's column `index` (a valid column of the statement). A NULL text reads as
// the empty text, a NULL or empty blob as the empty blob; a blob is copied into an own buffer. The
// numbers are inline: they are what every row of a result costs.
namespace detail {
inline void ReadAt(sqlite3_stmt* row, int32_t index, int32_t& value) { value = sqlite3_column_int(row, index); }
inline void ReadAt(sqlite3_stmt* row, int32_t index, int64_t& value) { value = sqlite3_column_int64(row, index); }
inline void ReadAt(sqlite3_stmt* row, int32_t index, double& value) { value = sqlite3_column_double(row, index); }
inline void ReadAt(sqlite3_stmt* row, int32_t index, bool& value) { value = sqlite3_column_int(row, index) != 0; }
void ReadAt(sqlite3_stmt* row, int32_t index, QString& value);
void ReadAt(sqlite3_stmt* row, int32_t index, sqlite3xx::SQLite3Blob& value);

// 0, the empty text, the empty blob.
void SetZero(QString& value);
void SetZero(sqlite3xx::SQLite3Blob& value);
template <class T>
void SetZero(T& value) {
    static_assert(std::is_arithmetic_v<T>);
    value = T();
}

// Binds through the parameter's name: raises the type's binding error when the statement lacks it.
template <class R>
void BindRequiredField(const SField<R>& field, const R& record, const sqlite3xx::SQLite3Statement& statement) {
    std::visit(
        [&](auto member) {
            using Value = std::remove_cvref_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<Value, bool>)
                statement.ParamByName(field.Name).BindInt(record.*member ? 1 : 0);
            else
                sqlite3xx::BindParamByName(statement, {field.Name, &(record.*member)});
        },
        field.Member);
}

// Binds one value at a parameter index the caller found; a flag as 0 or 1.
inline void BindAt(sqlite3xx::SQLite3StatementHandle& handle, int32_t index, bool value) {
    sqlite3xx::detail::BindValue(handle, index, int32_t(value ? 1 : 0));
}
template <class T>
void BindAt(sqlite3xx::SQLite3StatementHandle& handle, int32_t index, const T& value) {
    sqlite3xx::detail::BindValue(handle, index, value);
}

// Whether two values of a field are the same: what a bind of either would store alike.
template <class T>
bool SameValue(const T& a, const T& b) {
    return a == b;
}
inline bool SameValue(const sqlite3xx::SQLite3Blob& a, const sqlite3xx::SQLite3Blob& b) {
    return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), std::size_t(a.Size())) == 0);
}

// A number no other field table has had in this process (never 0).
inline uint64_t NextFieldTableId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

// Binds one field of a record to the parameter named like its column; a statement without that
// parameter raises the type's binding error.
template <class R>
class CColumnBinder {
public:
    explicit CColumnBinder(SField<R> field) : m_field(std::move(field)) {}

    void operator()(const sqlite3xx::SQLite3Statement& statement, const R& record) const {
        detail::BindRequiredField(m_field, record, statement);
    }
    const QString& Name() const { return m_field.Name; }

private:
    SField<R> m_field;
};

template <class R>
class CFieldTable {
public:
    CFieldTable(std::initializer_list<SField<R>> fields) : m_fields(fields) {}
    explicit CFieldTable(std::vector<SField<R>> fields) : m_fields(std::move(fields)) {}

    int32_t Count() const { return int32_t(m_fields.size()); }
    const std::vector<SField<R>>& Fields() const { return m_fields; }

    // The column names in table order.
    QStringList Names() const {
        QStringList names;
        for (const SField<R>& field : m_fields)
            names << field.Name;
        return names;
    }

    // The fields of those names, in that order. Every name must be one of the table's: the lists are
    // fixed in the code, and a misspelt one stops the program at its first use.
    CFieldTable Pick(const QStringList& names) const {
        std::vector<SField<R>> picked;
        for (const QString& name : names) {
            const SField<R>* field = Find(name);
            if (!field)
                qFatal("rowmap::CFieldTable::Pick: no field %s", qPrintable(name));
            picked.push_back(*field);
        }
        return CFieldTable(std::move(picked));
    }

    // The field of that name (exact), or null.
    const SField<R>* Find(const QString& name) const {
        for (const SField<R>& field : m_fields) {
            if (field.Name == name)
                return &field;
        }
        return nullptr;
    }

    // Every field whose parameter the statement declares.
    void Bind(const R& record, const sqlite3xx::SQLite3Statement& statement,
              ETextBinding texts = ETextBinding::Copied) const {
        sqlite3xx::SQLite3StatementHandle* handle = statement.get();
        if (!handle)
            return;
        const std::vector<int32_t>* indexes = &ParameterIndexes(*handle);
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const int32_t index = (*indexes)[i];
            if (index < 1)
                continue;
            std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record.*member)>, QString>) {
                        if (texts == ETextBinding::InPlace) {
                            sqlite3xx::detail::BindValueInPlace(*handle, index, record.*member);
                            return;
                        }
                    }
                    detail::BindAt(*handle, index, record.*member);
                },
                m_fields[i].Member);
        }
    }

    // The names of the fields whose parameter the statement declares and whose values differ between the
    // two records, in table order: empty when Bind of either would give the statement the same values.
    QStringList BoundDifferences(const R& a, const R& b, const sqlite3xx::SQLite3Statement& statement) const {
        QStringList differing;
        sqlite3xx::SQLite3StatementHandle* handle = statement.get();
        if (!handle)
            return differing;
        const std::vector<int32_t>& indexes = ParameterIndexes(*handle);
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (indexes[i] < 1)
                continue;
            const bool same =
                std::visit([&](auto member) { return detail::SameValue(a.*member, b.*member); }, m_fields[i].Member);
            if (!same)
                differing << m_fields[i].Name;
        }
        return differing;
    }

    // Every field, through its parameter's name: a parameter the statement lacks raises the binding error.
    void BindRequired(const R& record, const sqlite3xx::SQLite3Statement& statement) const {
        for (const SField<R>& field : m_fields)
            detail::BindRequiredField(field, record, statement);
    }

    // The current row into the record, its columns looked up for this row only.
    void Read(R& record, const sqlite3xx::SQLite3Statement& statement, SReadRule rule = {}) const;

    // The result column of each field under the match (-1 where there is none), in table order. Looked
    // up when this table last read the statement with another match, or never, or SQLite compiled it
    // anew; otherwise taken from the statement, so a kept statement read through this table at every
    // call finds its columns once. Valid until the statement is next read through another table;
    // `scratch` holds them for a statement without a handle.
    const std::vector<int32_t>& ColumnIndexes(const sqlite3xx::SQLite3Statement& statement, EColumnMatch match,
                                              std::vector<int32_t>& scratch) const {
        sqlite3xx::SQLite3StatementHandle* handle = statement.get();
        // One number per table and match: the table's own number doubled, plus one for any letter case.
        const uint64_t listId = m_id * 2 + (match == EColumnMatch::AnyCase ? 1 : 0);
        if (handle) {
            if (const std::vector<int32_t>* remembered = handle->RememberedColumnIndexes(listId))
                return *remembered;
        }
        scratch.clear();
        scratch.reserve(m_fields.size());
        for (const SField<R>& field : m_fields)
            scratch.push_back(FindColumn(statement, field.Name, match));
        return handle ? handle->RememberColumnIndexes(listId, std::move(scratch)) : scratch;
    }

    // Column name -> binder of that field, for every field marked as settable by the update of chosen
    // columns.
    std::map<QString, CColumnBinder<R>> ColumnBinders() const {
        std::map<QString, CColumnBinder<R>> binders;
        for (const SField<R>& field : m_fields) {
            if (field.ColumnBinder)
                binders.emplace(field.Name, CColumnBinder<R>(field));
        }
        return binders;
    }

private:
    // The parameter index of each field (0 where the statement lacks it), looked up once per statement
    // and table (see SQLite3StatementHandle::RememberedParameterIndexes).
    const std::vector<int32_t>& ParameterIndexes(sqlite3xx::SQLite3StatementHandle& handle) const {
        if (const std::vector<int32_t>* indexes = handle.RememberedParameterIndexes(m_id))
            return *indexes;
        std::vector<int32_t> found;
        found.reserve(m_fields.size());
        for (const SField<R>& field : m_fields)
            found.push_back(handle.ParameterIndex(field.Name));
        return handle.RememberParameterIndexes(m_id, std::move(found));
    }

    std::vector<SField<R>> m_fields;
    // Stands for these fields for good: a copy has the same fields and keeps it, a new table gets its own.
    uint64_t m_id = detail::NextFieldTableId();
};

// Reads records from the rows of one statement: the column of each field is found when the reader is
// made (once per kept statement and table, see CFieldTable::ColumnIndexes), and every row is then read
// by index. Made after the statement is prepared; valid while the statement and the table live.
template <class R>
class CRowReader {
public:
    CRowReader(const CFieldTable<R>& table, const sqlite3xx::SQLite3Statement& statement, SReadRule rule = {}) {
        const bool zeroMissing = rule.Missing == EMissingColumn::Zero;
        std::vector<int32_t> scratch;
        const std::vector<int32_t>& indexes = table.ColumnIndexes(statement, rule.Match, scratch);
        const std::vector<SField<R>>& fields = table.Fields();
        m_columns.reserve(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (indexes[i] >= 0 || zeroMissing)
                m_columns.push_back({&fields[i].Member, indexes[i]});
        }
    }

    // The current row into the record.
    void Read(const sqlite3xx::SQLite3Statement& statement, R& record) const {
        sqlite3_stmt* row = statement.get() ? statement.get()->Statement() : nullptr;
        for (const SColumn& column : m_columns) {
            std::visit(
                [&](auto member) {
                    if (column.Index >= 0)
                        detail::ReadAt(row, column.Index, record.*member);
                    else
                        detail::SetZero(record.*member);
                },
                *column.Member);
        }
    }

private:
    // A field the reader reads, or zeroes when its index is -1.
    struct SColumn {
        const FieldMember<R>* Member;
        int32_t Index;
    };
    std::vector<SColumn> m_columns;
};

// One result column found once per statement and read from each row by index, by the rules of the
// table reads: the single values that travel beside a record (a row id) or alone. Without the column
// every read gives 0 or the empty text.
class CColumn {
public:
    CColumn(const sqlite3xx::SQLite3Statement& statement, const QString& name, EColumnMatch match = EColumnMatch::Exact)
        : m_index(FindColumn(statement, name, match)) {}

    bool Exists() const { return m_index >= 0; }

    template <class T>
    T Value(const sqlite3xx::SQLite3Statement& statement) const {
        T value{};
        if (m_index >= 0 && statement.get())
            detail::ReadAt(statement.get()->Statement(), m_index, value);
        return value;
    }

private:
    int32_t m_index;
};

template <class R>
void CFieldTable<R>::Read(R& record, const sqlite3xx::SQLite3Statement& statement, SReadRule rule) const {
    CRowReader<R>(*this, statement, rule).Read(statement, record);
}

// From the current row to the end of the result: each row read into a new record, which `use` gets.
template <class R, class Use>
void ForEachRecord(const CFieldTable<R>& table, sqlite3xx::SQLite3Statement& statement, SReadRule rule, Use use) {
    const CRowReader<R> reader(table, statement, rule);
    while (!statement.IsEof()) {
        R record{};
        reader.Read(statement, record);
        use(record);
        statement.NextRow();
    }
}

// Empties the list, then appends one new record per row from the current one to the end.
template <class R>
void CollectRecords(const CFieldTable<R>& table, sqlite3xx::SQLite3Statement& statement, std::vector<R>& list,
                    SReadRule rule = {}) {
    list.clear();
    ForEachRecord(table, statement, rule, [&](R& record) { list.push_back(std::move(record)); });
}

// Calls visit(name, value) for each field of the record in table order; `value` is the member itself
// (const when the record is).
template <class R, class Record, class Visit>
void VisitFields(const CFieldTable<R>& table, Record& record, Visit visit) {
    static_assert(std::is_same_v<std::remove_const_t<Record>, R>);
    for (const SField<R>& field : table.Fields())
        std::visit([&](auto member) { visit(field.Name, record.*member); }, field.Member);
}

}  // namespace rowmap
