#pragma once
// The apply rules of the batch editor's small field operations, as plain functions over the working goods
// records and the page's input: location, shop categories, postage template, rebate ratio, recharge type
// and category properties. A rule that refuses its input says so before any goods changes. Any thread.

#include "app/core/InputProps.h"
#include "app/core/PropertyModel.h"
#include "database/GoodsRecords.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace batchedit {

inline constexpr int32_t kMinActionPoint = 1;
inline constexpr int32_t kMaxActionPoint = 1000;
// The property window's batch entry that keeps every goods' own value.
inline constexpr char16_t kNotChanging[] = u"不打算修改";

// Splits "province<separator>city" at the first separator; without one both stay as they are.
void SplitLocation(const QString& location, const QString& separator, QString& province, QString& city);

void ApplyLocation(const QString& province, const QString& city, std::vector<SGoodsRecord>& goods);
void ApplyShopCategories(const QString& ids, std::vector<SGoodsRecord>& goods);
// False, nothing changed, for no template (an id below 0).
bool ApplyPostageTemplate(int32_t templateId, std::vector<SGoodsRecord>& goods);
// The ratio text as a whole number within 1..1000; false for anything else.
bool ParseActionPoint(const QString& text, int32_t& ratio);
void ApplyActionPoint(int32_t ratio, std::vector<SGoodsRecord>& goods);
// The recharge type list's position: 0 none, 1 time card, 2 fee card (-1, no choice, is stored as it is).
void ApplyAutoFill(int32_t position, std::vector<SGoodsRecord>& goods);

// The edited properties the batch applies: drops the keep-own-value entries (kBatchKeepValueId) and the
// top-level typed "不打算修改" entries; the rest keep their order.
void FilterEditedProperties(std::vector<SEditedProperty>& edited);

struct SPropertyEdit {
    std::vector<SEditedProperty> Edited;                       // filtered; value id -1 clears the property
    std::vector<std::pair<int32_t, int32_t>> PropertyParents;  // (property id, parent property id)
    InputValueMap WindowInputValues;                           // the window's typed values by property
    QString RelationDescription;                               // of the last standard product applied
};

// For every edited property: the goods loses its pairs of that property and of all its descendants (and
// the typed values of those of them that are edited), then takes the edited pairs; the edited properties'
// typed values become the window's. An empty description takes the relation's.
void ApplyProperties(const SPropertyEdit& edit, std::vector<SGoodsRecord>& goods);

}  // namespace batchedit
