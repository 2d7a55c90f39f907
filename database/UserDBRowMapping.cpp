/*
 * Ties the members of the goods store's records to column names, with one table for each kind of
 * row. Each accessor builds its table at the first call and returns a reference to that same table
 * afterwards, so callers can keep the reference. CUserDB uses many of these tables both to bind
 * parameters and to read rows, so changing an entry can affect both directions. In most entries
 * the column name is the member's own name; where a query uses another name, the entry spells it
 * out.
 */
#include "database/UserDBRowMapping.h"

using rowmap::CFieldTable;

// Turns the member's name into the column name: FIELD(CategoryRecord, ParentId) becomes the text
// "ParentId" paired with &CategoryRecord::ParentId. Renaming a member therefore also changes the
// column and parameter name looked for, and the SQL text has to follow.
#define FIELD(Record, name) \
    { QStringLiteral(#name), &Record::name }

const CFieldTable<SGoodsGroupRow>& GoodsGroupFields() {
    // A local static is initialized once even if several threads make the first call together, so
    // the accessors need no lock of their own.
    static const CFieldTable<SGoodsGroupRow> fields{
        FIELD(SGoodsGroupRow, Id),        FIELD(SGoodsGroupRow, ParentId),
        FIELD(SGoodsGroupRow, Name),      FIELD(SGoodsGroupRow, TranslationKey),
        FIELD(SGoodsGroupRow, ExtraInfo), FIELD(SGoodsGroupRow, Flags)};
    return fields;
}

const CFieldTable<CategoryRecord>& CategoryFields() {
    // Serves UpdateOrInsertCategory and UpdateFeatures for binding and GetCategories for reading,
    // so a change here has to suit all three statements.
    static const CFieldTable<CategoryRecord> fields{FIELD(CategoryRecord, Id), FIELD(CategoryRecord, Name),
                                                    FIELD(CategoryRecord, ParentId), FIELD(CategoryRecord, SortOrder),
                                                    FIELD(CategoryRecord, Features)};
    return fields;
}

const CFieldTable<ShopCategoryRecord>& ShopCategoryFields() {
    static const CFieldTable<ShopCategoryRecord> fields{FIELD(ShopCategoryRecord, Id), FIELD(ShopCategoryRecord, Name),
                                                        FIELD(ShopCategoryRecord, SortOrder),
                                                        FIELD(ShopCategoryRecord, ParentId)};
    return fields;
}

const CFieldTable<PostPageRecord>& PostPageFields() {
    // Used by InsertPostPage to write and by GetPostPages to read back; a field left out here
    // would be lost on both ways.
    static const CFieldTable<PostPageRecord> fields{FIELD(PostPageRecord, Id), FIELD(PostPageRecord, Name),
                                                    FIELD(PostPageRecord, Demo)};
    return fields;
}

const CFieldTable<SShopCategoryMapRow>& ShopCategoryMapFields() {
    // groupType and groupId begin with a small letter because the members do, and those spellings
    // go out as the names.
    static const CFieldTable<SShopCategoryMapRow> fields{FIELD(SShopCategoryMapRow, groupType),
                                                         FIELD(SShopCategoryMapRow, ShopCategoryId),
                                                         FIELD(SShopCategoryMapRow, groupId)};
    return fields;
}

const CFieldTable<SPicUnit>& PicUnitFields() {
    // Pairs the server's picture id with the client's one as separate columns, so the two must not
    // be swapped when an entry is moved.
    static const CFieldTable<SPicUnit> fields{
        FIELD(SPicUnit, GoodsId), FIELD(SPicUnit, PicServerId), FIELD(SPicUnit, PicClientId),
        FIELD(SPicUnit, Type),    FIELD(SPicUnit, PicIndex),    FIELD(SPicUnit, Properties),
        FIELD(SPicUnit, Name),    FIELD(SPicUnit, Url),         FIELD(SPicUnit, ImgStatus)};
    return fields;
}

const CFieldTable<SVideoUnit>& VideoUnitFields() {
    static const CFieldTable<SVideoUnit> fields{FIELD(SVideoUnit, GoodsId),       FIELD(SVideoUnit, VideoServerId),
                                                FIELD(SVideoUnit, VideoClientId), FIELD(SVideoUnit, VideoId),
                                                FIELD(SVideoUnit, VideoURL),      FIELD(SVideoUnit, VideoPreviewName),
                                                FIELD(SVideoUnit, VideoStatus)};
    return fields;
}

const CFieldTable<SSkuUnit>& SkuUnitFields() {
    // Properties and Properties_name are two separate columns; the underscore in the second is
    // part of the name that the SQL text has to use.
    static const CFieldTable<SSkuUnit> fields{FIELD(SSkuUnit, Id),         FIELD(SSkuUnit, GoodsId),
                                              FIELD(SSkuUnit, Quantity),   FIELD(SSkuUnit, Price),
                                              FIELD(SSkuUnit, Properties), FIELD(SSkuUnit, Outcode),
                                              FIELD(SSkuUnit, Extension),  FIELD(SSkuUnit, Properties_name)};
    return fields;
}

const CFieldTable<SUserInfo>& UserInfoFields() {
    // The trailing underscore of FastDeliver_ and promotedType_ becomes part of the name as well,
    // since the macro copies the member's spelling exactly.
    static const CFieldTable<SUserInfo> fields{
        FIELD(SUserInfo, UserName),      FIELD(SUserInfo, UserType),          FIELD(SUserInfo, PicCount),
        FIELD(SUserInfo, PicSize),       FIELD(SUserInfo, SkuPicCount),       FIELD(SUserInfo, SkuPicSize),
        FIELD(SUserInfo, RepostLevel),   FIELD(SUserInfo, Is_Service_W_Shop), FIELD(SUserInfo, MediaSupport),
        FIELD(SUserInfo, promotedType_), FIELD(SUserInfo, FastDeliver_),      FIELD(SUserInfo, VerticalMarket),
        FIELD(SUserInfo, DbNum)};
    return fields;
}

const CFieldTable<CategoryPropertyRecord>& CategoryPropertyFields() {
    // The full set, bound when a property is written. Statements that give fewer columns are read
    // through it too: GetPropertyByCategory sets the category and both parent fields itself
    // afterwards.
    static const CFieldTable<CategoryPropertyRecord> fields{
        FIELD(CategoryPropertyRecord, CategoryId),   FIELD(CategoryPropertyRecord, PropertyId),
        FIELD(CategoryPropertyRecord, AliasName),    FIELD(CategoryPropertyRecord, Required),
        FIELD(CategoryPropertyRecord, MultiSelect),  FIELD(CategoryPropertyRecord, SortOrder),
        FIELD(CategoryPropertyRecord, KeyProperty),  FIELD(CategoryPropertyRecord, SellProperty),
        FIELD(CategoryPropertyRecord, ParentId),     FIELD(CategoryPropertyRecord, ParentValueId),
        FIELD(CategoryPropertyRecord, AllowPic),     FIELD(CategoryPropertyRecord, CustomerRename),
        FIELD(CategoryPropertyRecord, IsEnumProp),   FIELD(CategoryPropertyRecord, IsInputProp),
        FIELD(CategoryPropertyRecord, ChildTemplate)};
    return fields;
}

const CFieldTable<CategoryPropertyValueRecord>& CategoryPropertyValueFields() {
    // UserDBReference.cpp picks its two shorter tables from this one by column text, so a column
    // renamed here has to be renamed in those lists too.
    static const CFieldTable<CategoryPropertyValueRecord> fields{
        FIELD(CategoryPropertyValueRecord, CategoryId),     FIELD(CategoryPropertyValueRecord, PropertyId),
        FIELD(CategoryPropertyValueRecord, ValueId),        FIELD(CategoryPropertyValueRecord, SortOrder),
        FIELD(CategoryPropertyValueRecord, BusinessBrand),  FIELD(CategoryPropertyValueRecord, ValueName),
        FIELD(CategoryPropertyValueRecord, ValueName_Alias)};
    return fields;
}

const CFieldTable<SPropertyValueRelation>& PropertyValueRelationFields() {
    // GetForceValue does not read through this table; it takes AffectedProperties and Description
    // by name, so those two spellings are also written there.
    static const CFieldTable<SPropertyValueRelation> fields{
        FIELD(SPropertyValueRelation, CategoryId),  FIELD(SPropertyValueRelation, SPUId),
        FIELD(SPropertyValueRelation, Properties),  FIELD(SPropertyValueRelation, AffectedProperties),
        FIELD(SPropertyValueRelation, Description), FIELD(SPropertyValueRelation, SPUTitle)};
    return fields;
}

const CFieldTable<SCategoryPropertyNode>& CategoryPropertyNodeFields() {
    // ParentName and ParentValueName are missing on purpose of reading: GetPropertyTree fills them
    // after the row is read, from its alias map and from a second query.
    static const CFieldTable<SCategoryPropertyNode> fields{
        FIELD(SCategoryPropertyNode, CategoryId),    FIELD(SCategoryPropertyNode, PropertyId),
        FIELD(SCategoryPropertyNode, AliasName),     FIELD(SCategoryPropertyNode, ParentId),
        FIELD(SCategoryPropertyNode, ParentValueId), FIELD(SCategoryPropertyNode, SellProperty),
        FIELD(SCategoryPropertyNode, ChildTemplate), FIELD(SCategoryPropertyNode, IsEnumProp),
        FIELD(SCategoryPropertyNode, IsInputProp)};
    return fields;
}

const CFieldTable<CategoryPropertyRecord>& AddedPropertyFields() {
    // Fills the same record type as CategoryPropertyFields from another query, whose PropertyName
    // column goes into AliasName. The category and the parent ids are not listed, so
    // GetAddtionalProperty sets them for properties it adds.
    static const CFieldTable<CategoryPropertyRecord> fields{
        FIELD(CategoryPropertyRecord, PropertyId),
        {QStringLiteral("PropertyName"), &CategoryPropertyRecord::AliasName},
        FIELD(CategoryPropertyRecord, KeyProperty),
        FIELD(CategoryPropertyRecord, Required),
        FIELD(CategoryPropertyRecord, IsEnumProp),
        FIELD(CategoryPropertyRecord, IsInputProp)};
    return fields;
}

const CFieldTable<std::pair<int32_t, int32_t>>& PropertyParentFields() {
    using Pair = std::pair<int32_t, int32_t>;
    // The order of the pair matters to callers: property 30 under parent 20 is read as (30, 20),
    // child first. The macro cannot be used here, as first and second are not column names.
    static const CFieldTable<Pair> fields{{QStringLiteral("PropertyId"), &Pair::first},
                                          {QStringLiteral("ParentId"), &Pair::second}};
    return fields;
}

#undef FIELD

void BindMediaSupport(const QString& userName, int32_t mediaSupport, const sqlite3xx::SQLite3Statement& statement) {
    // Both values are handed over by address, which is fine for the length of this call. The names
    // are tried one at a time, so a statement that has just one of the two parameters can be used
    // as well.
    sqlite3xx::BindParamIfPresent(statement, {QStringLiteral("UserName"), &userName});
    sqlite3xx::BindParamIfPresent(statement, {QStringLiteral("MediaSupport"), &mediaSupport});
}
