#pragma once
// Stores many new goods rows, and the SKU, picture and video rows of goods, on one connection of the goods
// store through statements prepared once for the writer, where the store's own calls find a kept statement
// by its text for every row: a bulk import stores thousands of rows, and finding the statement cost as much
// as binding it. Every call writes exactly the rows the store's call of the same job writes. The record's
// texts are bound in place and let go of before a call returns, so nothing of a record stays in a statement.
//
// Made, used and dropped on one thread; it works on the connection that thread had when it was made (a
// bulk import's transaction is on it) and keeps that connection open while it lives. Failures raise the
// store's CXException and leave the writer usable for the next row.

#include "database/DatabaseCfg.h"
#include "database/GoodsRecords.h"
#include "dbcommon/Sqlite3Database.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>

#include <vector>

class CUserDB;

class CNewGoodsWriter {
public:
    explicit CNewGoodsWriter(CUserDB& store);
    CNewGoodsWriter(const CNewGoodsWriter&) = delete;
    CNewGoodsWriter& operator=(const CNewGoodsWriter&) = delete;

    // CUserDB::StoreNewGoods: the record gets a ClientId when it has none, and the group's id.
    void StoreNewGoods(const QString& groupId, SGoodsRecord& record);
    // CUserDB::UpdateOrInsertSkuUnit for each, in order.
    void StoreSkuUnits(const std::vector<SSkuUnit>& skus);
    // CUserDB::UpdateOrInsertPicUnit for each that has a Name, in order (a picture without a file is not
    // kept, as IGoodsGroup::AddPicUnits does).
    void StorePicUnits(const std::vector<SPicUnit>& pictures);
    // CUserDB::UpdateOrInsertVideoUnit for each, in order.
    void StoreVideoUnits(const std::vector<SVideoUnit>& videos);

private:
    sqlite3xx::SQLite3Database m_connection;
    const ref_ptr<CDatabaseCfg> m_cfg;  // the statement texts, as they were when the writer was made
    sqlite3xx::SQLite3Statement m_goods;
    sqlite3xx::SQLite3Statement m_sku;
    sqlite3xx::SQLite3Statement m_picture;
    sqlite3xx::SQLite3Statement m_video;
};
