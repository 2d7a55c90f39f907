#include "dbcommon/Sqlite3Handles.h"

#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Failure.h"

#include "common/StoreFault.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace sqlite3xx {

namespace {

// A terminated UTF-16 copy for the calls that take no length. (QString::utf16() terminates the text it
// is called on by reallocating it, which would turn a caller's null text into an empty one.)
QString Terminated(const QString& text) {
    QString copy = text;
    copy.utf16();
    return copy;
}

const char16_t* Utf16(const QString& text) { return reinterpret_cast<const char16_t*>(text.constData()); }

// The system's codes of a file system with no block (or no quota) left.
bool IsNoSpaceErrno(int code) { return code == ENOSPC || code == EDQUOT; }

}  // namespace

// A damaged file and a full disk are told in the seller's words (common/StoreFault.h), by which every
// caller also tells them apart. SQLite names a page whose checksum failed (dbcommon/PageCodec.h) only as a
// disk I/O error, a malformed page as "malformed", a file without a database header as "not a database":
// to the seller each is a damaged store that Mendora repairs.
QString FailureMessage(sqlite3* db, int resultCode) {
    const int primary = resultCode & 0xFF;
    // The connection's extended code where it is the same failure: a checksum's is only there.
    const int extended =
        db && (sqlite3_extended_errcode(db) & 0xFF) == primary ? sqlite3_extended_errcode(db) : resultCode;
    if (extended == SQLITE_IOERR_DATA || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return QString::fromUtf16(kDamagedStoreText);
    // SQLite names a full disk SQLITE_FULL only where a write failed; where the file the write needed could
    // not be made (a journal opened anew) it says "unable to open", and the system's own code tells.
    if (primary == SQLITE_FULL ||
        (db && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && IsNoSpaceErrno(sqlite3_system_errno(db))))
        return QString::fromUtf16(kStoreDiskFullText);
    if (!db)
        return QString::fromUtf8(sqlite3_errstr(resultCode));
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
}

// ---- SQLite3DatabaseHandle ----

SQLite3DatabaseHandle::~SQLite3DatabaseHandle() { Release(); }

void SQLite3DatabaseHandle::FinalizeKept() {
    for (const auto& [text, statement] : m_kept)
        sqlite3_finalize(statement);
    m_kept.clear();
}

void SQLite3DatabaseHandle::Release() {
    FinalizeKept();
    if (!m_db)
        return;
    // close_v2 never fails for statements still alive: it closes once the last one is finalized. Until
    // then the connection must not call back into this object, which is going.
    sqlite3_busy_handler(m_db, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int SQLite3DatabaseHandle::Open16(const QString& path) {
    Release();
    // Every file is opened through the page transform's file layer, so switching the transform later
    // reaches connections already open.
    EnsurePageCodecLayer();
    const QString name = Terminated(path);
    const int result = sqlite3_open16(name.utf16(), &m_db);
    if (result == SQLITE_OK)
        PrepareNewFileSeals(m_db);
    return result;
}

int SQLite3DatabaseHandle::Open(const QByteArray& path) {
    Release();
    EnsurePageCodecLayer();
    const int result = sqlite3_open(path.constData(), &m_db);
    if (result == SQLITE_OK)
        PrepareNewFileSeals(m_db);
    return result;
}

int SQLite3DatabaseHandle::Close() {
    // The kept statements are this object's own: they never keep the connection from closing.
    FinalizeKept();
    const int result = sqlite3_close(m_db);
    if (result == SQLITE_OK)
        m_db = nullptr;
    return result;
}

int SQLite3DatabaseHandle::Exec16(const QString& sql) {
    if (!m_db)
        return SQLITE_MISUSE;
    const char16_t* next = Utf16(sql);
    const char16_t* const end = next + sql.size();
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const void* tail = nullptr;
        int result = sqlite3_prepare16_v2(m_db, next, int((end - next) * sizeof(char16_t)), &statement, &tail);
        if (result != SQLITE_OK)
            return result;
        next = tail ? static_cast<const char16_t*>(tail) : end;
        if (!statement)  // only blanks or comments were left
            continue;
        do
            result = sqlite3_step(statement);
        while (result == SQLITE_ROW);
        sqlite3_finalize(statement);
        if (result != SQLITE_DONE)
            return result;
    }
    return SQLITE_OK;
}

int SQLite3DatabaseHandle::ExecKept16(const QString& sql) {
    // Transaction control uses a handful of texts; anything past that is no such text.
    constexpr size_t kMostKept = 12;
    if (!m_db)
        return SQLITE_MISUSE;
    sqlite3_stmt* statement = nullptr;
    for (const auto& [text, kept] : m_kept) {
        if (text == sql) {
            statement = kept;
            break;
        }
    }
    if (!statement) {
        if (m_kept.size() >= kMostKept)
            return Exec16(sql);
        const void* tail = nullptr;
        const int result = sqlite3_prepare16_v3(m_db, Utf16(sql), int(sql.size() * sizeof(char16_t)),
                                                SQLITE_PREPARE_PERSISTENT, &statement, &tail);
        if (result != SQLITE_OK)
            return result;
        if (!statement)  // only blanks or comments
            return SQLITE_OK;
        m_kept.emplace_back(sql, statement);
    }
    int result = SQLITE_OK;
    do
        result = sqlite3_step(statement);
    while (result == SQLITE_ROW);
    // Reset at once: a kept statement never stays pending, whatever the step gave.
    sqlite3_reset(statement);
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

int SQLite3DatabaseHandle::Prepare16(const QString& sql, sqlite3_stmt** statement) {
    *statement = nullptr;
    if (!m_db)
        return SQLITE_MISUSE;
    // Only the first statement of the text is compiled.
    return sqlite3_prepare16_v2(m_db, Utf16(sql), int(sql.size() * sizeof(char16_t)), statement, nullptr);
}

QString SQLite3DatabaseHandle::ErrorMessage(int resultCode) const { return FailureMessage(m_db, resultCode); }

int32_t SQLite3DatabaseHandle::Changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

int SQLite3DatabaseHandle::CreateCollation16(const QString& name, int textEncoding, void* context,
                                             int (*compare)(void*, int, const void*, int, const void*)) {
    if (!m_db)
        return SQLITE_MISUSE;
    const QString terminated = Terminated(name);
    return sqlite3_create_collation16(m_db, terminated.utf16(), textEncoding, context, compare);
}

int SQLite3DatabaseHandle::SetBusyHandler(int32_t retryCount, int32_t sleepMs) {
    m_busyRetryCount = retryCount;
    m_busySleepMs = sleepMs;
    const bool install = retryCount != 0 && sleepMs != 0;
    if (!m_db)
        return SQLITE_MISUSE;
    return sqlite3_busy_handler(m_db, install ? &SQLite3DatabaseHandle::BusyHandler : nullptr,
                                install ? this : nullptr);
}

int32_t SQLite3DatabaseHandle::BusySleepFor(int priorCalls, int32_t retryCount, int32_t sleepMs) {
    if (retryCount <= 0 || sleepMs <= 0)
        return 0;
    const int64_t budget = int64_t(retryCount) * sleepMs;
    // What the calls before this one slept: 1, 2, 4 ... ms up to the set sleep, then the set sleep.
    int64_t slept = 0;
    int64_t step = 1;
    int calls = 0;
    while (calls < priorCalls && step < sleepMs) {
        slept += step;
        step *= 2;
        ++calls;
    }
    step = std::min<int64_t>(step, sleepMs);
    slept += int64_t(priorCalls - calls) * step;
    if (slept >= budget)
        return 0;
    return int32_t(std::min(step, budget - slept));
}

int SQLite3DatabaseHandle::BusyHandler(void* handle, int priorCalls) {
    const auto* self = static_cast<const SQLite3DatabaseHandle*>(handle);
    const int32_t sleep = BusySleepFor(priorCalls, self->m_busyRetryCount, self->m_busySleepMs);
    if (sleep <= 0)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
    return 1;
}

// ---- SQLite3StatementHandle ----

int SQLite3StatementHandle::Step() {
    const int result = sqlite3_step(m_statement);
    m_lastStepFailed = IsSqliteFailure(result);
    return result;
}

int SQLite3StatementHandle::Reset() {
    const int result = sqlite3_reset(m_statement);
    // sqlite3_reset reports the failure of the step before it again, although the reset itself worked;
    // that failure was raised when it happened, and raising it once more would fail the next, sound use.
    const bool echo = std::exchange(m_lastStepFailed, false);
    return echo ? SQLITE_OK : result;
}

int32_t SQLite3StatementHandle::ParameterIndex(const QString& name) {
    if (!m_statement)
        return 0;
    const QChar first = name.isEmpty() ? QChar() : name.front();
    if (first == u'$') {  // not among the ":" names: SQLite looks it up
        const QByteArray utf8 = name.toUtf8();
        return sqlite3_bind_parameter_index(m_statement, utf8.constData());
    }
    if (!m_parametersMapped) {
        const int count = sqlite3_bind_parameter_count(m_statement);
        for (int i = 1; i <= count; ++i) {
            const char* parameter = sqlite3_bind_parameter_name(m_statement, i);
            if (!parameter || parameter[0] != ':')
                continue;
            const QString bare = QString::fromUtf8(parameter + 1);
            const size_t position = m_colonParameters.size();
            m_colonParameters.push_back({bare, i});
            // Both spellings a caller may use, so that a lookup needs neither a copy nor a cut of the name.
            m_colonPositions.insert(bare, position);
            m_colonPositions.insert(QString::fromUtf8(parameter), position);
        }
        m_parametersMapped = true;
    }
    const size_t count = m_colonParameters.size();
    if (count == 0)
        return 0;
    const QStringView key = first == u':' ? QStringView(name).mid(1) : QStringView(name);
    const SNamedParameter& guess = m_colonParameters[m_nextGuess % count];
    if (guess.name == key) {
        m_nextGuess = m_nextGuess % count + 1;
        return guess.index;
    }
    const auto found = m_colonPositions.constFind(name);
    if (found == m_colonPositions.constEnd())
        return 0;
    m_nextGuess = found.value() + 1;
    return m_colonParameters[found.value()].index;
}

int32_t SQLite3StatementHandle::ColumnIndex(const QString& name) {
    if (!m_statement)
        return -1;
    const int compiled = sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (compiled != m_columnsCompiled) {
        m_columns.clear();
        const int count = sqlite3_column_count(m_statement);
        for (int i = 0; i < count; ++i) {
            const void* columnName = sqlite3_column_name16(m_statement, i);
            if (columnName)  // emplace keeps the first index of a name that occurs twice
                m_columns.emplace(QString::fromUtf16(static_cast<const char16_t*>(columnName)), i);
        }
        m_columnsCompiled = compiled;
    }
    const auto found = m_columns.find(name);
    return found == m_columns.end() ? -1 : found->second;
}

const std::vector<int32_t>* SQLite3StatementHandle::RememberedColumnIndexes(uint64_t listId) const {
    if (!m_statement || listId == 0 || listId != m_rememberedColumnListId)
        return nullptr;
    const int compiled = sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_REPREPARE, 0);
    return compiled == m_rememberedColumnsCompiled ? &m_rememberedColumns : nullptr;
}

const std::vector<int32_t>& SQLite3StatementHandle::RememberColumnIndexes(uint64_t listId,
                                                                          std::vector<int32_t> indexes) {
    m_rememberedColumnListId = listId;
    m_rememberedColumnsCompiled = m_statement ? sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_REPREPARE, 0) : -1;
    m_rememberedColumns = std::move(indexes);
    return m_rememberedColumns;
}

QString SQLite3StatementHandle::ParameterName(int32_t index) const {
    const char* name = m_statement ? sqlite3_bind_parameter_name(m_statement, index) : nullptr;
    return name ? QString::fromUtf8(name) : QStringLiteral("");
}

QString SQLite3StatementHandle::ErrorMessage(int resultCode) const {
    return FailureMessage(m_statement ? Connection() : nullptr, resultCode);
}

}  // namespace sqlite3xx
