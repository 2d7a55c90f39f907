#include "batchedit/BatchGoods.h"

namespace batchedit {

const std::map<QString, QString>& CGoodsEligibility::Features(int64_t categoryId) {
    auto found = m_features.find(categoryId);
    if (found == m_features.end()) {
        found = m_features.emplace(categoryId, std::map<QString, QString>()).first;
        if (categoryFeatures)
            categoryFeatures(categoryId, found->second);
    }
    return found->second;
}

bool CGoodsEligibility::Keeps(EKeptGoods rule, const SGoodsRecord& goods, const SGoodsRecord& first) {
    switch (rule) {
    case EKeptGoods::All:
        return true;
    case EKeptGoods::WithoutSkuRows:
        return !skuCount || skuCount(goods.ClientId) < 1;
    case EKeptGoods::OfFirstGoodsCategory:
        return goods.CategoryId == first.CategoryId;
    case EKeptGoods::NotAuction:
        return goods.AuctionType != u"a";
    case EKeptGoods::ActionPointCategories: {
        if (userType == 1)
            return true;
        const std::map<QString, QString>& features = Features(goods.CategoryId);
        return features.contains(QStringLiteral("orbmall_point_lmt")) &&
               features.contains(QStringLiteral("orbmallEnable"));
    }
    case EKeptGoods::AutoFillCategories:
        return Features(goods.CategoryId).contains(QStringLiteral("auto_fill"));
    }
    return true;
}

int32_t FilterEligibleGoods(EOperation operation, CGoodsEligibility& rules, std::vector<SGoodsRecord>& goods,
                            std::vector<int32_t>& positions) {
    if (goods.empty())
        return 0;
    const EKeptGoods rule = GetBatchOperation(operation).Kept;
    const SGoodsRecord first = goods.front();
    std::vector<SGoodsRecord> kept;
    std::vector<int32_t> keptPositions;
    kept.reserve(goods.size());
    keptPositions.reserve(goods.size());
    for (size_t i = 0; i < goods.size(); ++i) {
        if (!rules.Keeps(rule, goods[i], first))
            continue;
        kept.push_back(std::move(goods[i]));
        if (i < positions.size())
            keptPositions.push_back(positions[i]);
    }
    const auto dropped = int32_t(goods.size() - kept.size());
    goods = std::move(kept);
    positions = std::move(keptPositions);
    return dropped;
}

}  // namespace batchedit
