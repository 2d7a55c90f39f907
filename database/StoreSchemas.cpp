/*
 * Lists, as EDbText ids without any SQL, what builds each store file and what each upgrade step
 * runs. The caller turns the ids into texts through the configuration and runs them in list order.
 * The lists are local statics, built once at the first call even when threads race for it, and
 * handed out by reference. A step is found by its index, so moving or removing one changes what
 * the callers' step numbers mean.
 */
#include "database/StoreSchemas.h"

namespace {
using T = EDbText;
}  // namespace

const SSchemaStatements& StoreBuildStatements(EDbStore store) {
    // The order matters: KeyValuesSqls_CreateTable stands before KeyValuesSqls_UpdateVersion,
    // which writes a row into that table. The other way round, the write would fail, be logged and
    // passed over, and the new file would have no version row.
    static const SSchemaStatements goods{
        u"BuildDatabase",
        u"CUserDB::BuildDatabasesql: %s failed!\n",
        {T::CategoryPropertySqls_CreateTable, T::CategoryPropertyValueSqls_CreateTable, T::CategorySqls_CreateTable,
         T::GoodsGroupSqls_CreateTable, T::GoodsSqls_CreateTable, T::PropertyValueRelationSqls_CreateTable,
         T::ShopCategorySqls_CreateTable, T::UpdateDataSql_CreateTable, T::KeyValuesSqls_CreateTable,
         T::KeyValuesSqls_UpdateVersion, T::PostPagesSqls_CreateTable, T::ShopCategoryMapGroupSqls_CreateTable,
         T::SkuUnitSqls_CreateTable, T::PicUnitSqls_CreateTable, T::UserInfoSqls_CreateTable,
         T::VideoUnitSqls_CreateTable, T::UniqueGoodsRecordSqls_CreateTable}};
    // A new trade file runs no upgrade step after this list, so a column that a step adds to older
    // files has to be in these texts too.
    static const SSchemaStatements trade{
        u"BuildDatabase",
        u"CTradeDB::BuildDatabasesql: %s failed!\n",
        {T::TradesSqls_CreateTable, T::OrdersSqls_CreateTable, T::LogisticCompanyInfoSqls_CreateTable,
         T::TradesUpdateDataSqls_CreateTable, T::TradeLocalSql_CreateTable}};
    // The build lists share the name BuildDatabase; the class in the log format tells the stores'
    // entries apart.
    static const SSchemaStatements pictures{
        u"BuildDatabase", u"CPicturesDB::BuildDatabasesql: %s failed!\n", {T::PicturesSqls_CreateTable}};
    // The common user database creates its one table directly and logs nothing.
    static const SSchemaStatements common{u"BuildDatabase", u"", {T::UserSqls_CreateTable}};
    // An empty list instead of a failure: whoever runs it creates nothing.
    static const SSchemaStatements none{u"", u"", {}};
    switch (store) {
    case EDbStore::Goods:
        return goods;
    case EDbStore::Trade:
        return trade;
    case EDbStore::Pictures:
        return pictures;
    case EDbStore::Common:
        return common;
    case EDbStore::None:
        break;
    }
    return none;
}

// The last two steps both add the SkuUnit columns. On a file that runs both, the second finds them
// there, and its statements are logged and passed over.
const std::vector<SSchemaStatements>& GoodsUpgradeSteps() {
    // DB4_7ToDB4_8 and DB4_8ToDB4_9 have no texts but hold their places: without them DB4_9ToDB5_0
    // would slide from index 8 to index 6.
    static const std::vector<SSchemaStatements> steps{
        {u"DB4_1ToDB4_2", u"CUserDB::DB4_1ToDB4_2sql: %s failed!\n", {T::UserInfoSqls_AlterUserInfoTableColumn}},
        {u"DB4_2ToDB4_3", u"CUserDB::DB4_2ToDB4_3sql: %s failed!\n", {T::CategorySqls_InsertFeaturesColumn}},
        {u"DB4_3ToDB4_4",
         u"CUserDB::DB4_3ToDB4_4sql: %s failed!\n",
         {T::UserInfoSqls_InsertDbNumColumn, T::UserInfoSqls_InsertMediaSupportColumn, T::PicUnitSqls_InsertUrlColumn,
          T::VideoUnitSqls_CreateTable, T::CategoryPropertyValueSqls_InsertBrandColumn}},
        {u"DB4_4ToDB4_5",
         u"CUserDB::DB4_4ToDB4_5sql: %s failed!\n",
         {T::CategoryPropertyValueSqls_InsertValueNameAliasColumn, T::UniqueGoodsRecordSqls_CreateTable}},
        {u"DB4_5ToDB4_6", u"CUserDB::DB4_5ToDB4_6sql: %s failed!\n", {T::GoodsSqls_InsertColumAutoFill}},
        {u"DB4_6ToDB4_7",
         u"CUserDB::DB4_6ToDB4_7sql: %s failed!\n",
         {T::GoodsSqls_InsertColumNumberID, T::UserInfoSqls_InsertCloumnVerticalMarket,
          T::UniqueGoodsRecordSqls_InsertNumberIdColumn}},
        {u"DB4_7ToDB4_8", u"CUserDB::DB4_7ToDB4_8sql: %s failed!\n", {}},
        {u"DB4_8ToDB4_9", u"CUserDB::DB4_8ToDB4_9sql: %s failed!\n", {}},
        {u"DB4_9ToDB5_0",
         u"CUserDB::DB4_9ToDB5_0sql: %s failed!\n",
         {T::GoodsSqls_InsertColumFastDeliver, T::GoodsSqls_InsertColumSecondKill, T::UserInfoSqls_InsertFastDeliver}},
        {u"DB5_0ToDB5_1",
         u"CUserDB::DB5_0ToDB5_1sql: %s failed!\n",
         {T::SkuUnitSqls_InsertColumExtension, T::SkuUnitSqls_InsertColumPropertiesName}},
        // The last step runs again at every opening of a current store: a column this layout gained
        // without a new version (PendingAddTime) reaches a store made before it here.
        {u"DB5_1ToDB5_2",
         u"CUserDB::DB5_1ToDB5_2sql: %s failed!\n",
         {T::SkuUnitSqls_InsertColumExtension, T::SkuUnitSqls_InsertColumPropertiesName,
          T::GoodsSqls_InsertColumPendingAddTime}},
    };
    return steps;
}

// The trade file has no version of its own, so CTradeDB starts at the step that fits the goods
// store's version. Version 4.7 gives index 2, and the last three steps run; 4.4, 4.5 and 4.6 all
// give index 1.
const std::vector<SSchemaStatements>& TradeUpgradeSteps() {
    // TradeLocalSql_CreateTable stands in two steps because a file that starts at index 3 never
    // runs index 2. On a file that runs both, the second meets a table already there, which does
    // not stop the step.
    static const std::vector<SSchemaStatements> steps{
        {u"TRadeDB4_3ToDB4_4",
         u"CTradeDB::TRadeDB4_3ToDB4_4sql: %s failed!\n",
         {T::TradesSqls_InsertMergeNumColum, T::TradesSqls_InsertAreaIdColum, T::OrdersSqls_InsertRefundStatusColumn}},
        {u"TRadeDB4_6ToDB4_7",
         u"CTradeDB::TRadeDB4_6ToDB4_7sql: %s failed!\n",
         {T::TradesSqls_InsertInvoiceName, T::OrdersSqls_InsertSkuPropertyColumn}},
        {u"TRadeDB4_7ToDB4_8",
         u"CTradeDB::TRadeDB4_7ToDB4_8sql: %s failed!\n",
         {T::OrdersSqls_InsertSellerCode, T::TradesSqls_InsertPrintAddress, T::TradesSqls_InsertExpressPrintStatus,
          T::TradesSqls_InsertExpressLastPrintTime, T::TradesSqls_InsertInvoicePrintStatus,
          T::TradesSqls_InsertInvoiceLastPrintTime, T::TradesSqls_InsertOriAddress, T::OrdersSqls_InsertNumId,
          T::TradesSqls_InsertNickOrderColum, T::TradeLocalSql_CreateTable}},
        {u"TRadeDB4_8ToDB4_9",
         u"CTradeDB::TRadeDB4_8ToDB4_9sql: %s failed!\n",
         {T::OrdersSqls_InsertOutSkuId, T::TradeLocalSql_CreateTable}},
        {u"TRadeDB4_9ToDB5_0",
         u"CTradeDB::TRadeDB4_9ToDB5_0sql: %s failed!\n",
         {T::TradesSqls_InsertPromotion_Name, T::TradesSqls_InsertPromotion_Discount_Fee,
          T::TradesSqls_InsertGift_Item_Name}},
    };
    // CTradeDB::Upgrade loops over its own table of five methods, not over this list: a step added
    // here runs only once a method for it stands there too.
    return steps;
}
