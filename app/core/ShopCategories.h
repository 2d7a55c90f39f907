#pragma once
// The member's own shop categories, read from the member's goods store. Only the leaves (categories that
// no other one names as parent) can be given to goods; a goods keeps its shop categories as an id text:
// a comma, then each id in signed decimal followed by a comma (",101,205,"; no ids give ",").
//
// The logged-in user owns one, loads it at login and after a shop-category refresh; the editors, the
// choosers and the goods list read it on the UI thread and on workers while nobody loads it.

#include "database/ReferenceRecords.h"

#include <QString>

#include <cstdint>
#include <vector>

class CUserDB;

class IShopCategories {
public:
    // Reads every shop category (by parent id, then sort order) and finds the leaves; a store failure
    // raises CXException and leaves the tree empty.
    virtual void Load() = 0;
    // Replace the list by a copy of all categories, or of the leaves, in store order.
    virtual void GetAllCategories(std::vector<ShopCategoryRecord>& categories) const = 0;
    virtual void GetLeafCategories(std::vector<ShopCategoryRecord>& categories) const = 0;
    virtual bool HasCategory(int64_t categoryId) const = 0;
    // The names of the given ids that are leaves, in the given order, joined by ","; other ids (parents,
    // unknown ids, 0) are passed over.
    virtual void GetNamesOfIds(QString& names, const std::vector<int64_t>& categoryIds) const = 0;
    // The same for the ids of an id text; a piece that is no number stands for 0.
    virtual void GetNamesOfIdText(QString& names, const QString& idText) const = 0;
    // The id text of the ids.
    virtual void FormatCategoryIds(QString& idText, const std::vector<int64_t>& categoryIds) const = 0;
    virtual ~IShopCategories() = default;
};

class CShopCategories : public IShopCategories {
public:
    // Over the member's goods store (not owned); empty until Load.
    explicit CShopCategories(CUserDB& store) : m_store(store) {}

    void Load() override;
    void GetAllCategories(std::vector<ShopCategoryRecord>& categories) const override;
    void GetLeafCategories(std::vector<ShopCategoryRecord>& categories) const override;
    bool HasCategory(int64_t categoryId) const override;
    void GetNamesOfIds(QString& names, const std::vector<int64_t>& categoryIds) const override;
    void GetNamesOfIdText(QString& names, const QString& idText) const override;
    void FormatCategoryIds(QString& idText, const std::vector<int64_t>& categoryIds) const override;

private:
    CUserDB& m_store;
    std::vector<ShopCategoryRecord> m_all;
    std::vector<ShopCategoryRecord> m_leaves;
};
