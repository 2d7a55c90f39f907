// The goods table's indexes made once after the rows of a store filled from empty: they come back as they
// were defined, and no path commits the rows without them.

#include "database/DeferredGoodsIndexes.h"

#include "common/XException.h"
#include "support/GoodsTableIndexes.h"
#include "tests/database/StoreFixture.h"

#include <gtest/gtest.h>

#include <optional>

using sqlite3xx::SQLite3Database;

namespace {

int64_t DeferredIndexCount(const SQLite3Database& db, const QString& sql) { return db.Query(sql).FieldAt(0).AsInt64(); }

void InsertNumberedGoods(SQLite3Database& db, int first, int count) {
    for (int i = first; i < first + count; ++i)
        db.Exec(QStringLiteral("INSERT INTO Goods (ClientId, Title, Price, GoodsGroupId) VALUES "
                               "('%1', 'goods %1', %2, 'G%3')")
                    .arg(i)
                    .arg(i % 97)
                    .arg(i % 5));
}

class DeferredGoodsIndexes : public testing::Test {
protected:
    void SetUp() override {
        db = test::NewStoreDatabase(EDbStore::Goods);
        built = test::GoodsIndexDefinitions(db);
    }

    int64_t NamedIndexCount() {
        return DeferredIndexCount(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                                     "tbl_name = 'Goods' AND sql IS NOT NULL"));
    }

    SQLite3Database db;
    QStringList built;  // the indexes of a new store
};

TEST_F(DeferredGoodsIndexes, AnEmptyTableGetsEveryIndexBackAsItWasDefinedWithItsRowsInIt) {
    ASSERT_GT(built.size(), 20);
    db.BeginTransaction();
    {
        CDeferredGoodsIndexes indexes(db);
        EXPECT_TRUE(indexes.IsDeferring());
        EXPECT_EQ(NamedIndexCount(), 0);
        InsertNumberedGoods(db, 1, 300);
        indexes.Restore();
        EXPECT_FALSE(indexes.IsDeferring());
    }
    db.CommitTransaction();
    EXPECT_EQ(test::GoodsIndexDefinitions(db), built);
    EXPECT_EQ(db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
    // The indexes hold the rows: a search through one finds what the table holds.
    EXPECT_EQ(DeferredIndexCount(
                  db, QStringLiteral("SELECT count(*) FROM Goods INDEXED BY Goods_Price_Index WHERE Price = 5")),
              DeferredIndexCount(db, QStringLiteral("SELECT count(*) FROM Goods NOT INDEXED WHERE Price = 5")));
}

TEST_F(DeferredGoodsIndexes, NoCommitTakesTheRowsWithoutTheirIndexes) {
    // A commit before Restore is refused and undoes the transaction.
    db.BeginTransaction();
    {
        CDeferredGoodsIndexes indexes(db);
        InsertNumberedGoods(db, 1, 10);
        EXPECT_THROW(db.CommitTransaction(), CXException);
        EXPECT_FALSE(db.InTransaction());
    }
    EXPECT_EQ(test::GoodsIndexDefinitions(db), built);
    EXPECT_EQ(DeferredIndexCount(db, QStringLiteral("SELECT count(*) FROM Goods")), 0);

    // Leaving the scope without Restore undoes the transaction at once: a commit after it has nothing to
    // commit.
    db.BeginTransaction();
    {
        CDeferredGoodsIndexes indexes(db);
        InsertNumberedGoods(db, 1, 10);
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(test::GoodsIndexDefinitions(db), built);
    EXPECT_EQ(DeferredIndexCount(db, QStringLiteral("SELECT count(*) FROM Goods")), 0);

    // Once the scope is gone, the connection commits as before.
    db.BeginTransaction();
    InsertNumberedGoods(db, 1, 2);
    EXPECT_NO_THROW(db.CommitTransaction());
    EXPECT_EQ(DeferredIndexCount(db, QStringLiteral("SELECT count(*) FROM Goods")), 2);
}

TEST_F(DeferredGoodsIndexes, OnlyAnEmptyTableInAnOpenTransactionDefersAndOnlyPlainIndexesGo) {
    // Outside a transaction nothing is dropped.
    {
        CDeferredGoodsIndexes indexes(db);
        EXPECT_FALSE(indexes.IsDeferring());
    }
    EXPECT_EQ(test::GoodsIndexDefinitions(db), built);

    // A UNIQUE index and one whose name cannot be written into a statement as it stands stay; so does
    // the key's own index.
    db.Exec(QStringLiteral("CREATE UNIQUE INDEX Goods_Unique_SellerCode ON Goods (SellerCode)"));
    db.Exec(QStringLiteral("CREATE INDEX \"Goods odd;name\" ON Goods (City)"));
    db.BeginTransaction();
    {
        CDeferredGoodsIndexes indexes(db);
        ASSERT_TRUE(indexes.IsDeferring());
        EXPECT_EQ(test::GoodsIndexDefinitions(db),
                  (QStringList{QStringLiteral("Goods odd;name: CREATE INDEX \"Goods odd;name\" ON Goods (City)"),
                               QStringLiteral("Goods_Unique_SellerCode: CREATE UNIQUE INDEX Goods_Unique_SellerCode "
                                              "ON Goods (SellerCode)"),
                               QStringLiteral("sqlite_autoindex_Goods_1: -")}));
        indexes.Restore();
    }
    db.CommitTransaction();

    // A table that holds goods keeps its indexes.
    InsertNumberedGoods(db, 1, 1);
    const QStringList before = test::GoodsIndexDefinitions(db);
    db.BeginTransaction();
    {
        CDeferredGoodsIndexes indexes(db);
        EXPECT_FALSE(indexes.IsDeferring());
        EXPECT_EQ(test::GoodsIndexDefinitions(db), before);
    }
    db.CommitTransaction();
}

}  // namespace
