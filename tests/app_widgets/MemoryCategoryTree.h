#pragma once
// A category tree held in memory, for the choosers' tests and screens: categories are added with their
// parents in the order they are shown; the other calls of the category interface answer nothing.

#include "app/core/Categories.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace test {

// A category tree held in memory: enough of the category interface for the chooser.
class CMemoryCategoryTree : public ICategories {
public:
    void Add(int64_t id, int64_t parentId, const QString& name) {
        m_records.emplace(id, CategoryRecord{id, name, parentId, 0, {}});
        m_order.push_back(id);
    }
    QString GetCategoryPath(int64_t categoryId) override {
        QString path;
        for (auto found = m_records.find(categoryId); found != m_records.end();
             found = m_records.find(found->second.ParentId))
            path = path.isEmpty() ? found->second.Name : found->second.Name + QStringLiteral(">>") + path;
        return path;
    }
    void Load() override {}
    void GetChildCategories(int64_t parentId, std::vector<const CategoryRecord*>& children) override {
        children.clear();
        for (int64_t id : m_order)
            if (m_records.at(id).ParentId == parentId)
                children.push_back(&m_records.at(id));
    }
    void GetCategoryProperties(int64_t, std::vector<CategoryPropertyRecord>&,
                               std::multimap<int32_t, CategoryPropertyValueRecord>&) override {}
    bool GetPropertyValues(int64_t, int32_t, int32_t) override { return false; }
    void GetAdditionalProperties(int64_t, int32_t, int32_t, std::vector<CategoryPropertyRecord>&,
                                 std::multimap<int32_t, CategoryPropertyValueRecord>&) override {}
    void GetForceValue(int64_t, const std::multimap<int32_t, int32_t>&, std::vector<std::pair<int32_t, int32_t>>&,
                       QString&) override {}
    int64_t GetUppermostCategoryId(int64_t) override { return 0; }

private:
    std::map<int64_t, CategoryRecord> m_records;
    std::vector<int64_t> m_order;
};

}  // namespace test
