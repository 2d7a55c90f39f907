#pragma once
// A batch change of category: which property of the old category becomes which property of the new one,
// how a goods' property pairs and typed values are carried over, and the goods store's part (the value
// tables read, the sale data of goods whose sale properties cannot follow). The mapping and the carrying
// over are plain functions over records; ReadCategoryChange reads them from the goods store. UI thread of
// the logged-in member; store failures raise CXException.

#include "database/GoodsRecords.h"
#include "database/ReferenceRecords.h"
#include "database/UserDBRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class CUserDB;

namespace batchedit {

struct SPropertyMapping {
    // Old property id -> the property of the new category it becomes.
    std::map<int32_t, SCategoryPropertyNode> Properties;
    // The old category has sale properties and not every one of them found a partner: the goods' SKUs,
    // aliases and sale pictures cannot follow.
    bool SaleLost = false;
};

// Matches the properties of the new category, in order, with the first remaining old property that has
// the same id or name, the same parent id or parent name and the same parent value id or parent value
// name; an old property matches at most once. Sale properties take part only when both categories have
// the same non-zero number of them; a sale property never maps to an ordinary one.
SPropertyMapping MapProperties(std::vector<SCategoryPropertyNode> oldNodes, int32_t oldSaleCount,
                               const std::vector<SCategoryPropertyNode>& newNodes, int32_t newSaleCount);

struct SCategoryChange {
    int64_t OldCategory = 0;
    int64_t NewCategory = 0;
    SPropertyMapping Mapping;
    // Old property id -> the values of the property it becomes, in the store's order.
    std::multimap<int32_t, CategoryPropertyValueRecord> Values;
    // Value id -> name, of every value of the old category.
    std::unordered_map<int32_t, QString> OldValueNames;
};

// Reads both categories' property trees and values from the store and maps them.
SCategoryChange ReadCategoryChange(CUserDB& store, int64_t oldCategory, int64_t newCategory);

// The property pairs of a property blob in stored order (8-byte records, trailing bytes ignored), typed
// values (0x7FFFFFFF) included, and back.
std::vector<std::pair<int32_t, int32_t>> ReadPropertyPairs(const QByteArray& blob);
QByteArray WritePropertyPairs(const std::vector<std::pair<int32_t, int32_t>>& pairs);

// Moves the goods into the new category: CategoryId, its property pairs (a chosen value follows by id or
// by name, a typed value follows to a property that takes typed values; anything else is dropped) and its
// typed values (kept under the new property id, a child template cutting the name-value chain where the
// goods' names stop matching it).
void ConvertToCategory(const SCategoryChange& change, SGoodsRecord& goods);

}  // namespace batchedit
