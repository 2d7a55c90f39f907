/*
 * Converts goods between the marketplace's item, which holds states and amounts as texts, and the
 * local goods record, which holds them as numbers. ConvertItemToGoods and ConvertGoodsToItem copy
 * the plain fields, each through the same small code tables; SKUs and pictures are left to
 * ConvertItemSku, MakePublishSku and MakeDownloadedPicture. The other functions prepare or check
 * an item's texts: one aligns alias names with the names its SKUs send, others find an amount that
 * does not read as a number or a name that a ';' and ':' separated list cannot carry. Nothing here
 * sends a request or touches a database.
 */
#include "app/core/dataservice/GoodsItemConversion.h"

#include "Network/ZopAnswerText.h"
#include "common/LeadingInt.h"
#include "common/MainLanguage.h"
#include "common/PropertyStrings.h"
#include "common/SellerValues.h"
#include "database/StateCodes.h"

#include <QRegularExpression>

#include <map>

namespace {

int32_t Flag(bool value) { return value ? 1 : 0; }

// Any text but "new" and "unused", the empty one included, becomes 1, which StuffStatusText writes
// back as "second". The two functions must keep the same numbers.
int32_t StuffStatusOf(const QString& text) {
    if (text == u"new")
        return 0;
    if (text == u"unused")
        return 2;
    return 1;
}

QString StuffStatusText(int32_t status) {
    switch (status) {
    case 0:
        return QStringLiteral("new");
    case 2:
        return QStringLiteral("unused");
    default:
        return QStringLiteral("second");
    }
}

// The marketplace holds two texts for "no card": none ("") and "no_mark"; each comes back as it went.
int32_t AutoFillOf(const QString& text) {
    if (text == u"time_card")
        return 1;
    if (text == u"fee_card")
        return 2;
    if (text == u"no_mark")
        return kAutoFillNoMark;
    // An unknown text ends here too, so it goes back to the marketplace as an empty text.
    return 0;
}

QString AutoFillText(int32_t autoFill) {
    switch (autoFill) {
    case 1:
        return QStringLiteral("time_card");
    case 2:
        return QStringLiteral("fee_card");
    case kAutoFillNoMark:
        return QStringLiteral("no_mark");
    default:
        return QString();
    }
}

// The counterpart of SecondKillText: 1 and 2 are the single channels, 3 is both. Any other text
// gives 0 and is written back as empty.
int32_t SecondKillOf(const QString& text) {
    if (text == u"web_only")
        return 1;
    if (text == u"wap_only")
        return 2;
    if (text == u"web_and_wap")
        return 3;
    return 0;
}

QString SecondKillText(int32_t secondKill) {
    switch (secondKill) {
    case 1:
        return QStringLiteral("web_only");
    case 2:
        return QStringLiteral("wap_only");
    case 3:
        return QStringLiteral("web_and_wap");
    default:
        return QString();
    }
}

}  // namespace

// Fixed notation with two decimals and a '.', whatever the system's locale: 12.5 gives "12.50",
// and a large amount never turns into an exponent.
QString FormatAmount(double value) { return QString::number(value, 'f', 2); }

bool IsWebPictureAddress(const QString& address) {
    return address.startsWith(u"http:", Qt::CaseInsensitive) || address.startsWith(u"https:", Qt::CaseInsensitive);
}

void ConvertItemToGoods(const ZopItem& item, SGoodsRecord& goods) {
    // is_timing counts only for an item that is not on sale; it separates a timed listing from
    // goods simply in stock.
    if (item.approve_status == u"onsale")
        goods.ApproveStatus = 0;
    else
        goods.ApproveStatus = item.is_timing ? kApproveTimedListing : kApproveInStock;
    // Only "fixed" gives 1. Every other type becomes 0, which ConvertGoodsToItem writes as
    // "auction".
    goods.SetAuctionType(item.type == u"fixed" ? 1 : 0);
    goods.AutoRepost = Flag(item.auto_repost);
    goods.CategoryId = item.cid;
    goods.City = item.location.city;
    goods.Prov = item.location.state;
    goods.Description = item.desc;
    goods.Duration = item.valid_thru;
    goods.EMSPostFee = AmountFromText(item.ems_fee);
    goods.FastPostFee = AmountFromText(item.express_fee);
    goods.OrdinaryPostFee = AmountFromText(item.post_fee);
    goods.HaveGuarantee = Flag(item.has_warranty);
    goods.HaveInvoice = Flag(item.has_invoice);
    goods.HaveFastDeliver = Flag(item.is_lightning_consignment);
    goods.InShopWindow = Flag(item.has_showcase);
    goods.Increment = AmountFromText(item.increment);
    goods.Price = AmountFromText(item.price);
    // The record keeps the properties as a blob rather than as the item's text; ConvertGoodsToItem
    // turns the blob back with PropertyBlobToString.
    QByteArray blob;
    PropertyStringToBlob(item.props, blob);
    goods.SetPropertiesBytes(blob);
    goods.Quantity = item.num;
    goods.ServerId = item.iid;
    goods.SetShippingMode(item.freight_payer == u"seller" ? 1 : 0);
    goods.ShopCategoryIds = item.seller_cids;
    goods.StartDate = item.list_time;
    goods.StuffStatus = StuffStatusOf(item.stuff_status);
    goods.Title = item.title;
    goods.Rebate = Flag(item.has_discount);
    goods.PostPageId = item.postage_id;
    goods.isViolate = Flag(item.violation);
    goods.LastModifyTime = item.modified;
    goods.Action_Point = item.auction_point;
    goods.Properties_alias = item.property_alias;
    goods.InputPropIds = item.input_pids;
    goods.InputPropStr = item.input_str;
    goods.AutoFill = AutoFillOf(item.auto_fill);
    goods.SellerCode = item.outer_id;
    goods.NumberId = item.num_iid;
    goods.SecondKill = SecondKillOf(item.sales_channel);
}

void ConvertGoodsToItem(const SGoodsRecord& goods, ZopItem& item) {
    item.iid = goods.ServerId;
    item.num_iid = goods.NumberId;
    // A timed listing is sent as "onsale" together with its start time in list_time; only
    // kApproveInStock gives "instock". The status text therefore differs from the one
    // ConvertItemToGoods reads for timed goods, and the start time is what tells the two "onsale"
    // cases apart.
    item.approve_status = goods.ApproveStatus == kApproveInStock ? QStringLiteral("instock") : QStringLiteral("onsale");
    item.list_time = goods.ApproveStatus == kApproveTimedListing ? goods.StartDate : QString();
    item.outer_id = goods.SellerCode;
    item.cid = goods.CategoryId;
    PropertyBlobToString(goods.PropertiesBytes(), item.props);
    item.num = goods.Quantity;
    item.price = FormatAmount(goods.Price);
    item.post_fee = FormatAmount(goods.OrdinaryPostFee);
    item.express_fee = FormatAmount(goods.FastPostFee);
    item.ems_fee = FormatAmount(goods.EMSPostFee);
    item.increment = FormatAmount(goods.Increment);
    item.type = goods.GetAuctionType() == 0 ? QStringLiteral("auction") : QStringLiteral("fixed");
    item.stuff_status = StuffStatusText(goods.GetStuffStatus());
    item.title = goods.Title;
    item.desc = goods.Description;
    item.location.state = goods.Prov;
    item.location.city = goods.City;
    // A postage template counts as paid by the buyer.
    item.freight_payer = goods.GetShippingMode() == 1 ? QStringLiteral("seller") : QStringLiteral("buyer");
    item.valid_thru = goods.Duration;
    item.has_invoice = goods.HaveInvoice != 0;
    item.has_warranty = goods.HaveGuarantee != 0;
    item.is_lightning_consignment = goods.HaveFastDeliver != 0;
    item.auto_repost = goods.AutoRepost != 0;
    item.has_showcase = goods.InShopWindow != 0;
    item.has_discount = goods.Rebate != 0;
    item.seller_cids = goods.ShopCategoryIds;
    item.auction_point = goods.Action_Point;
    item.property_alias = goods.Properties_alias;
    item.input_pids = goods.InputPropIds;
    item.input_str = goods.InputPropStr;
    item.postage_id = goods.PostPageId;
    item.auto_fill = AutoFillText(goods.AutoFill);
    item.sales_channel = SecondKillText(goods.SecondKill);
}

// Reads the value id of the last pair: "1:2;3:-4" gives -4. A list without a ';' gives false and
// leaves valueId as it was, so callers must test the result before using the id.
bool LastPairValueId(const QString& properties, int64_t& valueId) {
    const qsizetype semicolon = properties.lastIndexOf(u';');
    if (semicolon < 0)
        return false;
    const QStringView lastPart = QStringView(properties).mid(semicolon + 1);
    const qsizetype colon = lastPart.lastIndexOf(u':');
    valueId = LeadingInt32(colon < 0 ? lastPart : lastPart.mid(colon + 1));
    return true;
}

SSkuUnit ConvertItemSku(const ZopItemSku& sku) {
    SSkuUnit unit;
    unit.Properties = sku.properties;
    unit.Quantity = sku.quantity;
    unit.Price = AmountFromText(sku.price);
    unit.Outcode = sku.outer_id;
    unit.Properties_name = sku.properties_name;
    unit.Id = 0;
    int64_t valueId = 0;
    // "1" marks a SKU whose last pair has a negative value id: "1:2;3:-4" gives "1", "1:2;3:4"
    // gives "0". The && order matters, since valueId means something only after a true result.
    unit.Extension =
        LastPairValueId(sku.properties, valueId) && valueId < 0 ? QStringLiteral("1") : QStringLiteral("0");
    return unit;
}

// Keeps only the names of the seller's own values, in the order of the pairs. With "1:2;3:-4" and
// "1:2:Color:Red;3:-4:Size:Own", where -4 is such a value, the result is "3:-4:Size:Own". A pair
// without a matching entry adds nothing.
QString SellerValueNames(const QString& properties, const QString& propertyNames) {
    const QStringList entries = propertyNames.split(u';');
    QStringList names;
    for (const QString& pair : properties.split(u';')) {
        const qsizetype colon = pair.indexOf(u':');
        if (colon <= 0 || !IsSellerDefinedValueId(LeadingInt32(QStringView(pair).mid(colon + 1))))
            continue;
        // The closing ':' makes the match exact: without it the pair "3:-4" would also take the
        // entry of "3:-45".
        const QString key = pair + u':';
        for (const QString& entry : entries)
            if (entry.startsWith(key)) {
                names << entry;
                break;
            }
    }
    return names.join(u';');
}

ZopItemSku MakePublishSku(const SSkuUnit& unit) {
    ZopItemSku sku;
    sku.properties = unit.Properties;
    sku.quantity = unit.Quantity;
    sku.price = FormatAmount(unit.Price);
    sku.outer_id = unit.Outcode;
    sku.properties_name = SellerValueNames(unit.Properties, unit.Properties_name);
    return sku;
}

// Gives the alias of a seller's own value the name its SKUs send, so that one item does not carry
// two names for one value. The SKUs must already be filled in. With the SKU entry "3:-4:Size:Own",
// the alias "3:-4:Old" becomes "3:-4:Own".
void AlignSellerValueAliases(ZopItem& item) {
    if (item.property_alias.isEmpty())
        return;
    // "pid:vid" of a seller's own value -> the name its SKUs send ("pid:vid:property:name" entries).
    std::map<QString, QString> sent;
    for (const ZopItemSku& sku : item.skus)
        for (const QString& entry : sku.properties_name.split(u';', Qt::SkipEmptyParts)) {
            const QString pair = entry.section(u':', 0, 1);
            // A leading '-' in the second part marks a seller's own value. emplace keeps the first
            // name when several SKUs carry the same pair.
            if (entry.section(u':', 1, 1).startsWith(u'-'))
                sent.emplace(pair, entry.section(u':', 3));
        }
    if (sent.empty())
        return;
    QStringList entries = item.property_alias.split(u';');
    bool changed = false;
    for (QString& entry : entries) {
        const auto name = sent.find(entry.section(u':', 0, 1));
        // Left alone are pairs no SKU names, entries with fewer than two ':' (they have no alias
        // part) and aliases that already match.
        if (name == sent.end() || entry.count(u':') < 2 || entry.section(u':', 2) == name->second)
            continue;
        entry = name->first + u':' + name->second;
        changed = true;
    }
    if (changed)
        item.property_alias = entries.join(u';');
}

// Gives the first amount that does not read as a plain number, the item's own fields before the
// SKU prices. An empty text counts as not given and passes. `field` and `text` are written only
// when the result is true.
bool FindUnreadableAmount(const ZopItem& item, QString& field, QString& text) {
    const std::pair<const char*, const QString*> amounts[] = {{"price", &item.price},
                                                              {"post_fee", &item.post_fee},
                                                              {"express_fee", &item.express_fee},
                                                              {"ems_fee", &item.ems_fee},
                                                              {"increment", &item.increment}};
    double value = 0.0;
    for (const auto& [name, amount] : amounts) {
        if (!amount->isEmpty() && !ReadPlainAmount(*amount, value)) {
            field = QString::fromLatin1(name);
            text = *amount;
            return true;
        }
    }
    for (const ZopItemSku& sku : item.skus) {
        if (!sku.price.isEmpty() && !ReadPlainAmount(sku.price, value)) {
            field = QStringLiteral("sku.price");
            text = sku.price;
            return true;
        }
    }
    return false;
}

namespace {

// Whether an entry of a names list begins with its pair: "pid:vid:".
bool StartsWithPair(const QString& entry) {
    // Both ids may be negative, and the second ':' is required, so "3:-4" alone does not count as
    // the start of an entry.
    static const QRegularExpression kPair(QStringLiteral("^-?\\d+:-?\\d+:"));
    return kPair.match(entry).hasMatch();
}

// The first value of a "pid:vid:...:name" list joined by ';' that the list cannot carry: an entry that
// does not begin with its pair is the rest of the name before it, cut at a ';'. `nameAt` is the number
// of ':' before the name; `sellerOnly` checks only the names of a seller's own values (negative ids).
std::optional<SUncarriedValue> UncarriedName(EListField field, const QString& list, int nameAt, bool sellerOnly) {
    const QStringList entries = list.split(u';');
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries[i];
        if (entry.isEmpty())
            continue;
        // Runs before the sellerOnly test, because a cut-off rest has no value id to judge by.
        // With nameAt 2, "1:2:Red;Blue" splits into "1:2:Red" and "Blue"; the second has no pair,
        // so the value reported is "Red;Blue" with ';'.
        if (!StartsWithPair(entry)) {
            const QString before = i > 0 ? entries[i - 1].section(u':', nameAt) : QString();
            return SUncarriedValue{field, before + u';' + entry, u';'};
        }
        if (sellerOnly && !entry.section(u':', 1, 1).startsWith(u'-'))
            continue;
        // Takes everything after the nameAt-th ':', so a ':' inside the name stays visible:
        // "1:2:a:b" gives "a:b" and is reported.
        const QString name = entry.section(u':', nameAt);
        if (name.contains(u':'))
            return SUncarriedValue{field, name, u':'};
        if (name.contains(u','))
            return SUncarriedValue{field, name, u','};
    }
    return std::nullopt;
}

}  // namespace

// Checks the SKU codes first, then the sellers' value names, then the aliases, and returns the
// first value found; nullopt means the lists can carry them all.
std::optional<SUncarriedValue> FindUncarriedListValue(const ZopItem& item, const std::vector<SSkuUnit>& units) {
    for (const ZopItemSku& sku : item.skus) {
        const QString& code = sku.outer_id;
        for (const QChar c : {QChar(u','), QChar(u';')})
            if (code.contains(c))
                return SUncarriedValue{EListField::SkuOuterId, code, c};
        // A single ':' is accepted in a code: "a:b" passes, "a:b:c" is reported.
        if (code.count(u':') > 1)
            return SUncarriedValue{EListField::SkuOuterId, code, u':'};
    }
    // The names are read from the units, not from the item's SKUs: SellerValueNames splits at ';'
    // and would keep "3:-4:Size:Own" of a name "Own;Big", so the cut would no longer show there.
    // The name follows three ':' here and two in an alias.
    for (const SSkuUnit& unit : units)
        if (auto found = UncarriedName(EListField::SellerValueName, unit.Properties_name, 3, true))
            return found;
    return UncarriedName(EListField::PropertyAlias, item.property_alias, 2, false);
}

QString ListFieldText(EListField field) {
    switch (field) {
    case EListField::SkuOuterId:
        return FormatMessageText(&SMessageTexts::ListFieldSkuOuterId, {});
    case EListField::SellerValueName:
        return FormatMessageText(&SMessageTexts::ListFieldSellerValueName, {});
    case EListField::PropertyAlias:
        return FormatMessageText(&SMessageTexts::ListFieldPropertyAlias, {});
    }
    return QString();
}

// The message takes its arguments by position: title, list name, the whole value, then the
// character that cannot be carried.
QString UncarriedValueText(const QString& title, const SUncarriedValue& value) {
    return FormatMessageText(&SMessageTexts::UploadListValueNotCarried,
                             {title, ListFieldText(value.field), value.value, QString(value.character)});
}

// The caller passes the same nextItemIndex for all images of one item. Only pictures of type 0
// other than the main one advance it: starting from 1, a main picture and two others get 0, 1 and
// 2.
SPicUnit MakeDownloadedPicture(const ZopItemImage& image, const QString& mainPictureUrl, const QString& name,
                               int32_t& nextItemIndex) {
    SPicUnit picture;
    picture.PicServerId = image.id;
    picture.Type = image.type;
    picture.Name = name;
    picture.Url = image.url;
    picture.ImgStatus = ImgUploaded;
    // A picture of another type belongs to a property value, so it keeps its properties text and
    // takes no number from the item's sequence.
    if (image.type != 0) {
        picture.PicIndex = 0;
        picture.Properties = image.properties;
    } else if (image.url == mainPictureUrl) {
        picture.PicIndex = 0;
        // A main picture under a "T1" name is not reused by its address: a publish sends the file.
        if (image.url.mid(image.url.lastIndexOf(u'/') + 1).startsWith(u"T1"))
            picture.Url.clear();
    } else {
        picture.PicIndex = nextItemIndex++;
    }
    return picture;
}
