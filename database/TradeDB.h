#pragma once
// The logged-in member's trade store, Users/<nick>/Trade.db: the trades downloaded from the marketplace
// with their order lines, the marketplace's logistics companies, the times of the last trade downloads
// and the seller's short names of items.
//
// Many threads use it at once (the trade views and printing on the UI thread, the order download,
// consign and rating workers), so every calling thread gets its own connection, made on its first call
// and kept in a map under one lock. Each connection waits up to 3000 times 200 ms for a file locked by
// another connection, except the UI thread's, which waits two seconds at most so that no window freezes:
// its work then fails as busy (sqlite3xx::IsBusyFailure) and the window tells the seller. The rollback journal,
// Trade.db-journal, stays beside the file between commits with its header cleared (at most 4 MiB of it). Statements and
// transactions of a thread always run on that thread's connection. The connections of ended threads are closed once the
// map has grown past four entries.
//
// The file stores no version of its own: which upgrade steps an existing file needs follows from the
// version the member's goods store read when it was opened just before.
//
// Implementation by job: TradeDB.cpp (connections, creation, upgrades), TradeDBRows.cpp (the field
// tables of its records, TradeDBRows.h), TradeDBWrites.cpp (writes), TradeDBQueries.cpp (queries).

#include "common/CritSec.h"
#include "database/SendJournal.h"
#include "database/StatementCache.h"
#include "database/TradeDBRecords.h"
#include "database/TradeInfo.h"
#include "dbcommon/Sqlite3Database.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The member folder followed by "Trade.db".
QString GetTradeDBPath(const QString& nick);

// The sort expressions the trade list may ask for: the only texts CTradeDB::GetTradesRowIds writes into
// its ORDER BY clause.
const QStringList& TradeListSortExpressions();

class CTradeDB {
public:
    // Opens (building or upgrading) the member's Trade.db. A store made for an empty name opens nothing;
    // its operations raise DBERR_DATABASE_OPEN. Raises when the file cannot be opened or a transaction
    // of the build or upgrade fails.
    explicit CTradeDB(const QString& nick);
    // Closes every connection.
    ~CTradeDB();
    CTradeDB(const CTradeDB&) = delete;
    CTradeDB& operator=(const CTradeDB&) = delete;

    const QString& GetNick() const { return m_nick; }
    const QString& GetPath() const { return m_path; }

    // ---- connections ----

    // The calling thread's connection, made and opened on its first call. The reference stays valid
    // for the calling thread while the store lives.
    sqlite3xx::SQLite3Database& GetConnection();
    // The intent journal on the calling thread's connection, its statements kept there.
    CSendJournal Journal();
    // "BEGIN TRANSACTION " / "COMMIT TRANSACTION " on the calling thread's connection.
    void BeginTransaction();
    void CommitTransaction();
    // Registers a UTF-16 collation on the calling thread's connection only; SQLite's result code.
    int CreateCollation16(const QString& name, int textEncoding, void* context,
                          int (*compare)(void*, int, const void*, int, const void*));
    // How many connections the map holds.
    int ConnectionCount();

    // ---- writes ----

    // Store a trade and the order lines that belong to it (parent_tid equal to its tid, exactly). 0 and
    // nothing written for an empty tid; an update that finds no trade writes no order line. The result
    // is the number of trade rows changed.
    int32_t InsertTrades(const CTradeInfo& trade);
    // Every column but the local ones (modified, logistics, merge number, user fields, print marks, ...);
    // adds the short-name row of each order line's item number that has none.
    int32_t UpdateTradesExceptModified(const CTradeInfo& trade);
    // company_code, company_name and out_sid.
    int32_t UpdateLogiAndExpressNum(const CTradeInfo& trade);
    // The general columns of a downloaded summary; 0 for an empty tid.
    int32_t UpdateATradeGenralInfo(const STradeSummary& summary);
    // Sets the named columns of one trade from the record. Nothing for an empty list. A name that is not
    // a column of TradeColumnBinders (TradeDBRows.h) raises DBERR_DATABASE_PREPARING before anything is
    // written.
    void UpdateTradeFields(int64_t rowId, const CTradeInfo& trade, const QStringList& columns);
    void UpdateRefundStatus(const QString& orderTid, const QString& tradeTid, int32_t refundStatus);
    // The trade and its order lines (also when no trade row existed); trade rows deleted.
    int32_t DeleteATrade(const QString& tid);
    // Finished trades (status 40) that ended before the time text, with their order lines, in one
    // transaction; trades deleted.
    int32_t DeleteWaitRateTradesBeyondLimit(const QString& endTime);
    // Trades modified before the time text, with their order lines, in one transaction.
    int32_t DeleteOldTrades(const QString& modified);
    // Every trade and order line, in one transaction; trades deleted.
    int32_t ClearAll();
    // Gives the listed trades one new merge number (the largest stored plus 1), or 0 with `clear`.
    // Reading the largest number and writing the new one are one transaction that holds the write lock
    // from the start, so two merges never take the same number.
    void MergeTrades(const std::vector<int64_t>& rowIds, bool clear);
    // The row ids of every trade sharing the trade's merge number (itself included); empty when the
    // trade is not merged or does not exist.
    void GetMergedRowIds(int64_t rowId, std::vector<int64_t>& rowIds);
    // The row ids of every trade of the trade's buyer (the exact nick; itself included); empty when the
    // trade does not exist.
    void GetBuyerRowIds(int64_t rowId, std::vector<int64_t>& rowIds);

    // Replaces the company list in one transaction: a failure leaves the old list.
    void SetLogisticCompanyInfo(const std::vector<LogisticsCompanyRecord>& companies);
    void GetLogisticCompanyInfo(std::vector<LogisticsCompanyRecord>& companies);
    // The time stored under the name; the empty text when there is none.
    void GetLastUpdateTime(const QString& updateName, QString& time);
    void SetLastUpdateTime(const QString& updateName, const QString& time);
    void UpdateItemShortName(const QString& shortName, int64_t numid);
    // Adds (or replaces) the short-name row of an item number, without a short name.
    void InsertNumid(int64_t numid);
    // True when the item number has no short-name row yet.
    bool GetNumid(int64_t numid);

    // ---- queries ----

    // The trade list's search: the trades of a list kind (0 to be shipped, 1 shipped, 2 finished, 3
    // finished and rated) whose details are downloaded and whose pay time is after `payTimeLimit` (or
    // empty), matching the keyword in buyer, receiver or goods titles, sorted by the expressions
    // (each from TradeListSortExpressions()), every one of them in the given direction. Appends their row
    // ids. Another kind appends nothing.
    void GetTradesRowIds(const QString& keyword, int32_t listKind, const QString& payTimeLimit,
                         const QStringList& sortExpressions, bool ascending, std::vector<int64_t>& rowIds);
    // Appends the row id of every trade.
    void GetAllTradeRowIds(std::vector<int64_t>& rowIds);
    // One entry per given row id, in the given order (a fresh entry for a row id without a trade).
    // The list rows are appended; the other lists are emptied first.
    void GetTMListHeaders(const std::vector<int64_t>& rowIds, std::vector<STradeListRow>& rows);
    void GetTradesDetails(const std::vector<int64_t>& rowIds, std::vector<CTradeInfo>& trades);
    void GetDeliveryInformation(const std::vector<int64_t>& rowIds, std::vector<SDeliveryInfo>& deliveries);
    void GetTidByRowid(const std::vector<int64_t>& rowIds, QStringList& tids);
    // The tids of the trades whose details are still to be downloaded, and their number.
    void GetDownloadFullinfoFlag(QStringList& tids);
    int32_t GetTradesCountNeedDownload();
    // Among the given trades: those with virtual goods (shipping 4), and those paid on delivery or
    // resold ("cod", "distribution", "auto_delivery"). 0 for an empty list.
    int32_t GetVistualTradesCount(const std::vector<int64_t>& rowIds);
    int32_t GetCodTradesCount(const std::vector<int64_t>& rowIds);

private:
    // The connection of one thread with its statements kept for reuse.
    struct SThreadConnection {
        sqlite3xx::SQLite3Database Database;
        CStatementCache Statements;
        std::shared_ptr<const std::atomic<bool>> ThreadAlive;
    };

    SThreadConnection& ThreadConnection();
    std::unique_ptr<SThreadConnection> OpenThreadConnection();
    void CloseConnection(SThreadConnection& connection);
    void DropConnectionsOfEndedThreads();

    // Builds the schema of a new store on the connection to the file it is made in (database/NewStoreFile.h).
    void BuildDatabase(sqlite3xx::SQLite3Database& connection);
    void Upgrade();
    void TRadeDB4_3ToDB4_4();
    void TRadeDB4_6ToDB4_7();
    void TRadeDB4_7ToDB4_8();
    void TRadeDB4_8ToDB4_9();
    void TRadeDB4_9ToDB5_0();
    void RunUpgradeStep(size_t step);
    // The statements of a build or upgrade in one transaction; a failing statement is logged and skipped.
    void RunSchemaStatements(sqlite3xx::SQLite3Database& connection, const QString& logFormat,
                             const std::vector<QString>& statements);

    enum class EStoreKind { Insert, UpdateExceptModified, UpdateLogistics };
    int32_t StoreTrade(const CTradeInfo& trade, EStoreKind kind);
    // Deletes the trades whose tids `select` gives, then their order lines, in one transaction.
    int32_t DeleteTradesWithOrders(const QString& select, const QString& remove, const QString& parameter,
                                   const QString& value);

    std::map<uint32_t, std::unique_ptr<SThreadConnection>> m_connections;
    QString m_path;
    QString m_nick;
    CCritSec m_lock;
};
