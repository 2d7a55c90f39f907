#pragma once
// The logged-in member's goods store, trade store and nick, as the workspace and the data service reach
// them through the user centre, on any thread (each store gives the calling thread its own connection).
// Without a logged-in member whose store is a goods store, the goods store and the nick raise CXException
// (APPERR_NO_GOODS_STORE): the workspace cannot read or write goods for nobody; without an open trade
// store, the trade store raises APPERR_NO_TRADE_STORE.

#include <QString>

class CTradeDB;
class CUserDB;

CUserDB& GetMemberGoodsStore();
CTradeDB& GetMemberTradeStore();
QString GetMemberNick();
