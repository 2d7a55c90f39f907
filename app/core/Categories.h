#pragma once
// The marketplace's item-category tree of the logged-in member, read from the member's goods store: the
// path text of a category, its children and its uppermost ancestor, and the category property data the
// store keeps.
//
// The logged-in user owns one, loads it at login and again after a reference-data update; the editors,
// the goods download, the goods list and the choosers read it on the UI thread and on workers. Loads
// happen while nobody reads. The path cache has a lock of its own, so readers on several threads may
// build paths at once.
//
// The parent links come from downloaded data: a walk up the tree that meets a category twice stops and
// answers as for an unknown category (an empty path, ancestor 0), so a cycle never hangs the program.

#include "database/ReferenceRecords.h"

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

class CUserDB;

class ICategories {
public:
    // The names from the uppermost ancestor down to the category, joined by the catalogue's
    // CategorySplitter (">>"). Cached per id until the next Load, also when empty (id 0, an unknown id);
    // a chain that breaks at an unknown parent gives the part that is known.
    virtual QString GetCategoryPath(int64_t categoryId) = 0;
    // Forgets everything (the path cache too) and reads the tree from the goods store; a store failure
    // raises CXException and leaves the tree empty.
    virtual void Load() = 0;
    // Replaces the list by the categories under the parent, in store order. The records belong to the
    // tree and are valid until the next Load.
    virtual void GetChildCategories(int64_t parentId, std::vector<const CategoryRecord*>& children) = 0;
    // The category's root properties and their values; a store failure is swallowed and leaves the
    // outputs as the store left them.
    virtual void GetCategoryProperties(int64_t categoryId, std::vector<CategoryPropertyRecord>& properties,
                                       std::multimap<int32_t, CategoryPropertyValueRecord>& values) = 0;
    // Whether the category has that ordinary value for the property; false when the store fails.
    virtual bool GetPropertyValues(int64_t categoryId, int32_t propertyId, int32_t valueId) = 0;
    // Replaces the list by the properties that appear under one value of a parent property, in property
    // id order, and appends their values.
    virtual void GetAdditionalProperties(int64_t categoryId, int32_t parentPropertyId, int32_t parentValueId,
                                         std::vector<CategoryPropertyRecord>& properties,
                                         std::multimap<int32_t, CategoryPropertyValueRecord>& values) = 0;
    // The values a standard product forces for a choice of key properties, as the store gives them.
    virtual void GetForceValue(int64_t categoryId, const std::multimap<int32_t, int32_t>& keyProperties,
                               std::vector<std::pair<int32_t, int32_t>>& forcedValues, QString& description) = 0;
    // The top-level category above the category (itself when it is one); 0 when the category or any
    // parent on the way is unknown.
    virtual int64_t GetUppermostCategoryId(int64_t categoryId) = 0;
    virtual ~ICategories() = default;
};

class CCategories : public ICategories {
public:
    // Over the member's goods store (not owned); empty until Load.
    explicit CCategories(CUserDB& store) : m_store(store) {}

    QString GetCategoryPath(int64_t categoryId) override;
    void Load() override;
    void GetChildCategories(int64_t parentId, std::vector<const CategoryRecord*>& children) override;
    void GetCategoryProperties(int64_t categoryId, std::vector<CategoryPropertyRecord>& properties,
                               std::multimap<int32_t, CategoryPropertyValueRecord>& values) override;
    bool GetPropertyValues(int64_t categoryId, int32_t propertyId, int32_t valueId) override;
    void GetAdditionalProperties(int64_t categoryId, int32_t parentPropertyId, int32_t parentValueId,
                                 std::vector<CategoryPropertyRecord>& properties,
                                 std::multimap<int32_t, CategoryPropertyValueRecord>& values) override;
    void GetForceValue(int64_t categoryId, const std::multimap<int32_t, int32_t>& keyProperties,
                       std::vector<std::pair<int32_t, int32_t>>& forcedValues, QString& description) override;
    int64_t GetUppermostCategoryId(int64_t categoryId) override;

private:
    QString BuildPath(int64_t categoryId) const;

    CUserDB& m_store;
    std::vector<CategoryRecord> m_categories;  // in store order
    std::map<int64_t, const CategoryRecord*> m_byId;
    std::multimap<int64_t, const CategoryRecord*> m_children;  // parent id -> children in store order
    std::map<int64_t, int64_t> m_parents;                      // id -> parent id

    std::mutex m_pathLock;  // guards m_paths
    std::map<int64_t, QString> m_paths;
};
