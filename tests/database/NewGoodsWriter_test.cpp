// The writer of new goods and their SKU, picture and video rows that a bulk import uses: what it stores
// is what the store's own calls store.

#include "database/NewGoodsWriter.h"

#include "database/StoreTransaction.h"
#include "support/RaisedCode.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/database/StoreFixture.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every row of the table in row-id order, each column as text, NULLs named: two stores that were given
// the same rows read alike.
QStringList TableRows(CUserDB& store, const QString& table) {
    // Reading in rowid order makes the order of storing part of the comparison, not just the set
    // of rows.
    sqlite3xx::SQLite3Statement rows =
        store.GetThreadConnection().Query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
    QStringList read;
    for (; !rows.IsEof(); rows.NextRow()) {
        QStringList columns;
        // The type is asked of the raw statement before the field is converted to text, because
        // SQLite leaves sqlite3_column_type undefined after a conversion. Naming NULL keeps it
        // apart from an empty text.
        sqlite3_stmt* raw = rows.get()->Statement();
        for (int i = 0; i < rows.GetColumnCount(); ++i) {
            columns << (sqlite3_column_type(raw, i) == SQLITE_NULL ? QStringLiteral("<null>")
                                                                   : rows.FieldAt(i).AsString());
        }
        read << columns.join(u'|');
    }
    return read;
}

// The price follows from the quantity, 13.5 for a quantity of 3, so a row updated only in part
// differs from the expected one.
SSkuUnit Sku(const QString& goods, const QString& properties, int32_t quantity, const QString& outcode) {
    SSkuUnit sku;
    sku.GoodsId = goods;
    sku.Properties = properties;
    sku.Quantity = quantity;
    sku.Price = 10.5 + quantity;
    sku.Outcode = outcode;
    sku.Extension = QStringLiteral("1");
    sku.Properties_name = QStringLiteral("1627207:28320:颜色:红色");
    return sku;
}

// An empty name stands for a picture without a file; the index also goes into the URL, so each
// picture of a goods has its own.
SPicUnit Picture(const QString& goods, const QString& id, int32_t index, const QString& name) {
    SPicUnit picture;
    picture.GoodsId = goods;
    picture.PicClientId = id;
    picture.PicIndex = index;
    picture.Name = name;
    picture.ImgStatus = 2;
    picture.Url = QStringLiteral("https://img.zanvel.example/%1.jpg").arg(index);
    return picture;
}

SVideoUnit Video(const QString& goods, const QString& id, int64_t videoId) {
    SVideoUnit video;
    video.GoodsId = goods;
    video.VideoClientId = id;
    video.VideoId = videoId;
    video.VideoURL = QStringLiteral("https://video.zanvel.example/%1.mp4").arg(videoId);
    video.VideoPreviewName = QStringLiteral("预览%1").arg(videoId);
    video.VideoStatus = 2;
    return video;
}

// The same input goes into two stores of different members, one through the store's own calls and
// one through the writer. The first serves as the expected result, so the test needs no list of
// column values.
TEST(NewGoodsWriter, StoresTheRowsTheStoresOwnCallsStore) {
    const QString group = QStringLiteral("G-stock");
    std::unique_ptr<CUserDB> byStore = test::OpenStore(QStringLiteral("bystore"));
    std::unique_ptr<CUserDB> byWriter = test::OpenStore(QStringLiteral("bywriter"));
    // Declared after the store it works on, so it is destroyed before that store closes.
    CNewGoodsWriter writer(*byWriter);
    for (int i = 0; i < 3; ++i) {
        // Each record goes before the next is made: nothing of it may be read later.
        auto goods = std::make_unique<SGoodsRecord>(test::FullGoodsRecord(i));
        goods->ClientId = QStringLiteral("C%1").arg(i);
        // Each store gets a record of its own, because storing writes into the record: the writer
        // sets GoodsGroupId, and ClientId too when it is empty. The shared ClientId keeps the rows
        // comparable.
        SGoodsRecord same = test::FullGoodsRecord(i);
        same.ClientId = goods->ClientId;
        byStore->StoreNewGoods(group, same);
        writer.StoreNewGoods(group, *goods);
        EXPECT_EQ(goods->GoodsGroupId, group);
        goods.reset();

        // A combination given twice is stored once, as given last.
        const std::vector<SSkuUnit> skus = {Sku(same.ClientId, QStringLiteral("1:1;2:2;"), 1, QStringLiteral("红")),
                                            Sku(same.ClientId, QStringLiteral("1:1;2:3;"), 2, QStringLiteral("蓝")),
                                            Sku(same.ClientId, QStringLiteral("1:1;2:2;"), 3, QStringLiteral("红2"))};
        // The third unit repeats the combination of the first, so this loop leaves two rows, the
        // repeated one with quantity 3 and outcode 红2. The writer gets the whole list in one call
        // and must end with the same two.
        for (const SSkuUnit& sku : skus)
            byStore->UpdateOrInsertSkuUnit(sku);
        writer.StoreSkuUnits(skus);

        // A picture without a file is not kept.
        const std::vector<SPicUnit> pictures = {
            Picture(same.ClientId, QStringLiteral("P%1a").arg(i), 0, QStringLiteral("abc")),
            Picture(same.ClientId, QStringLiteral("P%1b").arg(i), 1, QString()),
            Picture(same.ClientId, QStringLiteral("P%1c").arg(i), 2, QStringLiteral("def"))};
        // The picture without a name is left out by hand for the store's own call, while the
        // writer is given all three and has to drop it itself.
        for (const SPicUnit& picture : pictures) {
            if (!picture.Name.isEmpty())
                byStore->UpdateOrInsertPicUnit(picture);
        }
        writer.StorePicUnits(pictures);

        // 4294967297 is 2^32 + 1, so an id cut to 32 bits anywhere on the way would be stored as
        // 1.
        const std::vector<SVideoUnit> videos = {Video(same.ClientId, QStringLiteral("V%1").arg(i), 4294967297LL + i)};
        byStore->UpdateOrInsertVideoUnit(videos[0]);
        writer.StoreVideoUnits(videos);
    }
    for (const QString& table :
         {QStringLiteral("Goods"), QStringLiteral("SkuUnit"), QStringLiteral("PicUnit"), QStringLiteral("VideoUnit")}) {
        SCOPED_TRACE(table.toStdString());
        const QStringList expected = TableRows(*byStore, table);
        // Two empty tables would compare equal, so the reference must hold rows for the comparison
        // to mean anything.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(TableRows(*byWriter, table), expected);
    }
    // Three goods with two kept rows each make 6. The fixed counts catch a duplicate or a nameless
    // picture that both stores kept alike.
    EXPECT_EQ(TableRows(*byWriter, QStringLiteral("SkuUnit")).size(), 6);
    EXPECT_EQ(TableRows(*byWriter, QStringLiteral("PicUnit")).size(), 6);

    // A goods without a ClientId gets a new one.
    SGoodsRecord fresh = test::FullGoodsRecord(9);
    // FullGoodsRecord leaves ClientId empty. The writer puts the new id, 32 uppercase hexadecimal
    // digits, into the caller's record, which is how the caller can attach SKU, picture and video
    // rows to it.
    writer.StoreNewGoods(group, fresh);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(fresh.ClientId).hasMatch())
        << fresh.ClientId.toStdString();
    SGoodsRecord stored;
    int64_t rowId = 0;
    // Finding the goods by the returned id shows that the row was stored under that same id.
    ASSERT_TRUE(byWriter->GetGoodsByClientId(fresh.ClientId, stored, rowId));
    EXPECT_EQ(stored.Title, fresh.Title);
}

TEST(NewGoodsWriter, ARefusedRowLeavesNothingOfItselfAndTheWriterGoesOnInTheCallersTransaction) {
    std::unique_ptr<CUserDB> store = test::OpenStore();
    sqlite3xx::SQLite3Database db = store->GetThreadConnection();
    // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open with its
    // earlier rows, which is what lets the first unit survive the refusal.
    db.Exec(
        QStringLiteral("CREATE TRIGGER refuse_sku BEFORE INSERT ON SkuUnit WHEN NEW.Outcode = 'boom' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    CNewGoodsWriter writer(*store);
    // The transaction belongs to the caller: the writer may neither commit it nor roll it back
    // when a row is refused.
    CStoreTransaction transaction(db);
    // The second of three is refused: the first stays, the third is not tried.
    const std::vector<SSkuUnit> refused = {Sku(QStringLiteral("G1"), QStringLiteral("1:1;"), 1, QStringLiteral("a")),
                                           Sku(QStringLiteral("G1"), QStringLiteral("1:2;"), 2, QStringLiteral("boom")),
                                           Sku(QStringLiteral("G1"), QStringLiteral("1:3;"), 3, QStringLiteral("c"))};
    // The exception is caught inside RaisedCode, so the transaction object stays in scope and can
    // still be committed.
    EXPECT_EQ(test::RaisedCode([&] { writer.StoreSkuUnits(refused); }), QStringLiteral("DBERR_DATASET_EXECUTING"));
    // The same writer is used again after the failure, so the refused row must not block its next
    // insert.
    writer.StoreSkuUnits({Sku(QStringLiteral("G2"), QStringLiteral("1:1;"), 4, QStringLiteral("d"))});
    transaction.Commit();
    std::vector<SSkuUnit> first;
    store->GetSkuUnitsByGoodsId(QStringLiteral("G1"), first);
    // One row means that "boom" was refused and that "c" was not stored after it, though the
    // trigger would have let it through. The assertion also guards the index below.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Outcode, QStringLiteral("a"));
    std::vector<SSkuUnit> second;
    store->GetSkuUnitsByGoodsId(QStringLiteral("G2"), second);
    ASSERT_EQ(second.size(), 1u);
    // The quantity 4 comes from the second call, so no value of the refused row, whose quantity
    // was 2, was carried over.
    EXPECT_EQ(second[0].Quantity, 4);
}

}  // namespace
