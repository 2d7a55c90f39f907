/*
 * Checks how goods move from one category to another. MapProperties pairs old properties with new
 * ones, ConvertToCategory uses that mapping to rewrite a goods record's value pairs and typed
 * inputs, and ReadCategoryChange builds the whole change from the store. The first tests work on
 * hand-made records; the last ones use a real store, including sale data cleared inside the
 * caller's transaction.
 */
#include "batchedit/CategoryChange.h"

#include "app/core/InputProps.h"
#include "app/core/PropertyModel.h"
#include "database/StoreTransaction.h"
#include "tests/goodseditor/EditorStoreFixture.h"

#include <gtest/gtest.h>

namespace {

using batchedit::ConvertToCategory;
using batchedit::MapProperties;
using batchedit::ReadPropertyPairs;
using batchedit::SCategoryChange;
using batchedit::WritePropertyPairs;

// Builds a property node; the defaults make an ordinary property at the top level. A child also
// needs its parent's id and name and the parent value it hangs on.
SCategoryPropertyNode Node(int32_t id, const char* name, int32_t sale = 0, int32_t parent = 0,
                           const char* parentName = "", int32_t parentValue = 0, const char* parentValueName = "") {
    SCategoryPropertyNode node;
    node.PropertyId = id;
    node.AliasName = QString::fromUtf8(name);
    node.SellProperty = sale;
    node.ParentId = parent;
    node.ParentName = QString::fromUtf8(parentName);
    node.ParentValueId = parentValue;
    node.ParentValueName = QString::fromUtf8(parentValueName);
    return node;
}

// Reduces the mapping to old id and new id, so that a whole result can be compared with one map.
std::map<int32_t, int32_t> Targets(const batchedit::SPropertyMapping& mapping) {
    std::map<int32_t, int32_t> targets;
    for (const auto& [oldId, node] : mapping.Properties)
        targets[oldId] = node.PropertyId;
    return targets;
}

// A child counts as matched when its parent and parent value match too, each by id or by name: 31
// finds 91 although the parent value ids 3001 and 9999 differ, because both values have the same
// name.
TEST(CategoryChange, MapPropertiesMatchesByIdOrNameAtEveryLevel) {
    const std::vector<SCategoryPropertyNode> oldNodes{
        Node(20000, "品牌"), Node(1627207, "颜色"), Node(31, "型号", 0, 20000, "品牌", 3001, "苹果"),
        Node(40, "材质"),    Node(41, "材质"),  // a second old property of the same name: the first one is taken
    };
    const std::vector<SCategoryPropertyNode> newNodes{
        Node(20000, "牌子"),                               // same id
        Node(90, "颜色"),                                  // same name
        Node(91, "型号", 0, 20000, "品牌", 9999, "苹果"),  // parent value matches by name
        Node(92, "材质"),
        Node(93, "材质"),
        Node(94, "产地"),  // nothing old
    };
    const auto mapping = MapProperties(oldNodes, 0, newNodes, 0);
    // An old property is used up once matched: 92 takes 40, so 93 with the same name gets 41.
    // Property 94 has no old partner and is absent.
    EXPECT_EQ(Targets(mapping),
              (std::map<int32_t, int32_t>{{20000, 20000}, {1627207, 90}, {31, 91}, {40, 92}, {41, 93}}));
    EXPECT_FALSE(mapping.SaleLost);
}

// The sale properties follow together or not at all. One without a partner, or differing counts,
// drops them all and sets SaleLost, while ordinary properties are still mapped.
TEST(CategoryChange, MapPropertiesLetsSalePropertiesFollowOnlyWhenAllFindAPartner) {
    struct SCase {
        const char* name;
        std::vector<SCategoryPropertyNode> oldNodes;
        int32_t oldSale;
        std::vector<SCategoryPropertyNode> newNodes;
        int32_t newSale;
        std::map<int32_t, int32_t> targets;
        bool saleLost;
    };
    // In the last case old sale property 1 meets new ordinary property 11 by name. The kinds
    // differ, so nothing is recorded, but both are spent; 12 and 5 then meet the same way and the
    // map stays empty.
    const std::vector<SCase> cases{
        {"equal counts, every sale property found",
         {Node(1, "颜色", 1), Node(2, "尺码", 1), Node(3, "材质")},
         2,
         {Node(11, "颜色", 1), Node(12, "尺码", 1), Node(13, "材质")},
         2,
         {{1, 11}, {2, 12}, {3, 13}},
         false},
        {"equal counts, one sale property without partner",
         {Node(1, "颜色", 1), Node(2, "尺码", 1)},
         2,
         {Node(11, "颜色", 1), Node(12, "容量", 1)},
         2,
         {},
         true},
        {"different counts map no sale property",
         {Node(1, "颜色", 1), Node(3, "材质")},
         1,
         {Node(11, "颜色", 1), Node(12, "尺码", 1), Node(13, "材质")},
         2,
         {{3, 13}},
         true},
        {"old category without sale properties loses nothing",
         {Node(3, "材质")},
         0,
         {Node(11, "颜色", 1), Node(13, "材质")},
         1,
         {{3, 13}},
         false},
        {"a sale and an ordinary property record nothing and use each other up",
         {Node(1, "颜色", 1), Node(5, "颜色")},
         1,
         {Node(11, "颜色"), Node(12, "颜色", 1)},
         1,
         {},
         true},
    };
    for (const SCase& c : cases) {
        const auto mapping = MapProperties(c.oldNodes, c.oldSale, c.newNodes, c.newSale);
        EXPECT_EQ(Targets(mapping), c.targets) << c.name;
        EXPECT_EQ(mapping.SaleLost, c.saleLost) << c.name;
    }
}

// Builds a value of the new category, with the id and name by which old values are looked up.
CategoryPropertyValueRecord Value(int32_t propertyId, int32_t valueId, const char* name) {
    CategoryPropertyValueRecord value;
    value.PropertyId = propertyId;
    value.ValueId = valueId;
    value.ValueName = QString::fromUtf8(name);
    return value;
}

// Builds a change by hand, without a store. The enumerated and input flags differ between the new
// properties, so each way of treating a typed value occurs.
SCategoryChange ClothesToDresses() {
    SCategoryChange change;
    change.OldCategory = 50010850;
    change.NewCategory = 50011999;
    auto color = Node(90, "颜色");
    auto material = Node(92, "材质");
    // Not enumerated, so typed values are accepted without the input flag.
    auto model = Node(93, "型号");
    model.IsEnumProp = 0;
    auto brand = Node(94, "品牌");
    // Enumerated but also open to input, so typed values pass; the child template further limits
    // how long a typed chain may be.
    brand.IsEnumProp = 1;
    brand.IsInputProp = 1;
    brand.ChildTemplate = QStringLiteral("A;B");
    auto size = Node(95, "尺寸");
    size.IsEnumProp = 1;  // takes no typed value
    change.Mapping.Properties = {{1627207, color}, {40, material}, {31, model}, {20000, brand}, {50, size}};
    // The key is the old property id, while the record carries the new one, 90 here. One old
    // property can have several new values, hence the repeated key.
    change.Values.emplace(1627207, Value(90, 28341, "黑色"));
    change.Values.emplace(1627207, Value(90, 28320, "白色"));
    change.Values.emplace(40, Value(92, 777, "纯棉"));
    // Old value ids are turned into names here: 3232 gives the name that new value 777 has. Id 55
    // has a name too, but no new value shares it.
    change.OldValueNames = {
        {28341, QStringLiteral("黑色")}, {3232, QStringLiteral("纯棉")}, {55, QStringLiteral("红色")}};
    return change;
}

TEST(CategoryChange, ConvertToCategoryCarriesValuesByIdOrNameAndTypedValuesToPropertiesThatTakeThem) {
    const SCategoryChange change = ClothesToDresses();
    SGoodsRecord goods;
    goods.CategoryId = change.OldCategory;
    goods.SetPropertiesBytes(WritePropertyPairs({
        {1627207, 28341},         // the same value id exists in the new category
        {40, 3232},               // found by its name
        {1627207, 55},            // a name the new category lacks: dropped
        {31, kCustomValueId},     // typed, new property not enumerated: kept typed
        {20000, kCustomValueId},  // typed, enumerated and taking input: kept typed
        {50, kCustomValueId},     // typed, enumerated only: dropped
        {77, 12345},              // an unknown value of an unmapped property: dropped
    }));
    ConvertToCategory(change, goods);
    EXPECT_EQ(goods.CategoryId, change.NewCategory);
    // Four of the seven pairs survive, under their new property ids and in their stored order.
    EXPECT_EQ(
        ReadPropertyPairs(goods.PropertiesBytes()),
        (std::vector<std::pair<int32_t, int32_t>>{{90, 28341}, {92, 777}, {93, kCustomValueId}, {94, kCustomValueId}}));
}

// A typed chain alternates values and child names: a first value, then the name of a child
// property and its value, and so on. It is kept as long as the child names follow the template.
TEST(CategoryChange, ConvertToCategoryCutsTypedChainsWhereTheChildTemplateStopsMatching) {
    struct SCase {
        QString values;
        QString kept;
    };
    // Property 20000 becomes 94 with the child template "A;B".
    const std::vector<SCase> cases{
        {QStringLiteral("x;A;y;C;z"), QStringLiteral("x;A;y")},
        {QStringLiteral("x;A"), QStringLiteral("x;A")},
        {QStringLiteral("x;Q;y"), QStringLiteral("x")},
        {QStringLiteral("x;A;y;B;z;C"), QStringLiteral("x;A;y;B;z")},
        {QStringLiteral("x"), QStringLiteral("x")},
    };
    const SCategoryChange change = ClothesToDresses();
    for (const SCase& c : cases) {
        SGoodsRecord goods;
        goods.InputPropIds = QStringLiteral("31,20000,50");
        // Commas separate the properties in the order of InputPropIds, and semicolons the levels
        // within one. The first case gives "M1;M2,x;A;y;C;z,L" and must end as "M1,x;A;y".
        goods.InputPropStr = QStringLiteral("M1;M2,") + c.values + QStringLiteral(",L");
        ConvertToCategory(change, goods);
        // 31 (not enumerated, no template) keeps its first value; 50 (enumerated only) is dropped.
        EXPECT_EQ(goods.InputPropIds, QStringLiteral("93,94")) << c.values.toStdString();
        EXPECT_EQ(goods.InputPropStr, QStringLiteral("M1,") + c.kept) << c.values.toStdString();
    }
}

TEST(CategoryChange, PropertyPairsKeepTypedPairsAndStoredOrder) {
    const std::vector<std::pair<int32_t, int32_t>> pairs{{9, kCustomValueId}, {3, 1}, {3, 2}};
    QByteArray blob = WritePropertyPairs(pairs);
    // Three pairs of 8 bytes each make 24; the byte added below makes 25, which is no whole number
    // of records.
    EXPECT_EQ(blob.size(), 24);
    blob.append('\x01');  // a torn record at the end is ignored
    EXPECT_EQ(ReadPropertyPairs(blob), pairs);
}

// Adds the sale data that a change of category has to clear: SKU rows and the pictures attached to
// a sale value.
class CategoryStoreTest : public test::EditorStoreTest {
protected:
    void AddSku(const QString& goodsId, const char* properties) {
        SSkuUnit sku;
        sku.GoodsId = goodsId;
        sku.Properties = QString::fromUtf8(properties);
        sku.Quantity = 3;
        store->UpdateOrInsertSkuUnit(sku);
    }
    // An empty serverId describes a picture that is not uploaded, and ClearSaleData treats the two
    // kinds differently.
    void AddSkuPicture(const QString& goodsId, const char* clientId, const char* serverId) {
        SPicUnit picture;
        picture.GoodsId = goodsId;
        picture.PicClientId = QString::fromUtf8(clientId);
        picture.PicServerId = QString::fromUtf8(serverId);
        picture.Type = 1;
        picture.Properties = QStringLiteral("1627207:28341");
        picture.Name = QStringLiteral("abc");
        picture.ImgStatus = 1;
        store->UpdateOrInsertPicUnit(picture);
    }
};

// ClearSaleData must neither commit nor open a lasting change of its own: a rollback by the caller
// has to bring everything back.
TEST_F(CategoryStoreTest, ClearSaleDataGoesWithTheCallersTransaction) {
    SGoodsRecord goods = StoreGoods(1);
    goods.Properties_alias = QStringLiteral("1627207:28341:夜空黑");
    store->UpdateAGoods(goods);
    AddSku(goods.ClientId, "1627207:28341");
    AddSkuPicture(goods.ClientId, "LOCAL0000000000000000000000000001", "");
    AddSkuPicture(goods.ClientId, "ONLINE000000000000000000000000001", "88");
    // A snapshot to compare with after the rollback.
    const QStringList before = Rows();

    // ClearSaleData is handed no connection, so the transaction is opened on this thread's
    // connection for the call to take part in it.
    sqlite3xx::SQLite3Database db = store->GetThreadConnection();
    {
        CStoreTransaction transaction(db);
        store->ClearSaleData({goods.ClientId});
        transaction.Rollback();
    }
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(store->GetSkuCountByGoodsId(goods.ClientId), 1);

    {
        CStoreTransaction transaction(db);
        // The same call again, this time committed: the SKU row, the aliases and the picture
        // without a server id go.
        store->ClearSaleData({goods.ClientId});
        transaction.Commit();
    }
    EXPECT_EQ(store->GetSkuCountByGoodsId(goods.ClientId), 0);
    SGoodsRecord stored;
    int64_t rowId = 0;
    ASSERT_TRUE(store->GetGoodsByClientId(goods.ClientId, stored, rowId));
    EXPECT_TRUE(stored.Properties_alias.isEmpty());
    std::vector<SPicUnit> pictures;
    store->GetPicUnitProperty(goods.ClientId, pictures);
    ASSERT_EQ(pictures.size(), 1u);  // the uploaded one stays for the marketplace to learn of its deletion
    EXPECT_EQ(pictures[0].PicServerId, QStringLiteral("88"));
    // The status was stored as 1; the change to 3 marks the remaining picture as deleted while
    // keeping its server id.
    EXPECT_EQ(pictures[0].ImgStatus, 3);
}

TEST_F(CategoryStoreTest, ReadCategoryChangeMapsTheStoredTreesAndReadsTheNewValues) {
    // The ids in category 200 differ from those in 100, so the properties can only pair up by
    // name. Each category has one sale property, so the counts agree and the sale property
    // follows.
    for (auto [category, id, name, sale] :
         {std::tuple{int64_t(100), 1, "颜色", 1}, std::tuple{int64_t(100), 2, "材质", 0},
          std::tuple{int64_t(200), 11, "颜色", 1}, std::tuple{int64_t(200), 12, "材质", 0}}) {
        CategoryPropertyRecord property;
        property.CategoryId = category;
        property.PropertyId = id;
        property.AliasName = QString::fromUtf8(name);
        property.SellProperty = sale;
        store->UpdateOrInsertCategoryProperty(property);
    }
    // Value 5 and value 15 share a name, while 16 exists only in the new category and must not be
    // picked.
    for (auto [category, property, value, name] :
         {std::tuple{int64_t(100), 2, 5, "纯棉"}, std::tuple{int64_t(200), 12, 15, "纯棉"},
          std::tuple{int64_t(200), 12, 16, "真丝"}}) {
        CategoryPropertyValueRecord record;
        record.CategoryId = category;
        record.PropertyId = property;
        record.ValueId = value;
        record.ValueName = QString::fromUtf8(name);
        store->UpdateOrInsertCategoryPropertyValue(record);
    }
    const SCategoryChange change = batchedit::ReadCategoryChange(*store, 100, 200);
    EXPECT_FALSE(change.Mapping.SaleLost);
    EXPECT_EQ(Targets(change.Mapping), (std::map<int32_t, int32_t>{{1, 11}, {2, 12}}));
    SGoodsRecord goods;
    goods.SetPropertiesBytes(WritePropertyPairs({{2, 5}}));
    ConvertToCategory(change, goods);
    // The pair {2, 5} is rewritten on both sides: property 2 becomes 12 through the mapping, and
    // value 5 becomes 15 through its name.
    EXPECT_EQ(ReadPropertyPairs(goods.PropertiesBytes()), (std::vector<std::pair<int32_t, int32_t>>{{12, 15}}));
}

}  // namespace
