#pragma once
// The rows of the goods store besides goods, between statements and records, by name: a binder puts the
// record's fields into the same-named parameters the statement declares, a reader fills the record from
// the same-named columns of the current row, a collector turns a whole result into a list. Fields are
// visited in the order of the record's table; missing parameters and columns are never an error.

#include "database/ReferenceRecords.h"
#include "common/ServiceHooks.h"
#include "database/GoodsRecords.h"
#include "database/UserDBRecords.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

using sqlite3xx::SQLite3Statement;

void BindGoodsGroupRow(const SGoodsGroupRow& record, const SQLite3Statement& statement);
void BindCategoryRecord(const CategoryRecord& record, const SQLite3Statement& statement);
void BindShopCategoryRecord(const ShopCategoryRecord& record, const SQLite3Statement& statement);
void BindPostPageRecord(const PostPageRecord& record, const SQLite3Statement& statement);
void BindShopCategoryMapRow(const SShopCategoryMapRow& record, const SQLite3Statement& statement);
void BindPicUnit(const SPicUnit& record, const SQLite3Statement& statement);
void BindVideoUnit(const SVideoUnit& record, const SQLite3Statement& statement);
void BindSkuUnit(const SSkuUnit& record, const SQLite3Statement& statement);
// Twelve fields; promotedType_ and UserId have no column.
void BindUserInfo(const SUserInfo& record, const SQLite3Statement& statement);
// The member name as UserName and the media-support bits as MediaSupport.
void BindMediaSupport(const QString& userName, int32_t mediaSupport, const SQLite3Statement& statement);
void BindCategoryPropertyRecord(const CategoryPropertyRecord& record, const SQLite3Statement& statement);
void BindCategoryPropertyValueRecord(const CategoryPropertyValueRecord& record, const SQLite3Statement& statement);
void BindPropertyValueRelation(const SPropertyValueRelation& record, const SQLite3Statement& statement);

void ReadGoodsGroupRow(SGoodsGroupRow& record, const SQLite3Statement& statement);
void ReadCategoryRecord(CategoryRecord& record, const SQLite3Statement& statement);
void ReadShopCategoryRecord(ShopCategoryRecord& record, const SQLite3Statement& statement);
void ReadPostPageRecord(PostPageRecord& record, const SQLite3Statement& statement);
void ReadShopCategoryMapRow(SShopCategoryMapRow& record, const SQLite3Statement& statement);
// The same rules for the unit records, which the store reads back by name too.
void ReadPicUnit(SPicUnit& record, const SQLite3Statement& statement);
void ReadVideoUnit(SVideoUnit& record, const SQLite3Statement& statement);
void ReadSkuUnit(SSkuUnit& record, const SQLite3Statement& statement);

// Each empties the list, then appends one new record per row from the current one to the end.
void CollectGoodsGroupRows(SQLite3Statement& statement, std::vector<SGoodsGroupRow>& rows);
void CollectCategoryRecords(SQLite3Statement& statement, std::vector<CategoryRecord>& rows);
void CollectShopCategoryRecords(SQLite3Statement& statement, std::vector<ShopCategoryRecord>& rows);
void CollectPostPageRecords(SQLite3Statement& statement, std::vector<PostPageRecord>& rows);
void CollectShopCategoryMapRows(SQLite3Statement& statement, std::vector<SShopCategoryMapRow>& rows);
// Per row the pair (PropertyId, ParentId).
void CollectPropertyParents(SQLite3Statement& statement, std::vector<std::pair<int32_t, int32_t>>& pairs);
