#pragma once
// Trade stores on real files below the test's data root: a member folder, old-layout files built from
// the SQL scripts in tests/data/tradestore, trades with order lines, and looks into the file through a
// connection of its own.

#include "common/AppPathes.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/TradeDB.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/RaisedCode.h"
#include "support/TestRoot.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace test {

inline const QString kTradeNick = QStringLiteral("卖家Trade");

// The member folder (as the goods store makes it before the trade store opens).
inline void MakeMemberFolder(const QString& nick = kTradeNick) { CAppPathes::instance().MakeSureUserFolders(nick); }

// The page transform the stores use for the configured mode.
inline void InstallConfiguredPageCodec() {
    SetPageCodec(GetDatabaseCfg()->Misc.Encrypted.load() != 0 ? ScrambleDbPage : nullptr);
}

// Trade.db of the member built from a script of tests/data/tradestore, in the configured page mode.
inline void WriteTradeFileFromScript(const QString& script, const QString& nick = kTradeNick) {
    MakeMemberFolder(nick);
    InstallConfiguredPageCodec();
    const QString text = QString::fromUtf8(ReadBytes(DataFile(QStringLiteral("tradestore/") + script)));
    ASSERT_FALSE(text.isEmpty()) << script.toStdString();
    sqlite3xx::SQLite3Database db(GetTradeDBPath(nick));
    db.Exec(text);
}

// A connection of the test's own on the member's Trade.db.
inline sqlite3xx::SQLite3Database OpenTradeFile(const QString& nick = kTradeNick) {
    InstallConfiguredPageCodec();
    return sqlite3xx::SQLite3Database(GetTradeDBPath(nick), 3000, 10);
}

inline COrderInfo MakeOrder(const QString& tradeTid, const QString& tid, int64_t numid = 0) {
    COrderInfo order;
    order.tid = tid;
    order.parent_tid = tradeTid;
    order.iid = QStringLiteral("iid-") + tid;
    order.title = QStringLiteral("宝贝 ") + tid;
    order.num = 2;
    order.price = 12.5;
    order.status = trade_status::kWaitSellerSendGoods;
    order.refund_status = refund_status::kNoRefund;
    order.total_fee = 25;
    order.payment = 24;
    order.discount_fee = 1;
    order.adjust_fee = 0.5;
    order.sku_properties = QStringLiteral("颜色:红色;尺码:L");
    order.numid = numid;
    order.seller_code = QStringLiteral("SC-") + tid;
    order.outer_sku_id = QStringLiteral("SKU-") + tid;
    return order;
}

// A downloaded trade of the list kind "to be shipped" with `orderCount` order lines named <tid>-1 ...
inline CTradeInfo MakeTrade(const QString& tid, int orderCount = 0) {
    CTradeInfo trade;
    trade.tid = tid;
    trade.title = QStringLiteral("订单 ") + tid;
    trade.created = QStringLiteral("2012-05-01 08:00:00");
    trade.pay_time = QStringLiteral("2012-05-01 09:00:00");
    trade.modified = QStringLiteral("2012-05-02 10:00:00");
    trade.type = QString::fromUtf16(trade_type::kFixed);
    trade.status = trade_status::kWaitSellerSendGoods;
    trade.shipping = shipping_type::kExpress;
    trade.buyer_nick = QStringLiteral("买家") + tid;
    trade.receiver_name = QStringLiteral("收货人") + tid;
    trade.goods_titles = QStringLiteral("宝贝 ") + tid;
    trade.payment = 100;
    trade.post_fee = 10;
    for (int i = 1; i <= orderCount; ++i)
        trade.orders.push_back(MakeOrder(tid, tid + QStringLiteral("-%1").arg(i), 1000 + i));
    trade.num = orderCount * 2;
    trade.child_orders_count = orderCount;
    return trade;
}

// The rowid of a stored trade, -1 when there is none.
inline int64_t RowIdOf(const sqlite3xx::SQLite3Database& db, const QString& tid) {
    sqlite3xx::SQLite3Statement query = db.Prepare(QStringLiteral("SELECT rowid FROM Trades WHERE tid = :tid"));
    query.ParamByName(QStringLiteral("tid")).BindString(tid);
    query.Execute();
    return query.IsEof() ? -1 : query.FieldAt(0).AsInt64();
}

// The first column of every row of a query, as texts.
inline QStringList Column(const sqlite3xx::SQLite3Database& db, const QString& sql) {
    QStringList values;
    sqlite3xx::SQLite3Statement query = db.Query(sql);
    while (!query.IsEof()) {
        values << query.FieldAt(0).AsString();
        query.NextRow();
    }
    return values;
}

}  // namespace test
