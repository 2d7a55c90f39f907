// The goods store's operations on the rows that hang off a goods row (its pictures, video and SKUs) and
// on the member's own user-info row.

#include "database/UserDB.h"

#include "common/CatalogueError.h"
#include "common/ErrorMsgs.h"
#include "common/FileUtils.h"
#include "common/PictureFiles.h"
#include "common/SystemErrorText.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/SameFields.h"
#include "database/StateCodes.h"
#include "database/StatementText.h"
#include "database/StoreTransaction.h"
#include "database/UserDBRowMapping.h"
#include "database/UserDBStatements.h"

#include <QFile>
#include <QFileInfo>

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;
using userdb::ColumnInt;
using userdb::ColumnInt64;
using userdb::ColumnText;

namespace {

// The four statements of the main-picture changes; fixed here, every value bound.
const char16_t kMainPicLookup[] =
    u"SELECT Name, PicClientId FROM PicUnit WHERE GoodsId = :GoodsId AND Type = 0 AND PicIndex = :PicIndex";
// Finds the row by PicClientId alone, so goods, index and type stay as they were and only the
// picture's content fields change.
const char16_t kMainPicUpdate[] =
    u"UPDATE PicUnit SET ImgStatus = :ImgStatus, Name = :Name, Url = :Url WHERE PicClientId = :PicClientId";
// Type is written as the constant 0, the same value kMainPicLookup filters on, so a row inserted
// here is found by the next lookup.
const char16_t kMainPicInsert[] =
    u"INSERT INTO PicUnit (GoodsId, PicClientId, Name, Url, ImgStatus, PicIndex, Type) VALUES (:GoodsId, "
    u":PicClientId, :Name, :Url, :ImgStatus, :PicIndex, 0)";
// The Name condition narrows the delete to the picture the lookup has just read; another row at
// the same goods and index with a different name stays.
const char16_t kMainPicDelete[] =
    u"DELETE FROM PicUnit WHERE GoodsId = :GoodsId AND Type = 0 AND PicIndex = :PicIndex AND Name = :Name";
// A goods whose main pictures changed must be uploaded again.
const char16_t kMainPicMarkGoods[] = u"UPDATE Goods SET UploadStatus = :UploadStatus WHERE ClientId = :ClientId";

// Gives an empty text when no member is logged in; SavePicUnitByIndex treats that as having no
// picture folder to copy into.
QString LoggedInNick() {
    IMemberHooks* user = GetLoggedInMemberHooks();
    return user ? user->GetNick() : QString();
}

// What reading the member's row gives: the media support, the vertical market and the database number
// have getters of their own and keep their values.
const rowmap::CFieldTable<SUserInfo>& UserInfoReadFields() {
    // Built once, on the first call, and shared by later ones, so the returned reference stays
    // valid. The names pick entries out of UserInfoFields and have to match the names used there.
    static const auto fields = UserInfoFields().Pick(
        {QStringLiteral("UserType"), QStringLiteral("PicCount"), QStringLiteral("PicSize"),
         QStringLiteral("SkuPicCount"), QStringLiteral("SkuPicSize"), QStringLiteral("RepostLevel"),
         QStringLiteral("Is_Service_W_Shop"), QStringLiteral("FastDeliver_")});
    return fields;
}

}  // namespace

// ---- pictures --------------------------------------------------------------------------------------

void CUserDB::GetPicUnitProperty(const QString& goodsId, std::vector<SPicUnit>& pictures) {
    // Rows are appended to what the vector already holds; a caller that wants only this goods'
    // pictures passes an empty one.
    auto statement = Keep(GetDatabaseCfg()->PicUnitSqls.GetPicUnitProperty);
    statement.ParamByName(QStringLiteral("GoodsId")).BindString(goodsId);
    statement.Execute();
    rowmap::ForEachRecord(PicUnitFields(), statement, {}, [&](SPicUnit& picture) {
        // The goods id comes from the argument, so it is set whether or not the statement selects
        // that column.
        picture.GoodsId = goodsId;
        pictures.push_back(std::move(picture));
    });
}

// Looks one picture up by its goods, index, type and properties together. Both ids come back empty
// when no row matches, whatever the caller had in them, and if several rows match, only the first
// is read.
void CUserDB::GetPicClientIdAndServerId(const QString& goodsId, int32_t picIndex, int32_t type,
                                        const QString& properties, QString& picClientId, QString& picServerId) {
    picClientId.clear();
    picServerId.clear();
    auto statement = Keep(GetDatabaseCfg()->PicUnitSqls.GetPicClientIdAndServerId);
    statement.ParamByName(QStringLiteral("GOODSID")).BindString(goodsId);
    statement.ParamByName(QStringLiteral("PICINDEX")).BindInt(picIndex);
    statement.ParamByName(QStringLiteral("TYPE")).BindInt(type);
    statement.ParamByName(QStringLiteral("PROPERTIES")).BindString(properties);
    statement.Execute();
    if (statement.IsEof())
        return;
    // The upper-case names rely on ColumnText ignoring ASCII letter case, as the result may spell
    // them the way the table declares them.
    picClientId = ColumnText(statement, QStringLiteral("PICCLIENTID"));
    picServerId = ColumnText(statement, QStringLiteral("PICSERVERID"));
}

// The outputs get their "no picture" values before the query runs: empty texts and ImgNoPicture. A
// goods without a main picture therefore returns those and not what the caller passed in.
void CUserDB::GetMainPicUrl(const QString& goodsId, QString& url, QString& name, int32_t& imgStatus) {
    url.clear();
    name.clear();
    imgStatus = ImgNoPicture;
    auto statement = Keep(GetDatabaseCfg()->PicUnitSqls.GetMainPicUrl);
    statement.ParamByName(QStringLiteral("GoodsId")).BindString(goodsId);
    statement.Execute();
    if (statement.IsEof())
        return;
    url = ColumnText(statement, QStringLiteral("Url"));
    name = ColumnText(statement, QStringLiteral("Name"));
    imgStatus = ColumnInt(statement, QStringLiteral("ImgStatus"));
}

// Joins the names of the goods' pictures in the order the statement returns them, with no
// separator: rows "a" and "b" give "ab". A goods without pictures gives the empty text.
QString CUserDB::GetPicNames(const QString& goodsId) {
    auto statement = Keep(GetDatabaseCfg()->PicUnitSqls.GetPicNames);
    statement.ParamByName(QStringLiteral("GoodsId")).BindString(goodsId);
    statement.Execute();
    QString names;
    userdb::ForEachRow(statement,
                       [&](const SQLite3Statement& row) { names += ColumnText(row, QStringLiteral("Name")); });
    return names;
}

// Does the work of GetPicNames for many goods with a single statement, keyed by the goods' row id.
// Rows (7, "a"), (7, "b") and (9, "c") give 7 -> "ab" and 9 -> "c". A goods that yields no row
// gets no entry at all, so callers must look up with find and not expect every requested id to be
// a key.
void CUserDB::GetPicNamesOfRows(const std::vector<int64_t>& rowIds, std::map<int64_t, QString>& names) {
    names.clear();
    // With no ids there is nothing to put into the statement's list; the map is already emptied,
    // so the caller still gets a proper empty answer.
    if (rowIds.empty())
        return;
    // The id list becomes part of the statement text, so the text differs from call to call; it is
    // prepared directly on the connection instead of going through Keep.
    SQLite3Statement statement =
        GetThreadConnection().Prepare(FillIdList(*GetDatabaseCfg(), EDbText::PicUnitSqls_GetPicNamesOfRows, rowIds));
    statement.Execute();
    // Both columns are located once before the loop, whereas ColumnInt64 and ColumnText would
    // search by name again for every row.
    const rowmap::CColumn rowId(statement, QStringLiteral("GoodsRowId"), rowmap::EColumnMatch::AnyCase);
    const rowmap::CColumn name(statement, QStringLiteral("Name"), rowmap::EColumnMatch::AnyCase);
    // The map's operator[] creates an empty text at an id's first row, and each later row of the
    // same goods is appended to it.
    userdb::ForEachRow(
        statement, [&](const SQLite3Statement& row) { names[rowId.Value<int64_t>(row)] += name.Value<QString>(row); });
}

// Parameters are numbered from 1 in SQLite, so ParamAt(1) is the first one. A result without a row
// counts as 0 uses.
int32_t CUserDB::GetPicUseCount(const QString& pictureName) {
    auto statement = Keep(GetDatabaseCfg()->PicUnitSqls.GetPicUseCount);
    statement.ParamAt(1).BindString(pictureName);
    statement.Execute();
    return statement.IsEof() ? 0 : ColumnInt(statement, QStringLiteral("UserCount"));
}

// Replaces the set with the distinct names of all picture rows, whichever goods they belong to.
// The return value counts the rows read, not the size of the set.
int32_t CUserDB::GetAllPicNames(std::unordered_set<QString>& names) {
    names.clear();
    SQLite3Statement statement = GetThreadConnection().Query(QStringLiteral("SELECT DISTINCT(Name) FROM picUnit;"));
    int32_t rows = 0;
    userdb::ForEachRow(statement, [&](const SQLite3Statement& row) {
        // Read by position, because the result column is an expression whose name is not something
        // to depend on.
        names.insert(row.FieldAt(0).AsString());
        ++rows;
    });
    return rows;
}

// The counterpart of GetAllPicNames for the preview pictures of videos. The two sets come from
// different tables, so code that asks whether a name is still in use anywhere needs both.
int32_t CUserDB::GetAllVideoPreviewNames(std::unordered_set<QString>& names) {
    names.clear();
    SQLite3Statement statement =
        GetThreadConnection().Query(QStringLiteral("SELECT DISTINCT(VideoPreviewName) FROM VideoUnit;"));
    int32_t rows = 0;
    userdb::ForEachRow(statement, [&](const SQLite3Statement& row) {
        names.insert(row.FieldAt(0).AsString());
        ++rows;
    });
    return rows;
}

// Binds the whole record through the field table, so every field the statement names must hold its
// intended value, including those the caller did not mean to change.
void CUserDB::UpdateOrInsertPicUnit(const SPicUnit& picture) {
    auto statement = Keep(GetDatabaseCfg()->PicUnitSqls.UpdateOrInsertPicUnit);
    PicUnitFields().Bind(picture, statement);
    statement.Execute();
}

// Binds just the three upload results and the client id that selects the row; the record's other
// fields are not looked at. True only when Execute returns a number above 0.
bool CUserDB::SetPicUnitUploaded(const SPicUnit& picture) {
    auto statement = Keep(GetDatabaseCfg()->PicUnitSqls.SetPicUnitUploaded);
    statement.ParamByName(QStringLiteral("PicServerId")).BindString(picture.PicServerId);
    statement.ParamByName(QStringLiteral("Url")).BindString(picture.Url);
    statement.ParamByName(QStringLiteral("ImgStatus")).BindInt(picture.ImgStatus);
    statement.ParamByName(QStringLiteral("PicClientId")).BindString(picture.PicClientId);
    return statement.Execute() > 0;
}

// A record without a client id identifies no stored row, so the call returns before any statement
// runs and the caller gets no sign of it.
void CUserDB::DeletePicUnit(const SPicUnit& picture) {
    if (picture.PicClientId.isEmpty())
        return;
    auto statement = Keep(GetDatabaseCfg()->PicUnitSqls.DeletePicUnit);
    PicUnitFields().Bind(picture, statement);
    statement.Execute();
}

// Takes the same four keys as GetPicClientIdAndServerId, which makes it the way to remove a
// picture whose client id is not known.
void CUserDB::DeleteAnPicByIndexAndType(const QString& goodsId, int32_t picIndex, int32_t type,
                                        const QString& properties) {
    auto statement = Keep(GetDatabaseCfg()->PicUnitSqls.DeleteAnPicByIndexAndType);
    statement.ParamByName(QStringLiteral("GOODSID")).BindString(goodsId);
    statement.ParamByName(QStringLiteral("PICINDEX")).BindInt(picIndex);
    statement.ParamByName(QStringLiteral("TYPE")).BindInt(type);
    statement.ParamByName(QStringLiteral("PROPERTIES")).BindString(properties);
    statement.Execute();
}

// Runs every statement for the first goods, then every statement for the next, all in one
// transaction: three goods and two statements make six executions and one commit. With `bindFirst`
// the goods id goes to the first parameter by position; without it the statement is bound from an
// SKU record. An empty goods list commits an empty transaction.
void CUserDB::RunPerGoodsInTransaction(const QStringList& goodsIds, const std::vector<QString>& sqls, bool bindFirst) {
    SQLite3Database db = GetThreadConnection();
    // Nothing of the call stays on a failure, and the caller learns that nothing was deleted.
    CStoreTransaction transaction(db, CStoreTransaction::ENesting::Refuse);
    for (const QString& goodsId : goodsIds) {
        for (const QString& sql : sqls) {
            auto statement = Keep(sql);
            if (bindFirst) {
                statement.ParamAt(1).BindString(goodsId);
            } else {
                // Only GoodsId is filled in; the other fields keep the defaults of SSkuUnit. This
                // suits statements that select by goods alone, since any other field they named
                // would be bound to a default.
                SSkuUnit sku;
                sku.GoodsId = goodsId;
                SkuUnitFields().Bind(sku, statement);
            }
            statement.Execute();
        }
    }
    // An error raised in the loops leaves before this line, so the commit is reached only after
    // all executions have succeeded.
    transaction.Commit();
}

void CUserDB::DeletePicUnits(const QStringList& goodsIds) {
    // The configuration is held in a local reference so that both texts are read from the same
    // object.
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    RunPerGoodsInTransaction(goodsIds, {cfg->PicUnitSqls.DeleteLocalSkuPic, cfg->PicUnitSqls.DeleteOnLineSkuPic}, true);
}

// Removes the SKU rows, the SKU property aliases and the local and online SKU pictures of each
// goods as one unit. The loop matches RunPerGoodsInTransaction with `bindFirst`, but the
// transaction is opened with the default nesting mode instead of Refuse, so the two are not
// interchangeable.
void CUserDB::ClearSaleData(const QStringList& goodsIds) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    SQLite3Database db = GetThreadConnection();
    CStoreTransaction transaction(db);
    // Each of these texts must take the goods id as its first parameter, because the loop below
    // binds by position and binds nothing else.
    const std::vector<QString> sqls{cfg->SkuUnitSqls.DeleteSkuUnitsByGoods, cfg->GoodsSqls.DeleteSkuProsAlias,
                                    cfg->PicUnitSqls.DeleteLocalSkuPic, cfg->PicUnitSqls.DeleteOnLineSkuPic};
    for (const QString& goodsId : goodsIds) {
        for (const QString& sql : sqls) {
            auto statement = Keep(sql);
            statement.ParamAt(1).BindString(goodsId);
            statement.Execute();
        }
    }
    transaction.Commit();
}

// Applies each main-picture change to each goods, then marks the goods for upload. Changes form
// the outer loop so that a local file is hashed and copied once, however many goods receive it.
// Two changes on three goods make six lookups, with at most one write after each, and three marks.
// Every normal return gives 0; failures leave as exceptions before the commit.
int32_t CUserDB::SavePicUnitByIndex(const std::vector<int64_t>& rowIds, const std::vector<SGoodsRecord>& records,
                                    const std::vector<SMainPicChange>& changes) {
    SQLite3Database db = GetThreadConnection();
    // All goods or none: a failure at the tenth goods must not leave nine with the new picture.
    CStoreTransaction transaction(db);
    // The five statements are obtained once and run again for every goods, which is why each use
    // below starts with Reset.
    auto lookup = Keep(QString::fromUtf16(kMainPicLookup));
    auto update = Keep(QString::fromUtf16(kMainPicUpdate));
    auto insert = Keep(QString::fromUtf16(kMainPicInsert));
    auto remove = Keep(QString::fromUtf16(kMainPicDelete));
    auto mark = Keep(QString::fromUtf16(kMainPicMarkGoods));
    // The shorter list decides: three row ids and two records handle two goods. Beyond this count
    // the row ids are not used; goods are addressed by ClientId.
    const size_t goodsCount = std::min(rowIds.size(), records.size());

    for (const SMainPicChange& change : changes) {
        // Stays empty for a removal, which takes the name to delete from the stored row instead.
        QString name;
        if (change.Kind == SMainPicChange::kFromLocalFile) {
            // The name is derived from the file's content, so choosing the same picture twice
            // leads to one stored file.
            name = GetFileMD5(change.Source);
            // The same content always gets the same name, so an existing file is already this picture; a
            // copy that fails would leave rows naming a file that is not there.
            const QString nick = LoggedInNick();
            // Without a logged-in member there is no target path, and the empty target raises the
            // same error as a failed copy. The copy is not covered by the transaction: if a later
            // step fails, the rows roll back but the file remains, and a repeated call finds it by
            // name.
            const QString target = nick.isEmpty() ? QString() : GetGoodsPictureFile(nick, name);
            if (target.isEmpty() || (!QFileInfo::exists(target) && !QFile::copy(change.Source, target))) {
                RaiseCatalogueError(QStringLiteral("UserDBUnits"), __LINE__, QStringLiteral("DISKERR_COPY_FILE"),
                                    SystemErrorText(EIO), &CErrorMsgs::Disk, &CErrorMsgs::SDisk::CopyFileW,
                                    {change.Source, target, EIO});
            }
        } else if (change.Kind == SMainPicChange::kStoredFile) {
            // The source is already the name of a stored picture, so nothing is hashed or copied
            // and the name goes into the rows as it is.
            name = change.Source;
        }
        for (size_t g = 0; g < goodsCount; ++g) {
            const QString& goodsId = records[g].ClientId;
            // Each statement is reset before it takes new values: the last run may still hold them.
            lookup.Reset();
            lookup.ParamByName(QStringLiteral("GoodsId")).BindString(goodsId);
            lookup.ParamByName(QStringLiteral("PicIndex")).BindInt(change.PicIndex);
            lookup.Execute();
            // Both stay empty when the goods has no main picture at this index; the empty client
            // id is what selects insert over update below, and what turns a removal into no
            // action.
            QString currentName;
            QString currentClientId;
            if (!lookup.IsEof()) {
                currentName = ColumnText(lookup, QStringLiteral("Name"));
                currentClientId = ColumnText(lookup, QStringLiteral("PicClientId"));
            }
            lookup.Reset();  // lets go of its read before the writes below

            if (change.Kind == SMainPicChange::kFromLocalFile || change.Kind == SMainPicChange::kStoredFile) {
                if (!currentClientId.isEmpty()) {
                    // An existing row keeps its client id, so whatever refers to the picture by
                    // that id still finds it. ImgToUpload sets the new content up to be sent
                    // again.
                    update.Reset();
                    update.ParamByName(QStringLiteral("Name")).BindString(name);
                    update.ParamByName(QStringLiteral("Url")).BindString(change.Url);
                    update.ParamByName(QStringLiteral("PicClientId")).BindString(currentClientId);
                    update.ParamByName(QStringLiteral("ImgStatus")).BindInt(ImgToUpload);
                    update.Execute();
                } else {
                    insert.Reset();
                    insert.ParamByName(QStringLiteral("GoodsId")).BindString(goodsId);
                    // Every goods gets a client id of its own even when several share one picture
                    // file, as updates address a row by this id alone.
                    insert.ParamByName(QStringLiteral("PicClientId")).BindString(NewUuidText());
                    insert.ParamByName(QStringLiteral("Name")).BindString(name);
                    insert.ParamByName(QStringLiteral("Url")).BindString(change.Url);
                    insert.ParamByName(QStringLiteral("PicIndex")).BindInt(change.PicIndex);
                    insert.ParamByName(QStringLiteral("ImgStatus")).BindInt(ImgToUpload);
                    insert.Execute();
                }
            } else if (change.Kind == SMainPicChange::kRemove && !currentClientId.isEmpty()) {
                remove.Reset();
                remove.ParamByName(QStringLiteral("GoodsId")).BindString(goodsId);
                remove.ParamByName(QStringLiteral("PicIndex")).BindInt(change.PicIndex);
                // Uses the name just read by the lookup, which satisfies the Name condition of
                // kMainPicDelete.
                remove.ParamByName(QStringLiteral("Name")).BindString(currentName);
                remove.Execute();
            }
        }
    }
    // Marking comes after all changes, so each goods is written once however many pictures
    // changed. A goods is marked even if a removal found nothing to delete there. With no changes,
    // no goods is touched.
    if (!changes.empty()) {
        for (size_t g = 0; g < goodsCount; ++g) {
            mark.Reset();
            mark.ParamByName(QStringLiteral("ClientId")).BindString(records[g].ClientId);
            mark.ParamByName(QStringLiteral("UploadStatus")).BindInt(GoodsChanged);
            mark.Execute();
        }
    }
    transaction.Commit();
    return 0;
}

// ---- videos ----------------------------------------------------------------------------------------

void CUserDB::GetVideoUnits(const QString& goodsId, std::vector<SVideoUnit>& videos) {
    // Appends to the vector like GetPicUnitProperty, but takes each record as the field table
    // filled it, without setting the goods id itself.
    auto statement = Keep(GetDatabaseCfg()->VideoUnitSqls.GetVideoUnitProperty);
    statement.ParamByName(QStringLiteral("GoodsId")).BindString(goodsId);
    statement.Execute();
    rowmap::ForEachRecord(VideoUnitFields(), statement, {},
                          [&](SVideoUnit& video) { videos.push_back(std::move(video)); });
}

// Both outputs are reset first, so an unknown video gives an empty client id and server id 0.
void CUserDB::GetVideoClientIdAndServerId(const QString& goodsId, int64_t videoId, QString& videoClientId,
                                          int64_t& videoServerId) {
    videoClientId.clear();
    videoServerId = 0;
    auto statement = Keep(GetDatabaseCfg()->VideoUnitSqls.GetVideoClientIdAndServerId);
    statement.ParamByName(QStringLiteral("GOODSID")).BindString(goodsId);
    statement.ParamByName(QStringLiteral("VIDEOID")).BindInt64(videoId);
    statement.Execute();
    // The columns may be read only while the statement stands on a row, so the check comes before
    // them.
    if (statement.IsEof())
        return;
    videoClientId = ColumnText(statement, QStringLiteral("VideoClientId"));
    videoServerId = ColumnInt64(statement, QStringLiteral("VideoServerId"));
}

// Counts by the name of the preview picture, not by a video id; no row means 0.
int32_t CUserDB::GetVideoUseCount(const QString& previewName) {
    auto statement = Keep(GetDatabaseCfg()->VideoUnitSqls.GetVideoUseCount);
    statement.ParamAt(1).BindString(previewName);
    statement.Execute();
    return statement.IsEof() ? 0 : ColumnInt(statement, QStringLiteral("UserCount"));
}

void CUserDB::UpdateOrInsertVideoUnit(const SVideoUnit& video) {
    auto statement = Keep(GetDatabaseCfg()->VideoUnitSqls.UpdateOrInsertVideoUnit);
    VideoUnitFields().Bind(video, statement);
    statement.Execute();
}

// An empty client id ends the call without running the statement, as in DeletePicUnit.
void CUserDB::DeleteVideoUnit(const SVideoUnit& video) {
    if (video.VideoClientId.isEmpty())
        return;
    auto statement = Keep(GetDatabaseCfg()->VideoUnitSqls.DeleteVideoUnit);
    VideoUnitFields().Bind(video, statement);
    statement.Execute();
}

// Removes a video by goods and video id, for callers that do not hold its client id.
void CUserDB::DeleteVideoByGoodsAndVideoId(const QString& goodsId, int64_t videoId) {
    auto statement = Keep(GetDatabaseCfg()->VideoUnitSqls.DeleteAVideoByVideoId);
    statement.ParamByName(QStringLiteral("GOODSID")).BindString(goodsId);
    statement.ParamByName(QStringLiteral("VIDEOID")).BindInt64(videoId);
    statement.Execute();
}

// ---- SKUs ------------------------------------------------------------------------------------------

void CUserDB::GetSkuUnitsByGoodsId(const QString& goodsId, std::vector<SSkuUnit>& skus) {
    // Appends to the vector. ReplaceChangedSkuUnits runs the same statement itself because it
    // needs the stored Id, which is zeroed here.
    auto statement = Keep(GetDatabaseCfg()->SkuUnitSqls.GetSkuUnitPropertyByGoodsID);
    statement.ParamByName(QStringLiteral("GoodsId")).BindString(goodsId);
    statement.Execute();
    rowmap::ForEachRecord(SkuUnitFields(), statement, {}, [&](SSkuUnit& sku) {
        sku.Id = 0;  // callers learn the marketplace's SKU ids from the marketplace, not from here
        skus.push_back(std::move(sku));
    });
}

// Asks the database for the count instead of loading the SKU records; a result without a row gives
// 0.
int32_t CUserDB::GetSkuCountByGoodsId(const QString& goodsId) {
    auto statement = Keep(GetDatabaseCfg()->SkuUnitSqls.GetSkuCountByGoodsID);
    statement.ParamAt(1).BindString(goodsId);
    statement.Execute();
    return statement.IsEof() ? 0 : ColumnInt(statement, QStringLiteral("SkuCount"));
}

void CUserDB::UpdateOrInsertSkuUnit(const SSkuUnit& sku) {
    auto statement = Keep(GetDatabaseCfg()->SkuUnitSqls.UpdateOrInsertSkuUnit);
    SkuUnitFields().Bind(sku, statement);
    statement.Execute();
}

// Passes false so that the goods id is bound by way of an SKU record. The transaction refuses
// nesting, so unlike ReplaceSkuUnits this is not meant to be called from within another one.
void CUserDB::DeleteSkuUnits(const QStringList& goodsIds) {
    RunPerGoodsInTransaction(goodsIds, {GetDatabaseCfg()->SkuUnitSqls.DeleteSkuUnitsByGoods}, false);
}

// Deletes the goods' SKU rows and writes the given ones in one transaction, so a failure halfway
// brings the old rows back. An empty list leaves the goods without SKUs. `goodsId` governs only
// the delete: each new row is stored with the GoodsId its record carries, so callers must fill
// that in to match.
void CUserDB::ReplaceSkuUnits(const QString& goodsId, const std::vector<SSkuUnit>& skus) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    SQLite3Database db = GetThreadConnection();
    CStoreTransaction transaction(db);
    {
        // The delete has to come first, or it would take the new rows with it. The block ends the
        // statement's use before the writes start.
        auto remove = Keep(cfg->SkuUnitSqls.DeleteSkuUnitsByGoods);
        remove.ParamByName(QStringLiteral("GoodsId")).BindString(goodsId);
        remove.Execute();
    }
    for (const SSkuUnit& sku : skus) {
        auto statement = Keep(cfg->SkuUnitSqls.UpdateOrInsertSkuUnit);
        SkuUnitFields().Bind(sku, statement);
        statement.Execute();
    }
    transaction.Commit();
}

// Compares before writing, so unchanged SKUs cost one read and no transaction. Returns true only
// when the rows were replaced.
bool CUserDB::ReplaceChangedSkuUnits(const QString& goodsId, const std::vector<SSkuUnit>& skus) {
    std::vector<SSkuUnit> stored;
    {
        // The rows as stored, their Id too (GetSkuUnitsByGoodsId leaves it out).
        auto read = Keep(GetDatabaseCfg()->SkuUnitSqls.GetSkuUnitPropertyByGoodsID);
        read.ParamByName(QStringLiteral("GoodsId")).BindString(goodsId);
        read.Execute();
        // The block releases the reading statement before ReplaceSkuUnits begins to write to the
        // same rows.
        rowmap::CollectRecords(SkuUnitFields(), read, stored);
    }
    if (rowmap::SameRows(SkuUnitFields(), stored, skus))
        return false;
    ReplaceSkuUnits(goodsId, skus);
    return true;
}

// ---- user info -------------------------------------------------------------------------------------

void CUserDB::GetUserInfo(const QString& userName, SUserInfo& info) {
    // When the member has no row, `info` is left exactly as passed in, its UserName included, and
    // nothing else reports the miss. Callers should pass a record with usable defaults.
    auto statement = Keep(GetDatabaseCfg()->UserInfoSqls.GetUserInfo);
    statement.ParamByName(QStringLiteral("UserName")).BindString(userName);
    statement.Execute();
    if (statement.IsEof())
        return;
    info.UserName = userName;
    UserInfoReadFields().Read(info, statement, rowmap::kByAnyCaseOrZero);
}

void CUserDB::UpdateOrInsertUserInfo(const SUserInfo& info) {
    // Binds from the full UserInfoFields table, not the shorter selection GetUserInfo reads with.
    // A record that comes straight from GetUserInfo still holds the caller's own values in the
    // fields that were not read.
    auto statement = Keep(GetDatabaseCfg()->UserInfoSqls.UpdateOrInsertUserInfo);
    UserInfoFields().Bind(info, statement);
    statement.Execute();
}

// The empty text stands both for a member without a row and for a row whose number is empty.
QString CUserDB::GetDbNum(const QString& userName) {
    auto statement = Keep(GetDatabaseCfg()->UserInfoSqls.GetDbNum);
    statement.ParamByName(QStringLiteral("UserName")).BindString(userName);
    statement.Execute();
    return statement.IsEof() ? QString() : ColumnText(statement, QStringLiteral("DbNum"));
}

void CUserDB::SetUserInfoDbNum(const QString& userName, const QString& dbNum) {
    auto statement = Keep(GetDatabaseCfg()->UserInfoSqls.SetUserInfoDbNum);
    statement.ParamByName(QStringLiteral("USERNAME")).BindString(userName);
    statement.ParamByName(QStringLiteral("DBNUM")).BindString(dbNum);
    statement.Execute();
}

int32_t CUserDB::GetVerticalMarket(const QString& userName) {
    auto statement = Keep(GetDatabaseCfg()->UserInfoSqls.GetVerticalMarket);
    statement.ParamByName(QStringLiteral("UserName")).BindString(userName);
    statement.Execute();
    // An upgraded store declares the column as text with an empty default, which reads as 0.
    return statement.IsEof() ? 0 : ColumnInt(statement, QStringLiteral("VerticalMarket"));
}

int32_t CUserDB::GetMediaSupport(const QString& userName) {
    auto statement = Keep(GetDatabaseCfg()->UserInfoSqls.GetMediaSupport);
    statement.ParamByName(QStringLiteral("UserName")).BindString(userName);
    statement.Execute();
    // Read by position, so the statement must select the media support as its first column. A
    // member without a row gives 0.
    return statement.IsEof() ? 0 : statement.FieldAt(0).AsInt();
}

void CUserDB::SetMediaSupport(const QString& userName, int32_t mediaSupport) {
    auto statement = Keep(GetDatabaseCfg()->UserInfoSqls.SetMediaSupport);
    BindMediaSupport(userName, mediaSupport, statement);
    statement.Execute();
}
