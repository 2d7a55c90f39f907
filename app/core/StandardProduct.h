#pragma once
// The standard product the goods editor looks up by a category and its key properties
// (IWebKissReference::GetProduct): the product's bound properties and texts that the editor applies to a goods. A
// plain value; the data service fills it on the calling thread.

#include <QString>

#include <cstdint>

struct SStandardProductRecord {
    int64_t cid = 0;
    int64_t product_id = 0;
    QString props;  // the key-property text the product was asked for
    QString binds;  // the properties the product fixes: "pid:vid" items separated by ";"
    QString desc;   // emptied by the look-up
    QString name;
    QString pic_url;  // emptied by the look-up
    double price = 0.0;
    QString binds_str;  // the texts of the bound properties, ";"-separated in the order of `binds`
    int64_t status = -1;
    int64_t vertical_market = 0;
    QString sale_props;
};
