// Publishing one item: the item record becomes the request's parameters, a body above the size limit
// of the general settings is refused before anything is sent, and the answer gives the item's numbers.

#include "Network/NetworkController.h"
#include "Network/SendOnce.h"

#include "common/CommonConfiguration.h"
#include "common/FileUtils.h"
#include "common/LeadingInt.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/SellerValues.h"
#include "common/SplitString.h"

namespace {

using HttpTexts = error_msgs_detail::SHttpController;

const QString kSemicolon = QStringLiteral(";");

// The SKU properties of a sale-property combination the marketplace has no value for.
const QString kPlaceholderFirst = QStringLiteral("-9999:-9999;");
const QString kPlaceholderLater = QStringLiteral(";-9999:-9999");

// Only an address on a picture server is sent: a local file path never is. The scheme is compared
// without regard to case, and a secure address counts like a plain one.
bool IsPictureAddress(const QString& address) {
    return address.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive) ||
           address.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive);
}

// A body above PostMaxBytes of the general settings is not sent; the caller gets "1001" with the
// DesTooLong text (the description is what makes a body that long).
bool RefuseLongBody(const QByteArray& body, QString& code, QString& message) {
    const ref_ptr<CCommonConfiguration> common = GetCommonConfigHolder().Get();
    const int32_t maxBytes = common ? common->BizRules.PostMaxBytes : CCommonConfiguration().BizRules.PostMaxBytes;
    if (body.size() <= maxBytes)
        return false;
    code = ZopJsonConverter::kUnknownCode;
    message = FormatMessageText(&SMessageTexts::DesTooLong, {});
    return true;
}

}  // namespace

void CNetworkController::BuildItemParams(const ZopItem& item, ZopParamMap& params) {
    SetItemIdentity(params, item.iid, item.num_iid);
    if (IsPictureAddress(item.pic_path)) {
        QString address = item.pic_path;
        StripToPictureServerSegment(address);
        params.Set(QStringLiteral("pic_path"), address);
    }

    params.Set(QStringLiteral("approve_status"), item.approve_status);
    params.Set(QStringLiteral("outer_id"), item.outer_id);
    params.Set(QStringLiteral("props"), item.props);
    params.Set(QStringLiteral("price"), item.price);
    params.Set(QStringLiteral("type"), item.type);
    params.Set(QStringLiteral("stuff_status"), item.stuff_status);
    params.Set(QStringLiteral("title"), item.title);
    params.Set(QStringLiteral("desc"), item.desc);
    params.Set(QStringLiteral("location.state"), item.location.state);
    params.Set(QStringLiteral("location.city"), item.location.city);
    params.Set(QStringLiteral("freight_payer"), item.freight_payer);
    params.Set(QStringLiteral("seller_cids"), item.seller_cids);
    params.Set(QStringLiteral("post_fee"), item.post_fee);
    params.Set(QStringLiteral("express_fee"), item.express_fee);
    params.Set(QStringLiteral("ems_fee"), item.ems_fee);
    params.Set(QStringLiteral("list_time"), item.list_time);
    params.Set(QStringLiteral("increment"), item.increment);
    params.Set(QStringLiteral("property_alias"), item.property_alias);
    params.Set(QStringLiteral("input_pids"), item.input_pids);
    params.Set(QStringLiteral("input_str"), item.input_str);
    params.Set(QStringLiteral("auto_fill"), item.auto_fill);
    // second_kill, the sales channel, is never read from the marketplace: sending it would overwrite the
    // seller's value there with whatever the goods holds.

    params.Set(QStringLiteral("cid"), item.cid);
    params.Set(QStringLiteral("num"), item.num);
    params.Set(QStringLiteral("valid_thru"), item.valid_thru);
    params.Set(QStringLiteral("auction_point"), item.auction_point);
    params.Set(QStringLiteral("postage_id"), item.postage_id);

    params.Set(QStringLiteral("has_invoice"), item.has_invoice);
    params.Set(QStringLiteral("has_warranty"), item.has_warranty);
    params.Set(QStringLiteral("is_lightning_consignment"), item.is_lightning_consignment);
    params.Set(QStringLiteral("auto_repost"), item.auto_repost);
    params.Set(QStringLiteral("has_showcase"), item.has_showcase);
    params.Set(QStringLiteral("has_discount"), item.has_discount);

    // Every SKU entry ends with a comma, the last one too: the marketplace splits at the commas.
    QString skuProperties, skuQuantities, skuPrices, skuOuterIds;
    for (const ZopItemSku& sku : item.skus) {
        skuProperties += sku.properties + BuildCustomPropSuffix(sku.properties_name, sku.properties) + u',';
        skuQuantities += QString::number(sku.quantity) + u',';
        skuPrices += sku.price + u',';
        skuOuterIds += sku.outer_id + u',';
    }
    skuProperties.remove(kPlaceholderFirst);
    skuProperties.remove(kPlaceholderLater);
    params.Set(QStringLiteral("sku_properties"), skuProperties);
    params.Set(QStringLiteral("sku_quantities"), skuQuantities);
    params.Set(QStringLiteral("sku_prices"), skuPrices);
    params.Set(QStringLiteral("sku_outer_ids"), skuOuterIds);
}

QString CNetworkController::BuildCustomPropSuffix(const QString& propertyNames, const QString& properties) {
    if (propertyNames.isEmpty())
        return QString();
    QStringList names = SplitString(propertyNames, kSemicolon);
    // The names of the pairs that have a value of the marketplace are dropped, each entry by its own pair
    // (a pair found inside another entry's text does not drop it): what is left are the seller's own
    // texts. A pair of the seller's own (a negative value id) keeps its name wherever it stands.
    for (const QString& pair : SplitString(properties, kSemicolon)) {
        const qsizetype colon = pair.indexOf(u':');
        if (colon <= 0 || IsSellerDefinedValueId(LeadingInt32(QStringView(pair).mid(colon + 1))))
            continue;
        const QString key = pair + u':';
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i] == pair || names[i].startsWith(key)) {
                names.removeAt(i);
                break;
            }
        }
    }
    QString suffix;
    for (const QString& name : names) {
        const QStringList parts = SplitString(name, QStringLiteral(":"));
        const qsizetype count = parts.size();
        if (count < 2)
            return QString();
        suffix += QStringLiteral(";$") + parts.mid(count / 2).join(u':');
    }
    return suffix;
}

void CNetworkController::AddItem(const ZopItem& item, ZopItemResult& result, QString& code, QString& message) {
    SZopRequest request;
    BuildZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPItemAdd, [&](ZopParamMap& params) { BuildItemParams(item, params); }, request);
    if (RefuseLongBody(request.body, code, message))
        return;
    // A lost answer may hide an item the marketplace has made: the add is never sent twice by itself.
    const CSendOnceScope sendOnce;
    const QString answer = SendBuiltZopRequest(request, QStringLiteral("HTTPCTLERR_ADD_Good"), &HttpTexts::AddGood);
    m_converter.ParseItemAdd(answer, result, code, message);
}

void CNetworkController::UpdateItem(const ZopItem& item, ZopItemResult& result, QString& code, QString& message) {
    SZopRequest request;
    BuildZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPItemUpdate,
        [&](ZopParamMap& params) {
            BuildItemParams(item, params);
            params.Set(QStringLiteral("is_replace_sku"), true);
        },
        request);
    if (RefuseLongBody(request.body, code, message))
        return;
    const QString answer =
        SendBuiltZopRequest(request, QStringLiteral("HTTPCTLERR_Update_Good"), &HttpTexts::UpdatingGood);
    m_converter.ParseItemUpdate(answer, result, code, message);
}
