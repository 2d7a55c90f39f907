// The goods store's copy of the marketplace reference data: categories with their properties, values
// and SPU relations, the member's shop categories, postage templates, the map of goods groups to shop
// categories and the time of each table's last download; and the one bulk change of goods that travels
// with them (clearing every upload mark).

#include "database/UserDB.h"

#include "common/PropertyStrings.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/StatementText.h"
#include "database/UserDBRowMapping.h"
#include "database/UserDBStatements.h"

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;
using userdb::ColumnInt;
using userdb::ColumnInt64;
using userdb::ColumnText;

namespace {

// The ids of a comma-separated list; pieces that are not decimal numbers are left out, so the list that
// reaches the statement text is made of numbers only.
std::vector<int64_t> ParseIdList(const QString& text) {
    // Given "12, x,,7" this returns 12 and 7: the split drops the empty piece, trimming removes
    // the space before x, and x fails the conversion. A number too large for 64 bits fails it too
    // and is dropped in the same way. An empty text gives an empty list.
    std::vector<int64_t> ids;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int64_t id = piece.trimmed().toLongLong(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

// The value columns the value queries give: all four, or (for the queries of a known property's
// choices) the id and name only.
const rowmap::CFieldTable<CategoryPropertyValueRecord>& ValueFields() {
    // Built at the first call and shared from then on, so the returned reference stays valid for
    // later callers. CategoryId and PropertyId are not among the picked columns, so whoever reads
    // through this table has to set them on the record from the ids the query was asked with.
    static const auto fields =
        CategoryPropertyValueFields().Pick({QStringLiteral("ValueId"), QStringLiteral("ValueName"),
                                            QStringLiteral("ValueName_Alias"), QStringLiteral("BusinessBrand")});
    return fields;
}

const rowmap::CFieldTable<CategoryPropertyValueRecord>& ValueIdAndNameFields() {
    // Reading through this table does not fill ValueName_Alias or BusinessBrand. A caller that
    // needs either has to read through ValueFields instead.
    static const auto fields =
        CategoryPropertyValueFields().Pick({QStringLiteral("ValueId"), QStringLiteral("ValueName")});
    return fields;
}

}  // namespace

// ---- writing ---------------------------------------------------------------------------------------

int32_t CUserDB::UpdateOrInsertCategory(const CategoryRecord& category) {
    auto statement = Keep(GetDatabaseCfg()->CategorySqls.UpdateOrInsertCategory);
    // The field table supplies the parameter names, so the statement text in the configuration
    // must use the column names listed in CategoryFields.
    CategoryFields().Bind(category, statement);
    return statement.Execute();
}

// Takes a whole category record and binds it through the same table as UpdateOrInsertCategory.
// Which columns change is decided by the statement text alone, so the caller should at least have
// Id and Features filled in.
int32_t CUserDB::UpdateFeatures(const CategoryRecord& category) {
    auto statement = Keep(GetDatabaseCfg()->CategorySqls.UpdateFeatures);
    CategoryFields().Bind(category, statement);
    return statement.Execute();
}

int32_t CUserDB::DeleteCategory(int64_t categoryId) {
    auto statement = Keep(GetDatabaseCfg()->CategorySqls.DeleteCategory);
    statement.ParamByName(QStringLiteral("Id")).BindInt64(categoryId);
    return statement.Execute();
}

void CUserDB::UpdateOrInsertCategoryProperty(const CategoryPropertyRecord& property) {
    // The text is taken once into a local, so the text that is traced is the very one that is run.
    const QString sql = GetDatabaseCfg()->CategoryPropertySqls.UpdateOrInsertCategoryProperty;
    userdb::TraceStatementText(sql);
    auto statement = Keep(sql);
    CategoryPropertyFields().Bind(property, statement);
    statement.Execute();
}

void CUserDB::DeleteCategoryProperty(int64_t categoryId, int32_t propertyId) {
    // A record with just the two key fields set serves as the parameter carrier, so the names
    // CategoryId and PropertyId come from the field table and are not spelled again here. The
    // other fields keep the record's initial values and must not take part in the delete
    // condition.
    CategoryPropertyRecord property;
    property.CategoryId = categoryId;
    property.PropertyId = propertyId;
    auto statement = Keep(GetDatabaseCfg()->CategoryPropertySqls.DeleteCategoryProperty);
    CategoryPropertyFields().Bind(property, statement);
    statement.Execute();
}

int32_t CUserDB::UpdateOrInsertCategoryPropertyValue(const CategoryPropertyValueRecord& value) {
    auto statement = Keep(GetDatabaseCfg()->CategoryPropertyValueSqls.UpdateOrInsertCategoryPropertyValue);
    CategoryPropertyValueFields().Bind(value, statement);
    return statement.Execute();
}

void CUserDB::DeleteCategoryPropertyValue(int64_t categoryId, int32_t propertyId, int32_t valueId) {
    // Same pattern as DeleteCategoryProperty, with a key of three parts: a value id is looked up
    // within its property and category, so all three have to be set before the bind.
    CategoryPropertyValueRecord value;
    value.CategoryId = categoryId;
    value.PropertyId = propertyId;
    value.ValueId = valueId;
    auto statement = Keep(GetDatabaseCfg()->CategoryPropertyValueSqls.DeleteCategoryPropertyValue);
    CategoryPropertyValueFields().Bind(value, statement);
    statement.Execute();
}

// Takes no category, so the deletion cannot be narrowed to one: the property id is the sole thing
// the caller chooses. DeleteCategoryPropertyValueEqualBrand has the same shape and differs just in
// the statement it runs.
int32_t CUserDB::DeleteCategoryPropertyValueExceptBrand(int32_t propertyId) {
    auto statement = Keep(GetDatabaseCfg()->CategoryPropertyValueSqls.DeleteCategoryPropertyValueExceptBrand);
    statement.ParamByName(QStringLiteral("PropertyId")).BindInt(propertyId);
    return statement.Execute();
}

int32_t CUserDB::DeleteCategoryPropertyValueEqualBrand(int32_t propertyId) {
    auto statement = Keep(GetDatabaseCfg()->CategoryPropertyValueSqls.DeleteCategoryPropertyValueEqualBrand);
    statement.ParamByName(QStringLiteral("PropertyId")).BindInt(propertyId);
    return statement.Execute();
}

int32_t CUserDB::UpdateOrInsertPropertyValueRelation(const SPropertyValueRelation& relation) {
    auto statement = Keep(GetDatabaseCfg()->PropertyValueRelationSqls.UpdateOrInsertPropertyValueRelation);
    PropertyValueRelationFields().Bind(relation, statement);
    return statement.Execute();
}

// A plain insert, unlike the update-or-insert calls for categories, properties and values. A full
// refresh therefore goes through ClearShopCategory first; InsertPostPage and
// InsertShopCategoryMapGroup pair with their own clear methods in the same way.
int32_t CUserDB::InsertShopCategory(const ShopCategoryRecord& category) {
    auto statement = Keep(GetDatabaseCfg()->ShopCategorySqls.InsertCategory);
    ShopCategoryFields().Bind(category, statement);
    return statement.Execute();
}

int32_t CUserDB::InsertPostPage(const PostPageRecord& postPage) {
    auto statement = Keep(GetDatabaseCfg()->PostPagesSqls.InsertPostPage);
    PostPageFields().Bind(postPage, statement);
    return statement.Execute();
}

int32_t CUserDB::InsertShopCategoryMapGroup(const SShopCategoryMapRow& row) {
    auto statement = Keep(GetDatabaseCfg()->ShopCategoryMapGroupSqls.InsertShopCategoryMapGroup);
    ShopCategoryMapFields().Bind(row, statement);
    return statement.Execute();
}

// The time is stored as the text it was given, with no parsing or change of format.
// GetLastUpdateTime hands back that text under the same dataName, so both sides must agree on the
// key and on the format.
void CUserDB::SetLastUpdateTime(const QString& dataName, const QString& time) {
    auto statement = Keep(GetDatabaseCfg()->UpdateDataSql.SetLastUpdateTime);
    statement.ParamByName(QStringLiteral("DataName")).BindString(dataName);
    statement.ParamByName(QStringLiteral("LastUpdateTime")).BindString(time);
    statement.Execute();
}

// The clear methods bind nothing, so their text goes straight to the connection of the calling
// thread. They open no transaction: a clear followed by inserts is one unit only if the caller
// wraps both in one.
void CUserDB::ClearCategory() { GetThreadConnection().Exec(GetDatabaseCfg()->CategorySqls.ClearCategory); }

void CUserDB::ClearCategoryProperty() {
    GetThreadConnection().Exec(GetDatabaseCfg()->CategoryPropertySqls.ClearCategoryProperty);
}

void CUserDB::ClearCategoryPropertyValue() {
    GetThreadConnection().Exec(GetDatabaseCfg()->CategoryPropertyValueSqls.ClearCategoryPropertyValue);
}

void CUserDB::ClearShopCategory() { GetThreadConnection().Exec(GetDatabaseCfg()->ShopCategorySqls.ClearAll); }

void CUserDB::ClearPostPages() { GetThreadConnection().Exec(GetDatabaseCfg()->PostPagesSqls.ClearPostPages); }

void CUserDB::ClearShopCategoryMapGroup() {
    GetThreadConnection().Exec(GetDatabaseCfg()->ShopCategoryMapGroupSqls.ClearShopCategoryMapGroup);
}

// Runs on the goods statements and not on a reference table. It takes no ids, so a caller that
// wants to unmark a few goods cannot use it.
void CUserDB::ClearAllGoodsUploadFlags() {
    GetThreadConnection().Exec(GetDatabaseCfg()->GoodsSqls.SetAllGoodsNoUpload);
}

// ---- reading ---------------------------------------------------------------------------------------

void CUserDB::GetCategories(std::vector<CategoryRecord>& categories) {
    // With no parameters to bind, the statement from KeepQuery is read straight away. The methods
    // below that do have parameters use Keep, bind, and then call Execute before reading.
    auto statement = KeepQuery(GetDatabaseCfg()->CategorySqls.GetCategories);
    rowmap::CollectRecords(CategoryFields(), statement, categories);
}

void CUserDB::GetShopCategories(std::vector<ShopCategoryRecord>& categories) {
    auto statement = KeepQuery(GetDatabaseCfg()->ShopCategorySqls.GetCategories);
    rowmap::CollectRecords(ShopCategoryFields(), statement, categories);
}

void CUserDB::GetPostPages(std::vector<PostPageRecord>& postPages) {
    auto statement = KeepQuery(GetDatabaseCfg()->PostPagesSqls.GetPostPages);
    rowmap::CollectRecords(PostPageFields(), statement, postPages);
}

void CUserDB::GetShopCategoryMapGroups(std::vector<SShopCategoryMapRow>& rows) {
    // Emptied before the query, so the result holds rows of this read alone, whatever the caller
    // passed in.
    rows.clear();
    try {
        // The query is made inside the try as well as the reading, so a missing table is caught
        // whether it shows up when the statement is made or when its rows are fetched.
        auto statement = KeepQuery(GetDatabaseCfg()->ShopCategoryMapGroupSqls.GetAllShopCategoryMapGroup);
        rowmap::ForEachRecord(ShopCategoryMapFields(), statement, {},
                              [&](SShopCategoryMapRow& row) { rows.push_back(std::move(row)); });
    } catch (const CXException& failure) {
        // A store of a layout without the table has no such groups. Any other failure is no answer: the
        // groups built from part of the rows would file the seller's goods under the wrong categories.
        if (!IsMissingSchemaFailure(failure))
            throw;
        // Drops rows that may have been collected before the failure, so the caller sees an empty
        // map and not a part of one.
        rows.clear();
    }
}

// When the category has no row, features keeps the value it had on entry. Callers should set it to
// a known value first, since no result tells them whether a row was found.
void CUserDB::GetCategoryFeatures(int64_t categoryId, QString& features) {
    auto statement = Keep(GetDatabaseCfg()->CategorySqls.GetCategoryFeatures);
    statement.ParamByName(QStringLiteral("Id")).BindInt64(categoryId);
    statement.Execute();
    if (!statement.IsEof())
        features = ColumnText(statement, QStringLiteral("Features"));
}

// Leaves parentId as it was when the category is unknown. A caller that passes in -1, for example,
// can tell an unknown category from one whose stored parent is 0.
void CUserDB::GetParentCategoryId(int64_t categoryId, int64_t& parentId) {
    auto statement = Keep(GetDatabaseCfg()->CategorySqls.GetParentCategoryId);
    statement.ParamByName(QStringLiteral("Id")).BindInt64(categoryId);
    statement.Execute();
    if (!statement.IsEof())
        parentId = ColumnInt64(statement, QStringLiteral("ParentId"));
}

// Goes one level down the category tree. parentIds is both input and output: "10,20" with children
// 101, 102 and 201 comes back as "101,102,201", ready for the next level. The children are also
// added to ids, which is not emptied. When there are no children it returns false and leaves both
// arguments untouched.
bool CUserDB::GetChildCategoryIds(QString& parentIds, std::set<int64_t>& ids) {
    // The number of ids varies, so they are written into the statement text and not bound one by
    // one. That is why the caller's text passes through ParseIdList first: what reaches the SQL is
    // converted numbers, not the text itself.
    SQLite3Statement statement = GetThreadConnection().Query(
        FillIdList(*GetDatabaseCfg(), EDbText::CategorySqls_GetCategoryIdFromParentId, ParseIdList(parentIds)));
    if (statement.IsEof())
        return false;
    QString children;
    userdb::ForEachRow(statement, [&](const SQLite3Statement& row) {
        // Category ids are 64-bit: read whole, never cut to 32 bits.
        const int64_t id = ColumnInt64(row, QStringLiteral("Id"));
        // The comma goes after each id, so two children 101 and 102 first give "101,102," and the
        // trim after the loop turns that into "101,102".
        children += QString::number(id) + u',';
        ids.insert(id);
    });
    while (children.endsWith(u','))
        children.chop(1);
    // Replaced only after the rows have been read, so a failure on the way leaves the caller's
    // list as it was.
    parentIds = children;
    return true;
}

// Walks down level by level, feeding the children of one round in as the parents of the next. If 1
// has children 2 and 3, and 2 has child 4, ids grows to {2,3}, then {2,3,4}, and the third round
// finds nothing and ends the walk. The starting ids are not added unless they turn up as children,
// and parentIds ends as the last level found, here "4".
void CUserDB::GetAllChildCategoryIds(QString& parentIds, std::set<int64_t>& ids) {
    for (;;) {
        // Each round that continues has added at least one id, so the walk ends even on circular
        // links: with 1 under 2 and 2 under 1, starting from 1, the rounds add 2, then 1, then
        // nothing. Ids passed in by the caller count as known, so starting with a filled set can
        // end the walk early.
        const size_t before = ids.size();
        if (!GetChildCategoryIds(parentIds, ids))
            return;
        // A level that finds only known categories means the parent links run in a circle.
        if (ids.size() == before)
            return;
    }
}

// Reads the properties of a category and, for each one, its values with a second query. Both
// containers are added to and not emptied, so a caller that wants this category alone passes them
// in empty.
void CUserDB::GetPropertyByCategory(int64_t categoryId, std::vector<CategoryPropertyRecord>& properties,
                                    std::multimap<int32_t, CategoryPropertyValueRecord>& values) {
    // Holding the reference keeps the configuration alive for the whole loop, since its statement
    // texts are needed again for each property row.
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    SQLite3Database db = GetThreadConnection();
    auto rows = Keep(cfg->CategorySqls.GetPropertyByCategory);
    rows.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
    rows.Execute();
    // The top properties: the query names neither the category nor the parents.
    const rowmap::SReadRule rule = rowmap::kByAnyCaseOrZero;
    rowmap::ForEachRecord(CategoryPropertyFields(), rows, rule, [&](CategoryPropertyRecord& property) {
        // These three are set by hand because the query does not give them; a parent of 0 marks a
        // top property. They must be set before the push_back, which copies the record.
        property.CategoryId = categoryId;
        property.ParentId = 0;
        property.ParentValueId = 0;
        properties.push_back(property);

        // Runs while the outer rows are still being read, so the cost is one query for the
        // properties plus one for each property found.
        auto valueRows = Keep(cfg->CategorySqls.GetValueByCategory);
        valueRows.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
        valueRows.ParamByName(QStringLiteral("PropertyId")).BindInt(property.PropertyId);
        valueRows.Execute();
        rowmap::ForEachRecord(ValueFields(), valueRows, rule, [&](CategoryPropertyValueRecord& value) {
            value.CategoryId = categoryId;
            value.PropertyId = property.PropertyId;
            // Filed under the property id, so equal_range on that id gives the values of one
            // property. A value row does not carry its category or property, which is why both are
            // filled in just before.
            values.emplace(property.PropertyId, value);
        });
    });
}

// Runs the same statement as GetPropertyTree but reads just the pair of property id and parent id,
// which is enough to follow the parent links without building nodes.
void CUserDB::GetAllPropertiesByCategory(int64_t categoryId, std::vector<std::pair<int32_t, int32_t>>& parents) {
    auto statement = Keep(GetDatabaseCfg()->CategorySqls.GetAllPropertiesByCategory);
    statement.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
    statement.Execute();
    rowmap::CollectRecords(PropertyParentFields(), statement, parents);
}

// Builds the nodes in two passes: the first reads the rows, counts the sale properties and looks
// up the parent value's name; the second fills in the parent's alias. The count is reset on entry
// and covers this category, while nodes is added to.
void CUserDB::GetPropertyTree(int64_t categoryId, int32_t& salePropertyCount,
                              std::vector<SCategoryPropertyNode>& nodes) {
    salePropertyCount = 0;
    std::map<int32_t, QString> aliases;
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    SQLite3Database db = GetThreadConnection();
    auto rows = Keep(cfg->CategorySqls.GetAllPropertiesByCategory);
    rows.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
    rows.Execute();
    // Marks where this call's nodes begin. If the caller passes in 5 nodes, the second pass starts
    // at index 5 and leaves those earlier names alone, as their parents are not in this call's
    // alias map.
    const size_t firstNew = nodes.size();
    const rowmap::SReadRule rule = rowmap::kByAnyCaseOrZero;
    rowmap::ForEachRecord(CategoryPropertyNodeFields(), rows, rule, [&](SCategoryPropertyNode& node) {
        node.CategoryId = categoryId;
        if (node.SellProperty == 1)
            ++salePropertyCount;
        // Has to come before the node is moved into the vector, after which its alias can no
        // longer be relied on. If a property id comes twice, the later alias replaces the earlier
        // one.
        aliases[node.PropertyId] = node.AliasName;

        // The value belongs to the parent, so the parent's id is bound as PropertyId: a node with
        // ParentId 20 and ParentValueId 7 asks for the name of value 7 of property 20. When no
        // such value exists, ParentValueName is left as it was.
        auto valueName = Keep(cfg->CategorySqls.GetValueNameByValueId);
        valueName.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
        valueName.ParamByName(QStringLiteral("PropertyId")).BindInt(node.ParentId);
        valueName.ParamByName(QStringLiteral("ValueId")).BindInt(node.ParentValueId);
        valueName.Execute();
        if (!valueName.IsEof())
            node.ParentValueName = ColumnText(valueName, QStringLiteral("ValueName"));
        nodes.push_back(std::move(node));
    });
    // A property may come before its parent, so the parents' names are filled once all are known.
    for (size_t i = firstNew; i < nodes.size(); ++i) {
        // find is used so that an unknown parent does not create an empty entry. Such a node, a
        // top property for instance, keeps its ParentName unchanged.
        const auto alias = aliases.find(nodes[i].ParentId);
        if (alias != aliases.end())
            nodes[i].ParentName = alias->second;
    }
}

// The category comes from each node and not from a parameter, so the map may mix nodes of several
// categories. Results are filed under the map's key, which the code does not require to equal the
// node's PropertyId.
void CUserDB::GetValueByCategory(const std::map<int32_t, SCategoryPropertyNode>& properties,
                                 std::multimap<int32_t, CategoryPropertyValueRecord>& values) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    SQLite3Database db = GetThreadConnection();
    const rowmap::SReadRule rule = rowmap::kByAnyCaseOrZero;
    for (const auto& [key, node] : properties) {
        auto rows = Keep(cfg->CategorySqls.GetValueByCategory);
        rows.ParamByName(QStringLiteral("CategoryId")).BindInt64(node.CategoryId);
        rows.ParamByName(QStringLiteral("PropertyId")).BindInt(node.PropertyId);
        rows.Execute();
        // key and node are captured through initializers because C++17 does not let a lambda
        // capture structured bindings directly.
        rowmap::ForEachRecord(ValueIdAndNameFields(), rows, rule,
                              [&values, &key = key, &node = node](CategoryPropertyValueRecord& value) {
                                  value.CategoryId = node.CategoryId;
                                  value.PropertyId = node.PropertyId;
                                  values.emplace(key, value);
                              });
    }
}

// CategoryId is the one field read from the category argument; the property comes from propertyId,
// even if the record names another one. The values found are appended with id and name, plus the
// two ids set here.
void CUserDB::GetPropertyValuesByCategory(const CategoryPropertyValueRecord& category, int32_t propertyId,
                                          std::vector<CategoryPropertyValueRecord>& values) {
    auto rows = Keep(GetDatabaseCfg()->CategorySqls.GetValueByCategory);
    rows.ParamByName(QStringLiteral("CategoryId")).BindInt64(category.CategoryId);
    rows.ParamByName(QStringLiteral("PropertyId")).BindInt(propertyId);
    rows.Execute();
    const rowmap::SReadRule rule = rowmap::kByAnyCaseOrZero;
    rowmap::ForEachRecord(ValueIdAndNameFields(), rows, rule, [&](CategoryPropertyValueRecord& value) {
        value.CategoryId = category.CategoryId;
        value.PropertyId = propertyId;
        values.push_back(std::move(value));
    });
}

void CUserDB::GetAllValusIdAndNameByCategory(int64_t categoryId, std::unordered_map<int32_t, QString>& names) {
    names.clear();
    auto rows = Keep(GetDatabaseCfg()->CategorySqls.GetAllValusIdAndNameByCategory);
    rows.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
    rows.Execute();
    userdb::ForEachRow(rows, [&](const SQLite3Statement& row) {
        // emplace keeps the first entry, so if a value id occurs under two properties with
        // different names, the name read first stays.
        names.emplace(ColumnInt(row, QStringLiteral("ValueId")), ColumnText(row, QStringLiteral("ValueName")));
    });
}

// A pure existence test: no column is read, so one row is enough for true.
bool CUserDB::GetValueByCategoryAndProperty(int64_t categoryId, int32_t propertyId, int32_t valueId) {
    auto statement = Keep(GetDatabaseCfg()->CategorySqls.GetValueByCategoryAndProperty);
    statement.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
    statement.ParamByName(QStringLiteral("PropertyId")).BindInt(propertyId);
    statement.ParamByName(QStringLiteral("ValueId")).BindInt(valueId);
    statement.Execute();
    return !statement.IsEof();
}

// The order is value, property, category, the reverse of GetValueByCategoryAndProperty, and with
// three 64-bit integers the compiler will not notice a swap. valueName is written only when the
// result is true.
bool CUserDB::IsHaveValueId(int64_t valueId, int64_t propertyId, int64_t categoryId, QString& valueName) {
    auto statement = Keep(GetDatabaseCfg()->CategoryPropertyValueSqls.IsHaveValueId);
    // These parameter names are in capitals, unlike those of the other statements here. SQLite
    // tells parameter names apart by case, so they have to follow the spelling in the statement
    // text.
    statement.ParamByName(QStringLiteral("VALUEID")).BindInt64(valueId);
    statement.ParamByName(QStringLiteral("CATEGORYID")).BindInt64(categoryId);
    statement.ParamByName(QStringLiteral("PROPERTYID")).BindInt64(propertyId);
    statement.Execute();
    if (statement.IsEof())
        return false;
    valueName = ColumnText(statement, QStringLiteral("ValueName"));
    return true;
}

// Finds the properties that appear once a given value of a parent property is chosen, and reads
// the choices for each. The results are merged into what the caller already holds.
void CUserDB::GetAddtionalProperty(int64_t categoryId, int32_t parentPropertyId, int32_t parentValueId,
                                   std::map<int32_t, CategoryPropertyRecord>& properties,
                                   std::multimap<int32_t, CategoryPropertyValueRecord>& values) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    SQLite3Database db = GetThreadConnection();
    auto rows = Keep(cfg->CategorySqls.GetAddtionalProperty);
    rows.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
    rows.ParamByName(QStringLiteral("PropertyId")).BindInt(parentPropertyId);
    rows.ParamByName(QStringLiteral("ValueId")).BindInt(parentValueId);
    rows.Execute();
    const rowmap::SReadRule rule = rowmap::kByAnyCaseOrZero;
    rowmap::ForEachRecord(AddedPropertyFields(), rows, rule, [&](CategoryPropertyRecord& property) {
        const int32_t propertyId = property.PropertyId;
        // The first entry for a property wins, so one that is already in the map keeps its own
        // parent and parent value. The three ids are set before emplace because the map receives a
        // copy.
        if (!properties.count(propertyId)) {
            property.CategoryId = categoryId;
            property.ParentId = parentPropertyId;
            property.ParentValueId = parentValueId;
            properties.emplace(propertyId, property);
        }
        // Read for known properties too, not just for newly added ones. The multimap does not
        // merge equal entries, so these values are added beside those already there.
        auto valueRows = Keep(cfg->CategorySqls.GetAddtionalPropertyValue);
        valueRows.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
        valueRows.ParamByName(QStringLiteral("PropertyId")).BindInt(propertyId);
        valueRows.Execute();
        rowmap::ForEachRecord(ValueIdAndNameFields(), valueRows, rule, [&](CategoryPropertyValueRecord& value) {
            value.CategoryId = categoryId;
            value.PropertyId = propertyId;
            values.emplace(propertyId, value);
        });
    });
}

// Looks up a value by its name and returns the id from the first row, or -1 when the property has
// no value of that name. Callers must test for -1 before using the result as an id.
int32_t CUserDB::GetEditKeyPropertyValue(int64_t categoryId, int32_t propertyId, const QString& valueName) {
    auto statement = Keep(GetDatabaseCfg()->CategorySqls.GetEditKeyPropertyValue);
    statement.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
    statement.ParamByName(QStringLiteral("PropertyId")).BindInt(propertyId);
    statement.ParamByName(QStringLiteral("ValueName")).BindString(valueName);
    statement.Execute();
    return statement.IsEof() ? -1 : ColumnInt(statement, QStringLiteral("ValueId"));
}

void CUserDB::GetForceValue(int64_t categoryId, const std::multimap<int32_t, int32_t>& keyProperties,
                            std::vector<std::pair<int32_t, int32_t>>& forcedValues, QString& description) {
    description.clear();
    auto rows = Keep(GetDatabaseCfg()->CategorySqls.GetForceValue);
    rows.ParamByName(QStringLiteral("CategoryId")).BindInt64(categoryId);
    // The chosen pairs are bound as one text. The multimap hands them over in order of property
    // id, so the order in which different properties were chosen does not matter; values of the
    // same property stay in the order they were inserted.
    rows.ParamByName(QStringLiteral("Properties")).BindString(JoinPropertyString(keyProperties));
    rows.Execute();
    userdb::ForEachRow(rows, [&](const SQLite3Statement& row) {
        // Declared inside the loop so that each row starts with an empty map; otherwise pairs of
        // an earlier row could be pushed again.
        PropertyPairMap affected;
        ParsePropertyString(ColumnText(row, QStringLiteral("AffectedProperties")), affected);
        for (const auto& pair : affected)
            forcedValues.push_back(pair);
        // The pairs add up over the rows, but the description is overwritten: two rows forcing
        // (1,2) and (3,4) give both pairs and the description of the second row.
        description = ColumnText(row, QStringLiteral("Description"));
    });
}

// The property id is taken and bound as text, and no category is asked for, so the alias is that
// of the first row found. It is empty when there is none.
void CUserDB::GetAliasNameByPropertyId(const QString& propertyId, QString& aliasName) {
    aliasName.clear();
    auto statement = Keep(GetDatabaseCfg()->CategoryPropertySqls.GetAliasNameByPropertyId);
    statement.ParamByName(QStringLiteral("PropertyId")).BindString(propertyId);
    statement.Execute();
    if (!statement.IsEof())
        aliasName = ColumnText(statement, QStringLiteral("AliasName"));
}

// An empty time on return means that no download has been recorded under this name, or that an
// empty text was stored. It is cleared first so that an old value cannot pass for an answer.
void CUserDB::GetLastUpdateTime(const QString& dataName, QString& time) {
    time.clear();
    auto statement = Keep(GetDatabaseCfg()->UpdateDataSql.GetLastUpdateTime);
    statement.ParamByName(QStringLiteral("DataName")).BindString(dataName);
    statement.Execute();
    if (!statement.IsEof())
        time = ColumnText(statement, QStringLiteral("LastUpdateTime"));
}

// The name comes from the same configuration group as the statements, so a caller that builds its
// own text uses the table name set there.
QString CUserDB::GetCategoryTableName() const { return GetDatabaseCfg()->CategorySqls.TableName; }

QString CUserDB::GetCategoryPropertyTableName() const { return GetDatabaseCfg()->CategoryPropertySqls.TableName; }

QString CUserDB::GetCategoryPropertyValueTableName() const {
    return GetDatabaseCfg()->CategoryPropertyValueSqls.TableName;
}
