// Goods rows of the member's store: the record through every column and back, the update of chosen
// columns, group membership and ordering, shop-category filters, the search, the upload state, the
// records of uploaded content and the goods-group rows.

#include "database/UserDB.h"

#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/NewGoodsWriter.h"
#include "database/UserDBGoodsMapping.h"
#include "support/RaisedCode.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/database/RecordFieldsExpect.h"
#include "tests/database/StoreFixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <variant>

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

// Gives each test an open store and the ids of two of its special groups. Several tests count all
// goods rows, so they rely on starting without any.
class UserDBGoods : public testing::Test {
protected:
    // The group ids are asked of the store because the tests know only the numbers of the special
    // groups, not their ids.
    void SetUp() override {
        store = test::OpenStore();
        stock = store->GetSpecialGroupId(2);
        dustbin = store->GetSpecialGroupId(5);
    }

    // Takes the record by value, so a ClientId that InsertGoods makes does not reach the caller.
    // Tests that need the new id call InsertGoods themselves or read the row back. An empty group
    // stands for `stock`.
    int64_t Insert(SGoodsRecord record, const QString& group = QString()) {
        return store->InsertGoods(group.isEmpty() ? stock : group, record);
    }

    int64_t InsertTitled(const QString& title, const QString& group = QString()) {
        SGoodsRecord r;
        r.Title = title;
        return Insert(r, group);
    }

    // Reads the row from the store again at each call, so a check after a write sees what was
    // stored. at() throws instead of reading past the end when no record comes back.
    SGoodsRecord Read(int64_t rowId) {
        std::vector<SGoodsRecord> records;
        store->GetGoodsDetailsInfo({rowId}, records);
        return records.at(0);
    }

    // Held by pointer so that a test can close the store and open it again on the same data.
    std::unique_ptr<CUserDB> store;
    QString stock;
    QString dustbin;
};

// Every field the store keeps; the upload state is the store's own and the marketplace's flag is never
// stored.
void ExpectSameStoredFields(const SGoodsRecord& a, const SGoodsRecord& b) {
    // The fields come from the mapping, so a field added there is compared here without a change.
    // Tests that care about UploadStatus must check it separately.
    test::ExpectSameFields(GoodsFields(), a, b, {QStringLiteral("UploadStatus"), QStringLiteral("isViolate")});
}

TEST_F(UserDBGoods, ARecordComesBackThroughEveryColumn) {
    SGoodsRecord written = test::FullGoodsRecord();
    // An empty ClientId asks InsertGoods to make one. It is written back into the record together
    // with the group, which the two checks after the insert rely on.
    written.ClientId.clear();
    written.PaymentOption = 3;
    written.GoodsGroupPath = QStringLiteral("/old/path");
    written.isViolate = 1;
    const int64_t rowId = store->InsertGoods(stock, written);
    ASSERT_GT(rowId, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(written.ClientId).hasMatch());
    EXPECT_EQ(written.GoodsGroupId, stock);

    const SGoodsRecord read = Read(rowId);
    ExpectSameStoredFields(read, written);
    EXPECT_EQ(read.UploadStatus, 100);  // InsertGoods does not name it: the column default
    // Neither carried-over field nor the marketplace's flag is stored.
    EXPECT_EQ(read.PaymentOption, 0);
    EXPECT_TRUE(read.GoodsGroupPath.isEmpty());
    EXPECT_EQ(read.isViolate, 0);
    // A record reads 0 and an empty text for NULL as well as for stored values of that kind, so
    // only the raw columns prove that the insert left them out.
    SQLite3Statement raw = store->GetThreadConnection().Query(
        QStringLiteral("SELECT PaymentOption IS NULL, GoodsGroupPath IS NULL FROM Goods WHERE rowid = %1").arg(rowId));
    EXPECT_EQ(raw.FieldAt(0).AsInt(), 1);
    EXPECT_EQ(raw.FieldAt(1).AsInt(), 1);

    // UpdateAGoods rewrites everything but the ids, the group and the upload mark.
    SGoodsRecord changed = test::FullGoodsRecord(7);
    // UpdateAGoods finds its row by the ClientId, so the changed record must carry the stored one.
    changed.ClientId = written.ClientId;
    // The group, the sync status and both marketplace ids get values that differ from the row, so
    // that a statement that wrote them would show in the checks below.
    changed.GoodsGroupId = dustbin;
    changed.Title = QStringLiteral("改过的标题");
    changed.UploadStatus = 200;
    changed.SyncStatus = 0;
    changed.ServerId = QStringLiteral("other");
    changed.NumberId = 5;
    EXPECT_EQ(store->UpdateAGoods(changed), 1);
    const SGoodsRecord updated = Read(rowId);
    EXPECT_EQ(updated.Title, changed.Title);
    EXPECT_EQ(updated.Quantity, changed.Quantity);
    EXPECT_EQ(updated.CategoryId, changed.CategoryId);
    // The whole update takes the upload state from the record, whereas InsertGoods leaves it to
    // the column default.
    EXPECT_EQ(updated.UploadStatus, 200);
    EXPECT_EQ(updated.GoodsGroupId, stock);
    EXPECT_EQ(updated.ServerId, written.ServerId);
    EXPECT_EQ(updated.NumberId, written.NumberId);
    EXPECT_EQ(updated.SyncStatus, written.SyncStatus);
}

// A value of the same type that is not `value`.
template <class T>
void ChangeValue(T& value) {
    // The branches are chosen at compile time because adding 1 would not compile for a blob. Texts
    // and blobs grow at the end, flags flip, and the remaining types are numbers that go up by
    // one.
    if constexpr (std::is_same_v<T, QString>)
        value += QStringLiteral("改");
    else if constexpr (std::is_same_v<T, bool>)
        value = !value;
    else if constexpr (std::is_same_v<T, sqlite3xx::SQLite3Blob>) {
        const QByteArray bytes = value.ToByteArray() + QByteArray(1, '\x7f');
        value = sqlite3xx::SQLite3Blob(bytes.constData(), int32_t(bytes.size()));
    } else
        value += 1;
}

// The upload's read-back writes the item over a row it read whole: the row must read, field by field, as
// after UpdateAGoods of the item, while only the columns that change are written. A twin row that takes
// the whole update shows what that is; each case changes one field of the item (or none but its time), or
// holds the row out of step or with a failure text the item keeps.
TEST_F(UserDBGoods, AnUpdateOverTheStoredRowWritesOnlyWhatChangesAndLeavesTheRowAsTheWholeUpdate) {
    struct SCase {
        QString changed;  // the field the item holds otherwise; empty for none
        QString failure;
        int32_t uploadStatus = 100;
    };
    // Three cases without a changed field come first: a plain one, one whose failure text is the
    // same in row and item, and one whose row is marked 200. The loop then adds one case for each
    // mapped field.
    std::vector<SCase> cases{{}, {{}, QStringLiteral("图片未传完")}, {{}, {}, 200}};
    for (const rowmap::SField<SGoodsRecord>& field : GoodsFields().Fields()) {
        if (field.Name != QStringLiteral("ClientId"))  // it names the row
            cases.push_back({field.Name});
    }
    // What UpdateAGoods does not set: any value the item holds there leaves the row alone.
    const QStringList notSet{QStringLiteral("GoodsGroupId"), QStringLiteral("ServerId"), QStringLiteral("SyncStatus"),
                             QStringLiteral("NumberId"), QStringLiteral("isViolate")};
    const QString time = QStringLiteral("LastModifyTime");
    int seed = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE((c.changed + u' ' + c.failure + u' ' + QString::number(c.uploadStatus)).toStdString());
        // A new seed for each case gives its rows contents of their own.
        SGoodsRecord base = test::FullGoodsRecord(++seed);
        base.ClientId.clear();
        base.UploadFailedMsg = c.failure;
        // The stored time is empty and the item's is not, so the time differs in each case and has
        // to be among the written columns.
        base.LastModifyTime.clear();
        base.isViolate = 0;
        // Copied while the ClientId is still empty, so the twin gets an id of its own and
        // otherwise equal contents.
        SGoodsRecord twin = base;
        const int64_t rowId = store->InsertGoods(stock, base);
        const int64_t twinRowId = store->InsertGoods(stock, twin);
        // InsertGoods does not store the upload state, so both rows are set to the case's value
        // directly.
        store->GetThreadConnection().Exec(QStringLiteral("UPDATE Goods SET UploadStatus = %1 WHERE rowid IN (%2, %3)")
                                              .arg(c.uploadStatus)
                                              .arg(rowId)
                                              .arg(twinRowId));

        // Taken after the insert, so the item holds the ClientId and the group that the row was
        // given.
        SGoodsRecord item = base;
        item.UploadStatus = c.uploadStatus;
        item.LastModifyTime = QStringLiteral("2026-12-18 04:30:00");
        // The mapping keeps its member pointers in a variant, and the visit picks the ChangeValue
        // for the field's type. An empty name finds no field, and the item then differs by its
        // time alone.
        if (const rowmap::SField<SGoodsRecord>* field = GoodsFields().Find(c.changed))
            std::visit([&](auto member) { ChangeValue(item.*member); }, field->Member);
        // The method compares the item with this record, so it must be the row as the store reads
        // it and not the one that was inserted.
        SGoodsRecord stored;
        int64_t storedRowId = 0;
        ASSERT_TRUE(store->GetGoodsByClientId(base.ClientId, stored, storedRowId));
        ASSERT_EQ(storedRowId, rowId);
        const QStringList written = store->UpdateAGoodsOverStored(rowId, stored, item);
        // Only the key differs, so both updates are given the same values and the two rows can be
        // compared afterwards.
        SGoodsRecord twinItem = item;
        twinItem.ClientId = twin.ClientId;
        EXPECT_EQ(store->UpdateAGoods(twinItem), 1);

        // A changed LastModifyTime matches both halves of the condition but is listed once. For a
        // field in `notSet`, such as ServerId, the time alone remains.
        QStringList expected;  // in the mapping's order
        for (const QString& name : GoodsFields().Names()) {
            if (name == time || (name == c.changed && !notSet.contains(name)))
                expected << name;
        }
        EXPECT_EQ(written, expected);
        test::ExpectSameFields(GoodsFields(), Read(rowId), Read(twinRowId), {QStringLiteral("ClientId")});
    }
    // Nothing to change: nothing written.
    SGoodsRecord stored;
    int64_t storedRowId = 0;
    SGoodsRecord kept = test::FullGoodsRecord(99);
    kept.ClientId.clear();
    const int64_t keptRowId = store->InsertGoods(stock, kept);
    ASSERT_TRUE(store->GetGoodsByClientId(kept.ClientId, stored, storedRowId));
    // The same record on both sides has no difference, not even in the time, so the list of
    // written columns is empty.
    EXPECT_TRUE(store->UpdateAGoodsOverStored(keptRowId, stored, stored).isEmpty());
}

// The picture move's write-back: the description of one goods and nothing else, the upload state included,
// so that what changed in the store after the goods was read stays.
TEST_F(UserDBGoods, ADescriptionUpdateWritesOnlyThatGoodsDescription) {
    const int64_t firstRow = Insert(test::FullGoodsRecord(1));
    const int64_t secondRow = Insert(test::FullGoodsRecord(2));
    const SGoodsRecord second = Read(secondRow);
    // Changes the row behind the reader's back, as another writer would. A write-back of a whole
    // record read earlier would undo both values.
    store->GetThreadConnection().Exec(
        QStringLiteral("UPDATE Goods SET Title = '后来改的', UploadStatus = 200 WHERE rowid = %1").arg(firstRow));
    SGoodsRecord expected = Read(firstRow);

    const QString description = QStringLiteral("<p><img src=\"http://img.example/新.jpg\"></p>");
    EXPECT_EQ(store->UpdateGoodsDescription(expected.ClientId, description), 1);
    expected.Description = description;
    ExpectSameStoredFields(Read(firstRow), expected);
    // The comparison above leaves the upload state out, so it is checked by itself.
    EXPECT_EQ(Read(firstRow).UploadStatus, 200);
    ExpectSameStoredFields(Read(secondRow), second);
    // An unknown id is no error; the answer is the number of rows changed, here 0.
    EXPECT_EQ(store->UpdateGoodsDescription(QStringLiteral("NO-SUCH-GOODS"), description), 0);
}

// A list that shows and changes other columns reads its goods without their descriptions: every other field
// comes as the whole read gives it, and no writer of the store can put the empty description in place of the
// stored one, whichever way it writes.
TEST_F(UserDBGoods, AGoodsReadWithoutItsDescriptionGivesEveryOtherFieldAndNoWriterStoresItsDescription) {
    const int64_t rowId = Insert(test::FullGoodsRecord(3));
    const int64_t otherRow = Insert(test::FullGoodsRecord(4));
    std::vector<SGoodsRecord> whole;
    std::vector<SGoodsRecord> without;
    store->GetGoodsDetailsInfo({rowId, otherRow}, whole);
    store->GetGoodsDetailsInfo({rowId, otherRow}, without, EGoodsRead::WithoutDescription);
    ASSERT_EQ(without.size(), 2u);
    // Without a stored description the rest of the test would prove nothing.
    ASSERT_FALSE(whole[0].Description.isEmpty());
    for (size_t i = 0; i < whole.size(); ++i) {
        test::ExpectSameFields(GoodsFields(), without[i], whole[i], {QStringLiteral("Description")});
        EXPECT_TRUE(without[i].Description.isEmpty());
        // The flag tells a description that was not read from one that is empty. It is part of the
        // record and travels with its copies, which is how the writers below can refuse.
        EXPECT_TRUE(without[i].DescriptionLeftOut);
        EXPECT_FALSE(whole[i].DescriptionLeftOut);
    }

    // Changed as a batch edit would change it, and copied as its working goods are.
    SGoodsRecord edited = without[0];
    edited.Title = QStringLiteral("改过");
    // Giving the record a new description does not lift the flag, so the writers have to refuse
    // this text too.
    edited.Description = QStringLiteral("<p>另写的描述</p>");
    std::vector<int64_t> rows{rowId};
    // One entry for each way of writing a description. The name goes into the failure messages.
    const std::vector<std::pair<const char*, std::function<void()>>> writers = {
        {"update of chosen columns naming the description",
         [&] {
             store->UpdateGoodsFields(rows, {edited}, {QStringLiteral("Title"), QStringLiteral("Description")});
         }},
        {"whole update", [&] { store->UpdateAGoods(edited); }},
        {"new goods",
         [&] {
             SGoodsRecord copy = edited;
             // The id is cleared so that the refusal comes from the flag and not from a ClientId
             // that exists already.
             copy.ClientId.clear();
             store->InsertGoods(stock, copy);
         }},
        {"bulk writer",
         [&] {
             CNewGoodsWriter writer(*store);
             SGoodsRecord copy = edited;
             copy.ClientId.clear();
             writer.StoreNewGoods(stock, copy);
         }},
    };
    for (const auto& [name, write] : writers) {
        EXPECT_EQ(test::RaisedCode(write), QStringLiteral("DBERR_DATABASE_EXECUTING")) << name;
        // Checked after each writer, so that a refusal that comes too late is reported under the
        // right name.
        test::ExpectSameFields(GoodsFields(), Read(rowId), whole[0], {}, QString::fromUtf8(name));
    }
    // The two rows from the start: neither of the refused inserts left one behind.
    EXPECT_EQ(store->GetThreadConnection().Query(QStringLiteral("SELECT count(*) FROM Goods")).FieldAt(0).AsInt64(), 2);

    // The columns it was read for are written as before, and the description stays as stored.
    store->UpdateGoodsFields(rows, {edited}, {QStringLiteral("Title")});
    EXPECT_EQ(Read(rowId).Title, QStringLiteral("改过"));
    EXPECT_EQ(Read(rowId).Description, whole[0].Description);
}

TEST_F(UserDBGoods, AGoodsIsFoundByItsClientIdWithEveryColumnAndItsRowId) {
    SGoodsRecord first = test::FullGoodsRecord(1);
    first.ClientId.clear();
    const int64_t firstRow = store->InsertGoods(stock, first);
    SGoodsRecord second = test::FullGoodsRecord(2);
    second.ClientId.clear();
    const int64_t secondRow = store->InsertGoods(stock, second);

    // The pairs are made after the inserts, so both records already carry the ids that InsertGoods
    // gave them.
    for (const auto& [written, rowId] : {std::pair{first, firstRow}, std::pair{second, secondRow}}) {
        SGoodsRecord found = test::FullGoodsRecord(9);  // what the reader held before is not kept
        int64_t foundRow = 0;
        ASSERT_TRUE(store->GetGoodsByClientId(written.ClientId, found, foundRow));
        EXPECT_EQ(foundRow, rowId);
        ExpectSameStoredFields(found, Read(rowId));
    }
    SGoodsRecord none;
    int64_t noRow = -7;
    // The ids are made with capital letters and matched exactly, so the lower-case form finds
    // nothing. Nor does an empty id match some row.
    EXPECT_FALSE(store->GetGoodsByClientId(first.ClientId.toLower(), none, noRow));
    EXPECT_FALSE(store->GetGoodsByClientId(QString(), none, noRow));
    // When nothing is found, the row id given by the caller is left as it was.
    EXPECT_EQ(noRow, -7);
}

TEST_F(UserDBGoods, EmptyAndNullColumnsReadAsEmptyValues) {
    SGoodsRecord empty;
    empty.ClientId = QStringLiteral("E");
    const int64_t emptyRow = Insert(empty);
    // Names just two columns, so the others hold NULL or their defaults. The row before it was
    // written through the store with empty values, and both must read alike.
    store->GetThreadConnection().Exec(
        QStringLiteral("INSERT INTO Goods (ClientId, GoodsGroupId) VALUES ('N', '%1')").arg(stock));
    const int64_t nullRow = store->GetThreadConnection()
                                .Query(QStringLiteral("SELECT rowid FROM Goods WHERE ClientId = 'N'"))
                                .FieldAt(0)
                                .AsInt64();
    for (const int64_t rowId : {emptyRow, nullRow}) {
        SGoodsRecord read = Read(rowId);
        SGoodsRecord expected;
        expected.ClientId = read.ClientId;
        expected.GoodsGroupId = stock;
        ExpectSameStoredFields(read, expected);
        EXPECT_EQ(read.Properties.Size(), 0);
    }
}

TEST_F(UserDBGoods, GeneralInfoKeepsTheOrderGivenAndLeavesTheHeavyColumnsOut) {
    const int64_t first = Insert(test::FullGoodsRecord(1));
    const int64_t second = Insert(test::FullGoodsRecord(2));
    std::vector<SGoodsRecord> records;
    // The second id belongs to no row. Its place is kept by an empty record, so that records[i]
    // still answers the i-th id asked for.
    store->GetGoodsGeneralInfo({second, 999999, first}, records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Title, test::FullGoodsRecord(2).Title);
    EXPECT_TRUE(records[1].ClientId.isEmpty());
    EXPECT_EQ(records[2].Title, test::FullGoodsRecord(1).Title);
    // These fields are empty although the rows hold values for them; a record from this call must
    // not be used for a whole update.
    EXPECT_TRUE(records[0].Description.isEmpty());
    EXPECT_EQ(records[0].Properties.Size(), 0);
    EXPECT_EQ(records[0].NumberId, 0);
    EXPECT_TRUE(records[0].GoodsGroupId.isEmpty());
    EXPECT_EQ(records[0].SellerCode, test::FullGoodsRecord(2).SellerCode);

    // An empty list empties the result of the call before instead of leaving it.
    store->GetGoodsGeneralInfo({}, records);
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(store->CheckGoodsDetailsInfo({}, {test::FullGoodsRecord(1).CategoryId}));
    // One matching row is enough: the category belongs to the second goods only. The first goods
    // alone fails, and so does an empty list.
    EXPECT_TRUE(store->CheckGoodsDetailsInfo({first, second}, {test::FullGoodsRecord(2).CategoryId}));
    EXPECT_FALSE(store->CheckGoodsDetailsInfo({first}, {test::FullGoodsRecord(2).CategoryId}));
}

TEST_F(UserDBGoods, ChosenColumnsAreWrittenPerRowAndMarkTheRowChangedLocally) {
    const int64_t a = Insert(test::FullGoodsRecord(1));
    const int64_t b = Insert(test::FullGoodsRecord(2));
    std::vector<int64_t> rows{a, b};
    std::vector<SGoodsRecord> edits(2);
    edits[0].Title = QStringLiteral("甲");
    edits[1].Title = QStringLiteral("乙");
    // The prices are set but not named in the call, so the rows must keep their own.
    edits[0].Price = edits[1].Price = 1;
    EXPECT_EQ(store->UpdateGoodsFields(rows, edits, {QStringLiteral("Title")}), 0);
    EXPECT_EQ(Read(a).Title, QStringLiteral("甲"));
    EXPECT_EQ(Read(b).Title, QStringLiteral("乙"));
    for (const int64_t row : rows) {
        EXPECT_EQ(Read(row).UploadStatus, 200);
        EXPECT_DOUBLE_EQ(Read(row).Price, test::FullGoodsRecord().Price);
    }

    // Even when UploadStatus is one of the names, the row ends changed locally.
    edits[0].UploadStatus = 100;
    store->UpdateGoodsFields(rows, edits, {QStringLiteral("UploadStatus"), QStringLiteral("NumberId")});
    EXPECT_EQ(Read(a).UploadStatus, 200);
    // The edit record holds the default 0 for NumberId, and a named column is written even with
    // its default.
    EXPECT_EQ(Read(a).NumberId, 0);

    // No names: nothing is written.
    store->GetThreadConnection().Exec(QStringLiteral("UPDATE Goods SET UploadStatus = 100"));
    store->UpdateGoodsFields(rows, edits, {});
    // The direct UPDATE set the state back to 100, so a call that only marked the row without
    // writing a column would show here as 200.
    EXPECT_EQ(Read(a).UploadStatus, 100);
}

TEST_F(UserDBGoods, ChosenColumnsOfManyRowsAreWrittenAllOrNone) {
    std::vector<int64_t> rows;
    for (int seed = 1; seed <= 3; ++seed)
        rows.push_back(Insert(test::FullGoodsRecord(seed)));
    std::vector<SGoodsRecord> edits(3);
    // The titles become 改0, 改1 and 改2; the trigger below waits for the last one.
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i].Title = QStringLiteral("改%1").arg(i);
    // The store refuses the last row, after the first two were written.
    store->GetThreadConnection().Exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse_last BEFORE UPDATE ON Goods WHEN NEW.Title = '改2' BEGIN SELECT "
                       "RAISE(ABORT, 'no'); END"));
    // RAISE(ABORT) takes back only the statement that failed. That the first two rows return to
    // their old titles is therefore the work of the method's own transaction.
    EXPECT_FALSE(test::RaisedCode([&] { store->UpdateGoodsFields(rows, edits, {QStringLiteral("Title")}); }).isEmpty());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Read(rows[i]).Title, test::FullGoodsRecord(int(i) + 1).Title) << i;
        // The mark for a local change has to go back together with the columns.
        EXPECT_EQ(Read(rows[i]).UploadStatus, 100) << i;
    }
    store->GetThreadConnection().Exec(QStringLiteral("DROP TRIGGER refuse_last"));
    // The same call passes once the trigger is gone. It would fail here if the failed call had
    // left its transaction open, as SQLite does not nest them.
    store->UpdateGoodsFields(rows, edits, {QStringLiteral("Title")});
    EXPECT_EQ(Read(rows[2]).Title, QStringLiteral("改2"));
}

TEST_F(UserDBGoods, ColumnNamesWithoutASetterAreRefusedBeforeAnythingIsWritten) {
    const int64_t a = Insert(test::FullGoodsRecord(1));
    std::vector<int64_t> rows{a};
    std::vector<SGoodsRecord> edits(1);
    edits[0].Title = QStringLiteral("不应写入");
    // Column names become part of the statement text and cannot be bound, so only exact names with
    // a binder get through. A wrong letter case is refused just like a name that carries SQL.
    for (const QString& bad : {QStringLiteral("otherInfo"), QStringLiteral("title"),
                               QStringLiteral("Title=Title,UploadStatus"), QStringLiteral("Title; DROP TABLE Goods")}) {
        EXPECT_EQ(test::RaisedCode([&] {
                      // The valid name stands first, so the refusal must come from checking the
                      // whole list before the first write.
                      store->UpdateGoodsFields(rows, edits, {QStringLiteral("Title"), bad});
                  }),
                  QStringLiteral("DBERR_DATABASE_PREPARING"))
            << bad.toStdString();
    }
    EXPECT_EQ(Read(a).Title, test::FullGoodsRecord(1).Title);
    EXPECT_EQ(Read(a).UploadStatus, 100);
    // Fixes the number of columns that may be chosen; a binder added or removed has to be counted
    // here.
    EXPECT_EQ(GoodsColumnBinders().size(), 41u);
}

// A run that goes goods by goods calls the id-list writes with one row at a time, on a statement kept
// between calls: each call must reach its own row only, with the values of that call.
TEST_F(UserDBGoods, OneRowIdListCallsReachTheirOwnRowEachTime) {
    // Rows a and b take turns in the calls, while c is never named and shows whether a call
    // reaches too far.
    const int64_t a = InsertTitled(QStringLiteral("a"));
    const int64_t b = InsertTitled(QStringLiteral("b"));
    const int64_t c = InsertTitled(QStringLiteral("c"));
    // The second round uses the kept statement again with other values, so a binding left from the
    // first would show.
    for (int round = 0; round < 2; ++round) {
        for (const int64_t row : {a, b}) {
            const QString serverId = QStringLiteral("s%1-%2").arg(row).arg(round);
            // The number is different for each row and round: row 2 gets 20 in the first round and
            // 21 in the second.
            store->SetGoodsServerId({row}, serverId, row * 10 + round);
            store->SetGoodsSyncStatus({row}, 10 + round);
            EXPECT_EQ(Read(row).ServerId, serverId);
            EXPECT_EQ(Read(row).NumberId, row * 10 + round);
            EXPECT_EQ(Read(row).SyncStatus, 10 + round);
        }
    }
    EXPECT_TRUE(Read(c).ServerId.isEmpty());
    EXPECT_EQ(Read(c).NumberId, 0);

    store->MoveGoods({a}, dustbin);
    store->MoveGoods({b}, dustbin);
    std::vector<int64_t> existing;
    struct SCase {
        int64_t row;
        QString group;
        bool found;
    };
    // Row and group change between the cases, in both directions, so an answer left from the call
    // before is noticed. The last row does not exist.
    for (const SCase& k : {SCase{a, dustbin, true}, SCase{c, dustbin, false}, SCase{c, stock, true},
                           SCase{b, stock, false}, SCase{b, dustbin, true}, SCase{424242, dustbin, false}}) {
        store->GetExistingRowIds(k.group, {k.row}, existing);
        // One vector serves all cases, so a miss must also empty what the last hit put in.
        EXPECT_EQ(existing, k.found ? std::vector<int64_t>{k.row} : std::vector<int64_t>{}) << k.row;
    }
    // A list still goes as a list, beside the kept one-row statement.
    store->GetExistingRowIds(dustbin, {a, b, c}, existing);
    // Sorted because the test does not rely on the order in which the rows come back.
    std::sort(existing.begin(), existing.end());
    EXPECT_EQ(existing, (std::vector<int64_t>{a, b}));
}

TEST_F(UserDBGoods, GroupRowIdsFollowTheSortColumnAndMembershipChanges) {
    // Inserted as b, c, a, so the order by title and the order by rowid differ and each can be
    // told from the other.
    const int64_t b = InsertTitled(QStringLiteral("b"));
    const int64_t c = InsertTitled(QStringLiteral("c"));
    const int64_t a = InsertTitled(QStringLiteral("a"));
    // The title "0" sorts before the others and would come first if the group were ignored.
    const int64_t elsewhere = InsertTitled(QStringLiteral("0"), dustbin);
    std::vector<int64_t> ids;
    store->GetGoodsIndexesInGroup(stock, QStringLiteral("Title"), true, ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{a, b, c}));
    store->GetGoodsIndexesInGroup(stock, QStringLiteral("Title"), false, ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{c, b, a}));
    store->GetGoodsIndexesInGroup(stock, QStringLiteral("rowid"), true, ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{b, c, a}));
    // The sort column is also spliced into the text, so anything but a known column is refused
    // before it can run.
    EXPECT_EQ(test::RaisedCode(
                  [&] { store->GetGoodsIndexesInGroup(stock, QStringLiteral("Title; DELETE FROM Goods"), true, ids); }),
              QStringLiteral("DBERR_DATABASE_PREPARING"));

    SGoodsGroupRow group;
    // The count needs only the id of the group; the other fields stay empty.
    group.Id = stock;
    EXPECT_EQ(store->GetGoodsCountInGroup(group), 3);

    store->MoveGoods({b, c}, dustbin);
    store->GetGoodsIndexesInGroup(stock, QStringLiteral("Title"), true, ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{a}));
    std::vector<int64_t> existing;
    // Of the five ids, a is in the other group and 424242 does not exist; both drop out without an
    // error.
    store->GetExistingRowIds(dustbin, {a, b, c, elsewhere, 424242}, existing);
    std::sort(existing.begin(), existing.end());
    std::vector<int64_t> expected{b, c, elsewhere};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(existing, expected);

    std::map<int64_t, QString> titles;
    store->GetAllGoodsTitle(dustbin, titles);
    EXPECT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[b], QStringLiteral("b"));

    QString clientId, groupId;
    store->GetClientIdByRowId(b, clientId, groupId);
    EXPECT_EQ(groupId, dustbin);
    EXPECT_EQ(clientId, Read(b).ClientId);
    QString unchanged = QStringLiteral("keep");
    // For an unknown row the caller's text is left alone, so a caller must set it beforehand to
    // notice a miss.
    store->GetGoodsGroupIDByIndex(424242, unchanged);
    EXPECT_EQ(unchanged, QStringLiteral("keep"));
    store->GetGoodsGroupIDByIndex(a, unchanged);
    EXPECT_EQ(unchanged, stock);

    const QStringList deleted = store->DeleteGoods({b, 424242});
    // The answer holds the ClientIds of rows that were really deleted, so the unknown row adds
    // nothing. Of the four goods three remain.
    EXPECT_EQ(deleted, QStringList{clientId});
    EXPECT_EQ(test::CountRows(store->GetThreadConnection(), QStringLiteral("Goods")), 3);
    EXPECT_TRUE(store->DeleteGoods({}).isEmpty());
}

TEST_F(UserDBGoods, AShopCategoryMatchesOnlyWholeIds) {
    // The digits 12 also occur in ",123," and ",512,", which must not match. A list without its
    // outer commas, "12,34", still counts for its first id, so three rows are expected under 12.
    struct {
        const char* ids;
        bool underTwelve;
    } rows[] = {{",12,", true},  {",123,", false}, {",512,", false},          {",7,12,", true},
                {"12,34", true}, {"", false},      {",1234567890123,", false}};
    std::vector<int64_t> expected;
    for (const auto& row : rows) {
        SGoodsRecord r;
        r.ShopCategoryIds = QString::fromLatin1(row.ids);
        const int64_t id = Insert(r);
        if (row.underTwelve)
            expected.push_back(id);
    }
    std::vector<int64_t> ids;
    store->GetGoodsIndexesInGroupByShopCategory(stock, 12, QStringLiteral("rowid"), true, ids);
    EXPECT_EQ(ids, expected);
    // The count has to follow the same matching rule as the list of rows.
    EXPECT_EQ(store->GetGoodsCountMapOnlineGroup(stock, 12), int32_t(expected.size()));
    EXPECT_EQ(store->GetGoodsCountMapOnlineGroup(dustbin, 12), 0);

    // An id above 32 bits is written and matched in full.
    store->GetGoodsIndexesInGroupByShopCategory(stock, 1234567890123LL, QStringLiteral("rowid"), true, ids);
    EXPECT_EQ(ids.size(), 1u);
    // 1234567890 is the beginning of the stored id 1234567890123 and must not be taken for it.
    EXPECT_EQ(store->GetGoodsCountMapOnlineGroup(stock, 1234567890LL), 0);
}

TEST_F(UserDBGoods, SearchEscapesWildcardsAndMapsSellerCodePunctuation) {
    struct SRow {
        const char* title;
        const char16_t* sellerCode;
        int64_t category;
        int32_t uploadStatus;
    };
    // The titles come in pairs that only a wildcard would confuse: % would let "50%" match "500
    // off", and _ would let "a_b" match "axb".
    const SRow rows[] = {{"50% off", u"A，B", 1, 100},
                         {"500 off", u"AB", 2, 100},
                         {"a_b", u"x", 1, 300},
                         {"axb", u"y", 3, 100},
                         {"back\\slash", u"z", 3, 100}};
    std::vector<int64_t> ids;
    for (const SRow& row : rows) {
        SGoodsRecord r;
        r.Title = QString::fromLatin1(row.title);
        r.SellerCode = QString::fromUtf16(row.sellerCode);
        r.CategoryId = row.category;
        // The fifth row is the only one outside `stock`, for the searches limited to groups.
        ids.push_back(Insert(r, ids.size() == 4 ? dustbin : stock));
        // An insert cannot set the upload state, so the row marked 300 gets it through the call
        // that records an error.
        if (row.uploadStatus != 100)
            store->SetUploadErrorResult(ids.back(), QStringLiteral("x"));
    }
    // Sorted by row id, the hits can be compared with `ids`, which grew in insertion order.
    auto search = [&](const SGoodsRecord& criteria, const QStringList& groups) {
        std::vector<SGoodsQueryHit> hits;
        store->QueryGoods(criteria, groups, hits);
        std::vector<int64_t> found;
        for (const SGoodsQueryHit& hit : hits)
            found.push_back(hit.RowId);
        std::sort(found.begin(), found.end());
        return found;
    };
    SGoodsRecord c;
    // A default record sets no condition, and an empty list of groups means all groups.
    EXPECT_EQ(search(c, {}), ids);
    EXPECT_EQ(search(c, {dustbin}), (std::vector<int64_t>{ids[4]}));
    c.Title = QStringLiteral("50%");
    EXPECT_EQ(search(c, {}), (std::vector<int64_t>{ids[0]}));
    EXPECT_TRUE(store->BuildQueryGoodsText(c, {}).contains(QStringLiteral("ESCAPE")));
    c.Title = QStringLiteral("a_b");
    EXPECT_EQ(search(c, {}), (std::vector<int64_t>{ids[2]}));
    c.Title = QStringLiteral("back\\s");
    // Without % or _ in the title there is nothing to escape, and SQLite's LIKE then takes the
    // backslash as an ordinary character.
    EXPECT_FALSE(store->BuildQueryGoodsText(c, {}).contains(QStringLiteral("ESCAPE")));
    EXPECT_EQ(search(c, {stock, dustbin}), (std::vector<int64_t>{ids[4]}));
    EXPECT_TRUE(search(c, {stock}).empty());
    c = SGoodsRecord();
    // The plain comma finds the full-width one in "A，B" but does not match "AB", so a character
    // has to stand in its place.
    c.SellerCode = QStringLiteral("A,B");
    EXPECT_EQ(search(c, {}), (std::vector<int64_t>{ids[0]}));
    c = SGoodsRecord();
    c.CategoryId = 1;
    c.UploadStatus = 300;
    // Conditions are joined by AND: two goods have category 1, and only one of them has the state
    // 300.
    EXPECT_EQ(search(c, {stock}), (std::vector<int64_t>{ids[2]}));
    // A value never reaches the statement text.
    c = SGoodsRecord();
    c.Title = QStringLiteral("' OR 1=1 --");
    // The quotes are searched for as text. If they ended the literal, the OR would return every
    // row.
    EXPECT_TRUE(search(c, {QStringLiteral("') OR 1=1 --")}).empty());
}

TEST_F(UserDBGoods, UploadStateFollowsTheMarksAndResults) {
    const int64_t a = Insert(test::FullGoodsRecord(1));
    SGoodsRecord unmarked = test::FullGoodsRecord(2);
    // The full record comes with its upload mark set, so this one is cleared to give a row that is
    // not waiting.
    unmarked.SyncStatus = 0;
    const int64_t b = Insert(unmarked);
    std::vector<int64_t> ids;
    store->GetToUploadGoodsIndexes(ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{a}));
    store->SetGoodsSyncStatus({a, b}, 1);
    store->GetToUploadGoodsIndexes(ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{a, b}));

    store->SetGoodsUploadResult(a, true, QStringLiteral("进了上传组"));
    store->SetGoodsUploadResult(b, false, QStringLiteral("失败"));
    // Success gives 301 and failure 300.
    EXPECT_EQ(Read(a).UploadStatus, 301);
    EXPECT_EQ(Read(b).UploadStatus, 300);
    // Recording a result takes the goods off the upload list.
    EXPECT_EQ(Read(a).SyncStatus, 0);
    EXPECT_EQ(Read(b).UploadFailedMsg, QStringLiteral("失败"));
    store->SetGoodsSyncStatus({a}, 1);
    store->SetUploadErrorResult(a, QStringLiteral("只有消息"));
    EXPECT_EQ(Read(a).UploadStatus, 300);
    // SetUploadErrorResult stores the state and the message but leaves the mark, unlike
    // SetGoodsUploadResult, so the goods is still waiting to be uploaded.
    EXPECT_EQ(Read(a).SyncStatus, 1);
    store->ClearAllGoodsUploadFlags();
    store->GetToUploadGoodsIndexes(ids);
    EXPECT_TRUE(ids.empty());
}

// A goods whose add may have reached the marketplace keeps that mark whatever else is written to its row,
// and the store opened again still holds it: the next upload must look for the item before it adds.
TEST_F(UserDBGoods, APendingAddTimeStaysWithItsRowUntilCleared) {
    SGoodsRecord local = test::FullGoodsRecord(1);
    local.ServerId.clear();
    local.NumberId = 0;
    const int64_t pending = Insert(local);
    const int64_t other = Insert(test::FullGoodsRecord(2));
    // Zero stands for "no add pending" and is what a new row answers.
    EXPECT_EQ(store->GetPendingAddTime(pending), 0);
    const int64_t addStarted = 4102444800LL;  // beyond 32 bits of seconds
    // The value is above 2147483647, so a signed 32-bit binding or read would change it.
    store->SetPendingAddTime(pending, addStarted);

    // The editor's save, the upload marks and results leave it alone.
    SGoodsRecord edited = Read(pending);
    edited.Title = QStringLiteral("改过的标题");
    store->UpdateAGoods(edited);
    store->SetGoodsSyncStatus({pending}, 1);
    store->SetUploadErrorResult(pending, QStringLiteral("应答丢失"));

    // The old store is closed first; assigning the new one directly would open it while the old
    // one was still there.
    store.reset();
    store = test::OpenStore();
    EXPECT_EQ(store->GetPendingAddTime(pending), addStarted);
    EXPECT_EQ(store->GetPendingAddTime(other), 0);
    EXPECT_EQ(store->GetPendingAddTime(pending + other + 1000), 0);  // no such row
    store->SetPendingAddTime(pending, 0);
    EXPECT_EQ(store->GetPendingAddTime(pending), 0);
}

// A text of an id-list statement changed in the settings takes effect on its one-row form too, as soon as
// the settings are in force, and the built-in text again once they are gone.
TEST_F(UserDBGoods, TheOneRowFormOfAStatementFollowsTheSettingsInForce) {
    const int64_t row = Insert(test::FullGoodsRecord(1));
    // The settings are held once for the process, so what is put there concerns the already open
    // store too.
    CAutoLoadConfigIni<CDatabaseCfg>& holder = CAutoLoadConfigIni<CDatabaseCfg>::instance();
    const struct {
        QString text;  // empty: the built-in one
        int32_t stored;
    } steps[] = {
        {QString(), 5},
        {QStringLiteral("UPDATE GOODS SET SyncStatus=:SyncStatus + 1 WHERE rowid in (%s)"), 6},
        {QStringLiteral("UPDATE GOODS SET SyncStatus=:SyncStatus + 2 WHERE rowid in (%s)"), 7},
        {QString(), 5},
    };
    // Two changed texts follow each other, so a statement kept from the first would store 6 where
    // 7 is expected. The last step brings back the built-in text, which later tests in the process
    // then find.
    for (const auto& step : steps) {
        std::unique_ptr<CDatabaseCfg> cfg(CreateDatabaseCfg());  // the built-in texts
        if (!step.text.isEmpty())
            cfg->GoodsSqls.SetGoodsSyncStatus = step.text;
        // The holder takes over the object; release() keeps the unique_ptr from deleting it as
        // well.
        holder.Reset(cfg.release());
        store->SetGoodsSyncStatus({row}, 5);
        EXPECT_EQ(Read(row).SyncStatus, step.stored) << step.text.toStdString();
    }
}

// An upload's two writes: the ids of the item just added (its pending-add mark cleared with them), then
// the outcome, which keeps those ids. Neither touches another row.
TEST_F(UserDBGoods, AnAddedGoodsKeepsItsIdsThroughTheOutcomeOfItsUpload) {
    SGoodsRecord local = test::FullGoodsRecord(1);
    local.ServerId.clear();
    local.NumberId = 0;
    const int64_t added = Insert(local);
    const int64_t other = Insert(test::FullGoodsRecord(2));
    const SGoodsRecord otherBefore = Read(other);
    // The row starts as after an add whose answer was lost: a pending time and the error state
    // 300.
    store->SetPendingAddTime(added, 4102444800LL);
    store->SetUploadErrorResult(added, QStringLiteral("应答丢失"));

    store->SetAddedGoodsIds(added, QStringLiteral("S900"), 900);
    EXPECT_EQ(store->GetPendingAddTime(added), 0);
    SGoodsRecord stored = Read(added);
    EXPECT_EQ(stored.ServerId, QStringLiteral("S900"));
    EXPECT_EQ(stored.NumberId, 900);
    // Storing the ids clears the pending time but not the error state; only the outcome does that.
    EXPECT_EQ(stored.UploadStatus, 300);  // the outcome is not known yet

    store->SetGoodsUploaded(added, QStringLiteral("2026-01-02 03:04:05"));
    stored = Read(added);
    EXPECT_EQ(stored.ServerId, QStringLiteral("S900"));
    EXPECT_EQ(stored.NumberId, 900);
    EXPECT_EQ(stored.LastModifyTime, QStringLiteral("2026-01-02 03:04:05"));
    // Success is stored as 100, the state of a new row, and the old failure text goes with it.
    EXPECT_EQ(stored.UploadStatus, 100);
    EXPECT_TRUE(stored.UploadFailedMsg.isEmpty());

    const SGoodsRecord otherAfter = Read(other);
    EXPECT_EQ(otherAfter.ServerId, otherBefore.ServerId);
    EXPECT_EQ(otherAfter.NumberId, otherBefore.NumberId);
    EXPECT_EQ(otherAfter.UploadStatus, otherBefore.UploadStatus);
    EXPECT_EQ(otherAfter.LastModifyTime, otherBefore.LastModifyTime);
}

TEST_F(UserDBGoods, MarketplaceIdsFindTheRowsAgain) {
    // One goods in each of the groups that the selling and storage look-ups below read; the third
    // gets no marketplace ids at all.
    const int64_t online = Insert(test::FullGoodsRecord(1), store->GetSpecialGroupId(6));
    const int64_t stored = Insert(test::FullGoodsRecord(2), store->GetSpecialGroupId(7));
    SGoodsRecord local = test::FullGoodsRecord(3);
    local.ServerId.clear();
    local.NumberId = 0;
    const int64_t unsent = Insert(local);

    store->SetGoodsServerId({online}, QStringLiteral("a"), 9000000000001LL);
    // Finds its row by the ServerId, whereas SetGoodsServerId above goes by row ids and sets both.
    store->UpdateNumberID(9000000000002LL, test::FullGoodsRecord(2).ServerId);

    SGoodsDownloadInfo info;
    // A number id other than 0 decides alone, so the text beside it is not looked at. With 0, as
    // in the next call, the ServerId is used.
    EXPECT_TRUE(store->GetGoodsDownloadInfo(QStringLiteral("ignored"), 9000000000001LL, info));
    EXPECT_EQ(info.RowId, online);
    EXPECT_EQ(info.Title, test::FullGoodsRecord(1).Title);
    EXPECT_EQ(info.UploadStatus, 100);
    EXPECT_TRUE(store->GetGoodsDownloadInfo(QStringLiteral("a"), 0, info));
    EXPECT_EQ(info.RowId, online);
    EXPECT_FALSE(store->GetGoodsDownloadInfo(QStringLiteral("none"), 0, info));

    // The 1 put in beforehand must survive: found rows are added to the end and the list is not
    // emptied.
    std::vector<int64_t> rows{1};
    store->GetRowIdByNumberID(9000000000002LL, rows);
    store->GetRowIdByNumberID(9000000000001LL, rows);
    EXPECT_EQ(rows, (std::vector<int64_t>{1, stored, online}));

    QString serverIds;
    std::vector<int64_t> numberIds;
    store->GetGoodsServerID({online, unsent, stored}, serverIds, numberIds);
    // The goods without an id keeps its place between two commas in the middle of the list, and
    // its number is 0.
    EXPECT_EQ(serverIds, QStringLiteral("a,,") + test::FullGoodsRecord(2).ServerId);
    EXPECT_EQ(numberIds, (std::vector<int64_t>{9000000000001LL, 0, 9000000000002LL}));
    store->GetGoodsServerID({unsent, online}, serverIds, numberIds);
    // At the front an empty id leaves no comma, so the text cannot be matched to the rows by
    // position here.
    EXPECT_EQ(serverIds, QStringLiteral("a"));

    // All three calls add to the same map. True keys the entries by the number id as text, false
    // by the ServerId; the value is the row id with the ClientId.
    OnlineGoodsIdMap byNumber;
    store->GetOnlineSellingGoodsIds(true, byNumber);
    store->GetOnlineStorageGoodsIds(false, byNumber);
    store->GetContrabandGoodsIds(true, byNumber);
    // The third call finds nothing to add, since no goods was put into its group.
    ASSERT_EQ(byNumber.size(), 2u);
    EXPECT_EQ(byNumber[QStringLiteral("9000000000001")].first, online);
    EXPECT_EQ(byNumber[test::FullGoodsRecord(2).ServerId].second, Read(stored).ClientId);

    std::vector<int64_t> picMove;
    store->GetToPicMoveGoodsIndexes(picMove);
    // Only goods with marketplace ids are offered; the unsent one is left out.
    EXPECT_EQ(picMove, (std::vector<int64_t>{online, stored}));

    // 8589934592 is 2 to the 33rd power, so the rebate must pass through as 64 bits. An unknown
    // ClientId gives 0.
    EXPECT_EQ(store->GetGoodsRebate(Read(online).ClientId), 8589934592LL);
    EXPECT_EQ(store->GetGoodsRebate(QStringLiteral("none")), 0);
    std::vector<int64_t> categories;
    store->GetGoodsCategoryIds(categories);
    EXPECT_EQ(categories,
              (std::vector<int64_t>{test::FullGoodsRecord(1).CategoryId, test::FullGoodsRecord(2).CategoryId,
                                    test::FullGoodsRecord(3).CategoryId}));
    std::vector<SGoodsUploadStruct> upload;
    store->GetGoodsUploadStruct({stored}, upload);
    ASSERT_EQ(upload.size(), 1u);
    EXPECT_EQ(upload[0].GoodsGroupId, store->GetSpecialGroupId(7));
}

TEST_F(UserDBGoods, AnExistingClientIdCannotBeInsertedTwice) {
    SGoodsRecord r = test::FullGoodsRecord();
    // A ClientId that is given is kept and not replaced by a new one, so the second insert meets
    // the first row.
    r.ClientId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    Insert(r);
    EXPECT_EQ(test::RaisedCode([&] { Insert(r); }), QStringLiteral("DBERR_DATASET_EXECUTING"));
}

TEST_F(UserDBGoods, TimedListingsBecomeDueFromTheirStartTime) {
    SGoodsRecord waiting;
    waiting.ApproveStatus = 0;
    waiting.StartDate = QStringLiteral("2024-06-01 08:00:00");
    const int64_t due = Insert(waiting);
    waiting.StartDate = QStringLiteral("2024-05-01 08:00:00");
    const int64_t past = Insert(waiting);
    // Gets the same start time as the first goods, so only its other ApproveStatus can explain why
    // it is left alone.
    SGoodsRecord instock = waiting;
    instock.StartDate = QStringLiteral("2024-06-01 08:00:00");
    instock.ApproveStatus = -2;
    const int64_t other = Insert(instock);
    // With 15 May as the limit, the start on 1 June gives -1010 and the one on 1 May stays 0.
    // Written year first with fixed widths, such times have the same order as texts.
    store->UpdateGoodsAtTime(QStringLiteral("2024-05-15 00:00:00"));
    EXPECT_EQ(Read(due).ApproveStatus, -1010);
    EXPECT_EQ(Read(past).ApproveStatus, 0);
    EXPECT_EQ(Read(other).ApproveStatus, -2);
}

TEST_F(UserDBGoods, ClearingSkuAliasesIsAllOrNothingAndAFailureIsReported) {
    SGoodsRecord first = test::FullGoodsRecord(1);
    SGoodsRecord second = test::FullGoodsRecord(2);
    const int64_t a = store->InsertGoods(stock, first);
    const int64_t b = store->InsertGoods(stock, second);
    store->ClearSkuPropertyAlias({first.ClientId});
    EXPECT_TRUE(Read(a).Properties_alias.isEmpty());
    EXPECT_FALSE(Read(b).Properties_alias.isEmpty());

    // The trigger stops only updates, so the BAD goods can still be inserted after it.
    store->GetThreadConnection().Exec(
        QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE OF Properties_alias ON Goods WHEN old.ClientId = 'BAD' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    SGoodsRecord bad;
    bad.ClientId = QStringLiteral("BAD");
    Insert(bad);
    EXPECT_EQ(test::RaisedCode([&] {
                  // BAD stands last, so the alias of the second goods has already been cleared
                  // when the failure comes and has to be restored by the rollback.
                  store->ClearSkuPropertyAlias({second.ClientId, QStringLiteral("BAD")});
              }),
              QStringLiteral("DBERR_DATASET_EXECUTING"));
    EXPECT_EQ(Read(b).Properties_alias, second.Properties_alias);
    // The connection is out of the transaction again.
    EXPECT_NO_THROW(store->BeginTransaction());
    store->RollbackTransaction();
}

TEST_F(UserDBGoods, UploadedContentRecordsAreKeptPerServerId) {
    store->SaveUniqueGoodsRecord(QStringLiteral("s1"), 0, QStringLiteral("m1"));
    store->SaveUniqueGoodsRecord(QStringLiteral("s2"), 9000000000002LL, QStringLiteral("m2"));
    // The same ServerId again replaces the record instead of adding one: m3 takes the place of m2.
    store->SaveUniqueGoodsRecord(QStringLiteral("s2"), 9000000000002LL, QStringLiteral("m3"));
    std::map<QString, QString> byServer;
    store->GetUniqueGoodsMd5ByServerId(byServer);
    EXPECT_EQ(byServer, (std::map<QString, QString>{{QStringLiteral("s1"), QStringLiteral("m1")},
                                                    {QStringLiteral("s2"), QStringLiteral("m3")}}));
    std::map<int64_t, QString> byNumber;
    store->GetUniqueGoodsMd5ByNumberId(byNumber);
    // The record of s1 has the number id 0 and is left out, as 0 names no item.
    EXPECT_EQ(byNumber, (std::map<int64_t, QString>{{9000000000002LL, QStringLiteral("m3")}}));
    const QString written = store->GetThreadConnection()
                                .Query(QStringLiteral("SELECT UpdateTime FROM UniqueGoodsRecord LIMIT 1"))
                                .FieldAt(0)
                                .AsString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d\\d, \\d\\d:\\d\\d:\\d\\d$")).match(written).hasMatch());
    // In the two-digit form no time sorts after this one, so every record counts as old and is
    // deleted.
    store->DeleteOldUniqueGoods(QStringLiteral("99-12-31, 23:59:59"));
    store->GetUniqueGoodsMd5ByServerId(byServer);
    EXPECT_TRUE(byServer.empty());
}

TEST_F(UserDBGoods, GroupRowsAreWrittenFieldByNamedField) {
    SGoodsGroupRow group;
    group.Id = QStringLiteral("A1B2");
    group.ParentId = stock;
    group.Name = QStringLiteral("夏装");
    group.TranslationKey = QStringLiteral("not stored by the insert");
    group.ExtraInfo = QStringLiteral("extra");
    // 67 is 64 + 2 + 1 and 0x23 is 32 + 2 + 1, so clearing those bits leaves 64.
    group.Flags = 67 & ~0x23;
    EXPECT_EQ(store->InserGroup(group), 1);

    // The record starts with empty fields that are filled one by one. Each setter must write its
    // own column only, or the empty ones would overwrite what the insert stored.
    SGoodsGroupRow rename;
    rename.Id = group.Id;
    rename.Name = QStringLiteral("冬装");
    rename.Flags = 999;  // SetGroupName binds only Name and Id
    EXPECT_EQ(store->SetGroupName(rename), 1);
    rename.ExtraInfo = QStringLiteral("more");
    EXPECT_EQ(store->SetGroupExtraInfo(rename), 1);
    rename.ParentId = dustbin;
    EXPECT_EQ(store->SetGroupParent(rename), 1);
    rename.Flags = 3;
    EXPECT_EQ(store->SetGoodsGroupFlags(rename), 1);

    std::vector<SGoodsGroupRow> groups;
    store->GetAllGroups(groups);
    // The seven groups the store had before and the new one.
    ASSERT_EQ(groups.size(), 8u);
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.Id == group.Id; });
    ASSERT_NE(found, groups.end());
    EXPECT_EQ(found->Name, QStringLiteral("冬装"));
    EXPECT_EQ(found->ExtraInfo, QStringLiteral("more"));
    EXPECT_EQ(found->ParentId, dustbin);
    EXPECT_EQ(found->Flags, 3);
    // The insert was given a key but does not store it.
    EXPECT_TRUE(found->TranslationKey.isEmpty());

    // Puts a goods into the group before it is deleted, to show that its row stays.
    InsertTitled(QStringLiteral("inside"), group.Id);
    EXPECT_EQ(store->DeleteGroup(rename), 1);
    store->GetAllGroups(groups);
    EXPECT_EQ(groups.size(), 7u);
    EXPECT_EQ(test::CountRows(store->GetThreadConnection(), QStringLiteral("Goods")), 1);  // the caller's business
}

}  // namespace
