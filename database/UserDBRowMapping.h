#pragma once
// The field tables of the goods store's rows besides goods (those are in UserDBGoodsMapping.h): each
// names the column of every field of one record, in the order binding and reading visit them. The
// store binds, reads and collects these records only through the tables (database/RowMapping.h).

#include "common/ServiceHooks.h"
#include "database/GoodsRecords.h"
#include "database/ReferenceRecords.h"
#include "database/RowMapping.h"
#include "database/UserDBRecords.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>

#include <cstdint>
#include <utility>

const rowmap::CFieldTable<SGoodsGroupRow>& GoodsGroupFields();
const rowmap::CFieldTable<CategoryRecord>& CategoryFields();
const rowmap::CFieldTable<ShopCategoryRecord>& ShopCategoryFields();
const rowmap::CFieldTable<PostPageRecord>& PostPageFields();
const rowmap::CFieldTable<SShopCategoryMapRow>& ShopCategoryMapFields();
const rowmap::CFieldTable<SPicUnit>& PicUnitFields();
const rowmap::CFieldTable<SVideoUnit>& VideoUnitFields();
const rowmap::CFieldTable<SSkuUnit>& SkuUnitFields();
// Twelve fields and promotedType_, which has no column; UserId is not mapped.
const rowmap::CFieldTable<SUserInfo>& UserInfoFields();
const rowmap::CFieldTable<CategoryPropertyRecord>& CategoryPropertyFields();
const rowmap::CFieldTable<CategoryPropertyValueRecord>& CategoryPropertyValueFields();
const rowmap::CFieldTable<SPropertyValueRelation>& PropertyValueRelationFields();
// The CategoryProperty columns of a node of the property tree (its parent's names are not columns).
const rowmap::CFieldTable<SCategoryPropertyNode>& CategoryPropertyNodeFields();
// A property added by a parent's value, as that query gives it: the alias under the name PropertyName.
const rowmap::CFieldTable<CategoryPropertyRecord>& AddedPropertyFields();
// Per row the pair (PropertyId, ParentId).
const rowmap::CFieldTable<std::pair<int32_t, int32_t>>& PropertyParentFields();

// The member name as UserName and the media-support bits as MediaSupport.
void BindMediaSupport(const QString& userName, int32_t mediaSupport, const sqlite3xx::SQLite3Statement& statement);
