#pragma once
// The records the trade store's queries give the trade views besides whole trades: one row of the
// trade list, and what consigning needs of a trade.

#include <QString>

#include <cstdint>

// The display data of one trade in the trade list. Each field is read from the result column of the
// same name when the result has one; total_price is always worked out as payment - post_fee.
struct STradeListRow {
    QString pay_time;
    QString consign_time;
    QString end_time;
    QString type;
    int32_t num = 0;
    int32_t child_orders_count = 0;
    double payment = 0.0;
    double total_price = 0.0;  // the amount of the goods without postage
    int32_t shipping = -1;
    double post_fee = 0.0;
    QString company_name;
    QString out_sid;
    QString buyer_nick;
    QString receiver_name;
    QString receiver_state;
    QString receiver_city;
    QString receiver_distrinct;
    QString receiver_zip;
    QString goods_titles;
    QString express_print;
    QString invoice_print;
    QString receiver_company;
    QString nick_order;
    QString receiver_address;
    double cod_fee = 0.0;
    QString express_print_status;
    QString invoice_print_status;
    QString invoice_last_print_time;
    QString express_last_print_time;
};

// What consigning needs of a trade.
struct SDeliveryInfo {
    QString tid;
    QString out_sid;
    int32_t shipping = -1;  // -1 (not set) for a row id without a trade
    QString company_code;
    QString type;
};
