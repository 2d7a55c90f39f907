/*
 * Turns one row of an old goods table into the current layout and stores it with the rows that
 * hang on it. CopyOne drives the work: ConvertGoods builds the record under a new ClientId, then
 * the layout family decides whether pictures are looked up as files (V1, V2) or pictures, videos
 * and SKUs are read from the old file's own tables (V4), and the goods row is inserted last. No
 * file is copied here: the paths go back to the caller, which copies them before it commits.
 */
#include "maintenance/OldGoodsRows.h"

#include "common/FileUtils.h"
#include "database/DatabaseCfg.h"
#include "database/StateCodes.h"
#include "database/UserDBGoodsMapping.h"
#include "database/UserDBRowMapping.h"
#include "maintenance/OldGoodsMigration.h"
#include "maintenance/PropertyIdMapTable.h"

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

// A column the old row may lack: 0 or the empty text then.
int32_t FindOldColumn(const SQLite3Statement& row, const QString& name) {
    return rowmap::FindColumn(row, name, rowmap::EColumnMatch::AnyCase);
}

int32_t OldInt(const SQLite3Statement& row, const QString& name) {
    const int32_t column = FindOldColumn(row, name);
    return column < 0 ? 0 : row.FieldAt(column).AsInt();
}

int64_t OldInt64(const SQLite3Statement& row, const QString& name) {
    const int32_t column = FindOldColumn(row, name);
    return column < 0 ? 0 : row.FieldAt(column).AsInt64();
}

double OldDouble(const SQLite3Statement& row, const QString& name) {
    const int32_t column = FindOldColumn(row, name);
    return column < 0 ? 0.0 : row.FieldAt(column).AsDouble();
}

QString OldText(const SQLite3Statement& row, const QString& name) {
    const int32_t column = FindOldColumn(row, name);
    return column < 0 ? QString() : row.FieldAt(column).AsString();
}

// The condition of the oldest layouts: 5 new, 6 second-hand, 8 unused; anything else is unknown.
int32_t ConvertOldStuffStatus(int32_t status) {
    // An old 6 comes out as 1, while a 0 falls to the default and becomes -1.
    switch (status) {
    case 5:
        return 0;
    case 6:
        return 1;
    case 8:
        return 2;
    default:
        return -1;
    }
}

// Versions compare as decimal numbers: 4.11 and 4.12 lie below 4.2, so they are named one by one,
// while 4.2 to 4.6 give false and 4.7 gives true.
bool KeepsNumberId(double version) { return version > 4.6 || version == 4.1 || version == 4.11 || version == 4.12; }

}  // namespace

// The insert is prepared once, on the calling thread's connection, and reused for each row, so the
// copier has to work on the thread that holds the transaction. The context is kept by reference
// and must outlive the copier.
COldGoodsCopier::COldGoodsCopier(CUserDB& store, const SQLite3Database& oldDb, const SOldCopyContext& context)
    : m_store(store), m_oldDb(oldDb), m_context(context) {
    m_insert = m_store.GetThreadConnection().Prepare(GetDatabaseCfg()->GoodsSqls.InsertGoodsForImportOldDBToNewDB);
}

// Reads the row by column name, then carries fields over one at a time; a field not assigned here
// keeps the default of a new record. StartDate and ServerTime are compared as text, which follows
// time only while both use the same fixed-width form.
SGoodsRecord COldGoodsCopier::ConvertGoods(const SQLite3Statement& oldRow) const {
    SGoodsRecord old;
    GoodsFields().Read(old, oldRow, rowmap::kByAnyCaseOrZero);
    const double version = m_context.Version;
    const EOldLayoutFamily family = m_context.Family;

    SGoodsRecord goods;
    // Even the member's own goods get a new id, so CopyOne has to take the old one from the row to
    // find the old pictures and units.
    goods.ClientId = NewUuidText();
    if (m_context.SameMember) {
        goods.ServerId = old.ServerId;
        if (family == EOldLayoutFamily::V4 && KeepsNumberId(version))
            goods.NumberId = old.NumberId;
    }
    if (m_context.SameMember) {
        // Groups in OnlineGroups were not copied to the store, so their goods move to the
        // OnlineSelling group; the copied groups kept their ids, so other goods can keep theirs.
        goods.GoodsGroupId =
            m_context.OnlineGroups.count(old.GoodsGroupId) ? m_context.OnlineSellingGroupId : old.GoodsGroupId;
    } else {
        goods.GoodsGroupId = m_context.TargetGroupId;
    }

    goods.ApproveStatus = old.ApproveStatus;
    goods.AutoRepost = old.AutoRepost;
    goods.Duration = old.Duration;
    goods.HaveGuarantee = old.HaveGuarantee;
    goods.HaveInvoice = old.HaveInvoice;
    goods.HaveFastDeliver = old.HaveFastDeliver;
    goods.InShopWindow = old.InShopWindow;
    goods.Quantity = old.Quantity;
    goods.ShippingOption = old.ShippingOption;
    goods.StuffStatus = old.StuffStatus;
    goods.SyncStatus = old.SyncStatus;
    goods.CategoryId = old.CategoryId;
    goods.Rebate = old.Rebate;
    goods.EMSPostFee = old.EMSPostFee;
    goods.FastPostFee = old.FastPostFee;
    goods.Increment = old.Increment;
    goods.OrdinaryPostFee = old.OrdinaryPostFee;
    goods.Price = old.Price;
    goods.AuctionType = old.AuctionType;
    goods.City = old.City;
    goods.Description = old.Description;
    goods.Prov = old.Prov;
    goods.StartDate = old.StartDate;
    goods.Title = old.Title;
    goods.otherInfo = old.otherInfo;
    goods.UploadFailedMsg.clear();
    // A timed listing whose time is still ahead waits for it again.
    if (goods.ApproveStatus == 0 && goods.StartDate > m_context.ServerTime)
        goods.ApproveStatus = -1010;
    if (family != EOldLayoutFamily::V1) {
        goods.LastModifyTime = old.LastModifyTime;
        goods.UploadStatus = OldInt(oldRow, QStringLiteral("Status"));
    }

    if (family == EOldLayoutFamily::V4) {
        // The names decide here, not SameMember: importing the member's own file into a chosen
        // group leaves SameMember false, yet its shop categories and postage template are kept.
        if (m_context.OldMemberName == m_context.MemberName) {
            goods.ShopCategoryIds = old.ShopCategoryIds;
            goods.PostPageId = old.PostPageId;
        }
        goods.Properties = old.Properties;
        goods.Action_Point = old.Action_Point;
        goods.Properties_alias = old.Properties_alias;
        goods.InputPropIds = old.InputPropIds;
        goods.InputPropStr = old.InputPropStr;
        // AutoFill below needs more than 4.5, so a 4.5 file leaves the default and a 4.6 file
        // brings its value.
        if (version != 4.0)
            goods.SellerCode = old.SellerCode;
        if (version > 4.5)
            goods.AutoFill = old.AutoFill;
        return goods;
    }

    // The two oldest families.
    if (old.AuctionType == u"e") {
        goods.Price = OldDouble(oldRow, QStringLiteral("BulkPrice"));
        goods.AuctionType = QStringLiteral("b");
    }
    goods.StuffStatus = ConvertOldStuffStatus(old.StuffStatus);
    if (family == EOldLayoutFamily::V1)
        goods.UploadStatus = GoodsInStep;
    // The table rewrites packed bytes in place, so they are taken out, translated and set back.
    QByteArray properties = old.PropertiesBytes();
    CPropertyIdMapTable::instance().TranslatePropertyPairs(properties);
    goods.SetPropertiesBytes(properties);
    // The single numeric id becomes text; a missing column gives "0", not an empty text.
    goods.ShopCategoryIds = QString::number(OldInt64(oldRow, QStringLiteral("ShopCategoryId")));
    goods.PostPageId = old.PostPageId;
    return goods;
}

// The goods row goes in after its child rows, so an exception between them leaves some already
// stored; the caller's transaction is what undoes these.
std::vector<SOldPicture> COldGoodsCopier::CopyOne(const SQLite3Statement& oldRow, SUserDataImportInfo& progress) {
    SGoodsRecord goods = ConvertGoods(oldRow);
    std::vector<SOldPicture> pictures;
    const QString oldClientId = OldText(oldRow, QStringLiteral("ClientId"));
    const QString& folder = m_context.PicturesFolder;
    switch (m_context.Family) {
    case EOldLayoutFamily::V1:
        if (!oldClientId.isEmpty())
            AddLocalPicture(goods.ClientId, ExistingOldPicture(folder, oldClientId), pictures);
        // A 1.0 goods can get two pictures, one found by its old id and one by PictureURL.
        if (m_context.Version == 1.0)
            AddLocalPicture(goods.ClientId, ExistingOldPicture(folder, OldText(oldRow, QStringLiteral("PictureURL"))),
                            pictures);
        break;
    case EOldLayoutFamily::V2:
        AddLocalPicture(goods.ClientId, ExistingOldPicture(folder, OldText(oldRow, QStringLiteral("PictureURL"))),
                        pictures);
        break;
    case EOldLayoutFamily::V4:
        CopyUnits(oldClientId, goods.ClientId, pictures);
        break;
    }
    m_insert.Reset();  // the previous goods' run must end before new values are bound
    GoodsFields().Bind(goods, m_insert);
    progress.GoodsStored += m_insert.Execute();
    return pictures;
}

void COldGoodsCopier::AddLocalPicture(const QString& goodsId, const QString& path, std::vector<SOldPicture>& pictures) {
    if (path.isEmpty())
        return;
    SPicUnit picture;
    picture.GoodsId = goodsId;
    picture.PicClientId = NewUuidText();
    // Named by the content's hash, so goods with the same picture share one target name and the
    // caller copies it once.
    picture.Name = GetFileMD5(path);
    picture.ImgStatus = ImgToUpload;
    m_store.UpdateOrInsertPicUnit(picture);
    pictures.push_back({path, picture.Name});
}

// Makes up to three passes over the old file, each selecting by the old goods id and storing under
// the new one.
void COldGoodsCopier::CopyUnits(const QString& oldGoodsId, const QString& newGoodsId,
                                std::vector<SOldPicture>& pictures) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    const bool same = m_context.SameMember;
    const QString& folder = m_context.PicturesFolder;
    {
        SQLite3Statement rows = m_oldDb.Prepare(cfg->PicUnitSqls.GetPicUnitProperty);
        rows.ParamByName(QStringLiteral("GoodsId")).BindString(oldGoodsId);
        rows.Execute();
        const rowmap::CRowReader<SPicUnit> reader(PicUnitFields(), rows, rowmap::kByAnyCaseOrZero);
        // The step to the next row sits in the loop head, so the continue below still moves on
        // from a row whose file is absent.
        for (; !rows.IsEof(); rows.NextRow()) {
            SPicUnit old;
            reader.Read(rows, old);
            // Without its file the picture row is dropped too, so no stored row names a picture
            // that cannot be copied.
            const QString path = ExistingOldPicture(folder, old.Name);
            if (path.isEmpty())
                continue;
            SPicUnit picture;
            picture.GoodsId = newGoodsId;
            picture.Type = old.Type;
            picture.PicIndex = old.PicIndex;
            picture.Properties = old.Properties;
            picture.Name = old.Name;
            if (m_context.Version > 4.3)
                picture.Url = old.Url;
            // The member's own pictures keep their ids and upload state; otherwise the server id
            // is emptied, a new client id is made and the picture is marked for upload.
            picture.PicServerId = same ? old.PicServerId : QString();
            picture.PicClientId = same ? old.PicClientId : NewUuidText();
            picture.ImgStatus = same ? old.ImgStatus : ImgToUpload;
            m_store.UpdateOrInsertPicUnit(picture);
            pictures.push_back({path, picture.Name});
        }
    }
    // The limit is strict: a 4.3 file is not asked for videos, a 4.5 file is.
    if (m_context.Version > 4.3) {
        SQLite3Statement rows = m_oldDb.Prepare(cfg->VideoUnitSqls.GetVideoUnitProperty);
        rows.ParamByName(QStringLiteral("GoodsId")).BindString(oldGoodsId);
        rows.Execute();
        // Video ids are read whole: marketplace ids outgrew 32 bits.
        const rowmap::CRowReader<SVideoUnit> reader(VideoUnitFields(), rows, rowmap::kByAnyCaseOrZero);
        for (; !rows.IsEof(); rows.NextRow()) {
            SVideoUnit old;
            reader.Read(rows, old);
            // A video is kept only with its preview picture, which then travels in the same list
            // as the goods pictures.
            const QString path = ExistingOldPicture(folder, old.VideoPreviewName);
            if (path.isEmpty())
                continue;
            SVideoUnit video;
            video.GoodsId = newGoodsId;
            video.VideoId = old.VideoId;
            video.VideoURL = old.VideoURL;
            video.VideoPreviewName = old.VideoPreviewName;
            video.VideoServerId = same ? old.VideoServerId : 0;
            video.VideoClientId = same ? old.VideoClientId : NewUuidText();
            video.VideoStatus = same ? old.VideoStatus : VideoToUpload;
            m_store.UpdateOrInsertVideoUnit(video);
            pictures.push_back({path, video.VideoPreviewName});
        }
    }
    // SKUs name no file, so each row found is stored; fields not assigned below keep their
    // defaults, even for the member's own file.
    SQLite3Statement rows = m_oldDb.Prepare(cfg->SkuUnitSqls.GetSkuUnitPropertyByGoodsID);
    rows.ParamByName(QStringLiteral("GoodsId")).BindString(oldGoodsId);
    rows.Execute();
    const rowmap::CRowReader<SSkuUnit> reader(SkuUnitFields(), rows, rowmap::kByAnyCaseOrZero);
    for (; !rows.IsEof(); rows.NextRow()) {
        SSkuUnit old;
        reader.Read(rows, old);
        SSkuUnit sku;
        sku.GoodsId = newGoodsId;
        sku.Quantity = old.Quantity;
        sku.Price = old.Price;
        sku.Properties = old.Properties;
        sku.Outcode = old.Outcode;
        m_store.UpdateOrInsertSkuUnit(sku);
    }
}
