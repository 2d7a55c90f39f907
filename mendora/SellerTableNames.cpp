/*
 * Translates a table's stored name into the label shown to a seller by looking it up in one
 * constant hash. The hash is built on the first call and then only read, and C++ makes that first
 * construction safe when several threads arrive together, so callers need no lock.
 */
#include "mendora/SellerTableNames.h"

#include <QHash>

QString SellerTableName(const QString& table) {
    // Keys must match the stored spelling exactly, as the lookup is case-sensitive: "pictures" is
    // found, "Pictures" is not.
    static const QHash<QString, QString> names{
        {QStringLiteral("Goods"), QStringLiteral("商品")},
        {QStringLiteral("PicUnit"), QStringLiteral("商品图片")},
        {QStringLiteral("SkuUnit"), QStringLiteral("商品SKU")},
        {QStringLiteral("VideoUnit"), QStringLiteral("商品视频")},
        {QStringLiteral("GoodsGroup"), QStringLiteral("商品分组")},
        {QStringLiteral("UniqueGoodsRecord"), QStringLiteral("商品发布记录")},
        {QStringLiteral("RefetchGoods"), QStringLiteral("待重新下载的商品")},
        {QStringLiteral("Category"), QStringLiteral("类目")},
        {QStringLiteral("CategoryProperty"), QStringLiteral("类目属性")},
        {QStringLiteral("CategoryPropertyValue"), QStringLiteral("类目属性值")},
        {QStringLiteral("PropertyValueRelation"), QStringLiteral("属性关联")},
        {QStringLiteral("ShopCategory"), QStringLiteral("店铺分类")},
        {QStringLiteral("ShopCategoryMapGroup"), QStringLiteral("店铺分类对应的分组")},
        {QStringLiteral("PostPages"), QStringLiteral("运费模板")},
        {QStringLiteral("UpdateData"), QStringLiteral("商品更新记录")},
        {QStringLiteral("KeyValues"), QStringLiteral("设置")},
        {QStringLiteral("UserInfo"), QStringLiteral("店铺信息")},
        {QStringLiteral("Trades"), QStringLiteral("交易")},
        {QStringLiteral("Orders"), QStringLiteral("订单")},
        {QStringLiteral("LogisticCompanyInfo"), QStringLiteral("物流公司")},
        {QStringLiteral("TradesUpdateData"), QStringLiteral("交易更新记录")},
        {QStringLiteral("TradeLocalData"), QStringLiteral("交易备注")},
        {QStringLiteral("pictures"), QStringLiteral("图片空间")},
        {QStringLiteral("Users"), QStringLiteral("登录账号")},
    };
    // A name without an entry, the empty one included, comes back unchanged, so a table missing
    // from the list still has something to show.
    const auto it = names.constFind(table);
    return it == names.constEnd() ? table : it.value();
}
