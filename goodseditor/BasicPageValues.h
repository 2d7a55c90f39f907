#pragma once
// What the editor's basic data page holds, as plain values: the record build, the checks and the save
// (GoodsRecordBuild.h, BasicChecks.h, GoodsSave.h) work on it without widgets, and the page fills it
// from its controls. A field left empty (std::nullopt) is one the page does not set: its control is
// marked differing between several goods or has no selection, so the stored value stays.

#include "database/GoodsRecords.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// What the category-property editor gives; the page sets it only once that editor is in place.
struct SPropertyEditorValues {
    QString InputPropIds;
    QString InputPropStr;
    QByteArray Properties;        // the 8-byte property pairs
    QString ConditionText;        // the value of the top-level "成色" or "宝贝成色" property
    QStringList MissingRequired;  // required properties without a value
    // The description of the standard product whose relation the editor last applied; an empty
    // goods description takes it at Save.
    QString RelationDescription;
};

// What the sale-properties page gives: the chosen sale pairs (appended to the property editor's pairs)
// and the value aliases, the SKU prices for the price-range check, and the write of its rows.
struct SSalePageValues {
    // The category's sale properties: their stored pairs give way to `Pairs`.
    std::vector<int32_t> PropertyIds;
    QByteArray Pairs;
    QString Aliases;
    // The prices of the SKU rows in use; empty: no range check (no rows, or every SKU takes the goods
    // price).
    std::vector<double> SkuPrices;
    // Before Save's transaction: copies the new value-picture files into the member's picture folder.
    // False, with the failure text set and nothing left behind, when a chosen file cannot be read. May be
    // empty.
    std::function<bool(QString& failure)> Stage;
    // Writes the page's value pictures and rows inside Save's transaction, after the goods row; `price`
    // is the goods price as stored. What it throws undoes the whole Save.
    std::function<void(double price)> Write;
    // After Save's transaction, whenever Stage succeeded: `committed` true, the files no row names any
    // more are deleted and the page goes on from what is stored; false, the files Stage copied in are
    // removed and the page keeps what the seller edited. May be empty.
    std::function<void(bool committed)> Finish;
};

struct SBasicPageValues {
    QString ClientId;  // the first loaded goods: the one Save writes
    // Set by a page that cannot give what the seller edited (the description editor could not confirm it
    // took the last input): Save shows it and writes nothing.
    QString NotStored;

    // As typed: a typed title loses the blanks at both ends, a typed seller code's separators become their
    // full-width forms; a value equal to the stored one is the stored one, unchanged.
    std::optional<QString> Title;
    std::optional<QString> SellerCode;
    std::optional<int32_t> StartMode;  // 0 now, 1 at the start time, 2 into the warehouse
    QDate StartDay;                    // the start time when scheduled, local time
    QTime StartTime;
    std::optional<int32_t> AutoFill;     // index of the recharge type: 1, 2; anything else none
    std::optional<int32_t> AuctionType;  // 0 auction, 1 fixed price
    std::optional<QString> ShopCategoryIds;
    std::optional<int64_t> CategoryId;
    std::optional<int32_t> Duration;  // 7 or 14 days
    std::optional<bool> VipDiscount;  // bit 0 of Rebate
    std::optional<QString> PointsText;
    std::optional<int32_t> Payer;       // 0 buyer pays, 1 seller pays, 2 postage template
    std::optional<int32_t> PostPageId;  // the chosen postage template
    std::optional<QString> EmsFeeText;
    std::optional<QString> FastFeeText;
    std::optional<QString> OrdinaryFeeText;
    std::optional<QString> IncrementText;
    std::optional<QString> PriceText;
    std::optional<QString> QuantityText;
    std::optional<bool> HaveGuarantee;
    std::optional<bool> HaveInvoice;
    std::optional<bool> HaveFastDeliver;
    std::optional<bool> InShopWindow;
    std::optional<QString> Location;     // "province/city"
    std::optional<int32_t> StuffStatus;  // 0 new, 1 second-hand, 2 unused
    std::optional<SPropertyEditorValues> PropertyEditor;
    std::optional<QString> Description;  // the HTML the description pages edit
    std::optional<SSalePageValues> SaleProperties;

    // Whether the member may give points for the goods' category.
    bool PointsAllowed = false;

    // The main pictures and the video as edited (ImgStatus / VideoStatus: 2 stored, 0 a newly chosen
    // local file whose Name is its full path, 3 cleared, 4 a picture-space picture already stored), and
    // the names they were loaded with (the files a change may leave unused).
    std::optional<std::map<int32_t, SPicUnit>> Pictures;
    std::map<int32_t, QString> LoadedPictureNames;
    std::optional<std::map<int32_t, SVideoUnit>> Videos;
    std::map<int32_t, QString> LoadedVideoNames;
    bool VideoTabShown = true;  // the category allows a video
};
