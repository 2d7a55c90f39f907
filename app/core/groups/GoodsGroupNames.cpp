/*
 * Picks the text shown for a goods group and supplies the fixed id and name pairs that serve as
 * its last resort. A group without the protected flag leaves at the first return; a protected one
 * tries the language catalogue, then its stored name, then the pairs.
 */
#include "app/core/groups/GoodsGroupNames.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/MainLanguage.h"
#include "database/DatabaseCfg.h"

std::vector<std::pair<QString, QString>> GetBuiltInGoodsGroupNames() {
    const CDatabaseCfg::SGoodsGroupSqls& builtIn = CDatabaseCfg::BuiltIn().GoodsGroupSqls;
    return {
        {builtIn.TemplateGroupId, builtIn.TemplateGroupName},
        {builtIn.StockGroupId, builtIn.StockGroupName},
        {builtIn.OnlineSellingGroupId, builtIn.OnlineSellingGroupName},
        {builtIn.OnlineStorageGroupId, builtIn.OnlineStorageGroupName},
        {builtIn.ContrabandGroupId, builtIn.ContrabandGroupName},
        {builtIn.QueryItemGroupId, builtIn.QueryGroupName},
        {builtIn.DustbinGroupId, builtIn.DustbinGroupName},
    };
}

QString GetGoodsGroupDisplayName(const IGoodsGroup& group) {
    const QString stored = group.GetName();
    if (!(group.GetFlags() & goodsgroup::kProtected))
        return stored;
    const QString id = group.GetId();
    // Held until the return, because `found` points into this catalogue's map.
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const auto found = catalogue->GoodsGroupTree.find(id);
    if (found != catalogue->GoodsGroupTree.end() && !found->second.isEmpty())
        return found->second;
    if (!stored.isEmpty())
        return stored;
    // Reached only with an empty stored name, so a protected group whose id is not among the pairs
    // shows an empty text.
    for (const auto& [builtInId, name] : GetBuiltInGoodsGroupNames()) {
        if (builtInId == id)
            return name;
    }
    return stored;
}
