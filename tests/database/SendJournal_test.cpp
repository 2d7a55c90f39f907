// The intent journal on real store files: rows kept across openings until closed (one by one, or all of
// a record's for an operation), found by record, operation and key; the table made when a store that
// lacks it (one an older program wrote) is opened, in the goods store and in the trade store alike.

#include "database/SendJournal.h"

#include "database/TradeDB.h"
#include "database/UserDB.h"
#include "tests/database/GoodsStoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct SStoreKind {
    const char* name;
    // Opens the store of the test member (anew each call) and gives a connection of the calling thread.
    std::function<std::shared_ptr<void>(sqlite3xx::SQLite3Database&)> open;
};

const SStoreKind kStores[] = {
    {"goods store",
     [](sqlite3xx::SQLite3Database& connection) {
         auto store = std::shared_ptr<CUserDB>(test::OpenStore());
         connection = store->GetThreadConnection();
         return std::shared_ptr<void>(store);
     }},
    {"trade store",
     [](sqlite3xx::SQLite3Database& connection) {
         auto store = std::make_shared<CTradeDB>(test::TestNick());
         connection = store->GetConnection();
         return std::shared_ptr<void>(store);
     }},
};

bool HasJournalTable(sqlite3xx::SQLite3Database& connection) {
    sqlite3xx::SQLite3Statement rows = connection.Query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('SendIntent', 'SendIntent_Record')"));
    int found = 0;
    for (; !rows.IsEof(); rows.NextRow())
        ++found;
    return found == 2;
}

TEST(SendJournal, RowsStayOpenAcrossOpeningsUntilClosedAndOlderStoresGainTheTable) {
    for (const SStoreKind& kind : kStores) {
        SCOPED_TRACE(kind.name);
        int64_t add = 0;
        int64_t join = 0;
        {
            sqlite3xx::SQLite3Database connection;
            const auto store = kind.open(connection);
            ASSERT_TRUE(HasJournalTable(connection));
            CSendJournal journal(connection);
            add = journal.Open(QStringLiteral("GOODS-1"), QStringLiteral("item.add"), QString(), 4102444800LL);
            join = journal.Open(QStringLiteral("GOODS-1"), QStringLiteral("picture.join"), QStringLiteral("0:2:"), 7);
            journal.Open(QStringLiteral("GOODS-2"), QStringLiteral("item.add"), QString(), 8);
            EXPECT_NE(add, join);
        }
        {
            // Opened again, as after a kill: every row is still there.
            sqlite3xx::SQLite3Database connection;
            const auto store = kind.open(connection);
            CSendJournal journal(connection);
            const std::vector<SSendIntent> adds = journal.Find(QStringLiteral("GOODS-1"), QStringLiteral("item.add"));
            ASSERT_EQ(adds.size(), 1u);
            EXPECT_EQ(adds[0].id, add);
            EXPECT_EQ(adds[0].started, 4102444800LL);
            EXPECT_EQ(
                journal.Find(QStringLiteral("GOODS-1"), QStringLiteral("picture.join"), QStringLiteral("0:2:")).size(),
                1u);
            EXPECT_TRUE(journal.Find(QStringLiteral("GOODS-1"), QStringLiteral("picture.join"), QStringLiteral("0:3:"))
                            .empty());
            EXPECT_EQ(journal.FindAll(QStringLiteral("item.add")).size(), 2u);
            journal.Close(add);
            journal.Close(add);  // gone already: nothing
            EXPECT_TRUE(journal.Find(QStringLiteral("GOODS-1"), QStringLiteral("item.add")).empty());
            EXPECT_EQ(journal.FindAll(QStringLiteral("item.add")).size(), 1u);

            // Closing all of a record's rows of one operation leaves its other operations and other records.
            const int64_t again = journal.Open(QStringLiteral("GOODS-1"), QStringLiteral("item.add"), QString(), 9);
            const int64_t third = journal.Open(QStringLiteral("GOODS-1"), QStringLiteral("item.add"), QString(), 10);
            EXPECT_GT(third, again);
            EXPECT_EQ(journal.Find(QStringLiteral("GOODS-1"), QStringLiteral("item.add")).size(), 2u);
            journal.CloseAll(QStringLiteral("GOODS-1"), QStringLiteral("item.add"));
            EXPECT_TRUE(journal.Find(QStringLiteral("GOODS-1"), QStringLiteral("item.add")).empty());
            EXPECT_EQ(journal.Find(QStringLiteral("GOODS-1"), QStringLiteral("picture.join")).size(), 1u);
            EXPECT_EQ(journal.Find(QStringLiteral("GOODS-2"), QStringLiteral("item.add")).size(), 1u);

            // A store an older program wrote has no journal.
            connection.Exec(QStringLiteral("DROP TABLE SendIntent"));
            EXPECT_FALSE(HasJournalTable(connection));
        }
        sqlite3xx::SQLite3Database connection;
        const auto store = kind.open(connection);
        EXPECT_TRUE(HasJournalTable(connection));
        EXPECT_TRUE(CSendJournal(connection).FindAll(QStringLiteral("picture.join")).empty());
    }
}

// An update's row keeps what it went over and what it sent across openings. A table an earlier program made
// (without those columns) gains them when the store opens, its rows then reading as holding neither, and a
// row an earlier program writes into it afterwards (naming only its own columns) holds neither too.
TEST(SendJournal, AnUpdatesBaseAndWhatItSentAreKeptAndAnOlderTableGainsThemWithItsRowsHoldingNeither) {
    for (const SStoreKind& kind : kStores) {
        SCOPED_TRACE(kind.name);
        {
            sqlite3xx::SQLite3Database connection;
            const auto store = kind.open(connection);
            CSendJournal journal(connection);
            journal.Open(QStringLiteral("GOODS-1"), QStringLiteral("item.update"), QStringLiteral("7"), 5,
                         SSentOver{QStringLiteral("2026-06-15 12:00:00"), QStringLiteral("{\"price\":\"9.90\"}")});
        }
        {
            sqlite3xx::SQLite3Database connection;
            const auto store = kind.open(connection);
            const std::vector<SSendIntent> rows =
                CSendJournal(connection).Find(QStringLiteral("GOODS-1"), QStringLiteral("item.update"));
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].base, QStringLiteral("2026-06-15 12:00:00"));
            EXPECT_EQ(rows[0].sent, QStringLiteral("{\"price\":\"9.90\"}"));
            // The table as an earlier program made it, with a row of its own.
            connection.Exec(QStringLiteral("DROP TABLE SendIntent"));
            connection.Exec(QStringLiteral(
                "CREATE TABLE SendIntent (Id INTEGER PRIMARY KEY, Record TEXT NOT NULL, Operation TEXT NOT NULL, "
                "OpKey TEXT NOT NULL DEFAULT '', Started INTEGER NOT NULL DEFAULT 0)"));
            connection.Exec(
                QStringLiteral("INSERT INTO SendIntent (Record, Operation, OpKey, Started) VALUES "
                               "('GOODS-2', 'item.update', '8', 6)"));
        }
        sqlite3xx::SQLite3Database connection;
        const auto store = kind.open(connection);
        connection.Exec(
            QStringLiteral("INSERT INTO SendIntent (Record, Operation, OpKey, Started) VALUES "
                           "('GOODS-2', 'item.update', '8', 7)"));
        CSendJournal journal(connection);
        const std::vector<SSendIntent> older = journal.Find(QStringLiteral("GOODS-2"), QStringLiteral("item.update"));
        ASSERT_EQ(older.size(), 2u);
        for (const SSendIntent& row : older) {
            EXPECT_EQ(row.base, QString());
            EXPECT_EQ(row.sent, QString());
        }
        EXPECT_EQ(older[0].started, 6);
    }
}

}  // namespace
