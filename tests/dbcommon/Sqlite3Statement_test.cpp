// Statements: parameters by name and index, columns by name, the row walk, re-execution, and every
// failure a statement raises, with the texts the error report shows.

#include "dbcommon/Sqlite3Statement.h"

#include "dbcommon/Sqlite3Database.h"

#include "DbTestSupport.h"

#include <gtest/gtest.h>

#include <QList>

#include <functional>
#include <optional>

using namespace sqlite3xx;
using dbtest::ErrCodeText;
using dbtest::NewDbPath;
using dbtest::Raised;

namespace {

// Drives prepared statements against a real SQLite database and checks what comes back or is
// raised. Prepare leaves a statement waiting for Execute, while Query already stands on its first
// row. Values go in through parameter handles and come out through field handles, both of which
// depend on the statement still being there. Failures are caught by running a lambda through
// Raised, whose result tests false when nothing was thrown and otherwise carries the code, the
// description and SQLite's own message.
class SQLite3StatementTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each case, so tables and the sensitive-values
    // setting of this connection do not carry over into the next case.
    SQLite3Database db{NewDbPath()};

    // The temporary statement lives to the end of the whole expression, which AsInt64 needs: a
    // field whose statement is gone reads 0.
    int64_t Count(const QString& sql) { return db.Query(sql).FieldAt(0).AsInt64(); }
};

TEST_F(SQLite3StatementTest, ParameterNamesGetTheirPrefix) {
    // SQLite counts the prefix as part of a parameter's name, so :Nick and $Nick are two
    // parameters, numbered 1 and 2 in order of appearance.
    const SQLite3Statement statement = db.Prepare(QStringLiteral("SELECT :Nick, $Nick, :名"));
    EXPECT_EQ(statement.GetParamCount(), 3);
    struct {
        QString asked;
        // SQLite numbers parameters from 1, which leaves 0 free to mean that the statement has no
        // such name.
        int32_t index;
        QString name;
    } const cases[] = {
        {QStringLiteral("Nick"), 1, QStringLiteral(":Nick")},  {QStringLiteral(":Nick"), 1, QStringLiteral(":Nick")},
        {QStringLiteral("$Nick"), 2, QStringLiteral("$Nick")}, {QStringLiteral("名"), 3, QStringLiteral(":名")},
        {QStringLiteral("nick"), 0, QStringLiteral("")},  // names match case-sensitively
        {QStringLiteral("Other"), 0, QStringLiteral("")},
    };
    // A bare name is looked up with ":" before it, so "Nick" finds index 1 and reaches $Nick only
    // when asked with its "$".
    for (const auto& c : cases) {
        const SQLite3Param param = statement.ParamByName(c.asked);
        EXPECT_EQ(param.GetIndex(), c.index) << c.asked.toStdString();
        EXPECT_EQ(param.GetName(), c.name) << c.asked.toStdString();
        // QString compares a null and an empty string as equal, so the comparison above would let
        // a null name through; this check does not.
        EXPECT_FALSE(param.GetName().isNull());
    }
}

TEST_F(SQLite3StatementTest, ParametersAreFoundInAnyOrderAgainAndAgain) {
    // The second :A shares index 1 with the first, so :名字 gets 6 although it is the seventh
    // placeholder.
    const SQLite3Statement statement = db.Prepare(QStringLiteral("SELECT :A, :Bb, :C, $D, :E, :A, :名字"));
    // Records bind their fields in their own order, which need not be the statement's; each lookup after
    // the first goes through the names already mapped.
    const struct {
        // The misses each have their own reason: "B" is only the start of :Bb, "D" exists only as
        // $D, ":" has no name after it, and "a" differs in case.
        QString asked;
        int32_t index;
    } cases[] = {
        {QStringLiteral("E"), 5},
        {QStringLiteral("A"), 1},
        {QStringLiteral("Bb"), 2},
        {QStringLiteral(":C"), 3},
        {QStringLiteral("C"), 3},
        {QStringLiteral("$D"), 4},
        {QStringLiteral(":名字"), 6},
        {QStringLiteral("B"), 0},
        {QStringLiteral("D"), 0},
        {QStringLiteral(":"), 0},
        {QString(), 0},
        {QStringLiteral("Bb"), 2},
        {QStringLiteral("E"), 5},
        {QStringLiteral(":A"), 1},
        {QStringLiteral("名字"), 6},
        {QStringLiteral("a"), 0},
    };
    // The second round asks everything again after the misses of the first, so a miss that
    // disturbed the mapped names would show up here.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases)
            EXPECT_EQ(statement.ParamByName(c.asked).GetIndex(), c.index) << c.asked.toStdString() << round;
    }
}

TEST_F(SQLite3StatementTest, ColumnsAreFoundByTheirExactNameAndTheFirstOfTwinNames) {
    SQLite3Statement statement = db.Query(QStringLiteral("SELECT 5 AS Count, 6 AS Twin, 7 AS Twin"));
    EXPECT_EQ(statement.FieldByName(QStringLiteral("Count")).AsInt64(), 5);
    // Twin names columns 1 and 2; the lower index wins, giving 6 and not 7.
    EXPECT_EQ(statement.FieldByName(QStringLiteral("Twin")).AsInt(), 6);
    // An unknown column gives an invalid field instead of an error. Its value reads 0, so only
    // IsValid or the index of -1 tells it from a stored zero.
    const SQLite3Field other = statement.FieldByName(QStringLiteral("count"));
    EXPECT_EQ(other.GetIndex(), -1);
    EXPECT_FALSE(other.IsValid());
    EXPECT_EQ(other.AsInt64(), 0);
    // Columns count from 0, unlike parameters, so 3 is one past the last of the three.
    EXPECT_FALSE(statement.FieldAt(3).IsValid());
    EXPECT_EQ(statement.FieldAt(3).AsString(), QString());
    EXPECT_EQ(statement.GetColumnCount(), 3);
}

TEST_F(SQLite3StatementTest, ColumnsOfAStatementUsedAgainAfterASchemaChangeAreReadAnew) {
    db.Exec(QStringLiteral("CREATE TABLE wide (a INTEGER); INSERT INTO wide VALUES (4)"));
    SQLite3Statement all = db.Prepare(QStringLiteral("SELECT * FROM wide"));
    all.Execute();
    EXPECT_EQ(all.FindColumnIndex(QStringLiteral("a")), 0);
    // This miss matters as much as the hit before it: if the statement went on using what it
    // learnt here, b would still be -1 after the table has changed.
    EXPECT_EQ(all.FindColumnIndex(QStringLiteral("b")), -1);
    const SQLite3Statement copy = all;  // copies share the statement and what it learnt of its columns
    EXPECT_EQ(copy.FieldByName(QStringLiteral("a")).AsInt(), 4);
    // Ends the run over the old columns. SQLite compiles a statement anew for a changed schema
    // when a run starts, not in the middle of one.
    all.Reset();
    db.Exec(QStringLiteral("ALTER TABLE wide ADD COLUMN b TEXT DEFAULT 'x'"));
    all.Execute();  // compiled anew: "*" now names both columns
    EXPECT_EQ(all.FindColumnIndex(QStringLiteral("b")), 1);
    // The row was inserted before b existed, so its value comes from the column's default.
    EXPECT_EQ(all.FieldByName(QStringLiteral("b")).AsString(), QStringLiteral("x"));
    // The copy was made before the change and was not executed itself, yet it has to see the new
    // column too.
    EXPECT_EQ(copy.FindColumnIndex(QStringLiteral("b")), 1);
}

TEST_F(SQLite3StatementTest, RowsAreWalkedUntilTheEndAndAnEmptyResultIsAtItsEndAtOnce) {
    db.Exec(
        QStringLiteral("CREATE TABLE t(a);INSERT INTO t VALUES(1);INSERT INTO t VALUES(2);INSERT INTO t VALUES(3)"));
    SQLite3Statement rows = db.Query(QStringLiteral("SELECT a FROM t ORDER BY a"));
    QList<int32_t> seen;
    // Query already stands on the first row, so each value is read before NextRow; stepping first
    // would lose the 1.
    for (; !rows.IsEof(); rows.NextRow())
        seen.append(rows.FieldByName(QStringLiteral("a")).AsInt());
    EXPECT_EQ(seen, QList<int32_t>({1, 2, 3}));
    // A bare sqlite3_step after the last row would start the query over, so NextRow has to stay
    // put once the end is reached.
    rows.NextRow();  // past the end: nothing
    EXPECT_TRUE(rows.IsEof());

    SQLite3Statement none = db.Query(QStringLiteral("SELECT a FROM t WHERE a > 3"));
    EXPECT_TRUE(none.IsEof());
    none.NextRow();
    EXPECT_TRUE(none.IsEof());

    // The table holds three rows, so the end reported here comes from the missing Execute and not
    // from an empty result.
    SQLite3Statement prepared = db.Prepare(QStringLiteral("SELECT a FROM t"));
    EXPECT_TRUE(prepared.IsEof());  // not executed yet
    prepared.NextRow();             // does nothing before Execute
    EXPECT_TRUE(prepared.IsEof());
}

TEST_F(SQLite3StatementTest, ExecutingTwiceRunsTwiceWithTheSameBindings) {
    db.Exec(QStringLiteral("CREATE TABLE t(a)"));
    SQLite3Statement insert = db.Prepare(QStringLiteral("INSERT INTO t VALUES(:A)"));
    insert.ParamByName(QStringLiteral("A")).BindInt(9);
    EXPECT_EQ(insert.Execute(), 1);
    // No Reset or new bind comes between the runs: SQLite keeps bindings when a statement is
    // reset, so the 9 goes in again.
    EXPECT_EQ(insert.Execute(), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM t WHERE a = 9")), 2);
}

TEST_F(SQLite3StatementTest, ValuesOfEveryTypeComeBackAsBound) {
    // The columns have no declared type, so SQLite keeps each value in the type it was bound with;
    // a TEXT column, for one, would turn the integers into text.
    db.Exec(QStringLiteral("CREATE TABLE t(i, l, d, s, e, n, b, z)"));
    SQLite3Statement insert = db.Prepare(QStringLiteral("INSERT INTO t VALUES(:i, :l, :d, :s, :e, :n, :b, NULL)"));
    // The length is given because the first byte is zero: taken as a C string, the data would be
    // empty. The three escaped bytes and the 12 characters after them make 15.
    const QByteArray bytes("\x00\x01\xFF zero inside", 15);
    insert.ParamByName(QStringLiteral("i")).BindInt(-2147483647 - 1);
    // This is 2^53 + 1, which a double cannot hold; a detour through one would bring back
    // 9007199254740992.
    insert.ParamByName(QStringLiteral("l")).BindInt64(9007199254740993LL);
    // 12.375 is exact in binary, so it can be compared for equality after the round trip.
    insert.ParamByName(QStringLiteral("d")).BindDouble(12.375);
    insert.ParamByName(QStringLiteral("s")).BindString(QStringLiteral("宝贝 😀 'quoted'"));
    insert.ParamByName(QStringLiteral("e")).BindString(QStringLiteral(""));
    insert.ParamByName(QStringLiteral("n")).BindString(QString());
    // :b is the seventh parameter; the NULL for column z is a literal and takes no index.
    insert.ParamAt(7).BindBlob(SQLite3Blob(bytes.constData(), int32_t(bytes.size())));
    insert.Execute();

    // Empty text and NULL both read as an empty QString, so typeof is what tells them apart.
    const SQLite3Statement row = db.Query(
        QStringLiteral("SELECT i, l, d, s, e, typeof(e) AS te, typeof(n) AS tn, b, z, typeof(z) AS tz FROM t"));
    EXPECT_EQ(row.FieldByName(QStringLiteral("i")).AsInt(), -2147483647 - 1);
    EXPECT_EQ(row.FieldByName(QStringLiteral("l")).AsInt64(), 9007199254740993LL);
    EXPECT_EQ(row.FieldByName(QStringLiteral("d")).AsDouble(), 12.375);
    EXPECT_EQ(row.FieldByName(QStringLiteral("s")).AsString(), QStringLiteral("宝贝 😀 'quoted'"));
    // The empty text, even a null QString, is stored as text, not as NULL.
    EXPECT_EQ(row.FieldByName(QStringLiteral("te")).AsString(), QStringLiteral("text"));
    EXPECT_EQ(row.FieldByName(QStringLiteral("tn")).AsString(), QStringLiteral("text"));
    EXPECT_EQ(row.FieldByName(QStringLiteral("b")).AsBlob().ToByteArray(), bytes);
    // The blob does not own its bytes. Column memory from SQLite lasts only until the statement
    // steps, is reset or is finalized, so such a blob must not be kept beyond its row.
    EXPECT_FALSE(row.FieldByName(QStringLiteral("b")).AsBlob().Owns());
    EXPECT_EQ(row.FieldByName(QStringLiteral("tz")).AsString(), QStringLiteral("null"));
    EXPECT_EQ(row.FieldByName(QStringLiteral("z")).AsString(), QString());
    const SQLite3Blob nullBlob = row.FieldByName(QStringLiteral("z")).AsBlob();
    EXPECT_EQ(nullBlob.Data(), nullptr);
    EXPECT_EQ(nullBlob.Size(), 0);
}

TEST_F(SQLite3StatementTest, ParametersAndFieldsOfAStatementThatIsGoneDoNothing) {
    db.Exec(QStringLiteral("CREATE TABLE t(a)"));
    // The handles are declared outside the block so that they outlive both the statement and its
    // copy, which end together at the closing brace.
    std::optional<SQLite3Param> param;
    std::optional<SQLite3Field> field;
    {
        const SQLite3Statement statement = db.Query(QStringLiteral("SELECT 4 AS a, :A"));
        param = statement.ParamByName(QStringLiteral("A"));
        field = statement.FieldByName(QStringLiteral("a"));
        EXPECT_TRUE(field->IsValid());
        SQLite3Statement copy = statement;  // a copy keeps it alive
        EXPECT_EQ(field->AsInt(), 4);
    }
    // Binding through a handle whose statement is gone raises nothing, unlike binding through an
    // unknown name of a living one.
    param->BindInt(1);
    param->BindString(QStringLiteral("x"));
    EXPECT_FALSE(field->IsValid());
    // The same field read 4 inside the block; now it answers like a column that does not exist.
    EXPECT_EQ(field->AsInt(), 0);
    EXPECT_EQ(field->AsString(), QString());
    EXPECT_EQ(field->AsBlob().Data(), nullptr);
    EXPECT_EQ(param->GetName(), QStringLiteral(""));
}

// One bind through an unknown name (SQLITE_RANGE) for each value type.
struct BindFailure {
    const char* code;
    // Takes the handle by reference, so one table can hold a call to each of the differently typed
    // Bind methods.
    std::function<void(SQLite3Param&)> bind;
    QString shown;   // the description when values may be shown
    QString masked;  // the description for a statement with sensitive values
};

TEST_F(SQLite3StatementTest, ABindThroughAnUnknownNameRaisesItsTypesCode) {
    // The descriptions are compared whole. 8589934592 is 2^33, so a text cut to 32 bits would show
    // 0. A null string shows as [NULL], and a blob shows only its size, which is why its two texts
    // are alike.
    const BindFailure failures[] = {
        {"DBERR_BINDING_INT", [](SQLite3Param& p) { p.BindInt(-42); },
         QStringLiteral("Banding int failed. The parameters' index: 0, name: '', value: -42, sqlite errcode: 25."),
         QStringLiteral("Banding int failed. The parameters' index: 0, name: '', value: ***, sqlite errcode: 25.")},
        {"DBERR_BINDING_INT64", [](SQLite3Param& p) { p.BindInt64(8589934592LL); },
         QStringLiteral(
             "Banding int64 failed. The parameters' index: 0, name: '', value: 8589934592, sqlite errcode: 25."),
         QStringLiteral("Banding int64 failed. The parameters' index: 0, name: '', value: ***, sqlite errcode: 25.")},
        {"DBERR_BINDING_DOUBLE", [](SQLite3Param& p) { p.BindDouble(1.5); },
         QStringLiteral(
             "Banding double failed. The parameters' index: 0, name: '', value: 1.500000, sqlite errcode: 25."),
         QStringLiteral("Banding double failed. The parameters' index: 0, name: '', value: ***, sqlite errcode: 25.")},
        {"DBERR_BINDING_STRING",
         [](SQLite3Param& p) { p.BindString(QStringLiteral("e10adc3949ba59abbe56e057f20f883e")); },
         QStringLiteral("Banding string failed. The parameters' index: 0, name: '', value: "
                        "e10adc3949ba59abbe56e057f20f883e, sqlite errcode: 25."),
         QStringLiteral("Banding string failed. The parameters' index: 0, name: '', value: ***, sqlite errcode: 25.")},
        {"DBERR_BINDING_STRING", [](SQLite3Param& p) { p.BindString(QString()); },
         QStringLiteral(
             "Banding string failed. The parameters' index: 0, name: '', value: [NULL], sqlite errcode: 25."),
         QStringLiteral("Banding string failed. The parameters' index: 0, name: '', value: ***, sqlite errcode: 25.")},
        {"DBERR_BINDING_BLOB", [](SQLite3Param& p) { p.BindBlob(SQLite3Blob("abc", 3)); },
         QStringLiteral("Banding blob failed. The parameters' index: 0, name: '', blob size: 3, sqlite errcode: 25."),
         QStringLiteral("Banding blob failed. The parameters' index: 0, name: '', blob size: 3, sqlite errcode: 25.")},
    };
    for (const bool sensitive : {false, true}) {
        // Set before Prepare, because the statement takes the setting over from its connection, as
        // HasSensitiveValues confirms.
        db.SetSensitiveValues(sensitive);
        SQLite3Statement statement = db.Prepare(QStringLiteral("SELECT :Password"));
        EXPECT_EQ(statement.HasSensitiveValues(), sensitive);
        for (const BindFailure& failure : failures) {
            // The statement has only :Password, so this name yields index 0, which SQLite refuses
            // with code 25. The one statement serves the whole table, as a refused bind leaves it
            // usable.
            SQLite3Param param = statement.ParamByName(QStringLiteral("Pasword"));
            const auto e = Raised([&] { failure.bind(param); });
            ASSERT_TRUE(e) << failure.code;
            EXPECT_EQ(e->Code, QString::fromLatin1(failure.code));
            EXPECT_EQ(e->Desc, sensitive ? failure.masked : failure.shown);
            // SQLite's own message for the code holds no bound value, so it is the same whether or
            // not values are masked.
            EXPECT_EQ(e->ExtraDesc, QStringLiteral("column index out of range"));
        }
    }
}

TEST_F(SQLite3StatementTest, AStatementMarkedSensitiveMasksAlsoWhenItsConnectionIsNot) {
    SQLite3Statement statement = db.Prepare(QStringLiteral("SELECT :Password"));
    statement.SetSensitiveValues(true);
    // The statement has a single parameter, so index 2 is out of range and the bind fails with the
    // value in hand.
    const auto e = Raised([&] { statement.ParamAt(2).BindString(QStringLiteral("hunter2")); });
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->Desc.contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(e->Desc.contains(QStringLiteral("index: 2, name: '', value: ***,")));
}

TEST_F(SQLite3StatementTest, AFailedExecuteRaisesAndTheStatementCanBeUsedAgain) {
    db.Exec(QStringLiteral("CREATE TABLE t(a UNIQUE)"));
    SQLite3Statement insert = db.Prepare(QStringLiteral("INSERT INTO t VALUES(:A)"));
    insert.ParamByName(QStringLiteral("A")).BindInt(1);
    insert.Execute();
    const auto e = Raised([&] { insert.Execute(); });  // the same value again
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATASET_EXECUTING"));
    // 19 is SQLITE_CONSTRAINT.
    EXPECT_EQ(e->Desc, QStringLiteral("Dataset executing failed. sqlite errcode: 19."));
    EXPECT_EQ(e->ExtraDesc, QStringLiteral("UNIQUE constraint failed: t.a"));

    // Resetting after the failure, binding the next value and executing go on without a second failure.
    insert.Reset();
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the Reset has
    // to come before this.
    insert.ParamByName(QStringLiteral("A")).BindInt(2);
    insert.Execute();
    // Execute after a failure resets first: running it again fails only for its own reason.
    const auto again = Raised([&] { insert.Execute(); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Code, QStringLiteral("DBERR_DATASET_EXECUTING"));
    // sqlite3_reset repeats the error of the step before it. Execute has already raised that one,
    // so this Reset must stay quiet.
    insert.Reset();
    insert.ParamByName(QStringLiteral("A")).BindInt(3);
    insert.Execute();
    // The inner ORDER BY fixes the order of the joined text. Each value appears once: the two
    // failed runs left no row behind.
    EXPECT_EQ(
        db.Query(QStringLiteral("SELECT group_concat(a) FROM (SELECT a FROM t ORDER BY a)")).FieldAt(0).AsString(),
        QStringLiteral("1,2,3"));
}

TEST_F(SQLite3StatementTest, AFailureOnALaterRowRaisesFromNextRow) {
    // The rows are computed one at a time. The first gives 1; on the second, abs of the smallest
    // 64-bit integer has no 64-bit result and SQLite fails the step.
    SQLite3Statement rows =
        db.Query(QStringLiteral("WITH n(i) AS (VALUES(1) UNION ALL SELECT i + 1 FROM n WHERE i < 3) "
                                "SELECT CASE WHEN i = 2 THEN abs(-9223372036854775807 - 1) ELSE i END FROM n"));
    EXPECT_EQ(rows.FieldAt(0).AsInt(), 1);
    const auto e = Raised([&] { rows.NextRow(); });
    ASSERT_TRUE(e);
    // The same kind of step failure gets a code of its own here, so a report tells a broken row
    // walk from a failed Execute.
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATASET_NEXTROW"));
    EXPECT_EQ(e->Desc, QStringLiteral("Dataset moving next failed. sqlite errcode: 1."));
    EXPECT_EQ(e->ExtraDesc, QStringLiteral("integer overflow"));
}

TEST_F(SQLite3StatementTest, AResetThatFailsRaises) {
    db.Exec(QStringLiteral("CREATE TABLE t(a UNIQUE);INSERT INTO t VALUES(1)"));
    SQLite3Statement insert = db.Prepare(QStringLiteral("INSERT INTO t VALUES(1)"));
    // A step outside the statement's own calls: the failure the reset reports is news to the statement.
    EXPECT_EQ(sqlite3_step(insert.get()->Statement()), SQLITE_CONSTRAINT);
    // The reset returns the 19 of the step above. The statement has not raised it yet, so Reset
    // does, whereas after a failed Execute it keeps silent.
    const auto e = Raised([&] { insert.Reset(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATASET_RESETING"));
    EXPECT_EQ(e->Desc, QStringLiteral("Dateset reseting failed. sqlite errcode: 19."));
}

TEST_F(SQLite3StatementTest, ATextWithoutAStatementPreparesButCannotRun) {
    // SQLite compiles a text with nothing but a comment without error and hands back a null
    // statement, so both counts are 0 and lookups find nothing.
    SQLite3Statement nothing = db.Prepare(QStringLiteral("  -- only a comment"));
    EXPECT_EQ(nothing.GetColumnCount(), 0);
    EXPECT_EQ(nothing.GetParamCount(), 0);
    EXPECT_FALSE(nothing.FieldByName(QStringLiteral("a")).IsValid());
    const auto e = Raised([&] { nothing.Execute(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATASET_EXECUTING"));
    // 21 is SQLITE_MISUSE, SQLite's answer to stepping a null statement.
    EXPECT_TRUE(e->Desc.endsWith(ErrCodeText(21)));
}

}  // namespace
