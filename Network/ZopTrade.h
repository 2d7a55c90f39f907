#pragma once
// One trade as the trade answers give it, with its order lines, and the small records of the logistics
// and picture-space answers. Amounts arrive as texts and are held as doubles.

#include <QString>

#include <cstdint>
#include <vector>

struct ZopOrder {
    QString oid;  // the decimal form of the integer "oid"
    QString iid;
    QString title;
    int32_t num = 0;
    bool numGiven = false;  // whether the answer gave "num": an order without it tells nothing of its items
    double price = 0.0;
    QString status;
    double total_fee = 0.0;
    double payment = 0.0;
    double discount_fee = 0.0;
    double adjust_fee = 0.0;
    QString refund_status;
    QString sku_properties_name;
    int64_t num_iid = 0;
    QString outer_iid;
    QString outer_sku_id;
};

struct ZopTrade {
    QString tid;  // the decimal form of the integer "tid"
    QString title;
    QString created;
    QString pay_time;
    QString consign_time;
    QString end_time;
    QString modified;
    QString type;
    int32_t num = 0;
    QString buyer_message;
    QString seller_memo;
    QString fundra_no;
    double point_fee = 0.0;  // the answer's points divided by 100
    double cod_fee = 0.0;
    double payment = 0.0;
    double total_fee = 0.0;
    QString status;
    QString shipping_type;
    QString invoice_name;
    int32_t seller_rate = 0;  // 1 when the seller has rated
    double post_fee = 0.0;
    QString buyer_nick;
    QString buyer_fundra_no;
    QString buyer_email;
    QString receiver_name;
    QString receiver_state;
    QString receiver_city;
    QString receiver_district;
    QString receiver_address;
    QString receiver_zip;
    QString receiver_mobile;
    QString receiver_phone;
    QString promotion_names;      // one entry per promotion, separated by ";"
    QString promotion_discounts;  // the discount of each of those promotions
    QString gift_names;           // the gift of each of those promotions, possibly empty
    std::vector<ZopOrder> orders;
};

struct ZopLogisticsCompanyRecord {
    QString id;  // the decimal form of the integer "id"
    QString code;
    QString name;
};

struct ZopPictureCategoryRecord {
    int32_t total = 0;
    int32_t position = 0;
    int64_t picture_category_id = 0;
    QString picture_category_name;
};
