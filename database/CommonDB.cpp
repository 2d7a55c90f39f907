#include "database/CommonDB.h"

#include "common/AppPathes.h"
#include "common/CatalogueError.h"
#include "common/PasswordHash.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/StoreTransaction.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Binding.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace sqlite3xx;

namespace {

// The place reported for the errors of this database.
const char16_t kRaisingFile[] = u"..\\database\\CommonDB";

using CatalogueText = QString error_msgs_detail::SDatabase::*;

[[noreturn]] void RaiseUserError(int32_t line, const QString& code, CatalogueText text, const QString& nick) {
    RaiseCatalogueError(QString::fromUtf16(kRaisingFile), line, code, QString(), &CErrorMsgs::Database, text, {nick});
}

// Another instance may be in the middle of writing the file (its login stores a member's row) when this
// one starts or logs in: every call waits for it, up to five seconds, rather than failing at once. Its
// writes are single rows, so a longer hold fails the call as busy.
constexpr int32_t kBusyRetryCount = 50;
constexpr int32_t kBusySleepMs = 100;

void InstallTransformFor(int32_t encrypted) { SetPageCodec(encrypted != 0 ? ScrambleDbPage : nullptr); }

// A missing file is created empty, readable and writable by its owner only, before SQLite opens it (SQLite
// would create it readable by everyone). The journals SQLite makes beside it take the same mode. A file
// that cannot be made here is left to SQLite's open, which reports the failure.
void CreateOwnerOnlyFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

// ---- CommonUserRecord ----

void CommonUserRecord::Bind(const SQLite3Statement& statement) const {
    BindParamIfPresent(statement, BoundField<QString>(QStringLiteral("Nick"), &Nick));
    BindParamIfPresent(statement, BoundField<QString>(QStringLiteral("Password"), &Password));
    BindParamIfPresent(statement, BoundField<QString>(QStringLiteral("PswdHash"), &PswdHash));
    BindParamIfPresent(statement, BoundField<int32_t>(QStringLiteral("FastDeliver"), &FastDeliver));
    BindParamIfPresent(statement, BoundField<int32_t>(QStringLiteral("RememberPassword"), &RememberPassword));
}

void CommonUserRecord::Read(const SQLite3Statement& statement) {
    ReadColumnIfPresent(statement, ReadField<QString>(QStringLiteral("Nick"), &Nick));
    ReadColumnIfPresent(statement, ReadField<QString>(QStringLiteral("Password"), &Password));
    ReadColumnIfPresent(statement, ReadField<QString>(QStringLiteral("PswdHash"), &PswdHash));
    ReadColumnIfPresent(statement, ReadField<int32_t>(QStringLiteral("FastDeliver"), &FastDeliver));
    ReadColumnIfPresent(statement, ReadField<int32_t>(QStringLiteral("RememberPassword"), &RememberPassword));
}

// ---- CCommonDB ----

CCommonDB::CCommonDB() { Open(CAppPathes::instance().CommonDbFile); }

CCommonDB::CCommonDB(const QString& path) { Open(path); }

CCommonDB::~CCommonDB() {
    try {
        m_db.Close();
    } catch (const CXException&) {
        // A statement still alive keeps the file open until the last copy of the connection goes.
    }
}

void CCommonDB::Open(const QString& path) {
    const auto cfg = GetDatabaseCfg();
    std::atomic<int32_t>& encrypted = cfg->Misc.Encrypted;

    // With Encrypted 0 the transform installed last stays: the other stores install "none" themselves.
    if (encrypted.load() != 0)
        InstallTransformFor(encrypted.load());

    CreateOwnerOnlyFile(path);
    m_db.Open(path, kBusyRetryCount, kBusySleepMs);
    m_db.SetSensitiveValues(true);
    // The list keeps SQLite's deleted rollback journal, whose delete is the commit: it is on the disk only
    // once the folder is synced (EXTRA), so a power cut after a login cannot take the member's row back.
    m_db.Exec(QStringLiteral("PRAGMA synchronous = EXTRA;"));

    // The open succeeded, so the file is readable in the current mode as far as its first page goes. When
    // the table probe still fails, try the other mode; the mode that reads the file holds for every store
    // opened afterwards. When neither does, the first mode is restored and the table is taken as missing.
    bool missing = true;
    if (!DetectUsersTable(missing)) {
        const int32_t configured = encrypted.load();
        encrypted.store(configured != 0 ? 0 : 1);
        InstallTransformFor(encrypted.load());
        if (!DetectUsersTable(missing)) {
            encrypted.store(configured);
            InstallTransformFor(configured);
            missing = true;
        }
    }
    if (!missing)
        return;
    // Two instances started together may both find the list new. The table is made under the write lock,
    // looked for again once that is held: the later one finds the table the first made instead of failing
    // on it.
    CStoreTransaction create(m_db, CStoreTransaction::ELock::Immediate);
    if (!DetectUsersTable(missing) || missing)
        m_db.Exec(cfg->UserSqls.CreateTable);
    create.Commit();
}

bool CCommonDB::DetectUsersTable(bool& missing) {
    try {
        const SQLite3Statement detect = m_db.Query(GetDatabaseCfg()->UserSqls.DetectTable);
        missing = detect.IsEof();
        return true;
    } catch (const CXException& failure) {
        // A list another instance holds past the wait is not one of the other page mode: taken so, the
        // wrong mode would hold for every store opened afterwards.
        if (IsBusyFailure(failure))
            throw;
        return false;
    }
}

void CCommonDB::GetUserNicks(std::set<QString>& nicks) { QueryRows(GetDatabaseCfg()->UserSqls.GetUserNicks, nicks); }

void CCommonDB::GetUserInfo(const QString& nick, CommonUserRecord& record) {
    record.Nick = nick;
    SQLite3Statement statement = m_db.Prepare(GetDatabaseCfg()->UserSqls.GetUserInfo);
    record.Bind(statement);
    statement.Execute();
    if (statement.IsEof())
        RaiseUserError(__LINE__, QStringLiteral("DBERR_GET_USERINFO"), &error_msgs_detail::SDatabase::GetUserInfo,
                       nick);
    record.Read(statement);
}

int32_t CCommonDB::CheckUser(const QString& nick, const QString& password, bool force, QString& loginHash) {
    CommonUserRecord record;
    record.Nick = nick;
    SQLite3Statement statement = m_db.Prepare(GetDatabaseCfg()->UserSqls.GetUserInfo);
    record.Bind(statement);
    statement.Execute();
    if (statement.IsEof())
        return kNoSuchUser;
    record.Read(statement);

    // A remembered password logs in without being typed, on the login hash kept for it. A forgotten one
    // (no hash kept) must be typed and checked, whatever the remember flag says.
    const bool remembered = record.RememberPassword != 0 && !record.Password.isEmpty();
    if (remembered && !force) {
        loginHash = record.Password;
        return kUserChecked;
    }
    if (MakeLocalPasswordHash(password) != record.PswdHash)
        return kWrongPassword;
    // After the password was forgotten the row keeps no login hash; the marketplace needs the hash of the
    // password just checked, never an empty one.
    loginHash = record.Password.isEmpty() ? MakeLoginPasswordHash(password) : record.Password;
    return kUserChecked;
}

void CCommonDB::SaveUser(const QString& nick, const QString& password, bool remember) {
    CommonUserRecord record;
    record.Nick = nick;
    record.Password = MakeLoginPasswordHash(password);
    record.PswdHash = MakeLocalPasswordHash(password);
    record.FastDeliver = 0;
    record.RememberPassword = remember ? 1 : 0;
    if (ExecBound(GetDatabaseCfg()->UserSqls.SaveUser, record) == 0)
        RaiseUserError(__LINE__, QStringLiteral("DBERR_SAVE_USERPASS"), &error_msgs_detail::SDatabase::SaveUser, nick);
}

void CCommonDB::ClearUserPassword(const QString& nick) {
    CommonUserRecord record;
    record.Nick = nick;
    if (ExecBound(GetDatabaseCfg()->UserSqls.ClearUserPassword, record) == 0)
        RaiseUserError(__LINE__, QStringLiteral("DBERR_CLEAR_USERPASSWORD"),
                       &error_msgs_detail::SDatabase::ClearUserPassword, nick);
}

void CCommonDB::SetRememberPassword(const QString& nick, bool remember) {
    CommonUserRecord record;
    record.Nick = nick;
    record.RememberPassword = remember ? 1 : 0;
    ExecBound(GetDatabaseCfg()->UserSqls.SetRememberPassword, record);
}

void CCommonDB::QueryRows(const QString& sql, std::set<QString>& rows) {
    rows.clear();
    SQLite3Statement statement = m_db.Query(sql);
    while (!statement.IsEof()) {
        QString value;
        ReadFirstColumn(statement, ReadField<QString>(QString(), &value));
        rows.insert(value);
        statement.NextRow();
    }
}

int32_t CCommonDB::ExecBound(const QString& sql, const CommonUserRecord& record) {
    SQLite3Statement statement = m_db.Prepare(sql);
    record.Bind(statement);
    return statement.Execute();
}
