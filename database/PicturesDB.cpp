/*
 * Stores and looks up picture rows by source path, MD5 or id. The constructor chooses the page
 * codec, has the file built or sealed, and only then opens the connections. After that each row
 * method turns away an unusable key, takes the calling thread's connection, prepares a statement
 * text from the configuration, binds by name and executes. Calls from one thread share a
 * connection, so those between BeginTransaction and CommitTransaction belong to one transaction.
 */
#include "database/PicturesDB.h"

#include "common/AppPathes.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/NewStoreFile.h"
#include "database/StoreSchemas.h"
#include "database/StoreTransaction.h"
#include "dbcommon/DbFailureLog.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Binding.h"

using namespace sqlite3xx;

namespace {

// Every connection, the spare one and a reopened one too. The map keeps SQLite's deleted rollback journal,
// whose delete is its commit: that is on the disk only once the folder is synced (EXTRA; FULL syncs the
// journal and the pages but not the folder). A power cut must not take back a space copy's row once the
// goods store has closed the upload's intent row, or the same content would go to the space again.
const QString kConnectionSettings = QStringLiteral("PRAGMA synchronous = EXTRA; PRAGMA cache_size = 65536;");

// Each name serves both as a parameter when binding and as a column when reading, so the
// configured statement texts have to use these spellings for both.
const QString kPictureId = QStringLiteral("picture_id");
const QString kOldPath = QStringLiteral("oldpath");
const QString kNewPath = QStringLiteral("newpath");
const QString kPicMd5 = QStringLiteral("picmd5");
const QString kUsedTimes = QStringLiteral("usedtimes");
const QString kModifyDate = QStringLiteral("modifydate");

void BindPicture(const SQLite3Statement& statement, const SPictureRecord& record) {
    BindParamIfPresent(statement, BoundField<int64_t>(kPictureId, &record.picture_id));
    BindParamIfPresent(statement, BoundField<QString>(kOldPath, &record.oldpath));
    BindParamIfPresent(statement, BoundField<QString>(kNewPath, &record.newpath));
    BindParamIfPresent(statement, BoundField<QString>(kPicMd5, &record.picmd5));
    BindParamIfPresent(statement, BoundField<int32_t>(kUsedTimes, &record.usedtimes));
    BindParamIfPresent(statement, BoundField<QString>(kModifyDate, &record.modifydate));
}

void ReadPicture(const SQLite3Statement& statement, SPictureRecord& record) {
    ReadColumnIfPresent(statement, ReadField<int64_t>(kPictureId, &record.picture_id));
    ReadColumnIfPresent(statement, ReadField<QString>(kOldPath, &record.oldpath));
    ReadColumnIfPresent(statement, ReadField<QString>(kNewPath, &record.newpath));
    ReadColumnIfPresent(statement, ReadField<QString>(kPicMd5, &record.picmd5));
    ReadColumnIfPresent(statement, ReadField<int32_t>(kUsedTimes, &record.usedtimes));
    ReadColumnIfPresent(statement, ReadField<QString>(kModifyDate, &record.modifydate));
}

}  // namespace

// The file name is appended without a separator, so the folder text has to end with one.
QString GetPicturesDBPath(const QString& nick) {
    return CAppPathes::instance().GetUserFolder(nick) + QStringLiteral("Pictures.db");
}

CPicturesDB::CPicturesDB(const QString& nick) : m_nick(nick) {
    // OpenMain never runs for such a store, so its path stays empty and the first call that needs
    // a connection ends in the error raised by Use.
    if (nick.isEmpty())
        return;

    // Chosen before the file is built, sealed or opened, so that all three happen with the same
    // codec setting. A setting of 0 means no codec.
    SetPageCodec(GetDatabaseCfg()->Misc.Encrypted.load() != 0 ? ScrambleDbPage : nullptr);
    // SQLite creates a missing file but not a missing folder, so the folders must exist first.
    CAppPathes::instance().MakeSureUserFolders(nick);
    const QString path = GetPicturesDBPath(nick);
    // A new map (none, or a file a cut first creation left without a schema) is made whole before its
    // connections open it.
    if (IsNewStoreFile(path))
        CreateStoreFile(path, &CPicturesDB::BuildDatabase);
    else
        SealOldStoreFile(path);
    // Makes the constructing thread the owner of the main connection.
    m_connections.OpenMain(path, kConnectionSettings);
}

// No use may outlast the store on another thread: a CUse keeps a plain pointer to m_connections
// and calls it when it ends.
CPicturesDB::~CPicturesDB() { m_connections.CloseAll(); }

// Acts on the calling thread's connection only, so the commit has to come from the same thread.
// Off the owner thread, an open transaction also keeps other threads waiting for the spare
// connection.
void CPicturesDB::BeginTransaction() { m_connections.BeginTransaction(); }

void CPicturesDB::CommitTransaction() { m_connections.CommitTransaction(); }

// Static and handed its connection because it runs before m_connections is open. The commit comes
// after the last schema statement, so an exception on the way leaves no half-built schema
// committed.
void CPicturesDB::BuildDatabase(SQLite3Database& connection) {
    const auto cfg = GetDatabaseCfg();
    const SSchemaStatements& build = StoreBuildStatements(EDbStore::Pictures);
    CStoreTransaction transaction(connection, CStoreTransaction::ENesting::Refuse);
    for (const EDbText id : build.Texts)
        transaction.RunSchemaStatement(cfg->Text(id), GetUserDbFailureLog(), QString::fromUtf16(build.LogFormat));
    transaction.Commit();
}

int32_t CPicturesDB::InsertPic(const SPictureRecord& record) {
    if (record.newpath.isEmpty())
        return 0;
    // Declared before the statement, so the statement is destroyed first and the spare connection
    // cannot pass to another thread while it is still held. The other row methods keep the same
    // order.
    const COwnerSpareConnections::CUse use = m_connections.Use();
    CKeptStatement statement = m_connections.Prepare(use, GetDatabaseCfg()->PicturesSqls.InsertPic);
    BindPicture(statement, record);
    return statement.Execute();
}

void CPicturesDB::DeletePicFromId(int64_t pictureId) {
    // 0 is what a record holds until an id is set, so deleting by it could take the rows of
    // unrelated pictures.
    if (pictureId <= 0)
        return;
    const COwnerSpareConnections::CUse use = m_connections.Use();
    CKeptStatement statement = m_connections.Prepare(use, GetDatabaseCfg()->PicturesSqls.DeletePicFromId);
    statement.ParamByName(kPictureId).BindInt64(pictureId);
    statement.Execute();
}

void CPicturesDB::DeletePicFromMd5(const QString& md5) {
    if (md5.isEmpty())
        return;
    const COwnerSpareConnections::CUse use = m_connections.Use();
    CKeptStatement statement = m_connections.Prepare(use, GetDatabaseCfg()->PicturesSqls.DeletePicFromMd5);
    statement.ParamByName(kPicMd5).BindString(md5);
    statement.Execute();
}

// Comparing as text gives calendar order only for zero-padded dates: "2024-09-30" sorts before
// "2024-10-01", but "2024-9-30" would sort after it.
void CPicturesDB::DeletePicSinceDate(const QString& date) {
    if (date.isEmpty())
        return;
    const COwnerSpareConnections::CUse use = m_connections.Use();
    CKeptStatement statement = m_connections.Prepare(use, GetDatabaseCfg()->PicturesSqls.DeletePicSinceDate);
    statement.ParamByName(kModifyDate).BindString(date);
    statement.Execute();
}

bool CPicturesDB::GetPicFromOldpath(const QString& oldPath, SPictureRecord& record) {
    if (oldPath.isEmpty())
        return false;
    const COwnerSpareConnections::CUse use = m_connections.Use();
    CKeptStatement query = m_connections.Prepare(use, GetDatabaseCfg()->PicturesSqls.GetPicFromOldpath);
    query.ParamByName(kOldPath).BindString(oldPath);
    query.Execute();
    // Checked before the record is written, which is what leaves it untouched on a miss. When
    // several rows share the path, only the first one returned is read.
    if (query.IsEof())
        return false;
    ReadPicture(query, record);
    record.oldpath = oldPath;
    return true;
}

bool CPicturesDB::GetPicFromMd5(const QString& md5, SPictureRecord& record) {
    if (md5.isEmpty())
        return false;
    const COwnerSpareConnections::CUse use = m_connections.Use();
    CKeptStatement query = m_connections.Prepare(use, GetDatabaseCfg()->PicturesSqls.GetPicFromMd5);
    query.ParamByName(kPicMd5).BindString(md5);
    query.Execute();
    // Emptied first because the result is judged by newpath: a record still holding the address of
    // an earlier picture would otherwise make an unknown MD5 look found. An empty MD5 returns
    // earlier and leaves the record as it was.
    record = SPictureRecord();
    if (!query.IsEof())
        ReadPicture(query, record);
    // A row without an address also gives false, though its other fields have been filled in by
    // then.
    return !record.newpath.isEmpty();
}

// The count is bound as given and no old value is read here, so the caller supplies the number to
// bind.
int32_t CPicturesDB::UpdatePicUsedTimesFromMd5(const QString& md5, int32_t usedTimes, const QString& date) {
    if (md5.isEmpty())
        return 0;
    const COwnerSpareConnections::CUse use = m_connections.Use();
    CKeptStatement statement = m_connections.Prepare(use, GetDatabaseCfg()->PicturesSqls.UpdatePicUsedTimesFromMd5);
    statement.ParamByName(kUsedTimes).BindInt(usedTimes);
    statement.ParamByName(kModifyDate).BindString(date);
    statement.ParamByName(kPicMd5).BindString(md5);
    return statement.Execute();
}

int32_t CPicturesDB::UpdatePicUsedTimesFromOldpath(const QString& oldPath, int32_t usedTimes, const QString& date) {
    // A record's oldpath is empty until set, so an empty key could match rows stored without a
    // source path.
    if (oldPath.isEmpty())
        return 0;
    const COwnerSpareConnections::CUse use = m_connections.Use();
    CKeptStatement statement = m_connections.Prepare(use, GetDatabaseCfg()->PicturesSqls.UpdatePicUsedTimesFromOldpath);
    statement.ParamByName(kUsedTimes).BindInt(usedTimes);
    statement.ParamByName(kModifyDate).BindString(date);
    statement.ParamByName(kOldPath).BindString(oldPath);
    return statement.Execute();
}

// SQLite refuses VACUUM inside a transaction, so the owner thread must have none open here. On
// another thread Use would give the spare connection, while ReopenMain would close the main one
// under its owner.
void CPicturesDB::Compact() {
    {
        // The inner block ends this use before ReopenMain closes the connection it points to. If
        // the vacuum raises, the reopening is skipped and the main connection stays as it was.
        const COwnerSpareConnections::CUse use = m_connections.Use();
        use.Database().Vacuum();
    }
    m_connections.ReopenMain();
}
