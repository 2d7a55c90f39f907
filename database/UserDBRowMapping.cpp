#include "database/UserDBRowMapping.h"

#include "database/UserDBFieldMap.h"

using userdb::FieldList;

namespace {

#define FIELD(Record, name) {QStringLiteral(#name), &Record::name}

const FieldList<SGoodsGroupRow>& GoodsGroupFields() {
    static const FieldList<SGoodsGroupRow> fields{
        FIELD(SGoodsGroupRow, Id),        FIELD(SGoodsGroupRow, ParentId),  FIELD(SGoodsGroupRow, Name),
        FIELD(SGoodsGroupRow, TranslationKey), FIELD(SGoodsGroupRow, ExtraInfo), FIELD(SGoodsGroupRow, Flags)};
    return fields;
}

const FieldList<CategoryRecord>& CategoryFields() {
    static const FieldList<CategoryRecord> fields{FIELD(CategoryRecord, Id), FIELD(CategoryRecord, Name),
                                                  FIELD(CategoryRecord, ParentId), FIELD(CategoryRecord, SortOrder),
                                                  FIELD(CategoryRecord, Features)};
    return fields;
}

const FieldList<ShopCategoryRecord>& ShopCategoryFields() {
    static const FieldList<ShopCategoryRecord> fields{FIELD(ShopCategoryRecord, Id), FIELD(ShopCategoryRecord, Name),
                                                      FIELD(ShopCategoryRecord, SortOrder),
                                                      FIELD(ShopCategoryRecord, ParentId)};
    return fields;
}

const FieldList<PostPageRecord>& PostPageFields() {
    static const FieldList<PostPageRecord> fields{FIELD(PostPageRecord, Id), FIELD(PostPageRecord, Name),
                                                  FIELD(PostPageRecord, Demo)};
    return fields;
}

const FieldList<SShopCategoryMapRow>& ShopCategoryMapFields() {
    static const FieldList<SShopCategoryMapRow> fields{FIELD(SShopCategoryMapRow, groupType),
                                                       FIELD(SShopCategoryMapRow, ShopCategoryId),
                                                       FIELD(SShopCategoryMapRow, groupId)};
    return fields;
}

const FieldList<SPicUnit>& PicUnitFields() {
    static const FieldList<SPicUnit> fields{
        FIELD(SPicUnit, GoodsId),    FIELD(SPicUnit, PicServerId), FIELD(SPicUnit, PicClientId),
        FIELD(SPicUnit, Type),       FIELD(SPicUnit, PicIndex),    FIELD(SPicUnit, Properties),
        FIELD(SPicUnit, Name),       FIELD(SPicUnit, Url),         FIELD(SPicUnit, ImgStatus)};
    return fields;
}

const FieldList<SVideoUnit>& VideoUnitFields() {
    static const FieldList<SVideoUnit> fields{
        FIELD(SVideoUnit, GoodsId),  FIELD(SVideoUnit, VideoServerId),    FIELD(SVideoUnit, VideoClientId),
        FIELD(SVideoUnit, VideoId),  FIELD(SVideoUnit, VideoURL),         FIELD(SVideoUnit, VideoPreviewName),
        FIELD(SVideoUnit, VideoStatus)};
    return fields;
}

const FieldList<SSkuUnit>& SkuUnitFields() {
    static const FieldList<SSkuUnit> fields{
        FIELD(SSkuUnit, Id),         FIELD(SSkuUnit, GoodsId), FIELD(SSkuUnit, Quantity),
        FIELD(SSkuUnit, Price),      FIELD(SSkuUnit, Properties), FIELD(SSkuUnit, Outcode),
        FIELD(SSkuUnit, Extension),  FIELD(SSkuUnit, Properties_name)};
    return fields;
}

const FieldList<SUserInfo>& UserInfoFields() {
    static const FieldList<SUserInfo> fields{
        FIELD(SUserInfo, UserName),     FIELD(SUserInfo, UserType),          FIELD(SUserInfo, PicCount),
        FIELD(SUserInfo, PicSize),      FIELD(SUserInfo, SkuPicCount),       FIELD(SUserInfo, SkuPicSize),
        FIELD(SUserInfo, RepostLevel),  FIELD(SUserInfo, Is_Service_W_Shop), FIELD(SUserInfo, MediaSupport),
        FIELD(SUserInfo, promotedType_), FIELD(SUserInfo, FastDeliver_),     FIELD(SUserInfo, VerticalMarket),
        FIELD(SUserInfo, DbNum)};
    return fields;
}

const FieldList<CategoryPropertyRecord>& CategoryPropertyFields() {
    static const FieldList<CategoryPropertyRecord> fields{
        FIELD(CategoryPropertyRecord, CategoryId),     FIELD(CategoryPropertyRecord, PropertyId),
        FIELD(CategoryPropertyRecord, AliasName),      FIELD(CategoryPropertyRecord, Required),
        FIELD(CategoryPropertyRecord, MultiSelect),    FIELD(CategoryPropertyRecord, SortOrder),
        FIELD(CategoryPropertyRecord, KeyProperty),    FIELD(CategoryPropertyRecord, SellProperty),
        FIELD(CategoryPropertyRecord, ParentId),       FIELD(CategoryPropertyRecord, ParentValueId),
        FIELD(CategoryPropertyRecord, AllowPic),       FIELD(CategoryPropertyRecord, CustomerRename),
        FIELD(CategoryPropertyRecord, IsEnumProp),     FIELD(CategoryPropertyRecord, IsInputProp),
        FIELD(CategoryPropertyRecord, ChildTemplate)};
    return fields;
}

const FieldList<CategoryPropertyValueRecord>& CategoryPropertyValueFields() {
    static const FieldList<CategoryPropertyValueRecord> fields{
        FIELD(CategoryPropertyValueRecord, CategoryId),    FIELD(CategoryPropertyValueRecord, PropertyId),
        FIELD(CategoryPropertyValueRecord, ValueId),       FIELD(CategoryPropertyValueRecord, SortOrder),
        FIELD(CategoryPropertyValueRecord, BusinessBrand), FIELD(CategoryPropertyValueRecord, ValueName),
        FIELD(CategoryPropertyValueRecord, ValueName_Alias)};
    return fields;
}

const FieldList<SPropertyValueRelation>& PropertyValueRelationFields() {
    static const FieldList<SPropertyValueRelation> fields{
        FIELD(SPropertyValueRelation, CategoryId),         FIELD(SPropertyValueRelation, SPUId),
        FIELD(SPropertyValueRelation, Properties),         FIELD(SPropertyValueRelation, AffectedProperties),
        FIELD(SPropertyValueRelation, Description),        FIELD(SPropertyValueRelation, SPUTitle)};
    return fields;
}

#undef FIELD

}  // namespace

void BindGoodsGroupRow(const SGoodsGroupRow& record, const SQLite3Statement& statement) {
    userdb::BindFields(GoodsGroupFields(), record, statement);
}

void BindCategoryRecord(const CategoryRecord& record, const SQLite3Statement& statement) {
    userdb::BindFields(CategoryFields(), record, statement);
}

void BindShopCategoryRecord(const ShopCategoryRecord& record, const SQLite3Statement& statement) {
    userdb::BindFields(ShopCategoryFields(), record, statement);
}

void BindPostPageRecord(const PostPageRecord& record, const SQLite3Statement& statement) {
    userdb::BindFields(PostPageFields(), record, statement);
}

void BindShopCategoryMapRow(const SShopCategoryMapRow& record, const SQLite3Statement& statement) {
    userdb::BindFields(ShopCategoryMapFields(), record, statement);
}

void BindPicUnit(const SPicUnit& record, const SQLite3Statement& statement) {
    userdb::BindFields(PicUnitFields(), record, statement);
}

void BindVideoUnit(const SVideoUnit& record, const SQLite3Statement& statement) {
    userdb::BindFields(VideoUnitFields(), record, statement);
}

void BindSkuUnit(const SSkuUnit& record, const SQLite3Statement& statement) {
    userdb::BindFields(SkuUnitFields(), record, statement);
}

void BindUserInfo(const SUserInfo& record, const SQLite3Statement& statement) {
    userdb::BindFields(UserInfoFields(), record, statement);
}

void BindMediaSupport(const QString& userName, int32_t mediaSupport, const SQLite3Statement& statement) {
    sqlite3xx::BindParamIfPresent(statement, {QStringLiteral("UserName"), &userName});
    sqlite3xx::BindParamIfPresent(statement, {QStringLiteral("MediaSupport"), &mediaSupport});
}

void BindCategoryPropertyRecord(const CategoryPropertyRecord& record, const SQLite3Statement& statement) {
    userdb::BindFields(CategoryPropertyFields(), record, statement);
}

void BindCategoryPropertyValueRecord(const CategoryPropertyValueRecord& record, const SQLite3Statement& statement) {
    userdb::BindFields(CategoryPropertyValueFields(), record, statement);
}

void BindPropertyValueRelation(const SPropertyValueRelation& record, const SQLite3Statement& statement) {
    userdb::BindFields(PropertyValueRelationFields(), record, statement);
}

void ReadGoodsGroupRow(SGoodsGroupRow& record, const SQLite3Statement& statement) {
    userdb::ReadFields(GoodsGroupFields(), record, statement);
}

void ReadCategoryRecord(CategoryRecord& record, const SQLite3Statement& statement) {
    userdb::ReadFields(CategoryFields(), record, statement);
}

void ReadShopCategoryRecord(ShopCategoryRecord& record, const SQLite3Statement& statement) {
    userdb::ReadFields(ShopCategoryFields(), record, statement);
}

void ReadPostPageRecord(PostPageRecord& record, const SQLite3Statement& statement) {
    userdb::ReadFields(PostPageFields(), record, statement);
}

void ReadShopCategoryMapRow(SShopCategoryMapRow& record, const SQLite3Statement& statement) {
    userdb::ReadFields(ShopCategoryMapFields(), record, statement);
}

void ReadPicUnit(SPicUnit& record, const SQLite3Statement& statement) {
    userdb::ReadFields(PicUnitFields(), record, statement);
}

void ReadVideoUnit(SVideoUnit& record, const SQLite3Statement& statement) {
    userdb::ReadFields(VideoUnitFields(), record, statement);
}

void ReadSkuUnit(SSkuUnit& record, const SQLite3Statement& statement) {
    userdb::ReadFields(SkuUnitFields(), record, statement);
}

void CollectGoodsGroupRows(SQLite3Statement& statement, std::vector<SGoodsGroupRow>& rows) {
    userdb::CollectRows(statement, rows, ReadGoodsGroupRow);
}

void CollectCategoryRecords(SQLite3Statement& statement, std::vector<CategoryRecord>& rows) {
    userdb::CollectRows(statement, rows, ReadCategoryRecord);
}

void CollectShopCategoryRecords(SQLite3Statement& statement, std::vector<ShopCategoryRecord>& rows) {
    userdb::CollectRows(statement, rows, ReadShopCategoryRecord);
}

void CollectPostPageRecords(SQLite3Statement& statement, std::vector<PostPageRecord>& rows) {
    userdb::CollectRows(statement, rows, ReadPostPageRecord);
}

void CollectShopCategoryMapRows(SQLite3Statement& statement, std::vector<SShopCategoryMapRow>& rows) {
    userdb::CollectRows(statement, rows, ReadShopCategoryMapRow);
}

void CollectPropertyParents(SQLite3Statement& statement, std::vector<std::pair<int32_t, int32_t>>& pairs) {
    userdb::CollectRows(statement, pairs, [](std::pair<int32_t, int32_t>& pair, const SQLite3Statement& row) {
        sqlite3xx::ReadColumnIfPresent(row, {QStringLiteral("PropertyId"), &pair.first});
        sqlite3xx::ReadColumnIfPresent(row, {QStringLiteral("ParentId"), &pair.second});
    });
}
