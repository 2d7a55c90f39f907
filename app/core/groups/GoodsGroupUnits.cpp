// The pictures, videos and SKUs of goods, by the goods' ClientId. Rows are deleted before the files they
// named, and a file goes only when no row names it any more.

#include "app/core/groups/GoodsGroup.h"

#include "common/PictureFiles.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

namespace {

// Works on its own copy of the list, so dropping repeats leaves the caller's alone: a picture
// shared by several goods comes up once for each row but is checked once. The rows must be deleted
// and committed by now, or they would still count as naming the file.
void DeleteUnusedPictureFiles(QStringList names) {
    names.removeDuplicates();
    for (const QString& name : names)
        DeletePictureFileIfUnused(name);
}

void DeleteUnusedPreviewFiles(QStringList names) {
    names.removeDuplicates();
    for (const QString& name : names)
        DeleteBackupPictureFileIfUnused(name);
}

}  // namespace

// Reads each goods' pictures before deleting them, because the names are known only from the rows.
// Opens no transaction itself; DeletePicUnits and ReplacePicUnits hold one around the call. The
// names come back as found, repeats included, and no file is touched here.
QStringList CGoodsGroup::DeletePicRows(const QStringList& goodsIds) {
    CUserDB& store = Store();
    QStringList names;
    for (const QString& goodsId : goodsIds) {
        std::vector<SPicUnit> pictures;
        store.GetPicUnitProperty(goodsId, pictures);
        for (const SPicUnit& picture : pictures) {
            store.DeletePicUnit(picture);
            names << picture.Name;
        }
    }
    return names;
}

QStringList CGoodsGroup::DeleteVideoRows(const QStringList& goodsIds) {
    CUserDB& store = Store();
    QStringList names;
    for (const QString& goodsId : goodsIds) {
        std::vector<SVideoUnit> videos;
        store.GetVideoUnits(goodsId, videos);
        for (const SVideoUnit& video : videos) {
            store.DeleteVideoUnit(video);
            // The preview is the one file name handed back for a video; DeleteUnusedPreviewFiles
            // takes it from there.
            names << video.VideoPreviewName;
        }
    }
    return names;
}

void CGoodsGroup::AddPicUnits(const std::vector<SPicUnit>& pictures) {
    CUserDB& store = Store();
    for (const SPicUnit& picture : pictures) {
        // A picture without a name is passed over, so a list of a.jpg, an unnamed picture and
        // b.jpg writes two units. SavePicUnit has no such test.
        if (!picture.Name.isEmpty())
            store.UpdateOrInsertPicUnit(picture);
    }
}

void CGoodsGroup::AddVideoUnits(const std::vector<SVideoUnit>& videos) {
    CUserDB& store = Store();
    for (const SVideoUnit& video : videos)
        store.UpdateOrInsertVideoUnit(video);
}

void CGoodsGroup::SaveSkuUnits(const std::vector<SSkuUnit>& skus) {
    CUserDB& store = Store();
    for (const SSkuUnit& sku : skus)
        store.UpdateOrInsertSkuUnit(sku);
}

void CGoodsGroup::DeletePicUnits(const QStringList& goodsIds) {
    QStringList names;
    {
        // The block ends the transaction and gives up the connection object before any file is
        // looked at. An exception thrown inside it leaves the method without reaching the file
        // step, so no file goes while its row may still be there.
        sqlite3xx::SQLite3Database db = Store().GetThreadConnection();
        CStoreTransaction transaction(db);
        names = DeletePicRows(goodsIds);
        transaction.Commit();
    }
    DeleteUnusedPictureFiles(names);
}

void CGoodsGroup::DeleteVideoUnits(const QStringList& goodsIds) {
    QStringList names;
    {
        sqlite3xx::SQLite3Database db = Store().GetThreadConnection();
        CStoreTransaction transaction(db);
        names = DeleteVideoRows(goodsIds);
        transaction.Commit();
    }
    DeleteUnusedPreviewFiles(names);
}

void CGoodsGroup::ReplacePicUnits(const QStringList& goodsIds, const std::vector<SPicUnit>& pictures) {
    QStringList names;
    {
        sqlite3xx::SQLite3Database db = Store().GetThreadConnection();
        CStoreTransaction transaction(db);
        names = DeletePicRows(goodsIds);
        AddPicUnits(pictures);
        transaction.Commit();
    }
    // Only now: a file the new units name is in use again and stays.
    DeleteUnusedPictureFiles(names);
}

void CGoodsGroup::ReplaceVideoUnits(const QStringList& goodsIds, const std::vector<SVideoUnit>& videos) {
    QStringList names;
    {
        // One transaction spans both steps, so the deletion and the new videos are committed
        // together.
        sqlite3xx::SQLite3Database db = Store().GetThreadConnection();
        CStoreTransaction transaction(db);
        names = DeleteVideoRows(goodsIds);
        AddVideoUnits(videos);
        transaction.Commit();
    }
    DeleteUnusedPreviewFiles(names);
}

// SKUs hand back no file names, so no file step follows the deletion.
void CGoodsGroup::DeleteSkuUnits(const QStringList& goodsIds) { Store().DeleteSkuUnits(goodsIds); }

void CGoodsGroup::GetPicUnits(const QString& goodsId, std::vector<SPicUnit>& pictures) {
    Store().GetPicUnitProperty(goodsId, pictures);
}

void CGoodsGroup::GetVideoUnits(const QString& goodsId, std::vector<SVideoUnit>& videos) {
    Store().GetVideoUnits(goodsId, videos);
}

void CGoodsGroup::GetSkuUnits(const QString& goodsId, std::vector<SSkuUnit>& skus) {
    Store().GetSkuUnitsByGoodsId(goodsId, skus);
}

void CGoodsGroup::GetPicClientIdAndServerId(const QString& goodsId, int32_t picIndex, int32_t type,
                                            const QString& properties, QString& picClientId, QString& picServerId) {
    Store().GetPicClientIdAndServerId(goodsId, picIndex, type, properties, picClientId, picServerId);
}

void CGoodsGroup::GetVideoClientIdAndServerId(const QString& goodsId, int64_t videoId, QString& videoClientId,
                                              int64_t& videoServerId) {
    Store().GetVideoClientIdAndServerId(goodsId, videoId, videoClientId, videoServerId);
}

void CGoodsGroup::DeletePicByIndexAndType(const QString& goodsId, int32_t picIndex, int32_t type,
                                          const QString& properties) {
    Store().DeleteAnPicByIndexAndType(goodsId, picIndex, type, properties);
}

void CGoodsGroup::SavePicUnit(const SPicUnit& picture) { Store().UpdateOrInsertPicUnit(picture); }

void CGoodsGroup::SaveVideoUnit(const SVideoUnit& video) { Store().UpdateOrInsertVideoUnit(video); }

void CGoodsGroup::DeleteVideoByVideoId(const QString& goodsId, int64_t videoId) {
    Store().DeleteVideoByGoodsAndVideoId(goodsId, videoId);
}
