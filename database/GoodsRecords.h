#pragma once
// The goods records: one goods of the seller's shop (`SGoodsRecord`, one field per column of the Goods
// table plus the marketplace's violation flag), and the rows that hang off it: its pictures (`SPicUnit`),
// its video (`SVideoUnit`) and its SKUs (`SSkuUnit`); beside them one goods-group row (`SGoodsGroupRow`).
//
// Plain values: copies copy every field (texts and the property blob deeply), and a new record holds
// empty texts, zero numbers and an empty blob, except the upload state of a new picture or video, which
// is 2 (to be uploaded). Each field is named like the column it is read from and written to. The row id
// of a goods row is not part of the record: callers keep it beside the record.
//
// A read of goods rows may leave the description out (`EGoodsRead::WithoutDescription`: a list of
// thousands of goods that shows and changes other columns has no use for texts of kilobytes each). Such a
// record says so (`DescriptionLeftOut`), and the goods store refuses to write a description from it: every
// store of a whole record, and every update of chosen columns that names the description, raises before it
// writes, so the stored description can never be replaced by the empty text the read left.

#include "dbcommon/Sqlite3Blob.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// What a read of goods rows fills.
enum class EGoodsRead {
    Whole,               // every column
    WithoutDescription,  // every column but the description, which stays empty (DescriptionLeftOut)
};

struct SGoodsRecord {
    int32_t ApproveStatus = 0;  // 0 on sale, -2 in the shop's warehouse, -1010 put on sale at StartDate
    QString AuctionType;        // "b" fixed price, "a" auction
    int32_t AutoRepost = 0;     // 1: relisted automatically when the listing period ends
    int64_t CategoryId = 0;     // the marketplace's item category
    QString City;
    QString Description;   // HTML
    int32_t Duration = 0;  // listing period in days
    double EMSPostFee = 0.0;
    double FastPostFee = 0.0;
    int32_t HaveGuarantee = 0;
    int32_t HaveInvoice = 0;
    int32_t HaveFastDeliver = 0;
    double Increment = 0.0;  // bidding increment of an auction
    int32_t InShopWindow = 0;
    double OrdinaryPostFee = 0.0;
    int32_t PaymentOption = 0;  // carried from old databases; the goods store neither reads nor writes it
    double Price = 0.0;
    // Category properties: 8-byte records of a 32-bit little-endian property id and value id.
    sqlite3xx::SQLite3Blob Properties;
    QString Prov;
    int32_t Quantity = 0;
    QString ServerId;            // the marketplace's item id; empty for goods never uploaded
    int32_t ShippingOption = 0;  // 1 buyer pays postage, 2 seller pays
    QString ShopCategoryIds;     // ",id,id," - the seller's shop categories
    QString StartDate;           // start time of a timed listing
    int32_t StuffStatus = 0;     // 0 new, 1 second-hand, 2 unused
    int32_t SyncStatus = 0;      // 1 marked for upload
    QString Title;
    int64_t Rebate = 0;      // non-zero: the goods takes part in the member's discount
    int32_t PostPageId = 0;  // the postage template; above 0 means it is used
    QString otherInfo;
    QString ClientId;  // 32 upper-case hexadecimal digits; the Goods table's primary key
    QString GoodsGroupId;
    QString GoodsGroupPath;  // carried from old databases; the goods store neither reads nor writes it
    QString UploadFailedMsg;
    int32_t isViolate = 0;     // reported by the marketplace, never stored
    QString LastModifyTime;    // the marketplace's modification time as last seen
    int32_t UploadStatus = 0;  // 100 in step, 200 changed locally, 300/301 last upload failed
    int32_t Action_Point = 0;
    QString Properties_alias;
    QString InputPropIds;
    QString InputPropStr;
    int32_t AutoFill = 0;  // 0 none, 1 time card, 2 fee card
    QString SellerCode;
    int64_t NumberId = 0;    // the marketplace's numeric item id; 0 for goods never uploaded
    int32_t SecondKill = 0;  // 0 none, 1 web only, 2 wap only, 3 web and wap
    // Read without its description (EGoodsRead::WithoutDescription): Description is empty whatever the
    // store holds, and no writer of the goods store takes the record's description. Never stored.
    bool DescriptionLeftOut = false;

    // The small enumerations the editors use. Each getter gives -1 for a stored code it does not know;
    // each setter changes nothing for a value it does not know.
    int32_t GetAuctionType() const;  // "a" 0, "b" 1 (case-sensitive)
    void SetAuctionType(int32_t type);
    int32_t GetShippingMode() const;     // postage template 2, else buyer pays 0, seller pays 1
    void SetShippingMode(int32_t mode);  // 0 and 2 store ShippingOption 1, 1 stores 2
    int32_t GetStuffStatus() const;
    void SetStuffStatus(int32_t status);
    int32_t GetAutoFill() const;
    void SetAutoFill(int32_t autoFill);

    // The property blob as the property helpers (common/PropertyStrings.h) take it, and back.
    QByteArray PropertiesBytes() const { return Properties.ToByteArray(); }
    void SetPropertiesBytes(const QByteArray& bytes);
};

// One picture of a goods (one PicUnit row).
struct SPicUnit {
    QString GoodsId;      // ClientId of the goods
    QString PicServerId;  // the marketplace's id; empty until uploaded
    QString PicClientId;  // the row's own id (primary key)
    int32_t Type = 0;     // 0 main picture, 1 picture of a sale-property value
    int32_t PicIndex = 0;
    QString Properties;     // the property value an SKU picture shows
    QString Name;           // file name in the member's Images folder, without ".zvi"
    QString Url;            // address on the marketplace
    int32_t ImgStatus = 2;  // 1 uploaded, 2 to be uploaded, 3 uploaded SKU picture to be deleted
};

// The state of a video row (VideoStatus), stored as these numbers.
enum EVideoStatus : int32_t {
    VideoUploaded = 1,  // the item on the marketplace has it
    VideoToUpload = 2,  // added here, linked to the item at the next upload
    VideoToDelete = 3,  // removed here, taken off the item at the next upload
};

// One video of a goods (one VideoUnit row).
struct SVideoUnit {
    QString GoodsId;
    int64_t VideoServerId = 0;  // 0 until uploaded
    QString VideoClientId;      // the row's own id (primary key)
    int64_t VideoId = 0;        // the id the goods refers to the video by
    QString VideoURL;
    QString VideoPreviewName;             // preview picture in the member's Images folder
    int32_t VideoStatus = VideoToUpload;  // EVideoStatus
};

// One SKU of a goods (one SkuUnit row; unique by goods and properties).
struct SSkuUnit {
    int64_t Id = 0;  // the marketplace's SKU id; 0 for an SKU never uploaded
    QString GoodsId;
    int32_t Quantity = 0;
    double Price = 0.0;
    QString Properties;  // the combination of sale-property values
    QString Outcode;     // the seller's SKU code
    QString Extension;
    QString Properties_name;
};

// One goods group (one GoodsGroup row).
struct SGoodsGroupRow {
    QString Id;
    QString ParentId;
    QString Name;
    QString TranslationKey;
    QString ExtraInfo;
    int32_t Flags = 0;
};
