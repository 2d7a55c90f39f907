// The rows that hang off a goods row (pictures, videos, SKUs) and the member's user-info row.

#include "database/UserDB.h"

#include "common/PictureFiles.h"
#include "common/XException.h"
#include "database/StateCodes.h"
#include "database/UserDBRowMapping.h"
#include "support/RaisedCode.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/database/RecordFieldsExpect.h"
#include "tests/database/StoreFixture.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <variant>

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

// Every test gets its own fixture object and so a store opened for it alone. Rows are tied to
// their goods by the text in GoodsId, and most tests use ids such as G1 without storing a goods
// row at all.
class UserDBUnits : public testing::Test {
protected:
    void SetUp() override { store = test::OpenStore(); }

    // In these tests type 0 is a main picture and type 1 a SKU picture. An empty serverId stands
    // for a picture the marketplace does not have yet. ImgStatus is not set here and keeps the
    // record's default, which is 2.
    static SPicUnit Picture(const QString& goods, const QString& id, int32_t type, int32_t index, const QString& name,
                            const QString& serverId = QString()) {
        SPicUnit p;
        p.GoodsId = goods;
        p.PicClientId = id;
        p.Type = type;
        p.PicIndex = index;
        p.Name = name;
        p.PicServerId = serverId;
        return p;
    }

    // GetPicUnitProperty appends to its list, so each call starts with a new one.
    std::vector<SPicUnit> Pictures(const QString& goods) {
        std::vector<SPicUnit> pictures;
        store->GetPicUnitProperty(goods, pictures);
        return pictures;
    }

    std::unique_ptr<CUserDB> store;
};

TEST_F(UserDBUnits, PicturesAreStoredReplacedAndListedInTypeAndIndexOrder) {
    // The pictures are stored as P3, P2, P1, against the order expected from the list, so the
    // order cannot come from the inserts. The SKU picture has index 0 and still has to come after
    // the main picture with index 1, because type counts before index.
    SPicUnit sku = Picture(QStringLiteral("G1"), QStringLiteral("P3"), 1, 0, QStringLiteral("red"));
    sku.Properties = QStringLiteral("1627207:28320");
    sku.Url = QStringLiteral("https://img.zanvel.example/i2/red.jpg");
    store->UpdateOrInsertPicUnit(sku);
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G1"), QStringLiteral("P2"), 0, 1, QStringLiteral("cd")));
    store->UpdateOrInsertPicUnit(
        Picture(QStringLiteral("G1"), QStringLiteral("P1"), 0, 0, QStringLiteral("ab"), QStringLiteral("S1")));
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G2"), QStringLiteral("P4"), 0, 0, QStringLiteral("ab")));

    // One blank record is in the list before the read. With the three pictures of G1 behind it the
    // size is 4, and the stored ones start at place 1; P4 belongs to G2 and is not listed.
    std::vector<SPicUnit> listed{SPicUnit()};
    store->GetPicUnitProperty(QStringLiteral("G1"), listed);  // appended
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[1].PicClientId, QStringLiteral("P1"));
    EXPECT_EQ(listed[2].PicClientId, QStringLiteral("P2"));
    EXPECT_EQ(listed[3].PicClientId, QStringLiteral("P3"));
    EXPECT_EQ(listed[3].Properties, sku.Properties);
    EXPECT_EQ(listed[3].Url, sku.Url);
    // Never set by the test: this is the default of the record, stored and read back.
    EXPECT_EQ(listed[3].ImgStatus, 2);
    EXPECT_EQ(listed[3].GoodsId, QStringLiteral("G1"));

    // The names of the main pictures are joined by index with nothing between them: "ab" and "cd"
    // give "abcd". The SKU picture "red" is not part of it.
    EXPECT_EQ(store->GetPicNames(QStringLiteral("G1")), QStringLiteral("abcd"));
    SPicUnit main =
        Picture(QStringLiteral("G1"), QStringLiteral("P1"), 0, 0, QStringLiteral("ab"), QStringLiteral("S1"));
    main.ImgStatus = 1;
    main.Url = QStringLiteral("https://img.zanvel.example/i1/ab.jpg");
    store->UpdateOrInsertPicUnit(main);  // replaces the row with the same PicClientId
    QString clientId, serverId;
    store->GetPicClientIdAndServerId(QStringLiteral("G1"), 0, 0, QString(), clientId, serverId);
    EXPECT_EQ(clientId, QStringLiteral("P1"));
    EXPECT_EQ(serverId, QStringLiteral("S1"));
    // Where no picture is found both ids are emptied, so P1 and S1 from the call before cannot be
    // taken for an answer.
    store->GetPicClientIdAndServerId(QStringLiteral("G1"), 5, 0, QString(), clientId, serverId);
    EXPECT_TRUE(clientId.isEmpty() && serverId.isEmpty());

    QString url, name;
    int32_t status = -1;
    store->GetMainPicUrl(QStringLiteral("G1"), url, name, status);
    EXPECT_EQ(url, main.Url);
    EXPECT_EQ(name, QStringLiteral("ab"));
    EXPECT_EQ(status, 1);
    store->GetMainPicUrl(QStringLiteral("none"), url, name, status);
    EXPECT_TRUE(url.isEmpty() && name.isEmpty());
    EXPECT_EQ(status, ImgNoPicture);  // never a stored state: a bare 0 would read as a file an editor holds
}

// What the marketplace answered for a picture it took changes only the answer's three fields of its row:
// the goods, index, type, properties and name stay as stored, and a row deleted meanwhile is reported,
// not made again.
TEST_F(UserDBUnits, ASentPictureTakesTheAnswerInItsOwnRowOnly) {
    SPicUnit sku = Picture(QStringLiteral("G1"), QStringLiteral("P2"), 1, 0, QStringLiteral("red"));
    sku.Properties = QStringLiteral("1627207:28320");
    sku.ImgStatus = 2;
    store->UpdateOrInsertPicUnit(sku);
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G1"), QStringLiteral("P1"), 0, 0, QStringLiteral("ab")));

    SPicUnit answer = sku;
    answer.PicServerId = QStringLiteral("S77");
    answer.Url = QStringLiteral("https://img.zanvel.example/i2/red.jpg");
    answer.ImgStatus = 1;
    // The row is found by PicClientId alone: had GoodsId been part of the search, nothing would
    // match and the call would return false. Had it been written, the row would no longer be
    // listed under G1.
    answer.Name = QStringLiteral("not written");
    answer.GoodsId = QStringLiteral("not written");
    EXPECT_TRUE(store->SetPicUnitUploaded(answer));

    const std::vector<SPicUnit> listed = Pictures(QStringLiteral("G1"));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].PicClientId, QStringLiteral("P1"));
    // The other picture of the same goods still has no server id, so the answer went to one row.
    EXPECT_TRUE(listed[0].PicServerId.isEmpty());
    EXPECT_EQ(listed[1].PicClientId, QStringLiteral("P2"));
    EXPECT_EQ(listed[1].PicServerId, QStringLiteral("S77"));
    EXPECT_EQ(listed[1].Url, answer.Url);
    EXPECT_EQ(listed[1].ImgStatus, 1);
    EXPECT_EQ(listed[1].Name, QStringLiteral("red"));
    EXPECT_EQ(listed[1].Properties, sku.Properties);
    EXPECT_EQ(listed[1].Type, 1);

    SPicUnit gone = Picture(QStringLiteral("G1"), QStringLiteral("P9"), 0, 1, QStringLiteral("cd"));
    // P9 was never stored. The call answers false, and the count below stays at 2 where an insert
    // would make it 3.
    EXPECT_FALSE(store->SetPicUnitUploaded(gone));
    EXPECT_EQ(Pictures(QStringLiteral("G1")).size(), 2u);
}

// The names of many goods' main pictures read at once are what GetPicNames gives for each of them: main
// pictures only, in index order whatever order they were stored in; goods without one have no entry.
TEST_F(UserDBUnits, MainPictureNamesOfManyRowsAreThoseOfEachGoods) {
    const struct {
        std::vector<std::pair<int32_t, QString>> mains;  // index, name, in the order they are stored
        QString skuName;                                 // a SKU picture, never named
    } goods[] = {
        {{{0, QStringLiteral("a0")}, {1, QStringLiteral("a1")}}, QString()},
        {{{2, QStringLiteral("b2")}, {0, QStringLiteral("b0")}, {1, QStringLiteral("b1")}}, QStringLiteral("bsku")},
        {{}, QStringLiteral("csku")},
        {{{0, QStringLiteral("d0")}}, QString()},
    };
    std::vector<int64_t> rowIds;
    std::vector<QString> clientIds;
    // The number runs on over all goods, so each picture has a PicClientId of its own. With a
    // repeated id, a picture of one goods would replace that of another.
    int picture = 0;
    for (const auto& g : goods) {
        SGoodsRecord record = test::FullGoodsRecord(int(rowIds.size()) + 1);
        rowIds.push_back(store->InsertGoods(store->GetSpecialGroupId(2), record));
        clientIds.push_back(record.ClientId);
        for (const auto& [index, name] : g.mains)
            store->UpdateOrInsertPicUnit(
                Picture(record.ClientId, QStringLiteral("P%1").arg(++picture), 0, index, name));
        if (!g.skuName.isEmpty())
            store->UpdateOrInsertPicUnit(
                Picture(record.ClientId, QStringLiteral("P%1").arg(++picture), 1, 0, g.skuName));
    }

    // The old entry has to be gone after the call: the map is replaced, not added to.
    std::map<int64_t, QString> names{{-5, QStringLiteral("old")}};
    // The third goods has just a SKU picture and the last id belongs to no row. Neither gets an
    // entry, and neither disturbs the others. The pictures of the second goods were stored as 2,
    // 0, 1 and are named "b0b1b2".
    store->GetPicNamesOfRows({rowIds[0], rowIds[1], rowIds[2], rowIds[3], rowIds[3] + 100}, names);
    EXPECT_EQ(names, (std::map<int64_t, QString>{{rowIds[0], QStringLiteral("a0a1")},
                                                 {rowIds[1], QStringLiteral("b0b1b2")},
                                                 {rowIds[3], QStringLiteral("d0")}}));
    // The same names are read again one goods at a time. A goods without an entry in the map has
    // to give an empty text there, so the two ways of reading can stand in for each other.
    for (size_t i = 0; i < rowIds.size(); ++i)
        EXPECT_EQ(names.count(rowIds[i]) ? names[rowIds[i]] : QString(), store->GetPicNames(clientIds[i]));

    store->GetPicNamesOfRows({rowIds[1]}, names);
    EXPECT_EQ(names, (std::map<int64_t, QString>{{rowIds[1], QStringLiteral("b0b1b2")}}));
    store->GetPicNamesOfRows({}, names);
    EXPECT_TRUE(names.empty());
}

TEST_F(UserDBUnits, UseCountsTellWhenAPictureFileIsFree) {
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G1"), QStringLiteral("P1"), 0, 0, QStringLiteral("shared")));
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G2"), QStringLiteral("P2"), 0, 0, QStringLiteral("shared")));
    // The video's preview uses the same file name as the two pictures, but it is counted apart
    // from them.
    SVideoUnit video;
    video.GoodsId = QStringLiteral("G1");
    video.VideoClientId = QStringLiteral("V1");
    video.VideoPreviewName = QStringLiteral("shared");
    store->UpdateOrInsertVideoUnit(video);

    EXPECT_EQ(store->GetPicUseCount(QStringLiteral("shared")), 2);
    EXPECT_EQ(store->GetVideoUseCount(QStringLiteral("shared")), 1);
    // Deletion goes by PicClientId: goods and name are empty here, and the row of G1 is still
    // found.
    store->DeletePicUnit(Picture(QString(), QStringLiteral("P1"), 0, 0, QString()));
    EXPECT_EQ(store->GetPicUseCount(QStringLiteral("shared")), 1);
    store->DeletePicUnit(Picture(QStringLiteral("G2"), QString(), 0, 0, QStringLiteral("shared")));  // no id: nothing
    EXPECT_EQ(store->GetPicUseCount(QStringLiteral("shared")), 1);
    store->DeleteAnPicByIndexAndType(QStringLiteral("G2"), 0, 1, QString());  // another type: nothing
    EXPECT_EQ(store->GetPicUseCount(QStringLiteral("shared")), 1);
    store->DeleteAnPicByIndexAndType(QStringLiteral("G2"), 0, 0, QString());
    // No picture uses the name any more, but the video V1 still does, as the list of previews at
    // the end shows. A file is free only when both counts are 0.
    EXPECT_EQ(store->GetPicUseCount(QStringLiteral("shared")), 0);

    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G3"), QStringLiteral("P5"), 0, 0, QStringLiteral("x")));
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G3"), QStringLiteral("P6"), 0, 1, QStringLiteral("x")));
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G3"), QStringLiteral("P7"), 0, 2, QStringLiteral("y")));
    std::unordered_set<QString> names{QStringLiteral("stale")};
    // Three pictures with two different names: the count returned is that of the names, not of the
    // rows. The stale entry is dropped from the set.
    EXPECT_EQ(store->GetAllPicNames(names), 2);
    EXPECT_EQ(names, (std::unordered_set<QString>{QStringLiteral("x"), QStringLiteral("y")}));

    SVideoUnit second;
    second.GoodsId = QStringLiteral("G4");
    second.VideoClientId = QStringLiteral("V2");
    second.VideoPreviewName = QStringLiteral("Shared");  // another file: names keep their letter case
    store->UpdateOrInsertVideoUnit(second);
    std::unordered_set<QString> previews{QStringLiteral("stale")};
    EXPECT_EQ(store->GetAllVideoPreviewNames(previews), 2);
    EXPECT_EQ(previews, (std::unordered_set<QString>{QStringLiteral("shared"), QStringLiteral("Shared")}));
}

TEST_F(UserDBUnits, ClearingSkuPicturesDeletesLocalOnesAndMarksUploadedOnes) {
    // Four cases side by side: L is a SKU picture that was never uploaded, U is one with a server
    // id, M is a main picture, and O is a SKU picture of another goods. Only L may lose its row.
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G1"), QStringLiteral("L"), 1, 0, QStringLiteral("l")));
    store->UpdateOrInsertPicUnit(
        Picture(QStringLiteral("G1"), QStringLiteral("U"), 1, 1, QStringLiteral("u"), QStringLiteral("S")));
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G1"), QStringLiteral("M"), 0, 0, QStringLiteral("m")));
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G2"), QStringLiteral("O"), 1, 0, QStringLiteral("o")));
    store->DeletePicUnits({QStringLiteral("G1")});
    const std::vector<SPicUnit> left = Pictures(QStringLiteral("G1"));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].PicClientId, QStringLiteral("M"));
    // The main picture is still 2, so clearing SKU pictures does not touch type 0.
    EXPECT_EQ(left[0].ImgStatus, 2);
    EXPECT_EQ(left[1].PicClientId, QStringLiteral("U"));
    // U has a server id, so its row stays and is marked with 3. With the row gone, the id of the
    // uploaded picture would be lost.
    EXPECT_EQ(left[1].ImgStatus, 3);
    EXPECT_EQ(Pictures(QStringLiteral("G2")).size(), 1u);
}

TEST_F(UserDBUnits, AFailedDeletionOfSkuPicturesOrRowsIsRolledBackAndReported) {
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("G1"), QStringLiteral("L1"), 1, 0, QStringLiteral("l")));
    store->UpdateOrInsertPicUnit(Picture(QStringLiteral("BAD"), QStringLiteral("L2"), 1, 0, QStringLiteral("l")));
    SSkuUnit sku;
    sku.GoodsId = QStringLiteral("G1");
    sku.Properties = QStringLiteral("1:1");
    store->UpdateOrInsertSkuUnit(sku);
    sku.GoodsId = QStringLiteral("BAD");
    store->UpdateOrInsertSkuUnit(sku);
    SQLite3Database db = store->GetThreadConnection();
    // RAISE(ABORT) undoes just the statement that failed and leaves the transaction open. Whatever
    // was already done for G1 is therefore undone only if the store rolls back itself, which is
    // what the checks below rely on.
    db.Exec(
        QStringLiteral("CREATE TRIGGER KeepPics BEFORE DELETE ON PicUnit WHEN old.GoodsId = 'BAD' BEGIN SELECT "
                       "RAISE(ABORT, 'refused'); END"));
    db.Exec(
        QStringLiteral("CREATE TRIGGER KeepSkus BEFORE DELETE ON SkuUnit WHEN old.GoodsId = 'BAD' BEGIN SELECT "
                       "RAISE(ABORT, 'refused'); END"));

    EXPECT_EQ(test::RaisedCode([&] {
                  store->DeletePicUnits({QStringLiteral("G1"), QStringLiteral("BAD")});
              }),
              QStringLiteral("DBERR_DATASET_EXECUTING"));
    // G1 was named before BAD and met no trigger, but its picture is still there: a failure for
    // one goods takes back the deletion for the whole list.
    EXPECT_EQ(Pictures(QStringLiteral("G1")).size(), 1u);
    EXPECT_EQ(test::RaisedCode([&] {
                  store->DeleteSkuUnits({QStringLiteral("G1"), QStringLiteral("BAD")});
              }),
              QStringLiteral("DBERR_DATASET_EXECUTING"));
    EXPECT_EQ(store->GetSkuCountByGoodsId(QStringLiteral("G1")), 1);

    // Inside a transaction the caller holds, the begin fails and that failure is passed on.
    store->BeginTransaction();
    // SQLite does not nest transactions, and DeleteSkuUnits begins one of its own. The code
    // differs from the one of a refused deletion, so a caller can tell the two apart. The outer
    // transaction survives the failed call, since the rollback that follows still works.
    EXPECT_EQ(test::RaisedCode([&] { store->DeleteSkuUnits({QStringLiteral("G1")}); }),
              QStringLiteral("DBERR_DATABASE_EXECUTING"));
    store->RollbackTransaction();
    store->DeleteSkuUnits({QStringLiteral("G1")});
    EXPECT_EQ(store->GetSkuCountByGoodsId(QStringLiteral("G1")), 0);
}

// SQLite ends a transaction by itself on some failures (a full disk; here a trigger's ROLLBACK). The
// operation then has nothing left to undo: the caller hears of the failure that ended it, not of an undo
// that found no transaction, and nothing of the call stays.
TEST_F(UserDBUnits, AFailureThatEndsTheTransactionIsTheOneReportedAndNothingOfTheCallStays) {
    // Both goods get a SKU picture, a SKU row and a goods row with an alias, one for each of the
    // three operations tried below. BAD is the one the triggers refuse.
    for (const QString& goods : {QStringLiteral("G1"), QStringLiteral("BAD")}) {
        store->UpdateOrInsertPicUnit(Picture(goods, goods + QStringLiteral("-P"), 1, 0, QStringLiteral("l")));
        SSkuUnit sku;
        sku.GoodsId = goods;
        sku.Properties = QStringLiteral("1:1");
        store->UpdateOrInsertSkuUnit(sku);
        SGoodsRecord record;
        record.ClientId = goods;
        record.Properties_alias = QStringLiteral("1:1:red");
        store->InsertGoods(store->GetSpecialGroupId(2), record);
    }
    SQLite3Database db = store->GetThreadConnection();
    // Unlike ABORT, RAISE(ROLLBACK) ends the whole transaction at once. A further ROLLBACK by the
    // store would then fail for want of a transaction, and that second error must not take the
    // place of the first.
    for (const char* trigger :
         {"CREATE TRIGGER EndPics BEFORE DELETE ON PicUnit WHEN old.GoodsId = 'BAD' BEGIN SELECT "
          "RAISE(ROLLBACK, 'refused'); END",
          "CREATE TRIGGER EndSkus BEFORE DELETE ON SkuUnit WHEN old.GoodsId = 'BAD' BEGIN SELECT "
          "RAISE(ROLLBACK, 'refused'); END",
          "CREATE TRIGGER EndAliases BEFORE UPDATE OF Properties_alias ON Goods WHEN old.ClientId = 'BAD' BEGIN "
          "SELECT RAISE(ROLLBACK, 'refused'); END"})
        db.Exec(QString::fromUtf8(trigger));

    const QStringList both{QStringLiteral("G1"), QStringLiteral("BAD")};
    // Each case pairs the operation that fails with a check that the data of G1, the goods that
    // was not refused, is as it was before.
    struct SCase {
        const char* name;
        std::function<void()> call;
        std::function<bool()> firstStays;
    };
    const SCase cases[] = {
        {"sku pictures", [&] { store->DeletePicUnits(both); },
         [&] { return Pictures(QStringLiteral("G1")).size() == 1; }},
        {"skus", [&] { store->DeleteSkuUnits(both); },
         [&] { return store->GetSkuCountByGoodsId(QStringLiteral("G1")) == 1; }},
        {"sku aliases", [&] { store->ClearSkuPropertyAlias(both); },
         [&] {
             return db.Query(QStringLiteral("SELECT Properties_alias FROM Goods WHERE ClientId = 'G1'"))
                        .FieldAt(0)
                        .AsString() == QStringLiteral("1:1:red");
         }},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(test::RaisedCode(c.call), QStringLiteral("DBERR_DATASET_EXECUTING")) << c.name;
        EXPECT_TRUE(c.firstStays()) << c.name;
        // SQLite reports 1 when no transaction is open. One left open would make the next case
        // fail at its begin instead of at its trigger.
        EXPECT_EQ(sqlite3_get_autocommit(db.get()->Connection()), 1) << c.name;
    }
}

TEST_F(UserDBUnits, MainPictureChangesApplyToEveryGoodsAndCopyTheFileOnce) {
    test::LoggedInStoreMember member(store.get());
    std::vector<int64_t> rowIds;
    std::vector<SGoodsRecord> goods;
    // The row ids and the records are collected side by side, because SavePicUnitByIndex takes
    // them as two lists in which the same place means the same goods.
    for (int i = 0; i < 3; ++i) {
        SGoodsRecord r = test::FullGoodsRecord(i);
        rowIds.push_back(store->InsertGoods(store->GetSpecialGroupId(2), r));
        goods.push_back(r);
    }
    // The first goods already has a main picture at index 1.
    store->UpdateOrInsertPicUnit(
        Picture(goods[0].ClientId, QStringLiteral("KEEP"), 0, 1, QStringLiteral("old"), QStringLiteral("S")));

    const QString source = test::NewTempFolder() + QStringLiteral("new.jpg");
    test::WriteBytes(source, "picture bytes");
    // The copied file is named after the MD5 of its contents, so the expected name can be worked
    // out here from the same bytes.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash("picture bytes", QCryptographicHash::Md5).toHex());
    SMainPicChange add;
    add.Kind = SMainPicChange::kFromLocalFile;
    add.Source = source;
    add.Url = QStringLiteral("https://img.zanvel.example/i1/new.jpg");
    add.PicIndex = 1;
    EXPECT_EQ(store->SavePicUnitByIndex(rowIds, goods, {add}), 0);

    EXPECT_EQ(test::ReadBytes(GetGoodsPictureFile(test::TestNick(), md5)), QByteArray("picture bytes"));
    // Three goods point to one stored file, so the file may go only when the last of them lets go
    // of it.
    EXPECT_EQ(store->GetPicUseCount(md5), 3);
    for (size_t i = 0; i < goods.size(); ++i) {
        const std::vector<SPicUnit> pictures = Pictures(goods[i].ClientId);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].Name, md5);
        EXPECT_EQ(pictures[0].ImgStatus, 2);
        EXPECT_EQ(pictures[0].Url, add.Url);
        EXPECT_EQ(pictures[0].PicIndex, 1);
        // The first goods already had a picture at index 1. Its row is changed in place and keeps
        // its client id and server id, while name, address and status are new. The other two had
        // none and get a row with a new id of 32 characters.
        if (i == 0) {
            EXPECT_EQ(pictures[0].PicClientId, QStringLiteral("KEEP"));
            EXPECT_EQ(pictures[0].PicServerId, QStringLiteral("S"));
        } else {
            EXPECT_EQ(pictures[0].PicClientId.size(), 32);
        }
    }

    // A stored file by name at index 0 for two goods, then removing index 1 of all three; index 2 of a
    // goods without a picture there changes nothing.
    SMainPicChange stored{SMainPicChange::kStoredFile, QStringLiteral("storedname"), QString(), 0};
    SMainPicChange remove{SMainPicChange::kRemove, QString(), QString(), 1};
    SMainPicChange removeNothing{SMainPicChange::kRemove, QString(), QString(), 2};
    store->SavePicUnitByIndex({rowIds[0], rowIds[1]}, {goods[0], goods[1]}, {stored, remove, removeNothing});
    // This goods had a picture at index 1 from the change before. That one is removed and the new
    // one at index 0 stays, so a single name is left.
    EXPECT_EQ(store->GetPicNames(goods[0].ClientId), QStringLiteral("storedname"));
    EXPECT_EQ(store->GetPicNames(goods[1].ClientId), QStringLiteral("storedname"));
    // The third goods was not among those passed to the call, so it keeps its picture at index 1.
    EXPECT_EQ(store->GetPicNames(goods[2].ClientId), md5);
    // The file of a removed picture stays: callers delete files through the use counts.
    EXPECT_TRUE(QFileInfo::exists(GetGoodsPictureFile(test::TestNick(), md5)));

    SMainPicChange unreadable{SMainPicChange::kFromLocalFile, test::NewTempFolder() + QStringLiteral("gone.jpg"),
                              QString(), 3};
    // The file does not exist, and the failure to open it reaches the caller with its own code
    // instead of being counted or passed over.
    EXPECT_EQ(test::RaisedCode([&] { store->SavePicUnitByIndex(rowIds, goods, {unreadable}); }),
              QStringLiteral("DISKERR_CREATE_READING_FILE"));
}

TEST_F(UserDBUnits, VideosKeepTheirSixtyFourBitIds) {
    SVideoUnit video;
    video.GoodsId = QStringLiteral("G1");
    // 2 to the power of 33, plus 1: cut to 32 bits it would read as 1.
    video.VideoServerId = 8589934593LL;
    video.VideoClientId = QStringLiteral("V1");
    // 1000 times 2 to the power of 32, plus 1123, so its low 32 bits are 1123. The lookup further
    // down uses that remainder.
    video.VideoId = 4294967297123LL;
    video.VideoURL = QStringLiteral("https://video.zanvel.example/v.mp4");
    video.VideoPreviewName = QStringLiteral("预览");
    video.VideoStatus = 1;
    store->UpdateOrInsertVideoUnit(video);

    std::vector<SVideoUnit> videos;
    store->GetVideoUnits(QStringLiteral("G1"), videos);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].VideoServerId, video.VideoServerId);
    EXPECT_EQ(videos[0].VideoId, video.VideoId);
    EXPECT_EQ(videos[0].VideoPreviewName, video.VideoPreviewName);
    EXPECT_EQ(videos[0].VideoStatus, 1);

    QString clientId;
    int64_t serverId = -1;
    store->GetVideoClientIdAndServerId(QStringLiteral("G1"), video.VideoId, clientId, serverId);
    EXPECT_EQ(clientId, QStringLiteral("V1"));
    EXPECT_EQ(serverId, 8589934593LL);
    // The mask leaves 1123, the id as a 32-bit cut would make it. Nothing may be found for it, and
    // both outputs go back to empty and 0 instead of keeping V1 and its server id.
    store->GetVideoClientIdAndServerId(QStringLiteral("G1"), video.VideoId & 0xFFFFFFFF, clientId, serverId);
    EXPECT_TRUE(clientId.isEmpty());
    EXPECT_EQ(serverId, 0);

    store->DeleteVideoUnit(SVideoUnit());  // no client id: nothing
    store->DeleteVideoByGoodsAndVideoId(QStringLiteral("G1"), video.VideoId);
    store->GetVideoUnits(QStringLiteral("G1"), videos);
    EXPECT_EQ(videos.size(), 1u);  // appended to, not emptied: the earlier one is still in the list
    // The list above cannot show that the row is gone, so the use count of its preview name does.
    EXPECT_EQ(store->GetVideoUseCount(video.VideoPreviewName), 0);
}

TEST_F(UserDBUnits, SkuRowsAreUniquePerCombinationAndReadWithoutTheirId) {
    SSkuUnit sku;
    // 2 to the power of 53, plus 1: the first whole number that a double cannot hold. An id passed
    // through a floating-point value would come back one too small.
    sku.Id = 9007199254740993LL;
    sku.GoodsId = QStringLiteral("G1");
    sku.Quantity = 5;
    sku.Price = 12.34;
    sku.Properties = QStringLiteral("1627207:28320;20509:28315");
    sku.Outcode = QStringLiteral("红-XL");
    sku.Extension = QStringLiteral("1");
    sku.Properties_name = QStringLiteral("1627207:28320:颜色:红色");
    store->UpdateOrInsertSkuUnit(sku);
    sku.Quantity = 6;
    store->UpdateOrInsertSkuUnit(sku);  // same goods and combination: replaced
    EXPECT_EQ(store->GetSkuCountByGoodsId(QStringLiteral("G1")), 1);

    std::vector<SSkuUnit> skus;
    store->GetSkuUnitsByGoodsId(QStringLiteral("G1"), skus);
    ASSERT_EQ(skus.size(), 1u);
    // The read by goods does not fill the id and leaves the record's 0. The column does hold it,
    // as the direct query below shows, so rows read this way and stored again would lose theirs.
    EXPECT_EQ(skus[0].Id, 0);
    EXPECT_EQ(skus[0].Quantity, 6);
    EXPECT_DOUBLE_EQ(skus[0].Price, 12.34);
    EXPECT_EQ(skus[0].Outcode, sku.Outcode);
    EXPECT_EQ(skus[0].Extension, sku.Extension);
    EXPECT_EQ(skus[0].Properties_name, sku.Properties_name);
    EXPECT_EQ(store->GetThreadConnection().Query(QStringLiteral("SELECT Id FROM SkuUnit")).FieldAt(0).AsInt64(),
              sku.Id);
}

TEST_F(UserDBUnits, ReplacingTheSkuRowsOfAGoodsIsAllOrNothing) {
    auto sku = [](const QString& goods, const QString& properties, int32_t quantity) {
        SSkuUnit unit;
        unit.GoodsId = goods;
        unit.Properties = properties;
        unit.Quantity = quantity;
        return unit;
    };
    // The rows are put into a map by their combination, so these checks do not depend on the order
    // in which rows are read.
    auto quantities = [&](const QString& goods) {
        std::vector<SSkuUnit> skus;
        store->GetSkuUnitsByGoodsId(goods, skus);
        std::map<QString, int32_t> byCombination;
        for (const SSkuUnit& unit : skus)
            byCombination.emplace(unit.Properties, unit.Quantity);
        return byCombination;
    };
    store->UpdateOrInsertSkuUnit(sku(QStringLiteral("G1"), QStringLiteral("1:1"), 1));
    store->UpdateOrInsertSkuUnit(sku(QStringLiteral("G1"), QStringLiteral("1:2"), 2));
    store->UpdateOrInsertSkuUnit(sku(QStringLiteral("G2"), QStringLiteral("1:1"), 9));

    // G1 goes from 1:1 and 1:2 to 1:2 and 1:3. The combination 1:1 is not in the new list and has
    // to go, 1:2 takes its new quantity, and the row of G2 with the same combination as the
    // removed one stays.
    store->ReplaceSkuUnits(QStringLiteral("G1"), {sku(QStringLiteral("G1"), QStringLiteral("1:2"), 20),
                                                  sku(QStringLiteral("G1"), QStringLiteral("1:3"), 30)});
    EXPECT_EQ(quantities(QStringLiteral("G1")),
              (std::map<QString, int32_t>{{QStringLiteral("1:2"), 20}, {QStringLiteral("1:3"), 30}}));
    EXPECT_EQ(quantities(QStringLiteral("G2")), (std::map<QString, int32_t>{{QStringLiteral("1:1"), 9}}));

    // A row refused midway: the goods keeps its earlier rows.
    SQLite3Database db = store->GetThreadConnection();
    // The trigger refuses the second of two new rows. By then the old rows are deleted and 1:4 is
    // stored, so the earlier state can come back only by undoing all of it.
    db.Exec(
        QStringLiteral("CREATE TRIGGER RefuseSku BEFORE INSERT ON SkuUnit WHEN new.Properties = 'bad' BEGIN "
                       "SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_EQ(test::RaisedCode([&] {
                  store->ReplaceSkuUnits(QStringLiteral("G1"), {sku(QStringLiteral("G1"), QStringLiteral("1:4"), 4),
                                                                sku(QStringLiteral("G1"), QStringLiteral("bad"), 5)});
              }),
              QStringLiteral("DBERR_DATASET_EXECUTING"));
    EXPECT_EQ(quantities(QStringLiteral("G1")),
              (std::map<QString, int32_t>{{QStringLiteral("1:2"), 20}, {QStringLiteral("1:3"), 30}}));

    // Inside a transaction of the caller it is part of that transaction.
    store->BeginTransaction();
    // An empty list deletes every row of the goods. Unlike DeleteSkuUnits, this call accepts an
    // open transaction, so the caller's rollback brings both rows back.
    store->ReplaceSkuUnits(QStringLiteral("G1"), {});
    EXPECT_TRUE(quantities(QStringLiteral("G1")).empty());
    store->RollbackTransaction();
    EXPECT_EQ(quantities(QStringLiteral("G1")).size(), 2u);
}

// The upload's read-back replaces a goods' SKU rows only where they are not already the item's: the same
// rows in the same order are left as they are, a change in any one field of one row (the marketplace's id
// included), another order, a row more or less replaces them all.
TEST_F(UserDBUnits, SkuRowsAreReplacedOnlyWhereTheyDifferFromTheRowsGiven) {
    // Every field but GoodsId depends on n, so two such rows differ in all the others. For n = 1
    // the quantity is 6, the price 13.34 and the combination 1627207:28321.
    auto sku = [](int32_t n) {
        SSkuUnit unit;
        unit.Id = 9007199254740993LL + n;
        unit.GoodsId = QStringLiteral("G1");
        unit.Quantity = 5 + n;
        unit.Price = 12.34 + n;
        unit.Properties = QStringLiteral("1627207:2832%1").arg(n);
        unit.Outcode = QStringLiteral("红-XL-%1").arg(n);
        unit.Extension = QStringLiteral("%1").arg(n);
        unit.Properties_name = QStringLiteral("1627207:2832%1:颜色:红色").arg(n);
        return unit;
    };
    // The rows as stored, in their order, their ids too.
    auto stored = [&] {
        // GetSkuUnitsByGoodsId leaves the id out, so the rows are read here with all their
        // columns. Order by rowid gives them as they were written, which the check of another
        // order needs.
        std::vector<SSkuUnit> skus;
        SQLite3Statement rows = store->GetThreadConnection().Query(
            QStringLiteral("SELECT * FROM SkuUnit WHERE GoodsId = 'G1' ORDER BY rowid"));
        rowmap::CollectRecords(SkuUnitFields(), rows, skus);
        return skus;
    };
    // ASSERT_EQ leaves just this lambda, which has to return nothing for that. It keeps the loop
    // from reading past the shorter list; the test itself goes on.
    auto expectStored = [&](const std::vector<SSkuUnit>& expected) {
        const std::vector<SSkuUnit> rows = stored();
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            test::ExpectSameFields(SkuUnitFields(), rows[i], expected[i], {}, QStringLiteral(" of row %1").arg(i));
    };
    auto rowIds = [&] {
        return store->GetThreadConnection()
            .Query(QStringLiteral("SELECT group_concat(rowid) FROM SkuUnit WHERE GoodsId = 'G1'"))
            .FieldAt(0)
            .AsString();
    };
    const std::vector<SSkuUnit> first{sku(1), sku(2)};
    // No rows are stored and none are given, so there is no difference: the call answers false and
    // has nothing to write.
    EXPECT_FALSE(store->ReplaceChangedSkuUnits(QStringLiteral("G1"), {}));
    EXPECT_TRUE(store->ReplaceChangedSkuUnits(QStringLiteral("G1"), first));
    expectStored(first);
    const QString untouched = rowIds();
    EXPECT_FALSE(store->ReplaceChangedSkuUnits(QStringLiteral("G1"), first));
    EXPECT_EQ(rowIds(), untouched);  // not deleted and written again

    // Differences in the list as a whole: the same rows in another order, one row fewer, one more,
    // and none. The loop below adds one list for each field.
    std::vector<std::vector<SSkuUnit>> others{{sku(2), sku(1)}, {sku(1)}, {sku(1), sku(2), sku(3)}, {}};
    // The lists are made from the field table itself, so a field added to the SKU record is tried
    // here without a change to the test.
    for (const rowmap::SField<SSkuUnit>& field : SkuUnitFields().Fields()) {
        // Changing GoodsId would hand the row to another goods instead of making it a changed row
        // of this one.
        if (field.Name == QStringLiteral("GoodsId"))  // it names the goods
            continue;
        std::vector<SSkuUnit> changed = first;
        // Member holds a pointer to a field of one of several types, and visit calls the lambda
        // with the right one. A text gets a character more and a number grows by 1. For a type of
        // any other kind the list would stay equal to the first, and the check for a replacement
        // below would fail.
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(changed[1].*member)>;
                if constexpr (std::is_same_v<Value, QString>)
                    changed[1].*member += QStringLiteral("改");
                else if constexpr (std::is_arithmetic_v<Value>)
                    changed[1].*member += 1;
            },
            field.Member);
        others.push_back(changed);
    }
    for (const std::vector<SSkuUnit>& other : others) {
        SCOPED_TRACE(other.size());
        // Puts the starting rows back, so each list is compared with the same state and not with
        // what the previous list left. The answer is not checked: it is false on the first turn,
        // when these rows are already stored.
        store->ReplaceChangedSkuUnits(QStringLiteral("G1"), first);  // from `first` each time
        expectStored(first);
        EXPECT_TRUE(store->ReplaceChangedSkuUnits(QStringLiteral("G1"), other));
        expectStored(other);
    }
}

TEST_F(UserDBUnits, UserInfoIsStoredWholeAndReadInPart) {
    SUserInfo info;
    info.UserId = QStringLiteral("uid-1");
    info.UserName = test::TestNick();
    info.UserType = 1;
    info.PicCount = 5;
    info.PicSize = 500;
    info.SkuPicCount = 24;
    info.SkuPicSize = 300;
    info.RepostLevel = 2;
    info.Is_Service_W_Shop = 0x28;
    info.MediaSupport = 3;
    info.DbNum = QStringLiteral("db9");
    info.promotedType_ = 1;
    info.FastDeliver_ = true;
    info.VerticalMarket = 4;
    store->UpdateOrInsertUserInfo(info);

    SUserInfo read;
    // MediaSupport and DbNum are filled beforehand with values that were never stored. If they
    // survive, GetUserInfo did not read them, which an empty or zero field could not show so
    // plainly.
    read.MediaSupport = 77;
    read.DbNum = QStringLiteral("untouched");
    store->GetUserInfo(test::TestNick(), read);
    EXPECT_EQ(read.UserName, info.UserName);
    EXPECT_EQ(read.UserType, 1);
    EXPECT_EQ(read.PicCount, 5);
    EXPECT_EQ(read.PicSize, 500);
    EXPECT_EQ(read.SkuPicCount, 24);
    EXPECT_EQ(read.SkuPicSize, 300);
    EXPECT_EQ(read.RepostLevel, 2);
    EXPECT_EQ(read.Is_Service_W_Shop, 0x28);
    EXPECT_TRUE(read.FastDeliver_);
    EXPECT_EQ(read.MediaSupport, 77);
    EXPECT_EQ(read.DbNum, QStringLiteral("untouched"));
    // Stored as 4, yet 0 here: the full record of a member is not complete after this read. The
    // calls below fetch the database number, the vertical market and the media support one by one.
    EXPECT_EQ(read.VerticalMarket, 0);
    EXPECT_TRUE(read.UserId.isEmpty());

    EXPECT_EQ(store->GetDbNum(test::TestNick()), QStringLiteral("db9"));
    EXPECT_EQ(store->GetVerticalMarket(test::TestNick()), 4);
    EXPECT_EQ(store->GetMediaSupport(test::TestNick()), 3);
    // The setters for a single column change a row that is already there, and the getters show the
    // new value at once.
    store->SetMediaSupport(test::TestNick(), 6);
    EXPECT_EQ(store->GetMediaSupport(test::TestNick()), 6);
    store->SetUserInfoDbNum(test::TestNick(), QStringLiteral("db10"));
    EXPECT_EQ(store->GetDbNum(test::TestNick()), QStringLiteral("db10"));

    const SUserInfo defaults;
    SUserInfo missing;
    // No row is found for this name and the record keeps its defaults, among them a PicSize of
    // 120. A caller can tell a missing member by the empty UserName; the single getters answer
    // with an empty text or 0.
    store->GetUserInfo(QStringLiteral("nobody"), missing);
    EXPECT_EQ(missing.PicCount, defaults.PicCount);
    EXPECT_EQ(missing.PicSize, 120);
    EXPECT_TRUE(missing.UserName.isEmpty());
    EXPECT_EQ(store->GetDbNum(QStringLiteral("nobody")), QString());
    EXPECT_EQ(store->GetVerticalMarket(QStringLiteral("nobody")), 0);
    EXPECT_EQ(store->GetMediaSupport(QStringLiteral("nobody")), 0);
}

TEST(UserDBUnitsUpgraded, AnEmptyVerticalMarketTextReadsAsZero) {
    // The store has to be written before OpenStore, which then opens a store with an earlier
    // layout instead of a new one. That is why this test does without the fixture, whose SetUp
    // would already have opened a store.
    test::WriteStoreFromScript(QStringLiteral("layout_5_0.sql"));
    auto store = test::OpenStore();
    EXPECT_EQ(store->GetVerticalMarket(QStringLiteral("seller")), 0);
    // A text with a number in it has to read as that number, so the 0 above stands for the empty
    // text and not for every text.
    store->GetThreadConnection().Exec(QStringLiteral("UPDATE UserInfo SET VerticalMarket = '3'"));
    EXPECT_EQ(store->GetVerticalMarket(QStringLiteral("seller")), 3);
}

TEST_F(UserDBUnits, MovedGoodsHaveTheirPicturesAndVideosUploadedAgain) {
    SGoodsRecord moved;
    SGoodsRecord stays;
    const int64_t movedRow = store->InsertGoods(store->GetSpecialGroupId(2), moved);
    store->InsertGoods(store->GetSpecialGroupId(2), stays);
    // Both goods get a picture and a video that look uploaded: status 1 and a server id. Only the
    // first goods is moved below, and the second shows that the change stays with the rows it was
    // asked for.
    for (const QString& goods : {moved.ClientId, stays.ClientId}) {
        SPicUnit picture =
            Picture(goods, goods + QStringLiteral("-P"), 0, 0, QStringLiteral("p"), QStringLiteral("S1"));
        picture.ImgStatus = 1;
        store->UpdateOrInsertPicUnit(picture);
        SVideoUnit video;
        video.GoodsId = goods;
        video.VideoClientId = goods + QStringLiteral("-V");
        video.VideoServerId = 4242;
        video.VideoStatus = 1;
        store->UpdateOrInsertVideoUnit(video);
    }
    // The goods are named by row id, while pictures and videos hang on the client id, so these
    // calls have to find the one through the other.
    store->ChangePic4MoveGoods({movedRow});
    store->ChangeVideo4MoveGoods({movedRow});

    EXPECT_EQ(Pictures(moved.ClientId).front().ImgStatus, 2);
    // The server id has to go along with the status: it named the upload made before the move, and
    // the picture now counts as one the marketplace does not have.
    EXPECT_TRUE(Pictures(moved.ClientId).front().PicServerId.isEmpty());
    EXPECT_EQ(Pictures(stays.ClientId).front().ImgStatus, 1);
    std::vector<SVideoUnit> videos;
    store->GetVideoUnits(moved.ClientId, videos);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].VideoStatus, 2);
    EXPECT_EQ(videos[0].VideoServerId, 0);
    // GetVideoUnits appends, so without this the list would hold two videos and the first would
    // still be the one of the moved goods.
    videos.clear();
    store->GetVideoUnits(stays.ClientId, videos);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].VideoStatus, 1);
    EXPECT_EQ(videos[0].VideoServerId, 4242);
}

}  // namespace
