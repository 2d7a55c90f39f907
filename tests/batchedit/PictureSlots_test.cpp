/*
 * Follows main picture changes from the batch editor's slots to the store. CPictureSlots loads the
 * goods' pictures and remembers the last change of each slot, GetChangedSlots lists those changes,
 * and ToMainPicChanges turns them into the store's form. StagePictureChanges then copies local
 * files into the picture folder and rewrites their entries, and this has to come before
 * SavePicUnitByIndex applies the changes to each goods. The later tests use a real store to check
 * that a failure or a rollback leaves files and rows as they were.
 */
#include "batchedit/PictureSlots.h"

#include "common/PictureFiles.h"
#include "common/XException.h"
#include "database/StoreTransaction.h"
#include "tests/goodseditor/EditorStoreFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using batchedit::CPictureSlots;
using batchedit::SChangedSlot;
using test::ProcessDataRoot;
using test::TestNick;

// Leaves Type and Properties at their defaults, which is what Load accepts as a main picture; a
// test sets one of them to get a picture that must be skipped.
SPicUnit MainPicture(const char* goods, int32_t index, const char* name, const char* url = "") {
    SPicUnit picture;
    picture.GoodsId = QString::fromLatin1(goods);
    picture.PicClientId = QStringLiteral("%1-%2").arg(QString::fromLatin1(goods)).arg(index);
    picture.PicIndex = index;
    picture.Name = QString::fromLatin1(name);
    picture.Url = QString::fromLatin1(url);
    return picture;
}

TEST(PictureSlots, LoadTakesTheFirstGoodsMainPicturesAndSkipsSalePictures) {
    SPicUnit sale = MainPicture("A", 1, "sale");
    sale.Type = 1;
    SPicUnit withProperties = MainPicture("A", 3, "props");
    withProperties.Properties = QStringLiteral("1:2");
    CPictureSlots pictureSlots;
    // Slot 0 is offered by both goods and takes a0 from the first. At slot 1, A has only a picture
    // with Type 1, which is skipped, so b1 of the second goods fills it. The picture at index 3 is
    // skipped for its Properties, and the slot stays empty.
    pictureSlots.Load(
        {{MainPicture("A", 0, "a0"), sale, withProperties}, {MainPicture("B", 0, "b0"), MainPicture("B", 1, "b1")}},
        QStringLiteral("A"), 5);
    EXPECT_EQ(pictureSlots.SlotCount(), 5);
    ASSERT_NE(pictureSlots.Entry(0), nullptr);
    EXPECT_EQ(pictureSlots.Entry(0)->Name, QStringLiteral("a0"));
    ASSERT_NE(pictureSlots.Entry(1), nullptr);
    EXPECT_EQ(pictureSlots.Entry(1)->Name, QStringLiteral("b1"));
    EXPECT_EQ(pictureSlots.Entry(3), nullptr);
    // Loading sets the starting state and must not count as a change, or an untouched page would
    // rewrite pictures.
    EXPECT_TRUE(pictureSlots.GetChangedSlots().empty());
}

TEST(PictureSlots, ChangedSlotsComeInSlotOrderWithTheLastChangeOfEachSlot) {
    CPictureSlots pictureSlots;
    pictureSlots.Load({{MainPicture("A", 0, "main", "http://img.zanvel.test/main.jpg")}}, QStringLiteral("A"), 5);
    EXPECT_TRUE(pictureSlots.TakeLocalFile(2, QStringLiteral("/home/seller/新图.jpg")));
    EXPECT_TRUE(pictureSlots.Delete(0));
    EXPECT_TRUE(pictureSlots.Delete(4));  // a slot without a picture
    EXPECT_TRUE(pictureSlots.TakePictureSpacePicture(3, QStringLiteral("0123abcd"),
                                                     QStringLiteral("http://img.zanvel.test/x.jpg")));
    EXPECT_TRUE(pictureSlots.TakeLocalFile(3, QStringLiteral("/tmp/later.png")));  // replaces the picture-space choice
    // With five slots the valid indexes are 0 to 4, so 5 is refused and must add no entry to the
    // list below.
    EXPECT_FALSE(pictureSlots.Delete(5));                                          // past the member's pictureSlots
    // The accepted calls touch slots 2, 0, 4, 3 and 3 in that order. The list holds one entry per
    // slot, sorted by slot: 0, 2, 3, 4.
    const std::vector<SChangedSlot> changed = pictureSlots.GetChangedSlots();
    ASSERT_EQ(changed.size(), 4u);
    auto expect = [&](size_t at, int32_t state, const QString& name, const QString& address, int32_t slot) {
        EXPECT_EQ(changed[at].State, state) << at;
        EXPECT_EQ(changed[at].Name, name) << at;
        EXPECT_EQ(changed[at].Address, address) << at;
        EXPECT_EQ(changed[at].Slot, slot) << at;
    };
    // A deleted slot reports the name and address of the picture that was loaded there, both empty
    // if there was none. A local file carries its path as the name and has no address; slot 3
    // shows that the address of the earlier choice is gone too.
    expect(0, batchedit::kSlotDeleted, QStringLiteral("main"), QStringLiteral("http://img.zanvel.test/main.jpg"), 0);
    expect(1, batchedit::kSlotLocalFile, QStringLiteral("/home/seller/新图.jpg"), QString(), 2);
    expect(2, batchedit::kSlotLocalFile, QStringLiteral("/tmp/later.png"), QString(), 3);
    expect(3, batchedit::kSlotDeleted, QString(), QString(), 4);

    // The conversion keeps the number and order of entries, and the slot becomes PicIndex.
    const auto changes = batchedit::ToMainPicChanges(changed);
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].Kind, SMainPicChange::kRemove);
    EXPECT_EQ(changes[1].Kind, SMainPicChange::kFromLocalFile);
    EXPECT_EQ(changes[1].PicIndex, 2);

    pictureSlots.Reset();
    EXPECT_TRUE(pictureSlots.GetChangedSlots().empty());
}

TEST(PictureSlots, TheLimitIsKilobytesOfTenTwentyFourBytes) {
    // 500 KB is 512000 bytes: exactly that fits, and one byte more does not. A limit of 0 is a
    // real limit, not "unlimited", so a single byte is already too much.
    EXPECT_TRUE(batchedit::FitsPictureLimit(500 * 1024, 500));
    EXPECT_FALSE(batchedit::FitsPictureLimit(500 * 1024 + 1, 500));
    EXPECT_TRUE(batchedit::FitsPictureLimit(0, 0));
    EXPECT_FALSE(batchedit::FitsPictureLimit(1, 0));
}

// Adds picture rows to the goods store fixture and reads goods back from the store, so the tests
// compare what was saved and not the records they hold in memory.
class PictureSaveTest : public test::EditorStoreTest {
protected:
    void StoreMainPicture(const QString& goodsId, int32_t index, const QString& name) {
        SPicUnit picture;
        picture.GoodsId = goodsId;
        picture.PicClientId = QStringLiteral("PIC%1%2").arg(goodsId.right(4)).arg(index);
        picture.PicIndex = index;
        picture.Name = name;
        // Starts at 1, so that the 2 expected after a save can only come from the save.
        picture.ImgStatus = 1;
        store->UpdateOrInsertPicUnit(picture);
    }
    int32_t UploadStatus(const QString& clientId) {
        SGoodsRecord record;
        int64_t rowId = 0;
        EXPECT_TRUE(store->GetGoodsByClientId(clientId, record, rowId));
        return record.UploadStatus;
    }
    // SavePicUnitByIndex takes row ids next to the goods records, in the same order; this looks up
    // the id for a client id.
    int64_t RowId(const QString& clientId) {
        SGoodsRecord record;
        int64_t rowId = 0;
        EXPECT_TRUE(store->GetGoodsByClientId(clientId, record, rowId));
        return rowId;
    }
};

TEST_F(PictureSaveTest, StagedLocalFilesAreWrittenToEveryGoodsAndMarkThemChanged) {
    const SGoodsRecord first = StoreGoods(1);
    const SGoodsRecord second = StoreGoods(2);
    // The goods start out different: one has a picture at index 0, the other at index 1. Replacing
    // 0 and deleting 1 must bring both to the same single picture.
    StoreMainPicture(first.ClientId, 0, QStringLiteral("oldmain"));
    StoreMainPicture(second.ClientId, 1, QStringLiteral("oldsecond"));
    // The length is 3 marker bytes plus 14 characters of text. The space after the last \xFF is
    // needed, as the b of "batch" would otherwise be read as another hex digit.
    const QString chosen = ChosenFile(QStringLiteral("新主图.jpg"), QByteArray("\xFF\xD8\xFF batch picture", 17));

    CPictureSlots pictureSlots;
    // The slots are loaded without the stored pictures, so Delete(1) acts on an empty slot. It is
    // recorded all the same, and on saving it removes the picture the second goods has there.
    pictureSlots.Load({{}, {}}, first.ClientId, 5);
    pictureSlots.TakeLocalFile(0, chosen);
    pictureSlots.Delete(1);
    std::vector<SMainPicChange> changes = batchedit::ToMainPicChanges(pictureSlots.GetChangedSlots());
    std::vector<SStagedPictureFile> staged;
    QString missing;
    // Rewrites changes in place: the local file's entry becomes kStoredFile, and staged gets one
    // item because the deletion has no file to copy.
    ASSERT_TRUE(batchedit::StagePictureChanges(TestNick(), changes, staged, missing));
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(changes[0].Kind, SMainPicChange::kStoredFile);
    EXPECT_TRUE(QFileInfo::exists(GetGoodsPictureFile(TestNick(), staged[0].Md5)));

    store->SavePicUnitByIndex({RowId(first.ClientId), RowId(second.ClientId)}, {first, second}, changes);
    for (const SGoodsRecord& goods : {first, second}) {
        std::vector<SPicUnit> pictures;
        store->GetPicUnitProperty(goods.ClientId, pictures);
        ASSERT_EQ(pictures.size(), 1u) << goods.ClientId.toStdString();
        EXPECT_EQ(pictures[0].PicIndex, 0);
        // Both goods name the same staged file by its Md5, so one copy in the picture folder
        // serves them all.
        EXPECT_EQ(pictures[0].Name, staged[0].Md5);
        EXPECT_EQ(pictures[0].ImgStatus, 2);
        EXPECT_EQ(UploadStatus(goods.ClientId), 200);
    }
}

TEST_F(PictureSaveTest, AMissingLocalFileIsReportedBeforeAnythingIsWritten) {
    const SGoodsRecord goods = StoreGoods(1);
    const QString present = ChosenFile(QStringLiteral("a.jpg"), QByteArray("\xFF\xD8\xFF first", 9));
    std::vector<SMainPicChange> changes(2);
    changes[0].Kind = SMainPicChange::kFromLocalFile;
    changes[0].Source = present;
    changes[1].Kind = SMainPicChange::kFromLocalFile;
    // The missing file comes second on purpose: the first has been copied by the time the failure
    // is found, so there is something to take back.
    changes[1].Source = ProcessDataRoot() + QStringLiteral("/chosen/gone.jpg");
    changes[1].PicIndex = 1;
    const QStringList before = PictureFolderFiles();
    std::vector<SStagedPictureFile> staged;
    QString missing;
    EXPECT_FALSE(batchedit::StagePictureChanges(TestNick(), changes, staged, missing));
    EXPECT_EQ(missing, changes[1].Source);
    EXPECT_EQ(PictureFolderFiles(), before);  // the first file, staged by this save, is gone again
}

TEST_F(PictureSaveTest, AFailedCopyInsideTheStoreLeavesEveryRowAsItWas) {
    const SGoodsRecord first = StoreGoods(1);
    const SGoodsRecord second = StoreGoods(2);
    StoreMainPicture(first.ClientId, 0, QStringLiteral("oldmain"));
    const QStringList before = Rows();
    // The removal comes first and could succeed alone. The unstaged local file after it makes the
    // store throw, and the removal must then be undone along with it.
    std::vector<SMainPicChange> changes(2);
    changes[0].Kind = SMainPicChange::kRemove;
    changes[0].PicIndex = 0;
    changes[1].Kind = SMainPicChange::kFromLocalFile;
    changes[1].Source = ProcessDataRoot() + QStringLiteral("/chosen/never-there.jpg");
    EXPECT_THROW(store->SavePicUnitByIndex({RowId(first.ClientId), RowId(second.ClientId)}, {first, second}, changes),
                 CXException);
    EXPECT_EQ(Rows(), before);
}

TEST_F(PictureSaveTest, PictureRowsGoWithTheCallersTransaction) {
    const SGoodsRecord goods = StoreGoods(1);
    StoreMainPicture(goods.ClientId, 0, QStringLiteral("oldmain"));
    const QStringList before = Rows();
    std::vector<SMainPicChange> changes(1);
    changes[0].Kind = SMainPicChange::kRemove;
    // The transaction is opened on the connection the store uses for this thread, so the store's
    // writes fall inside it. The rollback must therefore bring back the removed row, which would
    // fail if the save committed by itself.
    sqlite3xx::SQLite3Database db = store->GetThreadConnection();
    {
        CStoreTransaction transaction(db);
        store->SavePicUnitByIndex({RowId(goods.ClientId)}, {goods}, changes);
        transaction.Rollback();
    }
    EXPECT_EQ(Rows(), before);
}

}  // namespace
