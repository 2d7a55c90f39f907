// The trade store's record mapping: trades and order lines to statement parameters and back, by the
// column name of each field, and the binders of single columns for the update of chosen columns.

#include "database/TradeDB.h"

#include "dbcommon/Sqlite3Binding.h"

using namespace sqlite3xx;

namespace {

// The names as QStrings made once: every trade of a batch binds and reads every field by name.
#define TRADE_FIELD(name, type, inColumnBinders) const QString kTrade_##name = QStringLiteral(#name);
#define ORDER_FIELD(name, type) const QString kOrder_##name = QStringLiteral(#name);
#include "database/TradeInfoFields.inc"
#undef TRADE_FIELD
#undef ORDER_FIELD

constexpr int kTradeFieldCount = 0
#define TRADE_FIELD(name, type, inColumnBinders) +1
#include "database/TradeInfoFields.inc"
#undef TRADE_FIELD
    ;
static_assert(kTradeFieldCount == 53, "a field for every Trades column but print_address");

constexpr int kTradeColumnBinderCount = 0
#define TRADE_FIELD(name, type, inColumnBinders) +(inColumnBinders ? 1 : 0)
#include "database/TradeInfoFields.inc"
#undef TRADE_FIELD
    ;
static_assert(kTradeColumnBinderCount == 49, "every trade field but tid and the three promotion fields");

constexpr int kOrderFieldCount = 0
#define ORDER_FIELD(name, type) +1
#include "database/TradeInfoFields.inc"
#undef ORDER_FIELD
    ;
static_assert(kOrderFieldCount == 17, "a field for every Orders column and the item's short name");

}  // namespace

void CTradeDB::BindTrade(const SQLite3Statement& statement, const CTradeInfo& trade) {
#define TRADE_FIELD(name, type, inColumnBinders) \
    BindParamIfPresent(statement, BoundField<type>(kTrade_##name, &trade.name));
#include "database/TradeInfoFields.inc"
#undef TRADE_FIELD
}

void CTradeDB::ReadTradeRow(const SQLite3Statement& statement, CTradeInfo& trade) {
#define TRADE_FIELD(name, type, inColumnBinders) \
    ReadColumnIfPresent(statement, ReadField<type>(kTrade_##name, &trade.name));
#include "database/TradeInfoFields.inc"
#undef TRADE_FIELD
}

void CTradeDB::BindOrder(const SQLite3Statement& statement, const COrderInfo& order) {
#define ORDER_FIELD(name, type) BindParamIfPresent(statement, BoundField<type>(kOrder_##name, &order.name));
#include "database/TradeInfoFields.inc"
#undef ORDER_FIELD
}

void CTradeDB::ReadOrderRow(const SQLite3Statement& statement, COrderInfo& order) {
#define ORDER_FIELD(name, type) ReadColumnIfPresent(statement, ReadField<type>(kOrder_##name, &order.name));
#include "database/TradeInfoFields.inc"
#undef ORDER_FIELD
}

std::map<QString, TradeColumnBinder> CTradeDB::BuildTradeColumnBinders() {
    std::map<QString, TradeColumnBinder> binders;
#define TRADE_FIELD(name, type, inColumnBinders)                                                  \
    if (inColumnBinders) {                                                                        \
        binders.emplace(kTrade_##name, [](const SQLite3Statement& statement, const CTradeInfo& trade) { \
            BindParamByName(statement, BoundField<type>(kTrade_##name, &trade.name));             \
        });                                                                                       \
    }
#include "database/TradeInfoFields.inc"
#undef TRADE_FIELD
    return binders;
}

const std::map<QString, TradeColumnBinder>& TradeColumnBinders() {
    static const std::map<QString, TradeColumnBinder> binders = CTradeDB::BuildTradeColumnBinders();
    return binders;
}

const QStringList& TradeListSortExpressions() {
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
