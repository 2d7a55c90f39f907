// A store operation's all-or-nothing scope: a transaction of its own, or a savepoint inside the caller's,
// with its verbs kept compiled on the connection and reused for every row of a batch.

#include "database/StoreTransaction.h"

#include "common/XException.h"
#include "dbcommon/DbFailureLog.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

#include <stdexcept>

using sqlite3xx::SQLite3Database;

namespace {

SQLite3Database StoreTransactionFile() {
    SQLite3Database db(test::NewTempFolder() + QStringLiteral("scopes.db"));
    db.Exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    return db;
}

int64_t StoreTransactionCount(const SQLite3Database& db) {
    return db.Query(QStringLiteral("SELECT COUNT(*) FROM t")).FieldAt(0).AsInt64();
}

// Inserts `value` twice inside a scope; `fail` raises between the two inserts.
void StoreTransactionRow(SQLite3Database& db, int value, bool fail) {
    CStoreTransaction scope(db);
    db.Exec(QStringLiteral("INSERT INTO t VALUES (%1)").arg(value));
    if (fail)
        throw std::runtime_error("row fails");
    db.Exec(QStringLiteral("INSERT INTO t VALUES (%1)").arg(value));
    scope.Commit();
}

}  // namespace

TEST(StoreTransaction, EachRowOfABatchIsUndoneWholeOrKept) {
    SQLite3Database db = StoreTransactionFile();
    db.BeginTransaction();
    for (int row = 0; row < 6; ++row) {
        try {
            StoreTransactionRow(db, row, row % 3 == 1);
        } catch (const std::runtime_error&) {
            // the failed row is undone; the batch goes on
        }
    }
    db.CommitTransaction();
    EXPECT_EQ(StoreTransactionCount(db), 8);
    EXPECT_EQ(sqlite3_get_autocommit(db.get()->Connection()), 1);  // nothing left open
    EXPECT_EQ(db.Query(QStringLiteral("SELECT COUNT(*) FROM t WHERE a % 3 = 1")).FieldAt(0).AsInt64(), 0);
    // The verbs stay compiled on the connection for the next row, each once.
    QStringList compiled;
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db.get()->Connection(), nullptr); statement;
         statement = sqlite3_next_stmt(db.get()->Connection(), statement))
        compiled << QString::fromUtf8(sqlite3_sql(statement));
    compiled.sort();
    EXPECT_EQ(compiled,
              QStringList({QStringLiteral("BEGIN TRANSACTION "), QStringLiteral("COMMIT TRANSACTION "),
                           QStringLiteral("RELEASE store_operation"), QStringLiteral("ROLLBACK TO store_operation"),
                           QStringLiteral("SAVEPOINT store_operation")}));
}

TEST(StoreTransaction, OutsideATransactionTheScopeIsItsOwnTransaction) {
    SQLite3Database db = StoreTransactionFile();
    EXPECT_THROW(StoreTransactionRow(db, 1, true), std::runtime_error);
    StoreTransactionRow(db, 2, false);
    EXPECT_EQ(StoreTransactionCount(db), 2);
}

TEST(StoreTransaction, AScopeOfItsOwnRefusesTheCallersTransactionAndLeavesItWhole) {
    SQLite3Database db = StoreTransactionFile();
    db.BeginTransaction();
    db.Exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_THROW(CStoreTransaction(db, CStoreTransaction::ENesting::Refuse), CXException);
    EXPECT_EQ(sqlite3_get_autocommit(db.get()->Connection()), 0);  // the caller's transaction is still open
    db.CommitTransaction();
    EXPECT_EQ(StoreTransactionCount(db), 1);

    // Outside a transaction it is one of its own: undone without Commit, kept with it.
    {
        CStoreTransaction scope(db, CStoreTransaction::ENesting::Refuse);
        db.Exec(QStringLiteral("INSERT INTO t VALUES (2)"));
    }
    {
        CStoreTransaction scope(db, CStoreTransaction::ENesting::Refuse);
        db.Exec(QStringLiteral("INSERT INTO t VALUES (3)"));
        scope.Commit();
    }
    EXPECT_EQ(StoreTransactionCount(db), 2);
}

TEST(StoreTransaction, WhenSQLiteEndsTheTransactionItselfTheScopeLeavesNothingOpenAndLetsTheFailurePass) {
    for (const auto nesting : {CStoreTransaction::ENesting::Savepoint, CStoreTransaction::ENesting::Refuse}) {
        SQLite3Database db = StoreTransactionFile();
        db.Exec(QStringLiteral(
            "CREATE TRIGGER EndIt BEFORE INSERT ON t WHEN new.a = 9 BEGIN SELECT RAISE(ROLLBACK, 'ended'); END"));
        EXPECT_THROW(
            {
                CStoreTransaction scope(db, nesting);
                db.Exec(QStringLiteral("INSERT INTO t VALUES (1)"));
                db.Exec(QStringLiteral("INSERT INTO t VALUES (9)"));
                scope.Commit();
            },
            CXException);
        EXPECT_EQ(StoreTransactionCount(db), 0);
        EXPECT_EQ(sqlite3_get_autocommit(db.get()->Connection()), 1);
    }
}

TEST(StoreTransaction, AnUndoOnPurposeUndoesTheScopeNowAndRaisesWhenItCannot) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "savepoint" : "transaction");
        SQLite3Database db = StoreTransactionFile();
        if (nested) {
            db.BeginTransaction();
            db.Exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        }
        {
            CStoreTransaction scope(db);
            db.Exec(QStringLiteral("INSERT INTO t VALUES (2)"));
            scope.Rollback();
            // Undone before the scope ends, and the caller's transaction (if any) stays open for more.
            EXPECT_EQ(StoreTransactionCount(db), nested ? 1 : 0);
            EXPECT_EQ(sqlite3_get_autocommit(db.get()->Connection()), nested ? 0 : 1);
        }
        if (nested)
            db.CommitTransaction();
        EXPECT_EQ(StoreTransactionCount(db), nested ? 1 : 0);
    }
    // A savepoint that SQLite already ended with the whole transaction cannot be undone: that is said.
    SQLite3Database db = StoreTransactionFile();
    db.Exec(
        QStringLiteral("CREATE TRIGGER lose BEFORE INSERT ON t WHEN NEW.a = 9 BEGIN SELECT RAISE(ROLLBACK, 'x'); END"));
    db.BeginTransaction();
    CStoreTransaction scope(db);
    EXPECT_THROW(db.Exec(QStringLiteral("INSERT INTO t VALUES (9)")), CXException);
    EXPECT_THROW(scope.Rollback(), CXException);
}

// A schema step passes over a statement the file cannot take, as the stores always did, and goes on in its
// transaction. A failure after which SQLite ended the transaction is raised instead: the statements after
// it would otherwise run one by one outside any transaction, and the COMMIT would fail with SQLite's "no
// transaction is active" in place of the failure that ended it.
TEST(StoreTransaction, ASchemaStepPassesOverAStatementTheFileCannotTakeButNeverAFailureThatEndedItsTransaction) {
    SQLite3Database db = StoreTransactionFile();
    db.Exec(QStringLiteral(
        "CREATE TRIGGER EndIt BEFORE INSERT ON t WHEN new.a = 9 BEGIN SELECT RAISE(ROLLBACK, 'ended'); END"));
    CDbFailureLog log(test::NewTempFolder() + QStringLiteral("dblog.log"), false);
    {
        CStoreTransaction step(db, CStoreTransaction::ENesting::Refuse);
        step.RunSchemaStatement(QStringLiteral("INSERT INTO t VALUES (1)"), log, QStringLiteral("skipped %s"));
        step.RunSchemaStatement(QStringLiteral("CREATE TABLE t (a INTEGER)"), log, QStringLiteral("skipped %s"));
        step.RunSchemaStatement(QStringLiteral("INSERT INTO t VALUES (2)"), log, QStringLiteral("skipped %s"));
        step.Commit();
    }
    EXPECT_EQ(StoreTransactionCount(db), 2);
    EXPECT_TRUE(QString::fromUtf8(test::ReadBytes(log.Path())).contains(QStringLiteral("skipped CREATE TABLE t")));

    QString raised;
    try {
        CStoreTransaction step(db, CStoreTransaction::ENesting::Refuse);
        step.RunSchemaStatement(QStringLiteral("INSERT INTO t VALUES (3)"), log, QStringLiteral("skipped %s"));
        step.RunSchemaStatement(QStringLiteral("INSERT INTO t VALUES (9)"), log, QStringLiteral("skipped %s"));
        step.RunSchemaStatement(QStringLiteral("INSERT INTO t VALUES (4)"), log, QStringLiteral("skipped %s"));
        step.Commit();
    } catch (const CXException& failure) {
        raised = failure.ExtraDesc;
    }
    EXPECT_EQ(raised, QStringLiteral("ended"));
    // Nothing of the step was written, not even the statement after the failure.
    EXPECT_EQ(StoreTransactionCount(db), 2);
    EXPECT_EQ(sqlite3_get_autocommit(db.get()->Connection()), 1);
}
