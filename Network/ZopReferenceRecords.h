#pragma once
// The records in which the answer converter hands the marketplace's reference data to the data service.
// Identifiers that arrive as 64-bit integers but are held in 32-bit fields keep their low 32 bits; sort
// orders are -1 when the answer has none.

#include <QString>

#include <cstdint>

struct ZopCategoryRecord {
    int64_t cid = 0;
    int64_t parent_cid = 0;
    QString name;
    QString status;
    int32_t sort_order = -1;
};

struct ZopBrandRecord {
    int64_t vid = 0;
    int32_t pid = 0;
    QString name;
};

struct ZopCategoryPropertyRecord {
    int64_t cid = 0;  // the category of the request
    int32_t pid = 0;
    QString name;
    bool is_key_prop = false;
    bool is_sale_prop = false;
    bool is_enum_prop = false;
    bool is_input_prop = false;
    QString child_template;
    bool must = false;
    bool multi = false;
    bool is_color_prop = false;
    int32_t parent_pid = 0;
    int32_t parent_vid = 0;
    QString status;
    int32_t sort_order = -1;
    bool is_allow_alias = false;
};

struct ZopCategoryPropertyValueRecord {
    int64_t cid = 0;  // the category of the request
    int32_t pid = 0;
    int32_t vid = 0;
    QString name;
    QString name_alias;
    QString status;
    int32_t sort_order = -1;
};

struct ZopProductSearchRecord {
    int64_t cid = 0;  // the category of the request
    int64_t product_id = 0;
    QString props;
    QString props_str;
    QString name;
    double price = 0.0;
};

struct ZopShopCategoryRecord {
    int64_t cid = 0;
    int64_t parent_cid = 0;
    QString name;
    int32_t sort_order = -1;
};

struct ZopPostPageRecord {
    int32_t template_id = 0;
    QString name;
};
