// The goods store object: its connections, opening, building a new file, reading the stored version,
// the upgrade steps, the rebuild of the oldest layouts, compaction and the helpers of the import.

#include "database/UserDB.h"

#include "common/AppPathes.h"
#include "common/CatalogueError.h"
#include "common/ErrorMsgs.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/SystemErrorText.h"
#include "common/XException.h"
#include "database/ColumnAdditions.h"
#include "database/DatabaseCfg.h"
#include "database/NewStoreFile.h"
#include "database/RefetchMarks.h"
#include "database/SendJournal.h"
#include "database/StoreSchemas.h"
#include "database/StoreTransaction.h"
#include "database/UserDBGoodsMapping.h"
#include "database/UserDBStatements.h"
#include "dbcommon/DbFailureLog.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

using sqlite3xx::SQLite3Database;

namespace {

constexpr int kUpgradeStepCount = 11;
// Duplicate-upload records older than this are dropped at every open.
constexpr int64_t kUniqueGoodsKeepSeconds = 2592000;
constexpr auto kMigrationWait = std::chrono::milliseconds(30000);

std::mutex& MigrationRunnerLock() {
    static std::mutex lock;
    return lock;
}

CUserDB::MigrationRunner& InstalledMigrationRunner() {
    static CUserDB::MigrationRunner runner;
    return runner;
}

CUserDB::ErrorNotice& InstalledErrorNotice() {
    static CUserDB::ErrorNotice notice;
    return notice;
}

// Tells the seller through the installed notice; without one the text goes to stderr, so it is never lost.
void NotifyError(const QString& text) {
    CUserDB::ErrorNotice notice;
    {
        std::lock_guard<std::mutex> guard(MigrationRunnerLock());
        notice = InstalledErrorNotice();
    }
    if (notice)
        notice(text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

}  // namespace

void CUserDB::InstallMigrationRunner(MigrationRunner runner) {
    std::lock_guard<std::mutex> guard(MigrationRunnerLock());
    InstalledMigrationRunner() = std::move(runner);
}

void CUserDB::InstallErrorNotice(ErrorNotice notice) {
    std::lock_guard<std::mutex> guard(MigrationRunnerLock());
    InstalledErrorNotice() = std::move(notice);
}

void CUserDB::TellError(const QString& text) { NotifyError(text); }

void CUserDB::BuildGoodsColumnBinders() { GoodsColumnBinders(); }

CUserDB::CUserDB(const QString& memberName) : m_memberName(memberName) {
    if (memberName.isEmpty())
        return;  // detached: no file, no owner

    // The page transform is process-wide: install the configured one right before this store's open.
    SetPageCodec(GetDatabaseCfg()->Misc.Encrypted.load() != 0 ? ScrambleDbPage : nullptr);
    CAppPathes::instance().MakeSureUserFolders(memberName);

    m_upgradeSteps[1] = &CUserDB::DB4_1ToDB4_2;
    m_upgradeSteps[2] = &CUserDB::DB4_2ToDB4_3;
    m_upgradeSteps[3] = &CUserDB::DB4_3ToDB4_4;
    m_upgradeSteps[4] = &CUserDB::DB4_4ToDB4_5;
    m_upgradeSteps[5] = &CUserDB::DB4_5ToDB4_6;
    m_upgradeSteps[6] = &CUserDB::DB4_6ToDB4_7;
    m_upgradeSteps[7] = &CUserDB::DB4_7ToDB4_8;
    m_upgradeSteps[8] = &CUserDB::DB4_8ToDB4_9;
    m_upgradeSteps[9] = &CUserDB::DB4_9ToDB5_0;
    m_upgradeSteps[10] = &CUserDB::DB5_0ToDB5_1;
    m_upgradeSteps[11] = &CUserDB::DB5_1ToDB5_2;

    m_databasePath = CAppPathes::instance().GetUserFolder(memberName) + QStringLiteral("User4.db");
    RecoverUnfinishedMigration();
    const bool made = MakeOrSealStoreFile(m_databasePath, [this](SQLite3Database& file) { BuildDatabase(file); });
    m_main.Open(m_databasePath, 0, 0);
    m_ownerThread = std::this_thread::get_id();
    m_spareThread = std::thread::id();

    if (!made)
        CheckVersion();
    // After the version check: the settings read the file, which may be no store at all.
    ApplyConnectionSettings(m_main);
    // The intent journal is a table of its own, made at every opening: older stores gain it as they are.
    CSendJournal::CreateTable(m_main);
    // So are the marks of the goods a repair could not bring back whole (database/RefetchMarks.h).
    CRefetchMarks::CreateTable(m_main);

    DeleteOldUniqueGoods(userdb::UniqueGoodsTimeText(std::time(nullptr) - kUniqueGoodsKeepSeconds));
}

CUserDB::~CUserDB() {
    // Closes the calling thread's own connection; the others close as their last holder lets go.
    m_statements.Clear();
    try {
        if (IsOwnerThread()) {
            m_main.Close();
        } else {
            std::lock_guard<std::mutex> guard(m_spareLock);
            if (m_spareThread == std::this_thread::get_id())
                m_spare.Close();
        }
    } catch (const CXException&) {
        // A statement still alive keeps the connection open until it goes; nothing to report here.
    }
}

void CUserDB::ApplyConnectionSettings(SQLite3Database& db) {
    // Every connection alike, the UI thread's and a worker's. A commit waits for the disk: the journal,
    // the pages and the cleared journal header are each synced before it returns, so a power cut leaves
    // a sound file with every commit that returned, and an intent row is on the disk before its request
    // leaves. Without the syncs a cut lost rows whose requests had left and could leave the file damaged.
    // The journal stays between commits (its header cleared, so it is never taken for a crashed one):
    // a run commits per goods, and making and deleting the file each time cost more than the pages it
    // holds; clearing the header changes no folder entry, so no folder needs syncing either. Its size is
    // held to a few MiB after a large commit.
    db.Exec(QStringLiteral("PRAGMA synchronous = FULL;"));
    db.Exec(QStringLiteral("PRAGMA cache_size = 65536;"));
    db.Exec(QStringLiteral("PRAGMA journal_mode = PERSIST;"));
    db.Exec(QStringLiteral("PRAGMA journal_size_limit = 4194304;"));
    // A deleted goods leaves no bytes on the freed pages, whatever SQLite the build links: a repair that
    // cannot read the free list must not find it there and take it for a live one.
    db.Exec(QStringLiteral("PRAGMA secure_delete = ON;"));
}

void CUserDB::OpenConnection(SQLite3Database& db) {
    db.Open(m_databasePath, 0, 0);
    ApplyConnectionSettings(db);
}

bool CUserDB::IsOwnerThread() const {
    return m_ownerThread != std::thread::id() && m_ownerThread == std::this_thread::get_id();
}

SQLite3Database CUserDB::GetThreadConnection() {
    if (IsOwnerThread())
        return m_main;
    std::lock_guard<std::mutex> guard(m_spareLock);
    const std::thread::id caller = std::this_thread::get_id();
    if (caller != m_spareThread) {
        // A new connection rather than closing the old one: a worker that still works on the old spare
        // keeps it until it lets go, and the old one closes then.
        SQLite3Database fresh;
        if (!m_databasePath.isEmpty())
            OpenConnection(fresh);
        m_statements.Drop(m_spare);
        m_spare = fresh;
        m_spareThread = caller;
    }
    return m_spare;
}

CKeptStatement CUserDB::Keep(const QString& sql) {
    // A detached store's caller may open its connection on another file at any time: nothing is kept.
    return m_statements.Prepare(GetThreadConnection(), sql, !m_databasePath.isEmpty());
}

CSendJournal CUserDB::Journal() {
    // A detached store keeps nothing (see Keep).
    return CSendJournal(GetThreadConnection(), m_databasePath.isEmpty() ? nullptr : &m_statements);
}

CRefetchMarks CUserDB::RefetchMarks() {
    return CRefetchMarks(GetThreadConnection(), m_databasePath.isEmpty() ? nullptr : &m_statements);
}

CKeptStatement CUserDB::KeepQuery(const QString& sql) {
    CKeptStatement statement = Keep(sql);
    statement.Execute();
    return statement;
}

void CUserDB::BeginTransaction() { GetThreadConnection().BeginTransaction(); }

void CUserDB::CommitTransaction() { GetThreadConnection().CommitTransaction(); }

void CUserDB::RollbackTransaction() { GetThreadConnection().RollbackTransaction(); }

QString CUserDB::GetSpecialGroupId(uint32_t kind) const {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    const CDatabaseCfg::SGoodsGroupSqls& groups = cfg->GoodsGroupSqls;
    switch (kind) {
    case 1:
        return groups.TemplateGroupId;
    case 2:
        return groups.StockGroupId;
    case 3:
        return groups.UploadGroupId;
    case 4:
        return groups.ErrorGroupId;
    case 5:
        return groups.DustbinGroupId;
    case 6:
        return groups.OnlineSellingGroupId;
    case 7:
        return groups.OnlineStorageGroupId;
    case 8:
        return groups.ContrabandGroupId;
    case 9:
        return groups.QueryItemGroupId;
    default:
        return groups.RootGroupId;
    }
}

bool CUserDB::Compact() {
    GetThreadConnection().Vacuum();
    ReopenOwnConnection();
    return true;
}

void CUserDB::ReopenOwnConnection() {
    if (IsOwnerThread()) {
        // Only the owner thread ever works on the main connection, so closing it here is safe.
        m_statements.Drop(m_main);
        m_main.Close();
        OpenConnection(m_main);
        return;
    }
    if (m_databasePath.isEmpty())
        return;  // a detached store's caller chose the file; it stays as it is
    // A worker compacts on its own spare connection and reopens only that one: the main connection
    // belongs to the UI thread, which may be working on it right now.
    SQLite3Database fresh;
    OpenConnection(fresh);
    std::lock_guard<std::mutex> guard(m_spareLock);
    m_statements.Drop(m_spare);
    m_spare = fresh;
    m_spareThread = std::this_thread::get_id();
}

void CUserDB::ClearGoods() {
    SQLite3Database db = GetThreadConnection();
    db.Exec(QStringLiteral("DELETE FROM Goods"));
    db.Exec(QStringLiteral("DELETE FROM PicUnit"));
    db.Exec(QStringLiteral("DELETE FROM SkuUnit"));
}

bool CUserDB::IsCurrentMember(const QString& memberName) {
    IMemberHooks* user = GetLoggedInMemberHooks();
    IGoodsStoreLookups* store = user ? user->GetUserDB() : nullptr;
    return store && store->GetMemberName() == memberName;
}

void CUserDB::CopyPictureFiles(const QStringList& paths, SUserDataImportInfo& progress) {
    progress.SetStatusText(GetMainLanguage()->Strings.CopyingPicture);
    progress.TotalSteps = int32_t(paths.size());
    progress.DoneSteps = 0;

    IMemberHooks* user = GetLoggedInMemberHooks();
    QString folder;
    if (user) {
        folder = CAppPathes::instance().GetUserImagesFolder(user->GetNick());
        if (!folder.endsWith(u'/'))
            folder += u'/';
    }
    for (const QString& path : paths) {
        ++progress.DoneSteps;
        if (folder.isEmpty() || !QFileInfo(path).isFile())
            continue;
        // The same content always gets the same name: a file already there is this picture and stays. A
        // picture that cannot be read raises as its read failed, and so does a copy that fails: either would
        // leave the goods naming a picture that is not there, as if it had been copied.
        const QString target = folder + GetFileMD5(path) + QStringLiteral(".zvi");
        if (!QFileInfo::exists(target) && !QFile::copy(path, target))
            RaiseCatalogueError(QStringLiteral("UserDB"), __LINE__, QStringLiteral("DISKERR_COPY_FILE"),
                                SystemErrorText(EIO), &CErrorMsgs::Disk, &CErrorMsgs::SDisk::CopyFileW,
                                {path, target, EIO});
    }
}

void CUserDB::SetMigrationDone() {
    QFile::remove(MigrationMarkerPath());
    {
        std::lock_guard<std::mutex> guard(m_migrationLock);
        m_migrationSignalled = true;
    }
    m_migrationDone.notify_all();
}

// ---- version, upgrades, building -------------------------------------------------------------------

void CUserDB::CheckVersion() {
    double version = -1;
    try {
        const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
        sqlite3xx::SQLite3Statement rows = GetThreadConnection().Query(cfg->KeyValuesSqls.GetVersion);
        while (!rows.IsEof()) {
            version = std::max(version, rows.FieldByName(QStringLiteral("value")).AsDouble());
            rows.NextRow();
        }
    } catch (const CXException& failure) {
        // A file without the table holds no version: nothing to rebuild or upgrade. A version that could
        // not be read is no answer: taken as none, the store would go on without the steps it needs.
        if (!IsMissingSchemaFailure(failure))
            throw;
        return;
    }
    m_openedVersion = version;
    if (version == 2 || version == 4)
        RebuildOldLayout();
    else
        RunUpgrades(version);
}

void CUserDB::RunUpgrades(double version) {
    // The 0.05 absorbs the rounding of the stored decimal text ("4.5" may read as 4.4999...).
    const int start = int(std::floor((version + 0.05) * 10)) - 40;
    // Versions below the table (3, or -1 without a version row) are left as they are.
    if (start < 1)
        return;
    for (int index = start; index <= kUpgradeStepCount; ++index)
        (this->*m_upgradeSteps[index])();
}

void CUserDB::RebuildOldLayout() {
    const QFileInfo current(m_databasePath);
    m_oldFilePath = current.absolutePath() + u'/' + NewUuidText() + current.fileName();

    m_statements.Drop(m_main);
    m_main.Close();
    // The marker goes first: a run ended from here on leaves it for the next opening to undo.
    {
        QFile marker(MigrationMarkerPath());
        if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            marker.write(QFileInfo(m_oldFilePath).fileName().toUtf8());
            marker.flush();
            marker.close();
        }
    }
    // QFile::rename fails rather than replace an existing file.
    if (!QFile::rename(m_databasePath, m_oldFilePath)) {
        QFile::remove(MigrationMarkerPath());
        NotifyError(GetMainLanguage()->Strings.CopyDBError);
        m_oldFilePath.clear();
        return;  // the main connection stays closed: the opening fails at its next statement
    }
    m_main.Open(m_databasePath, 0, 0);
    BuildDatabase(m_main);

    MigrationRunner runner;
    {
        std::lock_guard<std::mutex> guard(MigrationRunnerLock());
        runner = InstalledMigrationRunner();
    }
    if (!runner) {
        QFile::remove(MigrationMarkerPath());
        return;  // nobody to migrate: the old file stays aside for an import
    }
    runner(*this, GetMainLanguage()->Misc.ProcessBarTitle);
    std::unique_lock<std::mutex> lock(m_migrationLock);
    m_migrationDone.wait_for(lock, kMigrationWait, [this] { return m_migrationSignalled; });
    m_migrationSignalled = false;
}

void CUserDB::RecoverUnfinishedMigration() {
    QFile marker(MigrationMarkerPath());
    if (!marker.exists())
        return;
    QString oldName;
    if (marker.open(QIODevice::ReadOnly))
        oldName = QString::fromUtf8(marker.read(4096)).trimmed();
    marker.close();
    const QFileInfo store(m_databasePath);
    // The marker names a file beside the store that the migration moved there, nothing else.
    const bool plainName = !oldName.isEmpty() && !oldName.contains(u'/') && !oldName.contains(u'\\') &&
                           oldName != QStringLiteral("..") && oldName.endsWith(store.fileName()) &&
                           oldName != store.fileName();
    const QString oldPath = store.absolutePath() + u'/' + oldName;
    if (plainName && QFileInfo::exists(oldPath)) {
        // The new store and its journal go: applied to the old file, a journal left behind would spoil it.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(m_databasePath + QLatin1String(suffix));
        if (!QFile::rename(oldPath, m_databasePath))
            return;  // the marker stays: the next opening tries again
    }
    QFile::remove(MigrationMarkerPath());
}

void CUserDB::BuildDatabase(SQLite3Database db) {
    RunSchemaStatements(db, StoreBuildStatements(EDbStore::Goods), false);
}

void CUserDB::RunSchemaStatements(SQLite3Database db, const SSchemaStatements& statements, bool writeVersion) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    std::vector<EDbText> texts = statements.Texts;
    if (writeVersion)
        texts.push_back(EDbText::KeyValuesSqls_UpdateVersion);
    const QString format = QString::fromUtf16(statements.LogFormat);
    CStoreTransaction transaction(db, CStoreTransaction::ENesting::Refuse);
    for (const EDbText id : texts) {
        // A column already there is not added again; a statement the file cannot take is logged and skipped
        // (a damaged file or a full disk stops the step: see RunSchemaStatement).
        const std::vector<QString> statements = CDatabaseCfg::Info(id).Role == EDbTextRole::AddColumn
                                                    ? MissingColumnAdditions(db, cfg->Text(id))
                                                    : std::vector<QString>{cfg->Text(id)};
        for (const QString& sql : statements)
            transaction.RunSchemaStatement(sql, GetUserDbFailureLog(), format);
    }
    transaction.Commit();
}

void CUserDB::RunUpgradeStep(int index) {
    RunSchemaStatements(GetThreadConnection(), GoodsUpgradeSteps()[size_t(index - 1)], true);
}

void CUserDB::DB4_1ToDB4_2() { RunUpgradeStep(1); }
void CUserDB::DB4_2ToDB4_3() { RunUpgradeStep(2); }
void CUserDB::DB4_3ToDB4_4() { RunUpgradeStep(3); }
void CUserDB::DB4_4ToDB4_5() { RunUpgradeStep(4); }
void CUserDB::DB4_5ToDB4_6() { RunUpgradeStep(5); }
void CUserDB::DB4_6ToDB4_7() { RunUpgradeStep(6); }
void CUserDB::DB4_7ToDB4_8() { RunUpgradeStep(7); }
void CUserDB::DB4_8ToDB4_9() { RunUpgradeStep(8); }
void CUserDB::DB4_9ToDB5_0() { RunUpgradeStep(9); }
void CUserDB::DB5_0ToDB5_1() { RunUpgradeStep(10); }
void CUserDB::DB5_1ToDB5_2() { RunUpgradeStep(11); }
