/*
 * Thins out the goods loaded for a batch edit and words the note on those left out.
 * FilterEligibleGoods looks up the operation's rule and gives FilterGoods a predicate that asks
 * CGoodsEligibility, which reads SKU counts and category features through its function members.
 * Set those members before filtering, as features are cached on first use.
 */
#include "batchedit/BatchGoods.h"

#include "common/MainLanguage.h"

#include <algorithm>

namespace batchedit {

// The entry is added before the reader runs, so a category without features is cached as an empty
// map. The returned reference survives later insertions, because std::map does not move its nodes.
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
        // A mall seller passes without a feature read; for others both keys must be present,
        // whatever their values.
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

int32_t FilterGoods(std::vector<SGoodsRecord>& goods, std::vector<int32_t>& positions,
                    const std::function<bool(const SGoodsRecord& goods, const SGoodsRecord& first)>& keeps,
                    QStringList* droppedTitles) {
    if (goods.empty())
        return 0;
    const SGoodsRecord first = goods.front();
    std::vector<char> kept(goods.size());
    // All decisions fall before any record is moved, and the first loaded goods stays the
    // yardstick even when it is itself refused.
    for (size_t i = 0; i < goods.size(); ++i)
        kept[i] = keeps(goods[i], first);
    const auto dropped = int32_t(std::count(kept.begin(), kept.end(), char(0)));
    if (dropped == 0)
        return 0;
    std::vector<SGoodsRecord> keptGoods;
    std::vector<int32_t> keptPositions;
    keptGoods.reserve(goods.size() - size_t(dropped));
    keptPositions.reserve(keptGoods.capacity());
    for (size_t i = 0; i < goods.size(); ++i) {
        if (!kept[i]) {
            if (droppedTitles)
                droppedTitles->append(goods[i].Title);
            continue;
        }
        keptGoods.push_back(std::move(goods[i]));
        // positions may be shorter than goods; a kept goods beyond its end simply has no position
        // to carry along.
        if (i < positions.size())
            keptPositions.push_back(positions[i]);
    }
    goods = std::move(keptGoods);
    positions = std::move(keptPositions);
    return dropped;
}

int32_t FilterEligibleGoods(EOperation operation, CGoodsEligibility& rules, std::vector<SGoodsRecord>& goods,
                            std::vector<int32_t>& positions) {
    const EKeptGoods rule = GetBatchOperation(operation).Kept;
    return FilterGoods(goods, positions, [&](const SGoodsRecord& record, const SGoodsRecord& first) {
        return rules.Keeps(rule, record, first);
    });
}

QString NameLeftOutGoods(const QStringList& titles) {
    if (titles.isEmpty())
        return QString();
    QStringList named;
    for (qsizetype i = 0; i < titles.size() && i < kNamedLeftOut; ++i)
        named << u'“' + titles[i] + u'”';
    QString list = named.join(u'、');
    // With 12 titles, ten are quoted and the total 12 is added; with exactly ten the list stands
    // alone.
    if (titles.size() > kNamedLeftOut)
        list = FormatMessageText(&SMessageTexts::BatEditLeftOutMore, {list, int(titles.size())});
    return FormatMessageText(&SMessageTexts::BatEditLeftOutGoods, {list});
}

}  // namespace batchedit
