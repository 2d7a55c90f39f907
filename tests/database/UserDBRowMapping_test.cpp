// Records and statements by name: binders bind only the parameters a statement declares, readers fill
// only the columns a row has, collectors turn results into lists in row order.

#include "database/UserDBRowMapping.h"

#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/StatementText.h"
#include "database/UserDBGoodsMapping.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/database/StoreFixture.h"

#include <gtest/gtest.h>

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

// The statements come from the built-in configuration instead of being copied into the tests, so a
// changed statement there is checked against the field tables here.
const CDatabaseCfg& Cfg() { return CDatabaseCfg::BuiltIn(); }

}  // namespace

TEST(UserDBRowMapping, UserInfoBindsItsTwelveColumnsAndNothingElse) {
    SQLite3Database db = test::NewStoreDatabase(EDbStore::Goods);
    SUserInfo info;
    // The insert has no parameter for UserId or promotedType_. Bind passes over such fields
    // without raising, which leaves 12 of the 14 fields set here.
    info.UserId = QStringLiteral("not stored");
    info.UserName = QStringLiteral("卖家");
    info.UserType = 1;
    info.PicCount = 2;
    info.PicSize = 3;
    info.SkuPicCount = 4;
    info.SkuPicSize = 5;
    info.RepostLevel = 6;
    info.Is_Service_W_Shop = 7;
    info.MediaSupport = 8;
    info.DbNum = QStringLiteral("db");
    info.promotedType_ = 9;
    info.FastDeliver_ = true;
    info.VerticalMarket = 10;
    SQLite3Statement insert = db.Prepare(Cfg().UserInfoSqls.UpdateOrInsertUserInfo);
    EXPECT_EQ(insert.GetParamCount(), 12);
    UserInfoFields().Bind(info, insert);
    insert.Execute();
    const SQLite3Statement row =
        db.Query(QStringLiteral("SELECT UserName, UserType, PicCount, PicSize, SkuPicCount, SkuPicSize, RepostLevel, "
                                "Is_Service_W_Shop, MediaSupport, VerticalMarket, DbNum, FastDeliver_ FROM UserInfo"));
    EXPECT_EQ(row.FieldAt(0).AsString(), info.UserName);
    // The numbers were chosen so that columns 1 to 8 hold their own position, and two swapped
    // bindings would show. Column 9 is VerticalMarket, which holds 10 because 9 went to
    // promotedType_, a field that is not stored.
    for (int column = 1; column <= 9; ++column)
        EXPECT_EQ(row.FieldAt(column).AsInt(), column == 9 ? 10 : column) << column;
    EXPECT_EQ(row.FieldAt(10).AsString(), QStringLiteral("db"));
    EXPECT_EQ(row.FieldAt(11).AsInt(), 1);

    SQLite3Statement media = db.Prepare(Cfg().UserInfoSqls.SetMediaSupport);
    BindMediaSupport(info.UserName, 33, media);
    EXPECT_EQ(media.Execute(), 1);
    EXPECT_EQ(db.Query(QStringLiteral("SELECT MediaSupport FROM UserInfo")).FieldAt(0).AsInt(), 33);
}

TEST(UserDBRowMapping, CollectorsKeepTheRowOrderAndReadersKeepWhatARowLacks) {
    SQLite3Database db = test::NewStoreDatabase(EDbStore::Goods);
    // The list starts with two blank records, so the check below shows that a result without rows
    // empties it.
    std::vector<ShopCategoryRecord> shops(2);
    SQLite3Statement empty = db.Query(Cfg().ShopCategorySqls.GetCategories);
    rowmap::CollectRecords(ShopCategoryFields(), empty, shops);
    EXPECT_TRUE(shops.empty());

    SQLite3Statement insert = db.Prepare(Cfg().ShopCategorySqls.InsertCategory);
    // The rows go in as 3, 2, 1 and are expected as 1, 2, 3. The order therefore comes from the
    // statement, and the collector keeps it.
    for (int i = 3; i >= 1; --i) {
        ShopCategoryRecord shop;
        shop.Id = i;
        shop.SortOrder = i;
        shop.Name = QStringLiteral("分类%1").arg(i);
        // One prepared statement serves all three rows. SQLite refuses new values for a statement
        // that has run and has not been reset, so the reset has to come before Bind.
        insert.Reset();
        ShopCategoryFields().Bind(shop, insert);
        insert.Execute();
    }
    SQLite3Statement three = db.Query(Cfg().ShopCategorySqls.GetCategories);
    rowmap::CollectRecords(ShopCategoryFields(), three, shops);
    ASSERT_EQ(shops.size(), 3u);
    EXPECT_EQ(shops[0].Id, 1);
    EXPECT_EQ(shops[2].Name, QStringLiteral("分类3"));

    ShopCategoryRecord partial;
    // The row is stored with SortOrder 2, but the query below does not select that column. The 77
    // has to survive the read, which is how a caller keeps what it set before.
    partial.SortOrder = 77;
    const SQLite3Statement lacking =
        db.Query(QStringLiteral("SELECT Id, Name, ParentId FROM ShopCategory WHERE Id = 2"));
    ShopCategoryFields().Read(partial, lacking);
    EXPECT_EQ(partial.Id, 2);
    EXPECT_EQ(partial.SortOrder, 77);

    // The collector also fills plain pairs, not just record structs, and it drops the pair already
    // in the list when there are no rows.
    std::vector<std::pair<int32_t, int32_t>> parents{{1, 1}};
    SQLite3Statement none = db.Query(Cfg().CategorySqls.GetAllPropertiesByCategory);
    rowmap::CollectRecords(PropertyParentFields(), none, parents);
    EXPECT_TRUE(parents.empty());
}

TEST(UserDBRowMapping, TheGoodsUpdateBindsOnlyWhatItNamesAndTheListReadFillsOnlyItsColumns) {
    SQLite3Database db = test::NewStoreDatabase(EDbStore::Goods);
    SGoodsRecord record = test::FullGoodsRecord();
    record.ClientId = QStringLiteral("C1");
    record.GoodsGroupId = QStringLiteral("G1");
    SQLite3Statement insert = db.Prepare(Cfg().GoodsSqls.InsertGoods);
    GoodsFields().Bind(record, insert);
    insert.Execute();

    // Five fields differ from the stored row, but the update has to carry the title alone into it:
    // the group, the server id, the number id and the sync status are changed through other
    // statements. An editor's save therefore cannot overwrite them with old values.
    SGoodsRecord changed = record;
    changed.GoodsGroupId = QStringLiteral("G2");
    changed.ServerId = QStringLiteral("other");
    changed.NumberId = 1;
    changed.SyncStatus = 0;
    changed.Title = QStringLiteral("新标题");
    SQLite3Statement update = db.Prepare(Cfg().GoodsSqls.UpdateAGoods);
    GoodsFields().Bind(changed, update);
    update.Execute();
    const SQLite3Statement row = db.Query(
        QStringLiteral("SELECT GoodsGroupId, ServerId, NumberId, SyncStatus, Title, PaymentOption IS NULL FROM Goods"));
    EXPECT_EQ(row.FieldAt(0).AsString(), QStringLiteral("G1"));
    EXPECT_EQ(row.FieldAt(1).AsString(), record.ServerId);
    EXPECT_EQ(row.FieldAt(2).AsInt64(), record.NumberId);
    EXPECT_EQ(row.FieldAt(3).AsInt(), 1);
    EXPECT_EQ(row.FieldAt(4).AsString(), QStringLiteral("新标题"));
    // The column PaymentOption has no field in the record, so the insert leaves it null and IS
    // NULL gives 1.
    EXPECT_EQ(row.FieldAt(5).AsInt(), 1);

    SGoodsRecord listed;
    listed.Description = QStringLiteral("kept");
    listed.InputPropStr = QStringLiteral("kept too");
    // The configured text ends before its FROM, and the caller adds the source. The selection has
    // no Description and no InputPropStr, so the two texts set above stay in the record.
    const SQLite3Statement general = db.Query(Cfg().GoodsSqls.GetGoodsGeneralInfohead + QStringLiteral("FROM Goods"));
    GoodsFields().Read(listed, general);
    EXPECT_EQ(listed.Title, QStringLiteral("新标题"));
    EXPECT_EQ(listed.Description, QStringLiteral("kept"));
    EXPECT_EQ(listed.InputPropStr, QStringLiteral("kept too"));
    EXPECT_EQ(listed.Properties.Size(), 0);

    // A setter binds by name and fails for a statement without its parameter.
    SQLite3Statement other = db.Prepare(QStringLiteral("UPDATE Goods SET Title = :Title"));
    // Bind passes over a field that the statement does not name, but a single setter raises. An
    // unknown name would fail in at() with std::out_of_range, so the CXException comes from the
    // setter itself.
    EXPECT_THROW(GoodsColumnBinders().at(QStringLiteral("Price"))(other, record), CXException);
    EXPECT_NO_THROW(GoodsColumnBinders().at(QStringLiteral("Title"))(other, record));
    // No ids give an empty text, not a 0. Otherwise the ids keep their order, their sign and all
    // 64 bits.
    EXPECT_EQ(JoinRowIds({}), QString());
    EXPECT_EQ(JoinRowIds({1, 9000000000000LL, -2}), QStringLiteral("1,9000000000000,-2"));
    EXPECT_EQ(GetRowIdColumnName(), QStringLiteral("rowid"));
}

// A field whose name is no column would be skipped without a word: every table names the columns of its
// store table, but for the fields the records carry without a column.
TEST(UserDBRowMapping, EveryTableNamesTheColumnsOfItsStoreTable) {
    SQLite3Database db = test::NewStoreDatabase(EDbStore::Goods);
    // The comparison works in both directions: the fields less WithoutColumn must equal the
    // columns less WithoutField. A column added to a table fails here until it is mapped or listed
    // as an exception.
    const struct {
        const char16_t* Table;
        QStringList Fields;
        QStringList WithoutColumn;  // fields of the record the table has no column for
        QStringList WithoutField;   // columns the record does not map
    } cases[] = {
        {u"Goods",
         GoodsFields().Names(),
         {QStringLiteral("isViolate")},
         // PendingAddTime stays out of the record: a copy or an editor's save never carries or clears it.
         {QStringLiteral("PaymentOption"), QStringLiteral("GoodsGroupPath"), QStringLiteral("PendingAddTime")}},
        {u"GoodsGroup", GoodsGroupFields().Names(), {}, {}},
        {u"Category", CategoryFields().Names(), {}, {}},
        {u"ShopCategory", ShopCategoryFields().Names(), {}, {}},
        {u"PostPages", PostPageFields().Names(), {}, {}},
        {u"ShopCategoryMapGroup", ShopCategoryMapFields().Names(), {}, {}},
        {u"PicUnit", PicUnitFields().Names(), {}, {}},
        {u"VideoUnit", VideoUnitFields().Names(), {}, {}},
        {u"SkuUnit", SkuUnitFields().Names(), {}, {}},
        {u"UserInfo", UserInfoFields().Names(), {QStringLiteral("promotedType_")}, {}},
        {u"CategoryProperty", CategoryPropertyFields().Names(), {}, {}},
        {u"CategoryPropertyValue", CategoryPropertyValueFields().Names(), {}, {}},
        {u"PropertyValueRelation", PropertyValueRelationFields().Names(), {}, {}},
    };
    for (const auto& c : cases) {
        const QString table = QString::fromUtf16(c.Table);
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(test::Sorted(test::Without(c.Fields, c.WithoutColumn)),
                  test::Sorted(test::Without(test::ColumnNames(db, table), c.WithoutField)));
    }
    // A field added to the goods record changes this number, so it has to be raised along with the
    // field table.
    EXPECT_EQ(GoodsFields().Count(), 43);
    const QStringList neverSet{QStringLiteral("otherInfo"), QStringLiteral("isViolate")};
    // The binder names are compared as they come, so they have to be sorted already. The two names
    // left out have no setter of their own.
    EXPECT_EQ(GoodsColumnBinderNames(), test::Sorted(test::Without(GoodsFields().Names(), neverSet)));
}

TEST(UserDBRowMapping, TheLookupsGiveAColumnForEveryFieldTheyRead) {
    SQLite3Database db = test::NewStoreDatabase(EDbStore::Goods);
    // Preparing a statement is enough to learn the names of its result columns, so no rows and no
    // bound values are needed. Both sides are sorted, so the order within a SELECT is free.
    const auto columnsOf = [&](const QString& sql) { return test::Sorted(test::ResultColumnNames(db.Prepare(sql))); };
    const QStringList download = test::Sorted(GoodsDownloadInfoFields().Names());
    EXPECT_EQ(columnsOf(Cfg().GoodsSqls.GetGoodsDownloadInfo), download);
    EXPECT_EQ(columnsOf(Cfg().GoodsSqls.GetGoodsDownloadInfoByNumberId), download);
    // This text takes its ids as a list inside the statement and not as a parameter, so it has to
    // be filled with at least one id before it can be prepared.
    EXPECT_EQ(columnsOf(FillIdList(Cfg(), EDbText::GoodsSqls_GetGoodsUploadStruct, {1})),
              test::Sorted(GoodsUploadFields().Names()));
    EXPECT_EQ(columnsOf(Cfg().GoodsSqls.QueryGoods), test::Sorted(GoodsQueryHitFields().Names()));
    // The top properties: everything but the category and the parents, which the query fixes.
    EXPECT_EQ(columnsOf(Cfg().CategorySqls.GetPropertyByCategory),
              test::Sorted(test::Without(
                  CategoryPropertyFields().Names(),
                  {QStringLiteral("CategoryId"), QStringLiteral("ParentId"), QStringLiteral("ParentValueId")})));
    EXPECT_EQ(columnsOf(Cfg().CategorySqls.GetAllPropertiesByCategory),
              test::Sorted(test::Without(CategoryPropertyNodeFields().Names(), {QStringLiteral("CategoryId")})));
    // SellProperty is in the result but not read for an added property.
    EXPECT_EQ(columnsOf(Cfg().CategorySqls.GetAddtionalProperty),
              test::Sorted(AddedPropertyFields().Names() << QStringLiteral("SellProperty")));
    // The pairs use only part of this result, so the test asks for each name to be present and not
    // for equal lists.
    for (const QString& name : PropertyParentFields().Names())
        EXPECT_TRUE(columnsOf(Cfg().CategorySqls.GetAllPropertiesByCategory).contains(name)) << name.toStdString();
    // The result has no CategoryId, PropertyId or SortOrder. Reading a value through it leaves
    // those fields as they were, and a caller has to set them if it needs them.
    EXPECT_EQ(columnsOf(Cfg().CategorySqls.GetValueByCategory),
              (test::Sorted({QStringLiteral("BusinessBrand"), QStringLiteral("ValueId"), QStringLiteral("ValueName"),
                             QStringLiteral("ValueName_Alias")})));
}
