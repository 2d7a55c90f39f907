// The typed helpers the record mapping builds on: bind what the statement declares, read what the row
// has, leave everything else as it is.

#include "dbcommon/Sqlite3Binding.h"

#include "dbcommon/Sqlite3Database.h"

#include "DbTestSupport.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

using namespace sqlite3xx;
using dbtest::NewDbPath;
using dbtest::Raised;

namespace {

// Drives the field helpers with one record that has a field of each type they are tried on here.
// ForEachField hands a callable the statement plus a pair of column name and field pointer, so the
// same walk first fills an INSERT and then reads a row back. The other tests cover the stricter
// lookup by name, which raises for an unknown parameter, and the helpers that use the first
// parameter or column.
struct SRecord {
    int32_t Count = 0;
    bool Flag = false;
    int64_t Id = 0;
    double Price = 0;
    QString Nick;
    SQLite3Blob Props;
};

// Statement is a template parameter so that the walk takes both the mutable insert and the const
// row. Each name must match the parameter or column spelling, since it is the only link between
// field and SQL.
template <class Statement, class Record, class Apply>
void ForEachField(Statement& statement, Record& r, Apply apply) {
    apply(statement, std::make_pair(QStringLiteral("Count"), &r.Count));
    apply(statement, std::make_pair(QStringLiteral("Flag"), &r.Flag));
    apply(statement, std::make_pair(QStringLiteral("Id"), &r.Id));
    apply(statement, std::make_pair(QStringLiteral("Price"), &r.Price));
    apply(statement, std::make_pair(QStringLiteral("Nick"), &r.Nick));
    apply(statement, std::make_pair(QStringLiteral("Props"), &r.Props));
}

TEST(SQLite3BindingTest, RecordsBindTheParametersTheStatementDeclaresAndReadTheColumnsTheRowHas) {
    SQLite3Database db(NewDbPath());
    db.Exec(QStringLiteral("CREATE TABLE t(Count, Flag, Id, Price, Nick, Props)"));
    SRecord in;
    in.Count = 3;
    in.Flag = true;
    // 2^40 does not fit in 32 bits, so a helper that narrowed the value would fail the check
    // below.
    in.Id = 1LL << 40;
    in.Price = 9.5;
    in.Nick = QStringLiteral("卖家");
    // The false leaves the bytes with the literal: the blob only borrows them.
    in.Props.Attach("\x01\x02", 2, false);
    // The statement leaves out Price: that field is skipped, its column stays NULL.
    SQLite3Statement insert = db.Prepare(
        QStringLiteral("INSERT INTO t(Count, Flag, Id, Nick, Props) VALUES(:Count, :Flag, :Id, :Nick, :Props)"));
    ForEachField(insert, in, [](auto& s, const auto& f) {
        // The pair is rebuilt with a pointer to const, because binding only reads the field.
        BindParamIfPresent(s, std::make_pair(f.first, &std::as_const(*f.second)));
    });
    insert.Execute();

    SRecord out;
    // A value no default would give, so an untouched field can be told from one reset to 0.
    out.Price = -1;
    {
        const SQLite3Statement row = db.Query(QStringLiteral("SELECT Count, Flag, Id, Nick, Props FROM t"));
        // Flags are bound as 0 or 1 and read back as integers by their records.
        ForEachField(row, out, [](const auto& s, const auto& f) {
            // The test is made at compile time, so ReadColumnIfPresent is never instantiated for a
            // bool pointer.
            if constexpr (!std::is_same_v<decltype(f.second), bool*>)
                ReadColumnIfPresent(s, f);
        });
    }
    EXPECT_EQ(out.Count, 3);
    // The column has no declared type and so converts nothing: typeof shows what was really bound.
    EXPECT_TRUE(db.Query(QStringLiteral("SELECT Flag = 1 AND typeof(Flag) = 'integer' FROM t")).FieldAt(0).AsInt());
    EXPECT_EQ(out.Id, 1LL << 40);
    EXPECT_EQ(out.Price, -1);  // no such column: kept
    EXPECT_EQ(out.Nick, QStringLiteral("卖家"));
    // The blob was copied before the statement went.
    EXPECT_TRUE(out.Props.Owns());
    EXPECT_EQ(out.Props.ToByteArray(), QByteArray("\x01\x02"));
}

TEST(SQLite3BindingTest, BindingByNameRaisesForANameTheStatementLacks) {
    SQLite3Database db(NewDbPath());
    const SQLite3Statement statement = db.Prepare(QStringLiteral("SELECT :Nick"));
    const QString nick = QStringLiteral("a");
    BindParamByName(statement, std::make_pair(QStringLiteral("Nick"), &nick));
    const int64_t id = 5;
    // SQLite reports an unknown name as index 0, while parameters count from 1; binding there
    // gives 25, SQLITE_RANGE.
    const auto e = Raised([&] { BindParamByName(statement, std::make_pair(QStringLiteral("Id"), &id)); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_BINDING_INT64"));
    EXPECT_TRUE(e->Desc.endsWith(QStringLiteral("sqlite errcode: 25.")));
}

TEST(SQLite3BindingTest, FirstParameterAndFirstColumn) {
    SQLite3Database db(NewDbPath());
    SQLite3Statement statement = db.Prepare(QStringLiteral("SELECT ?1 * 2"));
    const int64_t value = 21;
    BindFirstParam(statement, std::make_pair(QString(), &value));
    statement.Execute();
    int32_t first = 0;
    ReadFirstColumn(statement, std::make_pair(QString(), &first));
    EXPECT_EQ(first, 42);

    // Blank text compiles to no statement, so there is no first column and the target keeps its
    // value.
    const SQLite3Statement none = db.Prepare(QStringLiteral("  "));
    QString text = QStringLiteral("kept");
    ReadFirstColumn(none, std::make_pair(QString(), &text));
    EXPECT_EQ(text, QStringLiteral("kept"));
}

}  // namespace
