#pragma once
// A logged-in member with a real goods store (User4.db below the test's data root) holding one clothing
// category: two sale properties, colour (1, required, with pictures) and size (2, required), and one
// property that is not a sale property (20, brand). Goods of the category are made and stored on demand.

#include "app/core/GoodsSkuRecord.h"
#include "app/core/UserCenter.h"
#include "common/PictureFiles.h"
#include "common/XException.h"
#include "database/UserDB.h"
#include "support/RaisedCode.h"
#include "tests/app/WorkspaceMember.h"
#include "tests/database/GoodsStoreFixture.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace test {

constexpr int64_t kClothing = 50012345678LL;  // above 32 bits
constexpr int64_t kShoes = 50099999999LL;
constexpr int32_t kColour = 1;
constexpr int32_t kSize = 2;
constexpr int32_t kBrand = 20;

// The 8-byte entries of a property blob.
inline QByteArray BlobOf(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    QByteArray blob;
    for (const auto& [propertyId, valueId] : pairs) {
        char entry[8];
        qToLittleEndian<int32_t>(propertyId, entry);
        qToLittleEndian<int32_t>(valueId, entry + 4);
        blob.append(entry, 8);
    }
    return blob;
}

class SkuModelTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test its own store: the categories, goods and SKU rows an earlier test of the process
        // stored would clash with this one's.
        RemoveEarlierMembers();
        CAppPathes::instance().MakeSureUserFolders(TestNick());
        store = OpenStore();
        member = std::make_unique<LoggedInWorkspaceMember>(store.get());
        AddCategory(kClothing, QString());
        AddProperty(kClothing, kColour, QStringLiteral("颜色"), 1, 1, 1, 1);
        AddProperty(kClothing, kSize, QStringLiteral("尺码"), 1, 1, 0, 2);
        AddProperty(kClothing, kBrand, QStringLiteral("品牌"), 0, 1, 0, 0);
        AddValue(kClothing, kColour, 11, QStringLiteral("红色"), 1);
        AddValue(kClothing, kColour, 12, QStringLiteral("蓝色"), 2);
        AddValue(kClothing, kColour, 13, QStringLiteral("绿色"), 3);
        AddValue(kClothing, kSize, 21, QStringLiteral("S"), 1);
        AddValue(kClothing, kSize, 22, QStringLiteral("M"), 2);
        AddValue(kClothing, kBrand, 201, QStringLiteral("自有品牌"), 1);
    }
    void TearDown() override {
        member.reset();
        store.reset();
    }

    void AddCategory(int64_t id, const QString& features) {
        CategoryRecord category;
        category.Id = id;
        category.Name = QStringLiteral("类目");
        category.Features = features;
        store->UpdateOrInsertCategory(category);
        store->UpdateFeatures(category);
    }
    void AddProperty(int64_t categoryId, int32_t propertyId, const QString& name, int32_t sale, int32_t required,
                     int32_t allowPic, int32_t sortOrder) {
        CategoryPropertyRecord property;
        property.CategoryId = categoryId;
        property.PropertyId = propertyId;
        property.AliasName = name;
        property.SellProperty = sale;
        property.Required = required;
        property.AllowPic = allowPic;
        property.CustomerRename = 1;
        property.SortOrder = sortOrder;
        store->UpdateOrInsertCategoryProperty(property);
    }
    void AddValue(int64_t categoryId, int32_t propertyId, int32_t valueId, const QString& name, int32_t sortOrder) {
        CategoryPropertyValueRecord value;
        value.CategoryId = categoryId;
        value.PropertyId = propertyId;
        value.ValueId = valueId;
        value.ValueName = name;
        value.ValueName_Alias = name + QStringLiteral("别名");
        value.SortOrder = sortOrder;
        store->UpdateOrInsertCategoryPropertyValue(value);
    }
    // No-pair mode for the clothing category.
    void AllowSaleWithoutPair() { AddCategory(kClothing, QStringLiteral("salewithoutpair:1")); }

    // A goods of the clothing category with the given stored sale pairs and alias text.
    static SGoodsRecord Goods(const std::vector<std::pair<int32_t, int32_t>>& pairs = {},
                              const QString& aliases = QString()) {
        SGoodsRecord goods;
        goods.ClientId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        goods.CategoryId = kClothing;
        goods.Title = QStringLiteral("纯棉短袖");
        goods.Price = 59.0;
        goods.SetPropertiesBytes(BlobOf(pairs));
        goods.Properties_alias = aliases;
        return goods;
    }

    void StoreSku(const QString& combination, double price, int32_t quantity, const QString& outcode = QString(),
                  const QString& extension = QString()) {
        SSkuUnit sku;
        sku.GoodsId = Goods().ClientId;
        sku.Properties = combination;
        sku.Price = price;
        sku.Quantity = quantity;
        sku.Outcode = outcode;
        sku.Extension = extension;
        store->UpdateOrInsertSkuUnit(sku);
    }

    std::vector<SSkuUnit> StoredSkus() {
        std::vector<SSkuUnit> skus;
        store->GetSkuUnitsByGoodsId(Goods().ClientId, skus);
        return skus;
    }

    // A model loaded with the goods in its own category.
    static SGoodsSkuRecord Loaded(const SGoodsRecord& goods, int64_t categoryId = kClothing) {
        SGoodsSkuRecord model;
        model.LoadFromGoods(categoryId, {goods});
        return model;
    }

    static std::vector<SSkuLine> Lines(SGoodsSkuRecord& model) {
        std::vector<SSkuLine> lines;
        model.GetSkuLines(lines);
        return lines;
    }

    static QStringList Keys(const std::vector<SSkuLine>& lines) {
        QStringList keys;
        for (const SSkuLine& line : lines)
            keys << line.Properties;
        return keys;
    }

    std::unique_ptr<CUserDB> store;
    std::unique_ptr<LoggedInWorkspaceMember> member;
};

}  // namespace test
