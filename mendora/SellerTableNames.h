#pragma once
// The names a seller knows the tables of the program's stores by, for the repair's end report. Any thread.

#include <QString>

// The seller's name of a table of the goods, trade, picture or member store ("Goods" is "商品"); the
// file's own name for any other table.
QString SellerTableName(const QString& table);
