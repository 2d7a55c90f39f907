#pragma once
// One sold trade of the logged-in seller with its order lines, as the trade store keeps it, the data
// service fills it and the trade views and printing pass it around by value; the codes it carries for
// trade status, refund status and shipping type; and the small records that travel with trades (the
// download summary of a trade, a logistics company).
//
// Field names are the column names of the Trades and Orders tables on purpose: the trade store binds
// and reads every field by the column of the same name. The Trades column print_address has no field.

#include <QString>

#include <cstdint>
#include <vector>

// One order line of a trade (one row of Orders, plus the seller's short name of the item).
class COrderInfo {
public:
    QString tid;         // the order line's own id
    QString parent_tid;  // the tid of its trade
    QString iid;
    QString title;
    int32_t num = 0;
    double price = 0.0;
    int32_t status = -1;         // a trade status code
    int32_t refund_status = -1;  // a refund status code
    double total_fee = 0.0;
    double payment = 0.0;
    double discount_fee = 0.0;
    double adjust_fee = 0.0;
    QString sku_properties;
    int64_t numid = 0;  // the item number
    QString seller_code;
    QString item_short_name;  // from TradeLocalData by numid, not an Orders column
    QString outer_sku_id;
};

// One trade: one row of Trades and its order lines. Copies are deep (the order list is copied line by
// line), so a copy can be changed without touching the source.
class CTradeInfo {
public:
    QString tid;
    QString title;
    QString created;
    QString pay_time;
    QString consign_time;
    QString end_time;
    QString modified;
    QString type;
    int32_t num = 0;
    int32_t child_orders_count = 0;
    QString buyer_message;
    QString seller_memo;
    QString invoice_name;
    QString fundra_no;
    double point_fee = 0.0;
    double cod_fee = 0.0;
    double payment = 0.0;
    double total_fee = 0.0;
    int32_t status = -1;    // a trade status code
    int32_t shipping = -1;  // a shipping type code
    int32_t seller_rate = 0;
    double post_fee = 0.0;
    QString company_code;
    QString company_name;
    QString out_sid;
    QString buyer_nick;
    QString buyer_fundra_no;
    QString buyer_email;
    QString receiver_name;
    QString receiver_state;
    QString receiver_city;
    QString receiver_distrinct;  // the column is spelled so
    QString receiver_address;
    QString receiver_zip;
    QString receiver_mobile;
    QString receiver_phone;
    QString receiver_company;
    int32_t download_fullinfo = 0;  // 1 while the full details are still to be fetched
    int32_t merge_num = 0;          // merge group; 0 when not merged
    QString goods_titles;
    QString user_define_1;
    QString user_define_2;
    QString user_define_3;
    QString express_print_status;
    QString express_last_print_time;
    QString invoice_print_status;
    QString invoice_last_print_time;
    QString ori_address;
    QString area_id;
    QString nick_order;
    QString promotion_name;
    QString promotion_discount_fee;
    QString gift_item_name;
    std::vector<COrderInfo> orders;
};

// What the trade download keeps of a trade summary until the full details are fetched: the general
// columns of the trade, written by CTradeDB::UpdateATradeGenralInfo, and its number of items (which that
// write leaves to the full details).
struct STradeSummary {
    QString tid;
    QString type;
    QString consign_time;
    QString end_time;
    QString modified;
    int32_t status = -1;  // a trade status code
    int32_t seller_rate = 0;
    int32_t download_fullinfo = 0;
    int32_t num = 0;  // the number of items of the trade
};

// One logistics company of the marketplace's list, as the trade store keeps it.
struct LogisticsCompanyRecord {
    QString company_id;
    QString company_code;
    QString company_name;
};
using SLogisticCompany = LogisticsCompanyRecord;

// Trade status codes (status of a trade and of an order line).
namespace trade_status {
inline constexpr int32_t kWaitBuyerPay = 10;
inline constexpr int32_t kWaitSellerSendGoods = 20;
inline constexpr int32_t kWaitBuyerConfirmGoods = 30;
inline constexpr int32_t kTradeFinished = 40;
inline constexpr int32_t kTradeClosed = 50;
inline constexpr int32_t kTradeClosedByZanvel = 60;
inline constexpr int32_t kTradeNoCreatePay = 70;
inline constexpr int32_t kOther = 71;
inline constexpr int32_t kUnknown = -1;
}  // namespace trade_status

// Refund status codes (refund_status of an order line).
namespace refund_status {
inline constexpr int32_t kWaitSellerAgree = 10;
inline constexpr int32_t kWaitBuyerReturnGoods = 20;
inline constexpr int32_t kWaitSellerConfirmGoods = 30;
inline constexpr int32_t kClosed = 40;
inline constexpr int32_t kSuccess = 50;
inline constexpr int32_t kSellerRefuseBuyer = 60;
inline constexpr int32_t kNoRefund = 70;
inline constexpr int32_t kUnknown = -1;
}  // namespace refund_status

// Shipping type codes (shipping of a trade).
namespace shipping_type {
inline constexpr int32_t kPost = 1;
inline constexpr int32_t kExpress = 2;
inline constexpr int32_t kEms = 3;
inline constexpr int32_t kVirtual = 4;  // virtual goods: no logistics
inline constexpr int32_t kFree = 5;
inline constexpr int32_t kOther = 6;
inline constexpr int32_t kNotSet = -1;
}  // namespace shipping_type

// The company of a trade that needs no logistics: offered by the shipping page as a company of its own
// and accepted by batch consign without a waybill number.
inline constexpr char16_t kNoLogisticsCompanyCode[] = u"@WUXUWULIU";
inline constexpr char16_t kNoLogisticsCompanyName[] = u"无需物流";

// The trade types the system names (texts of the marketplace).
namespace trade_type {
inline constexpr char16_t kFixed[] = u"fixed";
inline constexpr char16_t kAuction[] = u"auction";
inline constexpr char16_t kGuaranteeTrade[] = u"guarantee_trade";
inline constexpr char16_t kAutoDelivery[] = u"auto_delivery";
inline constexpr char16_t kCod[] = u"cod";  // cash on delivery
inline constexpr char16_t kGameEquipment[] = u"game_equipment";
inline constexpr char16_t kDistribution[] = u"distribution";  // resale through distributors
}  // namespace trade_type

// The marketplace's status texts as codes. The texts are compared without regard to letter case; a
// text outside the table gives -1.
int32_t ZopTradeStatusToCode(const QString& text);
int32_t ZopRefundStatusToCode(const QString& text);
// The marketplace's shipping type text as a code, compared without regard to letter case: a text
// outside the table gives 6 (other).
int32_t ZopShippingTypeToCode(const QString& text);
// Sets the trade's shipping code from the text; virtual goods also get the no-logistics company.
void ApplyShippingType(const QString& text, CTradeInfo& trade);
