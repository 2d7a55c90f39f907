// The stores' one record-to-row mapping on a real file: binding only the declared parameters, reading by
// index with the columns found once, the read rules for other spellings and missing columns, the strict
// binders of chosen columns, and narrowing a table.

#include "database/RowMapping.h"

#include "common/XException.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/RaisedCode.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

using rowmap::CFieldTable;
using rowmap::EColumnMatch;
using rowmap::EMissingColumn;
using sqlite3xx::SQLite3Blob;
using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

// One member of every kind a table maps.
struct SSample {
    // The numbers start at values other than zero, so a field left alone can be told from one that
    // was read as 0 or zeroed.
    int32_t Number = -1;
    int64_t Big = -1;
    double Amount = -1.5;
    bool Flag = false;
    QString Text = QStringLiteral("unset");
    SQLite3Blob Bytes;
    // Has no entry in the table. It must still be 7 after each read, which shows that the mapping
    // touches declared fields only.
    int32_t Unmapped = 7;
};

// Returns the one static table by reference. Tests below compare its address to tell it from
// narrowed tables, so it must not be returned as a copy.
const CFieldTable<SSample>& SampleFields() {
    // The order here is the order of Names() and of VisitFields. The false on Flag and Bytes keeps
    // these two out of ColumnBinders(), while Bind and Read still handle them.
    static const CFieldTable<SSample> fields{
        {QStringLiteral("Number"), &SSample::Number}, {QStringLiteral("Big"), &SSample::Big},
        {QStringLiteral("Amount"), &SSample::Amount}, {QStringLiteral("Flag"), &SSample::Flag, false},
        {QStringLiteral("Text"), &SSample::Text},     {QStringLiteral("Bytes"), &SSample::Bytes, false}};
    return fields;
}

// Gives each n its own values, so a row or column mixed up with another is noticed. For n = 1:
// Number 11, Big 8589934593, Amount 2.25, Flag true, and the bytes 00 01 02 followed by the digit
// "1".
SSample FullSample(int n) {
    SSample s;
    s.Number = 10 + n;
    s.Big = 8589934592LL + n;  // above 32 bits
    // Multiples of 2.25 are exact in binary, so the tests can compare doubles for equality.
    s.Amount = 2.25 * n;
    s.Flag = n % 2 == 1;
    s.Text = QStringLiteral("样本 %1").arg(n);
    // The length is given because the data starts with a zero byte, where a constructor without a
    // length would stop.
    const QByteArray bytes = QByteArray("\x00\x01\x02", 3) + QByteArray::number(n);
    s.Bytes = SQLite3Blob(bytes.constData(), int32_t(bytes.size()), false);  // copied by the assignment
    return s;
}

// Compares the blobs by content, since the two sides hold different buffers, and includes Unmapped
// to catch a write outside the table.
void ExpectSame(const SSample& a, const SSample& b) {
    EXPECT_EQ(a.Number, b.Number);
    EXPECT_EQ(a.Big, b.Big);
    EXPECT_EQ(a.Amount, b.Amount);
    EXPECT_EQ(a.Flag, b.Flag);
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_EQ(a.Bytes.ToByteArray(), b.Bytes.ToByteArray());
    EXPECT_EQ(a.Unmapped, b.Unmapped);
}

// The parameters have the names of the table's fields, which is how Bind finds them.
const QString kInsert = QStringLiteral(
    "INSERT INTO Samples (Number, Big, Amount, Flag, Text, Bytes) VALUES (:Number, :Big, :Amount, "
    ":Flag, :Text, :Bytes)");

SQLite3Database NewSampleFile() {
    SQLite3Database db(test::NewTempFolder() + QStringLiteral("rows.db"));
    // No column has a NOT NULL or a key, so tests can insert partial rows and plain NULLs.
    db.Exec(
        QStringLiteral("CREATE TABLE Samples (Number INTEGER, Big INTEGER, Amount REAL, Flag INTEGER, Text TEXT, "
                       "Bytes BLOB)"));
    return db;
}

void Insert(const SQLite3Database& db, const SSample& sample) {
    SQLite3Statement insert = db.Prepare(kInsert);
    SampleFields().Bind(sample, insert);
    insert.Execute();
}

}  // namespace

TEST(RowMapping, EveryKindOfFieldComesBackThroughBindAndBothReads) {
    SQLite3Database db = NewSampleFile();
    for (int n = 1; n <= 3; ++n)
        Insert(db, FullSample(n));

    SQLite3Statement rows = db.Query(QStringLiteral("SELECT * FROM Samples ORDER BY Number"));
    // Starts with one stale record. The size of 3 afterwards shows that CollectRecords replaces
    // the contents rather than appending.
    std::vector<SSample> read{SSample()};
    rowmap::CollectRecords(SampleFields(), rows, read);
    // An ASSERT, because the loop below indexes the vector and must not run on a shorter one.
    ASSERT_EQ(read.size(), 3u);
    for (int n = 1; n <= 3; ++n)
        ExpectSame(read[size_t(n - 1)], FullSample(n));
    EXPECT_TRUE(read[0].Bytes.Owns());  // a copy that outlives the statement's row

    SSample one;
    // Number is 10 + n, so 12 is the record of n = 2.
    SampleFields().Read(one, db.Query(QStringLiteral("SELECT * FROM Samples WHERE Number = 12")));
    ExpectSame(one, FullSample(2));
    // Looks at the stored value itself: a true flag, here of n = 1, is the integer 1 in the file.
    EXPECT_EQ(db.Query(QStringLiteral("SELECT Flag FROM Samples WHERE Number = 11")).FieldAt(0).AsInt(), 1);
}

TEST(RowMapping, OnlyDeclaredParametersAreBoundAndTheOthersStayNull) {
    SQLite3Database db = NewSampleFile();
    // Names two of the six fields, in another order than the table. Bind must skip the other four
    // without raising, unlike BindRequired further down.
    SQLite3Statement insert = db.Prepare(QStringLiteral("INSERT INTO Samples (Text, Big) VALUES (:Text, :Big)"));
    SampleFields().Bind(FullSample(4), insert);
    insert.Execute();
    const SQLite3Statement row =
        db.Query(QStringLiteral("SELECT Text, Big, Number IS NULL, Amount IS NULL, Bytes IS NULL FROM Samples"));
    EXPECT_EQ(row.FieldAt(0).AsString(), FullSample(4).Text);
    EXPECT_EQ(row.FieldAt(1).AsInt64(), FullSample(4).Big);
    // Columns 2 to 4 are the IS NULL tests, so 1 means that the column was left NULL.
    for (int column = 2; column <= 4; ++column)
        EXPECT_EQ(row.FieldAt(column).AsInt(), 1) << column;

    // NULL columns read as 0, the empty text and the empty blob.
    SSample nulls = FullSample(5);
    // The record was filled just before, so each zero and empty value below comes from reading a
    // NULL and not from a default.
    db.Exec(QStringLiteral("DELETE FROM Samples; INSERT INTO Samples (Number) VALUES (NULL)"));
    SampleFields().Read(nulls, db.Query(QStringLiteral("SELECT * FROM Samples")));
    EXPECT_EQ(nulls.Number, 0);
    EXPECT_EQ(nulls.Big, 0);
    EXPECT_EQ(nulls.Amount, 0.0);
    EXPECT_FALSE(nulls.Flag);
    EXPECT_TRUE(nulls.Text.isEmpty());
    EXPECT_EQ(nulls.Bytes.Size(), 0);
}

TEST(RowMapping, OneStatementBoundByTurnsWithDifferentTablesBindsEachTablesOwnFields) {
    // A statement kept for many rows remembers where the parameters of the last table bound were; a
    // narrowed table, or another one, must not be bound by those places.
    SQLite3Database db = NewSampleFile();
    SQLite3Statement insert = db.Prepare(kInsert);
    const CFieldTable<SSample> textOnly = SampleFields().Pick({QStringLiteral("Text")});
    const CFieldTable<SSample> bigThenText = SampleFields().Pick({QStringLiteral("Big"), QStringLiteral("Text")});
    struct SBindCase {
        const CFieldTable<SSample>* table;
        int n;
    };
    // Switches from the whole table to a narrowed one and back, then binds one table twice in a
    // row, so places remembered from another table would show up as wrong or missing values. The n
    // also identifies the row.
    const SBindCase cases[] = {{&SampleFields(), 1}, {&textOnly, 2},    {&SampleFields(), 3},
                               {&bigThenText, 4},    {&bigThenText, 5}, {&textOnly, 6}};
    for (const SBindCase& c : cases) {
        c.table->Bind(FullSample(c.n), insert);
        insert.Execute();
        // As a kept statement is given back between two uses: reset, its values cleared.
        insert.Reset();
        // A reset alone keeps the bound values in SQLite. Without the clearing, a parameter that a
        // narrowed table leaves unbound would carry the previous row's value instead of NULL.
        sqlite3_clear_bindings(insert.get()->Statement());
    }
    // Ordering by rowid returns the rows in the order of the cases. Big appears twice, as a NULL
    // test in column 1 and as a value in column 5.
    SQLite3Statement rows = db.Query(QStringLiteral(
        "SELECT Text, Big IS NULL, Number IS NULL, Flag IS NULL, Bytes IS NULL, Big FROM Samples ORDER BY rowid"));
    for (const SBindCase& c : cases) {
        SCOPED_TRACE(c.n);
        ASSERT_FALSE(rows.IsEof());
        EXPECT_EQ(rows.FieldAt(0).AsString(), FullSample(c.n).Text);
        // Tables are told apart by address, not by content.
        const bool whole = c.table == &SampleFields();
        const bool withBig = whole || c.table == &bigThenText;
        EXPECT_EQ(rows.FieldAt(1).AsInt(), withBig ? 0 : 1);
        if (withBig) {
            EXPECT_EQ(rows.FieldAt(5).AsInt64(), FullSample(c.n).Big);
        }
        for (int column = 2; column <= 4; ++column)
            EXPECT_EQ(rows.FieldAt(column).AsInt(), whole ? 0 : 1) << column;
        rows.NextRow();
    }
    EXPECT_TRUE(rows.IsEof());
}

TEST(RowMapping, ARuleDecidesHowANameFindsItsColumnAndWhatAMissingColumnGives) {
    SQLite3Database db = NewSampleFile();
    Insert(db, FullSample(1));
    // NUMBER is spelled otherwise than the field, Text appears twice, Amount and Bytes are missing.
    const QString sql = QStringLiteral("SELECT Big, Number AS NUMBER, Flag, Text, 'second' AS Text FROM Samples");
    // Under Exact, NUMBER does not match the field Number, so it counts as missing: Keep leaves -1
    // and Zero gives 0. AnyCase finds it and reads 11. Amount has no column in any case, so it
    // depends on the second rule alone.
    const struct {
        EColumnMatch Match;
        EMissingColumn Missing;
        int32_t Number;
        double Amount;
    } cases[] = {
        {EColumnMatch::Exact, EMissingColumn::Keep, -1, -1.5},
        {EColumnMatch::Exact, EMissingColumn::Zero, 0, 0.0},
        {EColumnMatch::AnyCase, EMissingColumn::Keep, 11, -1.5},
        {EColumnMatch::AnyCase, EMissingColumn::Zero, 11, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Match) * 2 + int(c.Missing));
        SSample sample;
        SampleFields().Read(sample, db.Query(sql), {c.Match, c.Missing});
        EXPECT_EQ(sample.Number, c.Number);
        EXPECT_EQ(sample.Amount, c.Amount);
        EXPECT_EQ(sample.Big, FullSample(1).Big);
        EXPECT_EQ(sample.Text, FullSample(1).Text);  // of two same-named columns the first
        EXPECT_EQ(sample.Bytes.Size(), 0);
        EXPECT_EQ(sample.Unmapped, 7);
    }
    EXPECT_EQ(rowmap::FindColumn(db.Query(sql), QStringLiteral("number"), EColumnMatch::Exact), -1);
    // The index counts from 0, and NUMBER is the second column of the query. No match gives -1, as
    // does the statement without a query below.
    EXPECT_EQ(rowmap::FindColumn(db.Query(sql), QStringLiteral("number"), EColumnMatch::AnyCase), 1);
    EXPECT_EQ(rowmap::FindColumn(SQLite3Statement(), QStringLiteral("Big"), EColumnMatch::AnyCase), -1);

    // A single column by the same rules: 0 or the empty text without one.
    const SQLite3Statement row = db.Query(sql);
    // Without a match argument the spelling must agree exactly, so "number" does not find NUMBER.
    // The missing column then answers with defaults instead of raising.
    const rowmap::CColumn exact(row, QStringLiteral("number"));
    const rowmap::CColumn anyCase(row, QStringLiteral("number"), EColumnMatch::AnyCase);
    EXPECT_FALSE(exact.Exists());
    EXPECT_EQ(exact.Value<int32_t>(row), 0);
    EXPECT_TRUE(exact.Value<QString>(row).isNull());
    EXPECT_TRUE(anyCase.Exists());
    EXPECT_EQ(anyCase.Value<int32_t>(row), FullSample(1).Number);
    EXPECT_EQ(rowmap::CColumn(row, QStringLiteral("Big")).Value<int64_t>(row), FullSample(1).Big);
    EXPECT_EQ(rowmap::CColumn(row, QStringLiteral("Text")).Value<QString>(row), FullSample(1).Text);
}

TEST(RowMapping, AReaderFindsTheColumnsOnceAndReadsEachRowIntoAFreshRecord) {
    SQLite3Database db = NewSampleFile();
    for (int n = 1; n <= 3; ++n)
        Insert(db, FullSample(n));
    // Columns in another order than the table's; Text is NULL in the second row only.
    SQLite3Statement rows = db.Query(QStringLiteral(
        "SELECT CASE WHEN Number = 12 THEN NULL ELSE Text END AS Text, Amount, Number FROM Samples ORDER BY Number"));
    std::vector<SSample> read;
    // The callback runs while the statement still stands on the record's row, so other columns can
    // be read from it directly, as the first check does.
    rowmap::ForEachRecord(SampleFields(), rows, {}, [&](SSample& sample) {
        EXPECT_EQ(rows.FieldAt(2).AsInt(), sample.Number);
        read.push_back(sample);
    });
    ASSERT_EQ(read.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        const SSample& sample = read[size_t(n - 1)];
        EXPECT_EQ(sample.Number, FullSample(n).Number);
        EXPECT_EQ(sample.Amount, FullSample(n).Amount);
        // The NULL of the second row reads as empty text, and the third row has its own text
        // again.
        EXPECT_EQ(sample.Text, n == 2 ? QString() : FullSample(n).Text);
        EXPECT_EQ(sample.Big, SSample().Big);  // no column: the fresh record's value, not the last row's
    }
}

TEST(RowMapping, AStatementReadAgainKeepsItsColumnsPerTableAndMatchAndFindsThemAnewAfterASchemaChange) {
    // A statement kept for many calls remembers where the columns of the table last read were; another
    // table, another match, or a "*" that names other columns after a schema change must not read by
    // those places.
    SQLite3Database db = NewSampleFile();
    Insert(db, FullSample(1));
    SQLite3Statement all = db.Prepare(QStringLiteral("SELECT * FROM Samples"));
    // Exact finds neither name in the file and leaves the record at its defaults; AnyCase finds
    // both.
    const CFieldTable<SSample> lowerCase{{QStringLiteral("big"), &SSample::Big},
                                         {QStringLiteral("number"), &SSample::Number}};
    const SSample unread;
    const SSample full = FullSample(1);
    // Each call builds a new reader on the same prepared statement, so whatever carries over
    // between calls is kept with the statement. The reset at the end lets the next call execute it
    // again.
    const auto read = [&](const CFieldTable<SSample>& table, EColumnMatch match) {
        all.Execute();
        SSample sample;
        rowmap::CRowReader<SSample>(table, all, {match}).Read(all, sample);
        all.Reset();
        return sample;
    };
    struct SReadCase {
        const CFieldTable<SSample>* table;
        EColumnMatch match;
        bool found;  // the columns found, or every field kept
    };
    // Repeats one pairing first, then changes the table, the match, or both, and comes back.
    // Places kept from the case before would give a false hit or a false miss in the next one.
    const SReadCase cases[] = {
        {&SampleFields(), EColumnMatch::Exact, true}, {&SampleFields(), EColumnMatch::Exact, true},
        {&lowerCase, EColumnMatch::Exact, false},     {&lowerCase, EColumnMatch::AnyCase, true},
        {&lowerCase, EColumnMatch::Exact, false},     {&SampleFields(), EColumnMatch::AnyCase, true},
        {&SampleFields(), EColumnMatch::Exact, true},
    };
    for (const SReadCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        const SSample sample = read(*c.table, c.match);
        EXPECT_EQ(sample.Big, c.found ? full.Big : unread.Big);
        EXPECT_EQ(sample.Number, c.found ? full.Number : unread.Number);
        // Text belongs to the whole table only, so it stays at its default for the two-field table
        // even when that one finds its columns.
        EXPECT_EQ(sample.Text, c.found && c.table == &SampleFields() ? full.Text : unread.Text);
    }

    // Every column after Number moves one place to the left.
    db.Exec(QStringLiteral("ALTER TABLE Samples DROP COLUMN Number"));
    // Big is now column 0 instead of 1, Amount 1 instead of 2, and so on. Reading by the old
    // places would put one field's value into another. Number has no column any more and keeps its
    // default.
    const SSample afterDrop = read(SampleFields(), EColumnMatch::Exact);
    EXPECT_EQ(afterDrop.Number, unread.Number);
    EXPECT_EQ(afterDrop.Big, full.Big);
    EXPECT_EQ(afterDrop.Amount, full.Amount);
    EXPECT_EQ(afterDrop.Text, full.Text);
    EXPECT_EQ(afterDrop.Bytes.ToByteArray(), full.Bytes.ToByteArray());
    const SSample lowerAfterDrop = read(lowerCase, EColumnMatch::AnyCase);
    EXPECT_EQ(lowerAfterDrop.Big, full.Big);
    EXPECT_EQ(lowerAfterDrop.Number, unread.Number);
}

TEST(RowMapping, ColumnBindersAndStrictBindsRaiseForAParameterTheStatementLacks) {
    SQLite3Database db = NewSampleFile();
    const auto binders = SampleFields().ColumnBinders();
    QStringList names;
    for (const auto& [name, binder] : binders)
        names << name;
    // The binders come sorted by name, not in the table's order, and without Flag and Bytes, which
    // the table marks with false.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Amount"), QStringLiteral("Big"), QStringLiteral("Number"),
                                  QStringLiteral("Text")}));

    const SSample sample = FullSample(3);
    // Has the parameter :Text and no other, so each other binder must raise.
    SQLite3Statement update = db.Prepare(QStringLiteral("UPDATE Samples SET Text = :Text"));
    EXPECT_NO_THROW(binders.at(QStringLiteral("Text"))(update, sample));
    // The code follows the type of the field: 32-bit integer, 64-bit integer or double.
    const struct {
        const char16_t* Column;
        const char16_t* Code;
    } missing[] = {
        {u"Number", u"DBERR_BINDING_INT"}, {u"Big", u"DBERR_BINDING_INT64"}, {u"Amount", u"DBERR_BINDING_DOUBLE"}};
    for (const auto& m : missing) {
        EXPECT_EQ(test::RaisedCode([&] { binders.at(QString::fromUtf16(m.Column))(update, sample); }),
                  QString::fromUtf16(m.Code));
    }
    // Binding the whole table strictly fails already at Number, its first field, hence the integer
    // code. Bind would have skipped it.
    EXPECT_EQ(test::RaisedCode([&] { SampleFields().BindRequired(sample, update); }),
              QStringLiteral("DBERR_BINDING_INT"));

    // This statement declares all six parameters, so the strict binding succeeds and covers Flag
    // and Bytes as well.
    SQLite3Statement insert = db.Prepare(kInsert);
    SampleFields().BindRequired(sample, insert);
    insert.Execute();
    SSample read;
    SampleFields().Read(read, db.Query(QStringLiteral("SELECT * FROM Samples")));
    ExpectSame(read, sample);
}

TEST(RowMapping, ATableNamesCountsNarrowsAndVisitsItsFields) {
    EXPECT_EQ(SampleFields().Count(), 6);
    EXPECT_EQ(SampleFields().Names(),
              (QStringList{QStringLiteral("Number"), QStringLiteral("Big"), QStringLiteral("Amount"),
                           QStringLiteral("Flag"), QStringLiteral("Text"), QStringLiteral("Bytes")}));
    // Find goes by the exact spelling and answers with a null pointer when nothing matches.
    EXPECT_EQ(SampleFields().Find(QStringLiteral("text")), nullptr);
    ASSERT_NE(SampleFields().Find(QStringLiteral("Text")), nullptr);

    // Pick keeps the order of the request: Text comes first here, although Number precedes it in
    // the full table.
    const CFieldTable<SSample> picked = SampleFields().Pick({QStringLiteral("Text"), QStringLiteral("Number")});
    EXPECT_EQ(picked.Names(), (QStringList{QStringLiteral("Text"), QStringLiteral("Number")}));
    SQLite3Database db = NewSampleFile();
    Insert(db, FullSample(1));
    SSample read;
    picked.Read(read, db.Query(QStringLiteral("SELECT * FROM Samples")), {EColumnMatch::Exact, EMissingColumn::Zero});
    EXPECT_EQ(read.Number, FullSample(1).Number);
    EXPECT_EQ(read.Text, FullSample(1).Text);
    EXPECT_EQ(read.Big, SSample().Big);  // not picked: neither read nor zeroed

    QStringList visited;
    SSample changed;
    // The visitor gets each field by reference, so what it assigns changes the record itself.
    rowmap::VisitFields(SampleFields(), changed, [&](const QString& name, auto& value) {
        visited << name;
        // Decided at compile time for each field type, because the assignment of a name would not
        // compile for the blob.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, QString>)
            value = name;
    });
    EXPECT_EQ(visited, SampleFields().Names());
    EXPECT_EQ(changed.Text, QStringLiteral("Text"));
}
