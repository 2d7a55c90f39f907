/*
 * Holds the category tree as one list of records plus lookups by id, by parent and from child to
 * parent. Load fills them and has to come first; path and ancestor walks then climb the parent
 * links in memory, while the property methods ask the store on each call. Only the path cache is
 * locked, so Load must not run beside any reader.
 */
#include "app/core/Categories.h"

#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/UserDB.h"

#include <set>

QString CCategories::GetCategoryPath(int64_t categoryId) {
    {
        std::lock_guard<std::mutex> guard(m_pathLock);
        const auto cached = m_paths.find(categoryId);
        if (cached != m_paths.end())
            return cached->second;
    }
    // Built without holding the lock, so two threads may build the same path at once; emplace then
    // keeps the first one stored and both callers get that.
    const QString path = BuildPath(categoryId);
    std::lock_guard<std::mutex> guard(m_pathLock);
    return m_paths.emplace(categoryId, path).first->second;
}

QString CCategories::BuildPath(int64_t categoryId) const {
    const auto catalogue = GetMainLanguage();
    const QString splitter = (catalogue ? *catalogue : CMainLanguage::BuiltIn()).Strings.CategorySplitter;
    QString path;
    std::set<int64_t> visited;
    // Climbs from the category and puts each parent's name in front. With parent links 30 to 20 to
    // 10 to 0 and names C, B and A, the path grows from C to B>>C to A>>B>>C, and id 0 ends the
    // walk.
    for (int64_t id = categoryId; id != 0;) {
        const auto found = m_byId.find(id);
        if (found == m_byId.end())
            break;
        if (!visited.insert(id).second)
            return QString();  // a parent cycle: no path can be told
        path = path.isEmpty() ? found->second->Name : found->second->Name + splitter + path;
        id = found->second->ParentId;
    }
    return path;
}

void CCategories::Load() {
    m_categories.clear();
    m_byId.clear();
    m_children.clear();
    m_parents.clear();
    {
        std::lock_guard<std::mutex> guard(m_pathLock);
        m_paths.clear();
    }
    std::vector<CategoryRecord> categories;
    m_store.GetCategories(categories);
    // The list must be in its final place before the loop, since m_byId and m_children point into
    // it; adding or removing records later would leave those pointers dangling. For a repeated id
    // the first record wins in m_byId and m_parents, while m_children keeps both.
    m_categories = std::move(categories);
    for (const CategoryRecord& category : m_categories) {
        m_byId.emplace(category.Id, &category);
        m_children.emplace(category.ParentId, &category);
        m_parents.emplace(category.Id, category.ParentId);
    }
}

void CCategories::GetChildCategories(int64_t parentId, std::vector<const CategoryRecord*>& children) {
    children.clear();
    const auto [first, last] = m_children.equal_range(parentId);
    for (auto it = first; it != last; ++it)
        children.push_back(it->second);
}

void CCategories::GetCategoryProperties(int64_t categoryId, std::vector<CategoryPropertyRecord>& properties,
                                        std::multimap<int32_t, CategoryPropertyValueRecord>& values) {
    try {
        m_store.GetPropertyByCategory(categoryId, properties, values);
    } catch (const CXException& failure) {
        // A store whose layout lacks the properties has none to show. Any other failure is no answer: an
        // editor that showed part of the properties would save the goods without the rest.
        if (!IsMissingSchemaFailure(failure))
            throw;
    }
}

bool CCategories::GetPropertyValues(int64_t categoryId, int32_t propertyId, int32_t valueId) {
    try {
        return m_store.GetValueByCategoryAndProperty(categoryId, propertyId, valueId);
    } catch (const CXException& failure) {
        // Only a store that lacks the tables or columns counts as a plain no; a busy or broken
        // store still raises.
        if (!IsMissingSchemaFailure(failure))
            throw;
        return false;
    }
}

void CCategories::GetAdditionalProperties(int64_t categoryId, int32_t parentPropertyId, int32_t parentValueId,
                                          std::vector<CategoryPropertyRecord>& properties,
                                          std::multimap<int32_t, CategoryPropertyValueRecord>& values) {
    std::map<int32_t, CategoryPropertyRecord> byId;
    m_store.GetAddtionalProperty(categoryId, parentPropertyId, parentValueId, byId, values);
    // Cleared only after the store has answered, so an exception leaves the caller's property list
    // untouched. The map yields the properties in ascending id order.
    properties.clear();
    for (auto& [propertyId, property] : byId)
        properties.push_back(std::move(property));
}

void CCategories::GetForceValue(int64_t categoryId, const std::multimap<int32_t, int32_t>& keyProperties,
                                std::vector<std::pair<int32_t, int32_t>>& forcedValues, QString& description) {
    m_store.GetForceValue(categoryId, keyProperties, forcedValues, description);
}

// Follows the links until a category whose parent is 0: for 30 to 20 to 10 to 0 the answer is 10.
// Unlike a path, a chain that breaks on the way gives no partial answer.
int64_t CCategories::GetUppermostCategoryId(int64_t categoryId) {
    std::set<int64_t> visited;
    int64_t id = categoryId;
    for (;;) {
        const auto found = m_parents.find(id);
        if (found == m_parents.end() || !visited.insert(id).second)
            return 0;  // unknown, or a parent cycle
        if (found->second == 0)
            return id;
        id = found->second;
    }
}
