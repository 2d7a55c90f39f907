// The trade store's field tables, and the sort expressions of the trade list.

#include "database/TradeDBRows.h"

#include "database/TradeDB.h"

using rowmap::CFieldTable;

// Ties a record member to the column of the same name. The one token gives both the column text
// and the member pointer: FIELD(CTradeInfo, num) becomes the pair "num" and &CTradeInfo::num. A
// name the record lacks does not compile, but renaming a member also changes the column text
// without any compile error. Member names must therefore keep the spelling of the columns, odd
// ones such as receiver_distrinct included.
#define FIELD(Record, name) \
    { QStringLiteral(#name), &Record::name }
// A trade field that the update of chosen columns never sets.
#define FIXED_FIELD(Record, name) \
    { QStringLiteral(#name), &Record::name, false }

// One table serves both directions: GetTradesDetails reads whole trades through it, and
// TradeColumnBinders derives the updatable columns from it. The order lines of a trade are no
// column and so have no entry; GetTradesDetails fills them through OrderFields. A new member needs
// its entry here, or it keeps its default value when a trade is read.
const CFieldTable<CTradeInfo>& TradeFields() {
    // Built on the first call and never changed afterwards. C++ runs the initialization of a local
    // static once even when several threads arrive together, so the threads using the store share
    // the table without a lock.
    static const CFieldTable<CTradeInfo> fields{
        FIXED_FIELD(CTradeInfo, tid),
        FIELD(CTradeInfo, title),
        FIELD(CTradeInfo, created),
        FIELD(CTradeInfo, pay_time),
        FIELD(CTradeInfo, consign_time),
        FIELD(CTradeInfo, end_time),
        FIELD(CTradeInfo, modified),
        FIELD(CTradeInfo, type),
        FIELD(CTradeInfo, num),
        FIELD(CTradeInfo, child_orders_count),
        FIELD(CTradeInfo, buyer_message),
        FIELD(CTradeInfo, seller_memo),
        FIELD(CTradeInfo, invoice_name),
        FIELD(CTradeInfo, fundra_no),
        FIELD(CTradeInfo, point_fee),
        FIELD(CTradeInfo, cod_fee),
        FIELD(CTradeInfo, payment),
        FIELD(CTradeInfo, total_fee),
        FIELD(CTradeInfo, status),
        FIELD(CTradeInfo, shipping),
        FIELD(CTradeInfo, seller_rate),
        FIELD(CTradeInfo, post_fee),
        FIELD(CTradeInfo, company_code),
        FIELD(CTradeInfo, company_name),
        FIELD(CTradeInfo, out_sid),
        FIELD(CTradeInfo, buyer_nick),
        FIELD(CTradeInfo, buyer_fundra_no),
        FIELD(CTradeInfo, buyer_email),
        FIELD(CTradeInfo, receiver_name),
        FIELD(CTradeInfo, receiver_state),
        FIELD(CTradeInfo, receiver_city),
        FIELD(CTradeInfo, receiver_distrinct),
        FIELD(CTradeInfo, receiver_address),
        FIELD(CTradeInfo, receiver_zip),
        FIELD(CTradeInfo, receiver_mobile),
        FIELD(CTradeInfo, receiver_phone),
        FIELD(CTradeInfo, receiver_company),
        FIELD(CTradeInfo, download_fullinfo),
        FIELD(CTradeInfo, merge_num),
        FIELD(CTradeInfo, goods_titles),
        FIELD(CTradeInfo, user_define_1),
        FIELD(CTradeInfo, user_define_2),
        FIELD(CTradeInfo, user_define_3),
        FIELD(CTradeInfo, express_print_status),
        FIELD(CTradeInfo, express_last_print_time),
        FIELD(CTradeInfo, invoice_print_status),
        FIELD(CTradeInfo, invoice_last_print_time),
        FIELD(CTradeInfo, ori_address),
        FIELD(CTradeInfo, area_id),
        FIELD(CTradeInfo, nick_order),
        FIXED_FIELD(CTradeInfo, promotion_name),
        FIXED_FIELD(CTradeInfo, promotion_discount_fee),
        FIXED_FIELD(CTradeInfo, gift_item_name),
    };
    return fields;
}

// Each order line has its own tid, while parent_tid holds the tid of the trade it belongs to.
// GetTradesDetails selects the lines by parent_tid and collects them through this table into the
// orders of the trade.
const CFieldTable<COrderInfo>& OrderFields() {
    static const CFieldTable<COrderInfo> fields{
        FIELD(COrderInfo, tid),
        FIELD(COrderInfo, parent_tid),
        FIELD(COrderInfo, iid),
        FIELD(COrderInfo, title),
        FIELD(COrderInfo, num),
        FIELD(COrderInfo, price),
        FIELD(COrderInfo, status),
        FIELD(COrderInfo, refund_status),
        FIELD(COrderInfo, total_fee),
        FIELD(COrderInfo, payment),
        FIELD(COrderInfo, discount_fee),
        FIELD(COrderInfo, adjust_fee),
        FIELD(COrderInfo, sku_properties),
        FIELD(COrderInfo, numid),
        FIELD(COrderInfo, seller_code),
        FIELD(COrderInfo, item_short_name),
        FIELD(COrderInfo, outer_sku_id),
    };
    return fields;
}

// total_price is listed, yet GetTMListHeaders overwrites whatever was read with payment -
// post_fee: 25.5 paid with 5.5 postage gives 20. The rowid has no entry because ReadByRowIds looks
// that column up itself to match rows to the requested ids.
const CFieldTable<STradeListRow>& TradeListRowFields() {
    static const CFieldTable<STradeListRow> fields{
        FIELD(STradeListRow, pay_time),
        FIELD(STradeListRow, consign_time),
        FIELD(STradeListRow, end_time),
        FIELD(STradeListRow, type),
        FIELD(STradeListRow, num),
        FIELD(STradeListRow, child_orders_count),
        FIELD(STradeListRow, payment),
        FIELD(STradeListRow, total_price),
        FIELD(STradeListRow, shipping),
        FIELD(STradeListRow, post_fee),
        FIELD(STradeListRow, company_name),
        FIELD(STradeListRow, out_sid),
        FIELD(STradeListRow, buyer_nick),
        FIELD(STradeListRow, receiver_name),
        FIELD(STradeListRow, receiver_state),
        FIELD(STradeListRow, receiver_city),
        FIELD(STradeListRow, receiver_distrinct),
        FIELD(STradeListRow, receiver_zip),
        FIELD(STradeListRow, goods_titles),
        FIELD(STradeListRow, express_print),
        FIELD(STradeListRow, invoice_print),
        FIELD(STradeListRow, receiver_company),
        FIELD(STradeListRow, nick_order),
        FIELD(STradeListRow, receiver_address),
        FIELD(STradeListRow, cod_fee),
        FIELD(STradeListRow, express_print_status),
        FIELD(STradeListRow, invoice_print_status),
        FIELD(STradeListRow, invoice_last_print_time),
        FIELD(STradeListRow, express_last_print_time),
    };
    return fields;
}

// The reader made from this table keeps a reference to it while ReadByRowIds walks the result,
// which is sound because the static outlives every query.
const CFieldTable<SDeliveryInfo>& DeliveryFields() {
    static const CFieldTable<SDeliveryInfo> fields{FIELD(SDeliveryInfo, tid), FIELD(SDeliveryInfo, out_sid),
                                                   FIELD(SDeliveryInfo, shipping), FIELD(SDeliveryInfo, company_code),
                                                   FIELD(SDeliveryInfo, type)};
    return fields;
}

// Unlike a whole trade, a summary has no amounts, buyer or address fields, and none of the local
// columns such as merge_num.
const CFieldTable<STradeSummary>& TradeSummaryFields() {
    static const CFieldTable<STradeSummary> fields{
        FIELD(STradeSummary, tid),          FIELD(STradeSummary, type),
        FIELD(STradeSummary, consign_time), FIELD(STradeSummary, end_time),
        FIELD(STradeSummary, modified),     FIELD(STradeSummary, status),
        FIELD(STradeSummary, seller_rate),  FIELD(STradeSummary, download_fullinfo)};
    return fields;
}

const CFieldTable<LogisticsCompanyRecord>& LogisticsCompanyFields() {
    static const CFieldTable<LogisticsCompanyRecord> fields{FIELD(LogisticsCompanyRecord, company_id),
                                                            FIELD(LogisticsCompanyRecord, company_code),
                                                            FIELD(LogisticsCompanyRecord, company_name)};
    return fields;
}

#undef FIELD
#undef FIXED_FIELD

// Calling TradeFields() inside the initializer guarantees that the table exists before the binders
// are derived from it. Changing a trade entry between FIELD and FIXED_FIELD changes what
// UpdateTradeFields accepts. Keys compare case-sensitively, so "Status" does not find "status".
const std::map<QString, TradeColumnBinder>& TradeColumnBinders() {
    static const std::map<QString, TradeColumnBinder> binders = TradeFields().ColumnBinders();
    return binders;
}

// The names come in the sorted order of the map, not in table order: area_id stands before title.
const QStringList& TradeColumnBinderNames() {
    // The lambda is called on the spot, so the list is filled once and can stay const.
    static const QStringList names = [] {
        QStringList made;
        for (const auto& entry : TradeColumnBinders())
            made << entry.first;
        return made;
    }();
    return names;
}

// GetTradesRowIds appends " ASC" or " DESC" to each expression, so an entry must be valid SQL with
// a direction after it and must not end in one itself. In a print state entry the appended
// direction reaches only the time: "express_print_status DESC , express_last_print_time" sorted
// ascending keeps the status descending.
const QStringList& TradeListSortExpressions() {
    // SQLite must know the collation multi_order on the connection that prepares the query, and
    // CreateCollation16 registers one for the calling thread's connection only. "payment -
    // post_fee" sorts by the value shown as total_price. "Shipping" still names the shipping
    // column, since SQLite ignores case in column names.
    static const QStringList expressions{
        QStringLiteral("goods_titles"),
        QStringLiteral("nick_order collate multi_order"),
        QStringLiteral("receiver_name"),
        QStringLiteral("pay_time"),
        QStringLiteral("consign_time"),
        QStringLiteral("end_time"),
        QStringLiteral("num"),
        QStringLiteral("child_orders_count"),
        QStringLiteral("payment - post_fee"),
        QStringLiteral("post_fee"),
        QStringLiteral("type"),
        QStringLiteral("company_name"),
        QStringLiteral("express_print_status ASC , express_last_print_time"),
        QStringLiteral("express_print_status DESC , express_last_print_time"),
        QStringLiteral("invoice_print_status ASC , invoice_last_print_time"),
        QStringLiteral("invoice_print_status DESC , invoice_last_print_time"),
        QStringLiteral("out_sid"),
        QStringLiteral("receiver_state"),
        QStringLiteral("receiver_city"),
        QStringLiteral("receiver_distrinct"),
        QStringLiteral("receiver_zip"),
        QStringLiteral("Shipping"),
    };
    return expressions;
}
