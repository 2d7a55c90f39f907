#pragma once
// The goods preview page: how a goods would look on its marketplace item page, built from the HTML
// template of the program's data (Htemplate/detail.htm) by copying it up to each of its fixed markers
// in turn and filling them with the goods' title, category path, prices, postage, sale properties and
// SKUs, pictures, attributes and description.
//
// BuildGoodsPreviewPage is a pure function of the template text and the collected data; the collection
// from the member's goods store, sale-property model and category tree is GoodsPreviewData.h, the
// writing of the page file GoodsPreviewFile.h.
//
// The page is shown in a view that runs no scripts and loads nothing from the network, but it is still
// built as outside data: every title, path, name, alias and input text is HTML-escaped where it is
// inserted, and pictures are referred to by escaped file URLs. Only the description goes in as stored
// (it is HTML by nature).

#include "database/GoodsRecords.h"
#include "database/ReferenceRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CMainLanguage;

// One selected value of a sale property as the page shows it.
struct SPreviewSaleValue {
    int32_t PropertyId = 0;
    int32_t ValueId = 0;
    QString Text;         // the seller's alias, else the value's name
    QString PicturePath;  // the local file that shows the value; empty without one
};

// One sale property of the goods' category with its selected values, in value order.
struct SPreviewSaleProperty {
    QString AliasName;
    bool AllowPic = false;
    std::vector<SPreviewSaleValue> SelectedValues;
};

// One SKU row of the goods.
struct SPreviewSku {
    QString Properties;  // the combination text
    double Price = 0.0;
    int32_t Quantity = 0;
};

// The properties that appear under one value of a parent property, and their values.
using PreviewChildAttributes =
    std::function<void(int32_t parentPropertyId, int32_t parentValueId, std::vector<CategoryPropertyRecord>& properties,
                       std::multimap<int32_t, CategoryPropertyValueRecord>& values)>;

// Everything the page shows of one goods.
struct SGoodsPreviewData {
    SGoodsRecord Goods;
    QString CategoryPath;
    // The files of the goods' pictures (value pictures left out), main picture first; an empty entry for
    // a picture without a local file, and an empty first entry when the goods has no main picture.
    QStringList PictureFiles;
    std::vector<SPreviewSaleProperty> SaleProperties;
    std::vector<SPreviewSku> Skus;
    // The category's root properties and their values; child properties come from ChildAttributes
    // (none when it is empty).
    std::vector<CategoryPropertyRecord> AttributeProperties;
    std::multimap<int32_t, CategoryPropertyValueRecord> AttributeValues;
    PreviewChildAttributes ChildAttributes;
};

// The template's markers in the order they are filled.
namespace goods_preview {
inline constexpr char16_t kTitleEnd[] = u"</TITLE>";
inline constexpr char16_t kCategoryPath[] = u"<li class=\"B\"></li>";
inline constexpr char16_t kHeading[] = u"<h3></h3>";
inline constexpr char16_t kPrice[] = u"class=\"detail-price\" >";
inline constexpr char16_t kShipping[] = u"id=\"ShippingCost\"  class=\"delivery clearfix\">";
inline constexpr char16_t kSaleProperties[] = u"class=\"skin\">";
inline constexpr char16_t kStock[] = u"id=\"J_SpanStock\">";
inline constexpr char16_t kNoSkus[] = u"<!--IFHaveNoSKUs-->";
inline constexpr char16_t kBuyOrBid[] = u"<!--BuyOrBid-->";
inline constexpr char16_t kLocation[] = u"<!--Location-->";
inline constexpr char16_t kNewOrOld[] = u"<!--NewOrOld-->";
inline constexpr char16_t kMainPicture[] = u"id=\"J_ImgBooth\"";
inline constexpr char16_t kThumbnails[] = u"class=\"thumb clearfix\">";
// What the main picture shows for a goods without one, beside the template.
inline constexpr char16_t kNoPictureFile[] = u"template2.files/no_picture.svg";
inline constexpr char16_t kAttributes[] = u"id=\"ItemAttributes\">";
inline constexpr char16_t kDescription[] = u"id=\"ItemDesc\">";
inline constexpr char16_t kInvoice[] = u"id=\"IfHaveInvoice\" class=\"HalfLine\">";
inline constexpr char16_t kGuarantee[] = u"id=\"IfMaintenance\" class=\"HalfLine\">";
inline constexpr char16_t kFastDeliver[] = u"id=\"IfFastDeliver\" class=\"HalfLine\">";
inline constexpr char16_t kSkuMap[] = u"\"skuMap\":{";
}  // namespace goods_preview

// The page, or nothing when the template lacks a marker the goods needs (the page is then not shown).
// The texts come from the catalogue (section "Strings"); its formats go through the checked formatter.
// A non-empty `resourceFolder` (the template's folder) becomes the page's base address, so that the
// template's own pictures and style sheets are found wherever the page is written.
std::optional<QString> BuildGoodsPreviewPage(const QString& templateText, const SGoodsPreviewData& data,
                                             const CMainLanguage& catalogue, const QString& resourceFolder);

// The escaped file URL of a local file, fit for an attribute value and for a style sheet's url().
QString PreviewFileUrl(const QString& path);
