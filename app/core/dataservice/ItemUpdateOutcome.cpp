#include "app/core/dataservice/ItemUpdateOutcome.h"

#include "Network/NetworkController.h"
#include "Network/ZopParamMap.h"
#include "app/core/dataservice/GoodsItemConversion.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kUnknownSent = QStringLiteral("*");

// The parameters of the update of `item` but the item's identity, which names the item and sets nothing.
ZopParamMap UpdateParameters(const ZopItem& item) {
    ZopParamMap params;
    CNetworkController::BuildItemParams(item, params);
    ZopParamMap fields;
    for (const auto& [name, value] : params.GetEntries())
        if (name != QLatin1String("iid") && name != QLatin1String("num_iid"))
            fields[name] = value;
    return fields;
}

}  // namespace

QString SentUpdateText(const ZopItem& item) {
    QJsonObject sent;
    const ZopParamMap fields = UpdateParameters(item);
    for (const auto& [name, value] : fields.GetEntries())
        sent.insert(name, value.ToString());
    return QString::fromUtf8(QJsonDocument(sent).toJson(QJsonDocument::Compact));
}

QStringList FieldsNotHeld(const ZopItem& held, const SGoodsRecord& goods, const QString& sentText) {
    const QJsonDocument document = QJsonDocument::fromJson(sentText.toUtf8());
    if (!document.isObject() || document.object().isEmpty())
        return {kUnknownSent};
    // The item read as a download reads it, then built as an upload builds it: its SKUs as SKU rows, the
    // aliases of the seller's own values named as those rows name them, its main picture by its address.
    SGoodsRecord copy = goods;
    ConvertItemToGoods(held, copy);
    ZopItem rebuilt;
    ConvertGoodsToItem(copy, rebuilt);
    for (const ZopItemSku& sku : held.skus)
        rebuilt.skus.push_back(MakePublishSku(ConvertItemSku(sku)));
    AlignSellerValueAliases(rebuilt);
    rebuilt.pic_path = held.pic_url;
    const ZopParamMap holds = UpdateParameters(rebuilt);
    const QJsonObject sent = document.object();
    QStringList differing;
    for (auto field = sent.begin(); field != sent.end(); ++field)
        if (!holds.Contains(field.key()) || holds.Value(field.key()) != field.value().toString())
            differing << field.key();
    return differing;
}

EUpdateLookup TellUpdateOutcome(const ZopItem& held, const SGoodsRecord& goods,
                                const std::vector<SOpenUpdate>& openRows) {
    if (openRows.empty())
        return EUpdateLookup::OursOnly;
    if (FieldsNotHeld(held, goods, openRows.back().sent).isEmpty())
        return EUpdateLookup::HoldsSent;
    for (const SOpenUpdate& row : openRows) {
        const bool olderProgram = row.base.isEmpty() && row.sent.isEmpty();
        const QString base = olderProgram ? goods.LastModifyTime : row.base;
        if (!base.isEmpty() && held.modified == base)
            return EUpdateLookup::OursOnly;
        if (&row != &openRows.back() && !row.sent.isEmpty() && FieldsNotHeld(held, goods, row.sent).isEmpty())
            return EUpdateLookup::OursOnly;
    }
    return EUpdateLookup::ChangedSinceSent;
}
