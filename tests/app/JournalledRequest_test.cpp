// A request's journal row written in the transaction of the reads that decided it: the row is durable
// when the request object exists, seen from another connection as a kill would leave the file, and a
// savepoint inside a caller's transaction (whose commit would come after the request) is refused.

#include "app/core/dataservice/JournalledRequest.h"

#include "database/StoreTransaction.h"
#include "tests/database/GoodsStoreFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

size_t RowsSeenFromAnotherConnection(const QString& operation) {
    sqlite3xx::SQLite3Database other = test::OpenStoreFile();
    return CSendJournal(other).Find(QStringLiteral("GOODS-1"), operation).size();
}

TEST(JournalledRequest, TheRowOfADecidingTransactionIsCommittedBeforeTheRequestAndASavepointIsRefused) {
    const std::unique_ptr<CUserDB> store = test::OpenStore();
    sqlite3xx::SQLite3Database connection = store->GetThreadConnection();
    CSendJournal journal = store->Journal();
    const QString add = QStringLiteral("item.add");
    {
        std::optional<CStoreTransaction> decided(std::in_place, connection, CStoreTransaction::ELock::Immediate);
        EXPECT_TRUE(journal.Find(QStringLiteral("GOODS-1"), add).empty());
        CJournalledRequest request(journal, QStringLiteral("GOODS-1"), add, QString(), decided);
        EXPECT_FALSE(decided.has_value());
        EXPECT_EQ(RowsSeenFromAnotherConnection(add), 1u);
        request.Close();
    }
    EXPECT_EQ(RowsSeenFromAnotherConnection(add), 0u);

    // Without a transaction the row commits on its own, as before.
    std::optional<CStoreTransaction> none;
    {
        CJournalledRequest request(journal, QStringLiteral("GOODS-1"), add, QString(), none);
        EXPECT_EQ(RowsSeenFromAnotherConnection(add), 1u);
        request.Close();
    }

    // In the caller's transaction the row would wait for a commit after the request: refused, nothing kept.
    const QString join = QStringLiteral("picture.join");
    {
        CStoreTransaction caller(connection, CStoreTransaction::ELock::Immediate);
        std::optional<CStoreTransaction> nested(std::in_place, connection, CStoreTransaction::ELock::Deferred);
        EXPECT_THROW(CJournalledRequest(journal, QStringLiteral("GOODS-1"), join, QString(), nested), std::logic_error);
    }
    EXPECT_EQ(RowsSeenFromAnotherConnection(join), 0u);
}

}  // namespace
