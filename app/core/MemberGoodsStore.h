#pragma once
// The logged-in member's goods store and nick, as the goods workspace reaches them through the user
// centre. Without a logged-in member whose store is a goods store, both raise CXException
// (APPERR_NO_GOODS_STORE): the workspace cannot read or write goods for nobody.

#include <QString>

class CUserDB;

CUserDB& GetMemberGoodsStore();
QString GetMemberNick();
