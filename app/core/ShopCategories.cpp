/*
 * Keeps a snapshot of the stored categories beside a list of those that no other category names as
 * parent, and converts between category ids, names and id texts. Load fills both lists and the
 * other methods work from them alone, so their answers are as old as the last Load. An id text is
 * cut into ids first and then takes the same path to names as a list of ids.
 */
#include "app/core/ShopCategories.h"

#include "common/SettingsBinding.h"
#include "database/UserDB.h"

#include <QStringList>

#include <map>
#include <set>

void CShopCategories::Load() {
    // Cleared before the store is read, so that an exception from the read cannot leave the old
    // tree behind.
    m_all.clear();
    m_leaves.clear();
    std::vector<ShopCategoryRecord> all;
    m_store.GetShopCategories(all);
    std::set<int64_t> parents;
    for (const ShopCategoryRecord& category : all)
        if (category.ParentId != 0)
            parents.insert(category.ParentId);
    for (const ShopCategoryRecord& category : all)
        if (!parents.count(category.Id))
            m_leaves.push_back(category);
    // Moved last, because both loops above still read the local list.
    m_all = std::move(all);
}

void CShopCategories::GetAllCategories(std::vector<ShopCategoryRecord>& categories) const { categories = m_all; }

void CShopCategories::GetLeafCategories(std::vector<ShopCategoryRecord>& categories) const { categories = m_leaves; }

bool CShopCategories::HasCategory(int64_t categoryId) const {
    for (const ShopCategoryRecord& category : m_all)
        if (category.Id == categoryId)
            return true;
    return false;
}

void CShopCategories::GetNamesOfIds(QString& names, const std::vector<int64_t>& categoryIds) const {
    // The pointers lead into m_leaves, which must stay unchanged until the names are joined.
    std::map<int64_t, const QString*> leafNames;
    for (const ShopCategoryRecord& leaf : m_leaves)
        leafNames.emplace(leaf.Id, &leaf.Name);
    QStringList found;
    for (const int64_t id : categoryIds) {
        const auto leaf = leafNames.find(id);
        if (leaf != leafNames.end())
            found.append(*leaf->second);
    }
    names = found.join(QLatin1Char(','));
}

void CShopCategories::GetNamesOfIdText(QString& names, const QString& idText) const {
    std::vector<int64_t> ids;
    // ",101,205," gives four pieces, the first and last of them empty.
    for (const QString& piece : idText.split(QLatin1Char(','))) {
        int64_t id = 0;
        if (!ParseKeyNumber(piece, id))
            id = 0;
        ids.push_back(id);
    }
    GetNamesOfIds(names, ids);
}

void CShopCategories::FormatCategoryIds(QString& idText, const std::vector<int64_t>& categoryIds) const {
    idText = QStringLiteral(",");
    for (const int64_t id : categoryIds)
        idText += QString::number(id) + QLatin1Char(',');
}
