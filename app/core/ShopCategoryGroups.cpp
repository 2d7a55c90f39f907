// The groups under OnlineSelling that mirror the shop's own categories: rebuilt as one whole from the
// shop-category tree.

#include "app/core/LoginedUser.h"

#include "common/MainLanguage.h"
#include "database/StoreTransaction.h"

#include <QStringList>

#include <list>
#include <vector>

QString CLoginedUser::BuildShopCategoryGroups() {
    IGoodsGroup* onlineSelling = GetOnlineSellingGroup();
    if (!onlineSelling || !m_shopCategories)
        return QString();
    CUserDB& store = Store();

    m_shopCategories->Load();
    std::vector<ShopCategoryRecord> categories;
    m_shopCategories->GetAllCategories(categories);
    const QString onlineSellingId = onlineSelling->GetId();

    QStringList unplaced;
    try {
        // One store transaction: the old mirror groups and map rows stay unless the whole rebuild is done.
        sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
        CStoreTransaction transaction(connection);

        std::vector<IGoodsGroup*> children;
        onlineSelling->GetChildren(children);
        for (IGoodsGroup* child : children)
            child->DeleteGroupTree();
        m_groupOfShopCategory.clear();
        m_shopCategoryOfGroup.clear();
        store.ClearShopCategoryMapGroup();

        std::map<int64_t, IGoodsGroup*> work{{0, onlineSelling}};
        // The store lists the categories by parent id, so a parent may come after its children: each pass
        // takes the categories whose parent has a group by now, until a pass takes none. What is left has
        // a parent that is not listed or got no group, and gets none either; it is named with the
        // duplicates, so that no category leaves the tree unseen.
        std::list<const ShopCategoryRecord*> pending;
        for (const ShopCategoryRecord& category : categories)
            pending.push_back(&category);
        for (bool progress = true; progress && !pending.empty();) {
            progress = false;
            for (auto it = pending.begin(); it != pending.end();) {
                const ShopCategoryRecord& category = **it;
                const auto parent = work.find(category.ParentId);
                if (parent == work.end()) {
                    ++it;
                    continue;
                }
                progress = true;
                it = pending.erase(it);
                IGoodsGroup* group = parent->second->AddChildGroupNamed(category.Name, QString());
                if (!group) {
                    unplaced.append(category.Name);  // the name is taken under that parent
                    continue;
                }
                group->AdjustGoodsCount(store.GetGoodsCountMapOnlineGroup(onlineSellingId, category.Id));
                const QString groupId = group->GetId();
                m_groupOfShopCategory[category.Id] = groupId;
                m_shopCategoryOfGroup[groupId] = category.Id;
                store.InsertShopCategoryMapGroup(SShopCategoryMapRow{0, category.Id, groupId});
                work[category.Id] = group;
            }
        }
        for (const ShopCategoryRecord* category : pending)
            unplaced.append(category->Name);
        transaction.Commit();
    } catch (...) {
        // The store is back as it was; the groups and maps in memory are read from it again. The
        // caller hears of the failure that stopped the rebuild, not of one while reading back.
        try {
            LoadShopCategoryMap();  // first: the views count their goods by it when the tree loads
            ReloadGoodsGroups();
        } catch (...) {
        }
        throw;
    }

    if (unplaced.isEmpty())
        return QString();
    QString names;
    for (const QString& name : unplaced)
        names += name + QLatin1Char(' ');
    return FormatMessageText(&SMessageTexts::DumpliShopCatErr, {names});
}
