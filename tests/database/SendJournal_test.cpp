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

}  // namespace
