#pragma once
// The records in which the data service hands marketplace reference data to the member's goods store and
// to the views: one row each of the store tables Category, ShopCategory, PostPages, CategoryProperty and
// CategoryPropertyValue, and one standard product found by a search. Plain values, copied member by member.
// A Boolean taken from an answer is held as the integer 0 or 1.

#include "common/SettingsBinding.h"  // TextMap

#include <QString>

#include <cstdint>

struct CategoryRecord {
    int64_t Id = 0;  // "cid" of the answer
    QString Name;
    int64_t ParentId = 0;   // 0 for a top category
    int32_t SortOrder = 0;  // -1 when the answer has none
    QString Features;       // the features text (CategoryFeaturesText); empty from the category refresh
};

struct ShopCategoryRecord {
    int64_t Id = 0;
    QString Name;
    int32_t SortOrder = 0;
    int64_t ParentId = 0;
};

struct PostPageRecord {
    int32_t Id = 0;  // the postage template id
    QString Name;    // the template name
    QString Demo;    // always written empty
};

struct CategoryPropertyRecord {
    int64_t CategoryId = 0;      // the category of the request
    int32_t PropertyId = 0;      // "pid"
    QString AliasName;           // "name"
    int32_t Required = 0;        // "must"
    int32_t MultiSelect = 0;     // "multi"
    int32_t SortOrder = 0;       // "sort_order"
    int32_t KeyProperty = 0;     // "is_key_prop"
    int32_t SellProperty = 0;    // "is_sale_prop"
    int32_t ParentId = 0;        // "parent_pid"
    int32_t ParentValueId = 0;   // "parent_vid"
    int32_t AllowPic = 0;        // "is_color_prop"
    int32_t CustomerRename = 0;  // "is_allow_alias"
    int32_t IsEnumProp = 1;      // "is_enum_prop"; a property is an enumeration until an answer says otherwise
    int32_t IsInputProp = 0;     // "is_input_prop"
    QString ChildTemplate;       // "child_template"
};

struct CategoryPropertyValueRecord {
    int64_t CategoryId = 0;
    int32_t PropertyId = 0;
    int32_t ValueId = 0;
    int32_t SortOrder = 0;
    int32_t BusinessBrand = 0;  // 1 for a brand value the value refresh confirmed for a mall seller
    QString ValueName;
    QString ValueName_Alias;
};

// One standard product found by a search; not stored. The data service fills the first six fields, the
// product search dialog the last three.
struct ProductRecord {
    int64_t cid = 0;
    int64_t product_id = 0;
    QString props;  // the key properties as property id and value id pairs
    QString props_str;
    QString name;
    double price = 0.0;
    int32_t authorized = 0;  // 1 when the product may be chosen for the seller's brands
    QString status;
    int32_t vertical_market = 0;
};

// The features of one category as the goods store keeps them: entries key ":" value, key and value each
// percent-encoded, separated by ";" in ascending ordinal order of the keys, without a ";" at the end
// ({"vm": "1"} gives "vm:1").
QString CategoryFeaturesText(const TextMap& features);
