#include "database/NewStoreFile.h"

#include "database/SendJournal.h"
#include "database/UserDB.h"

#include "common/XException.h"
#include "dbcommon/PageChecksum.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Errors.h"
#include "platform/DurableRename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

using sqlite3xx::SQLite3Database;

namespace {

void RemoveWithJournals(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

[[noreturn]] void RaiseNotMade(int line, const QString& path, const QString& why) {
    sqlite3xx::detail::RaiseDbError(line, u"DBERR_DATABASE_OPEN", &error_msgs_detail::SDatabase::OpenDBFile, why,
                                    {sqlite3xx::detail::TextArg(path), SQLITE_CANTOPEN});
}

// The rewrite of an old store skipped for want of room, told once per file and run: the store opens as
// it is, and every opening tries again.
void TellRewriteSkippedOnce(const QString& path) {
    static std::mutex lock;
    static std::set<QString> told;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!told.insert(path).second)
            return;
    }
    CUserDB::TellError(
        QStringLiteral("磁盘空间不足，数据库文件 %1 未能改写为带校验和的格式（需要与该文件大小相当的空间），"
                       "已按原格式打开。腾出空间后，下次登录时会再次改写。")
            .arg(QDir::toNativeSeparators(path)));
}

}  // namespace

QString NewStoreFilePath(const QString& path) { return path + QStringLiteral("-new"); }

bool IsNewStoreFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists())
        return true;
    if (!file.isFile())
        return false;
    if (file.size() == 0)
        return true;
    try {
        // Opening plays back a journal a cut transaction left, as every opening of the store does: a first
        // creation that was cut comes back to the empty file it started from.
        SQLite3Database database(path);
        const int64_t objects =
            database.Query(QStringLiteral("SELECT count(*) FROM sqlite_master")).FieldAt(0).AsInt64();
        if (objects != 0)
            return false;
        // No schema and no page beyond the first: nothing could hold a row. A longer file whose first page
        // names nothing lost its schema and goes to the repair, whatever its header says of its length.
        const int64_t pageSize = database.Query(QStringLiteral("PRAGMA page_size")).FieldAt(0).AsInt64();
        return QFileInfo(path).size() <= pageSize;
    } catch (const CXException&) {
        return false;  // not readable as a database: the store's opening reports it
    }
}

void CreateStoreFile(const QString& path, const std::function<void(SQLite3Database&)>& build) {
    const QString made = NewStoreFilePath(path);
    RemoveWithJournals(made);
    try {
        SQLite3Database database(made);
        // The file is thrown away whole if anything fails before it is in place: no journal file is
        // needed, and none is left to be played back onto another file. The commit syncs the pages.
        database.Exec(QStringLiteral("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = FULL;"));
        build(database);
        database.Close();
    } catch (const CXException&) {
        RemoveWithJournals(made);
        throw;
    }
    // A journal beside the place belongs to the file that was there (none, or one without a schema): it
    // must never be played back onto the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    if (!platform::DurableRename(made, path)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        RemoveWithJournals(made);
        RaiseNotMade(__LINE__, path, why);
    }
}

EOldStoreRewrite SealOldStoreFile(const QString& path) {
    const QString made = NewStoreFilePath(path);
    RemoveWithJournals(made);
    try {
        // Opening plays back a journal a cut transaction left, as every opening of the store does.
        SQLite3Database store(path);
        sqlite3* connection = store.get()->Connection();
        // A file sealed in an older checksum form is rewritten into the one written now, once.
        if (PagesCarryChecksums(connection) && !PagesCarryOlderChecksums(connection))
            return EOldStoreRewrite::NotNeeded;
        // The file VACUUM INTO makes takes the reserve this connection asks for.
        int reserve = kPageChecksumBytes;
        sqlite3_file_control(connection, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
        sqlite3_stmt* vacuum = nullptr;
        const QByteArray target = QFile::encodeName(made);
        int result = sqlite3_prepare_v2(connection, "VACUUM INTO ?1", -1, &vacuum, nullptr);
        if (result == SQLITE_OK) {
            sqlite3_bind_text(vacuum, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
            result = sqlite3_step(vacuum);
        }
        sqlite3_finalize(vacuum);
        // A full disk shows as SQLite's own code where a write failed, as the system's where the copy could
        // not even be made.
        const int systemCode = sqlite3_system_errno(connection);
        const bool noRoom = (result & 0xFF) == SQLITE_FULL || systemCode == ENOSPC || systemCode == EDQUOT;
        store.Close();
        if (result != SQLITE_DONE) {
            RemoveWithJournals(made);
            if (!noRoom)
                return EOldStoreRewrite::Unreadable;
            TellRewriteSkippedOnce(path);
            return EOldStoreRewrite::NoRoom;
        }
    } catch (const CXException&) {
        RemoveWithJournals(made);
        return EOldStoreRewrite::Unreadable;  // not readable as a database: the store's opening reports it
    }
    // The store was closed with no transaction open: a journal beside it holds nothing to play back, and
    // must not be played back onto the new file.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    if (!platform::DurableRename(made, path)) {
        const bool noRoom = errno == ENOSPC || errno == EDQUOT;
        RemoveWithJournals(made);
        if (!noRoom)
            return EOldStoreRewrite::Unreadable;
        TellRewriteSkippedOnce(path);
        return EOldStoreRewrite::NoRoom;
    }
    return EOldStoreRewrite::Rewritten;
}

bool MakeOrSealStoreFile(const QString& path, const std::function<void(SQLite3Database&)>& build) {
    if (!IsNewStoreFile(path)) {
        SealOldStoreFile(path);
        return false;
    }
    CreateStoreFile(path, [&build](SQLite3Database& file) {
        build(file);
        CSendJournal::CreateTable(file);
    });
    return true;
}
