// The goods operations of a group over a real goods store: new, pasted and copied goods with their
// pictures, videos and SKUs, moves and deletions, updates; each keeping lists and counts in step with
// the store.

#include "app/core/groups/GoodsGroup.h"

#include "common/PictureFiles.h"
#include "tests/app/GoodsGroupFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace goodsgroup;

namespace {

// Adds helpers that write pictures, videos and SKUs straight into the store and read them back
// from there. The usual course of a test is to store rows, call Reload so that the groups see
// them, act through a group and then compare its lists and counts with the store.
class GoodsGroupGoods : public test::GoodsGroupTest {
protected:
    // Stock > A > B.
    void MakeNestedGroups() {
        // A comes first because its id is B's parent. Both rows are written behind the model's
        // back, so the groups can be found only after Reload.
        aId = StoreGroup(Stock()->GetId(), QStringLiteral("A"));
        bId = StoreGroup(aId, QStringLiteral("B"));
        Reload();
    }

    // The files belong to the logged-in member's nick, so the path is right only for the test
    // member. Previews of videos are kept in the same place as pictures.
    static QString PictureFile(const QString& name) { return GetGoodsPictureFile(test::TestNick(), name); }
    // The content does not matter here: the tests only ask whether the file still exists.
    static void PutPictureFile(const QString& name) { test::WriteBytes(PictureFile(name), "picture"); }

    // Writes the row and its file together, since the deletion tests look at both. The client id
    // is new at each call, so two pictures of one name are two rows that share a file. The server
    // id is filled whatever the status, so that a reset of the upload state can be seen by its
    // being empty.
    SPicUnit StorePicture(const QString& goodsId, const QString& name, int32_t status, int32_t index) {
        SPicUnit picture;
        picture.GoodsId = goodsId;
        picture.PicClientId = NewUuidText();
        picture.PicServerId = QStringLiteral("P-") + name;
        picture.PicIndex = index;
        picture.Name = name;
        picture.ImgStatus = status;
        store->UpdateOrInsertPicUnit(picture);
        PutPictureFile(name);
        return picture;
    }
    // The server id is 99000 plus the video id, 99001 for video 1. It is never 0 for the ids used
    // here, so a reset to 0 shows.
    SVideoUnit StoreVideo(const QString& goodsId, const QString& preview, int32_t status, int64_t videoId) {
        SVideoUnit video;
        video.GoodsId = goodsId;
        video.VideoClientId = NewUuidText();
        video.VideoServerId = 99000 + videoId;
        video.VideoId = videoId;
        video.VideoPreviewName = preview;
        video.VideoStatus = status;
        store->UpdateOrInsertVideoUnit(video);
        PutPictureFile(preview);
        return video;
    }
    // The id is not 0, so a copy whose id was cleared can be told from its source. The SKUs of a
    // goods share this id and differ in their properties.
    SSkuUnit StoreSku(const QString& goodsId, const QString& properties) {
        SSkuUnit sku;
        sku.Id = 123456789012LL;
        sku.GoodsId = goodsId;
        sku.Quantity = 4;
        sku.Price = 9.5;
        sku.Properties = properties;
        store->UpdateOrInsertSkuUnit(sku);
        return sku;
    }
    // Read from the store at each call, so the result shows what was written and not what a group
    // holds in memory.
    std::vector<SPicUnit> Pictures(const QString& goodsId) {
        std::vector<SPicUnit> pictures;
        store->GetPicUnitProperty(goodsId, pictures);
        return pictures;
    }
    std::vector<SVideoUnit> Videos(const QString& goodsId) {
        std::vector<SVideoUnit> videos;
        store->GetVideoUnits(goodsId, videos);
        return videos;
    }
    std::vector<SSkuUnit> Skus(const QString& goodsId) {
        std::vector<SSkuUnit> skus;
        store->GetSkuUnitsByGoodsId(goodsId, skus);
        return skus;
    }
    // A stored goods of the group with two pictures (one to be deleted on the marketplace), two videos
    // (likewise) and two SKUs; returns its row id.
    int64_t StoreGoodsWithUnits(const QString& groupId, const QString& title) {
        const int64_t rowId = StoreGoods(groupId, {title}).front();
        // Units refer to their goods by client id, but StoreGoods returns only row ids and Goods()
        // sets no client id. It is therefore read back from the stored row.
        const QString clientId = StoredGoods(rowId).ClientId;
        StorePicture(clientId, title + QStringLiteral("-main"), 1, 0);
        // The unit in state 3 shows the difference between two operations: copying a goods leaves
        // it out, deleting the goods removes it and its file.
        StorePicture(clientId, title + QStringLiteral("-gone"), 3, 1);
        StoreVideo(clientId, title + QStringLiteral("-preview"), 1, 1);
        StoreVideo(clientId, title + QStringLiteral("-gone-preview"), 3, 2);
        StoreSku(clientId, QStringLiteral("1:11;2:21"));
        StoreSku(clientId, QStringLiteral("1:12;2:21"));
        return rowId;
    }

    // Both ids are empty until MakeNestedGroups has run.
    QString aId;
    QString bId;
};

// ---- new goods ---------------------------------------------------------------------------------------

TEST_F(GoodsGroupGoods, InsertedGoodsAreListedLastAndCountedUpTheTree) {
    MakeNestedGroups();
    CGoodsGroup* b = Group(bId);
    // The goods already there is titled "z", so a list sorted by title would put the two new goods
    // before it. The checks below need them behind it.
    StoreGoods(bId, {QStringLiteral("z")});
    Reload();
    // Looked up again, because Reload has loaded the group tree anew since the first lookup.
    b = Group(bId);
    ASSERT_EQ(b->RowIds().size(), 1u);

    SGoodsRecord goods = Goods(QStringLiteral("a comes first by title"));
    goods.ClientId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    // InsertGoods keeps a client id that is already set, which is why the same text is expected
    // after the call.
    const int64_t inserted = b->InsertGoods(goods);
    EXPECT_EQ(goods.ClientId, QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    SGoodsRecord added = Goods(QStringLiteral("b"));
    added.ClientId = goods.ClientId;  // AddGoods makes a new one
    const int64_t addedRow = b->AddGoods(added);
    EXPECT_TRUE(test::IsClientIdText(added.ClientId));
    EXPECT_NE(added.ClientId, goods.ClientId);

    EXPECT_EQ(b->RowIds().back(), addedRow);
    EXPECT_EQ(b->RowIds()[1], inserted);
    EXPECT_EQ(b->GetGoodsCount(), 3);
    // B has no groups below it, so its own count and its total agree. A and Stock hold no goods
    // themselves and reach 3 only through their totals.
    EXPECT_EQ(b->GetTotalGoodsCount(), 3);
    EXPECT_EQ(Group(aId)->GetTotalGoodsCount(), 3);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 3);
    EXPECT_EQ(StoredGroupOf(addedRow), bId);
    ExpectInStep(b);
}

TEST_F(GoodsGroupGoods, PastedGoodsGetNewIdsAndCopiesOfTheirPicturesVideosAndSkus) {
    const int64_t first = StoreGoodsWithUnits(Template()->GetId(), QStringLiteral("first"));
    const int64_t second = StoreGoodsWithUnits(Template()->GetId(), QStringLiteral("second"));
    Reload();
    std::vector<SGoodsRecord> sources;
    store->GetGoodsDetailsInfo({first, second}, sources);

    Stock()->PasteGoods(sources);
    EXPECT_EQ(Stock()->GetGoodsCount(), 2);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 2);
    // Two sources in the template group and two copies in Stock: pasting adds to the root's total
    // and takes nothing away.
    EXPECT_EQ(manager->GetRootGroup()->GetTotalGoodsCount(), 4);
    ExpectInStep(Stock());

    std::vector<SGoodsRecord> pasted;
    store->GetGoodsDetailsInfo(Stock()->RowIds(), pasted);
    ASSERT_EQ(pasted.size(), 2u);
    std::set<QString> ids;
    for (size_t i = 0; i < pasted.size(); ++i) {
        const SGoodsRecord& copy = pasted[i];
        // Pasted goods are listed in the order of the sources, so the copy at i is compared with
        // the source at i.
        const SGoodsRecord& source = sources[i];
        SCOPED_TRACE(source.Title.toStdString());
        EXPECT_EQ(copy.Title, source.Title);
        EXPECT_TRUE(test::IsClientIdText(copy.ClientId));
        EXPECT_NE(copy.ClientId, source.ClientId);
        ids.insert(copy.ClientId);
        // The copy is not on the marketplace yet. If it kept either of the source's ids, it would
        // pass for the source's item.
        EXPECT_TRUE(copy.ServerId.isEmpty());
        EXPECT_EQ(copy.NumberId, 0);

        const std::vector<SPicUnit> pictures = Pictures(copy.ClientId);
        ASSERT_EQ(pictures.size(), 1u);  // the one in state 3 is not copied
        EXPECT_EQ(pictures[0].Name, source.Title + QStringLiteral("-main"));
        // The source picture has state 1 and a server id. Its copy starts in state 2 with no
        // server id, the same values a reset of the upload state gives.
        EXPECT_EQ(pictures[0].ImgStatus, 2);
        EXPECT_TRUE(pictures[0].PicServerId.isEmpty());
        EXPECT_TRUE(test::IsClientIdText(pictures[0].PicClientId));
        EXPECT_NE(pictures[0].PicClientId, Pictures(source.ClientId)[0].PicClientId);
        ids.insert(pictures[0].PicClientId);

        const std::vector<SVideoUnit> videos = Videos(copy.ClientId);
        ASSERT_EQ(videos.size(), 1u);
        EXPECT_EQ(videos[0].VideoPreviewName, source.Title + QStringLiteral("-preview"));
        EXPECT_EQ(videos[0].VideoStatus, 2);
        EXPECT_EQ(videos[0].VideoServerId, 0);
        // Unlike the server id, the video id is carried over: it is still the 1 that the source
        // was stored with.
        EXPECT_EQ(videos[0].VideoId, 1);
        EXPECT_TRUE(test::IsClientIdText(videos[0].VideoClientId));
        ids.insert(videos[0].VideoClientId);

        const std::vector<SSkuUnit> skus = Skus(copy.ClientId);
        ASSERT_EQ(skus.size(), 2u);
        for (const SSkuUnit& sku : skus) {
            // The source's SKU id is dropped while its quantity of 4 is kept.
            EXPECT_EQ(sku.Id, 0);
            EXPECT_EQ(sku.Quantity, 4);
        }
        // The source keeps its own rows.
        EXPECT_EQ(Pictures(source.ClientId).size(), 2u);
        EXPECT_EQ(Videos(source.ClientId).size(), 2u);
    }
    // Two goods with a new id each for the goods, its picture and its video: 2 x 3 = 6. An id used
    // twice would make the set smaller.
    EXPECT_EQ(ids.size(), 6u);  // every new id is its own
}

TEST_F(GoodsGroupGoods, PastingByRowIdsAndPositionsCopiesOnlyGoodsThatExist) {
    const std::vector<int64_t> rows = StoreGoods(Template()->GetId(), {QStringLiteral("a"), QStringLiteral("b")});
    Reload();
    // No row has the id 987654, so only "b" is copied. The unknown id does not stop the rest of
    // the paste.
    Stock()->PasteGoodsByRowIds({rows[1], 987654});
    EXPECT_EQ(Stock()->GetGoodsCount(), 1);
    // Position 0 is "a". Position 9 lies past the end of a list of two and is passed over.
    Template()->PasteGoodsAtPositions({0, 9}, Stock());
    EXPECT_EQ(Stock()->GetGoodsCount(), 2);
    ExpectInStep(Stock());
    std::vector<SGoodsRecord> records;
    Stock()->GetGoodsRecords({0, 1}, records);
    // Pasted goods are listed last, in the order pasted.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Title, QStringLiteral("b"));
    EXPECT_EQ(records[1].Title, QStringLiteral("a"));
    // Pasting is a copy, so the group the goods came from still has both.
    EXPECT_EQ(Template()->GetGoodsCount(), 2);
}

TEST_F(GoodsGroupGoods, CopyGoodsOfRowIdZeroMakesABlankGoodsForTheSeller) {
    struct SCase {
        int32_t userType;
        int32_t flags;
    };
    for (const SCase& c : {SCase{0, 0}, SCase{1, 1}}) {
        SCOPED_TRACE(c.userType);
        // The user type decides the flags of the blank goods, so it has to be set before CopyGoods
        // is called: type 0 leaves the five flags at 0, type 1 sets them to 1.
        member->info.UserType = c.userType;
        SGoodsRecord made;
        ASSERT_TRUE(Stock()->CopyGoods(0, made));
        EXPECT_TRUE(test::IsClientIdText(made.ClientId));
        // CopyGoods hands back the record but no row id. New goods are listed last, so the end of
        // the list gives the row.
        const SGoodsRecord stored = StoredGoods(Stock()->RowIds().back());
        EXPECT_EQ(stored.ClientId, made.ClientId);
        EXPECT_EQ(stored.Quantity, 1);
        EXPECT_EQ(stored.Duration, 7);
        EXPECT_EQ(stored.AutoRepost, 1);
        EXPECT_EQ(stored.HaveInvoice, c.flags);
        EXPECT_EQ(stored.HaveGuarantee, c.flags);
        EXPECT_EQ(stored.HaveFastDeliver, c.flags);
        EXPECT_EQ(stored.Action_Point, c.flags);
        EXPECT_EQ(stored.InShopWindow, c.flags);
    }
    EXPECT_EQ(Stock()->GetGoodsCount(), 2);

    const int64_t source = StoreGoodsWithUnits(Template()->GetId(), QStringLiteral("source"));
    SGoodsRecord copy;
    EXPECT_TRUE(Stock()->CopyGoods(source, copy));
    EXPECT_EQ(copy.Title, QStringLiteral("source"));
    // The source has two pictures, but the one in state 3 is left out of the copy.
    EXPECT_EQ(Pictures(copy.ClientId).size(), 1u);
    // A row id that is not stored gives false and adds nothing, so Stock ends with two blank goods
    // and one copy.
    EXPECT_FALSE(Stock()->CopyGoods(987654, copy));
    EXPECT_EQ(Stock()->GetGoodsCount(), 3);
    ExpectInStep(Stock());
}

// ---- moving ------------------------------------------------------------------------------------------

TEST_F(GoodsGroupGoods, MovedGoodsChangeGroupInStoreListsAndCounts) {
    MakeNestedGroups();
    const std::vector<int64_t> rows =
        StoreGoods(bId, {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")});
    Reload();
    CGoodsGroup* b = Group(bId);
    // The first and the third goods are taken, so the one left behind stood between them.
    b->MoveGoodsTo({rows[0], rows[2]}, Template(), true);
    EXPECT_EQ(StoredGroupOf(rows[0]), Template()->GetId());
    EXPECT_EQ(StoredGroupOf(rows[1]), bId);
    EXPECT_EQ(b->GetGoodsCount(), 1);
    // A and Stock have no goods of their own here, so their totals follow B from 3 down to 1.
    EXPECT_EQ(Group(aId)->GetTotalGoodsCount(), 1);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 1);
    EXPECT_EQ(Template()->GetTotalGoodsCount(), 2);
    // The goods moved are listed in the order in which they were given to the call.
    EXPECT_EQ(Template()->RowIds(), (std::vector<int64_t>{rows[0], rows[2]}));
    ExpectInStep(b);
    ExpectInStep(Template());

    // Positions: past the end is passed over.
    Template()->MoveGoodsFromPositions({1, 5}, b);
    // Position 1 of the template list was rows[2], which goes back to B. Only one goods moves, so
    // B rises from 1 to 2.
    EXPECT_EQ(StoredGroupOf(rows[2]), bId);
    EXPECT_EQ(Template()->GetGoodsCount(), 1);
    EXPECT_EQ(b->GetGoodsCount(), 2);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 2);
    ExpectInStep(b);
    ExpectInStep(Template());

    // Onto itself nothing happens.
    b->MoveGoodsTo({rows[1]}, b, true);
    b->MoveGoodsFromPositions({0}, b);
    EXPECT_EQ(StoredGroupOf(rows[1]), bId);
    EXPECT_EQ(b->GetGoodsCount(), 2);
}

// An upload moves its goods out of their group one at a time: the goods left keep their order, each list
// takes the goods that came in at its end and every count follows the moves.
TEST_F(GoodsGroupGoods, GoodsMovedOneAtATimeLeaveTheOthersInOrderAndTheCountsInStep) {
    MakeNestedGroups();
    const QStringList titles = {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3"), QStringLiteral("g4"),
                                QStringLiteral("g5"), QStringLiteral("g6"), QStringLiteral("g7"), QStringLiteral("g8")};
    const std::vector<int64_t> rows = StoreGoods(bId, titles);
    Reload();
    CGoodsGroup* b = Group(bId);
    // The titles g1 to g8 sort in the order they were stored, so the loaded list equals rows. The
    // comparisons below rely on that when they name goods by index.
    ASSERT_EQ(b->RowIds(), rows);
    // The moves take goods from the middle, the front and near the end in turn. Each changes the
    // positions of those behind it, so a position remembered from before would point at the wrong
    // goods.
    for (const size_t at : {size_t(1), size_t(4), size_t(0), size_t(6)})
        b->MoveGoodsTo({rows[at]}, Template(), true);
    EXPECT_EQ(b->GetGoodsCount(), 4);
    EXPECT_EQ(Group(aId)->GetTotalGoodsCount(), 4);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 4);
    // This is the order of arrival, not that of the titles.
    EXPECT_EQ(Template()->RowIds(), (std::vector<int64_t>{rows[1], rows[4], rows[0], rows[6]}));
    EXPECT_EQ(b->RowIds(), (std::vector<int64_t>{rows[2], rows[3], rows[5], rows[7]}));
    // Positions are those of the list as it stands after the moves.
    std::vector<int64_t> atPositions;
    b->GetRowIdsAtPositions({0, 3}, atPositions);
    // After the four moves B lists rows 2, 3, 5 and 7, so its last position, 3, is rows[7].
    EXPECT_EQ(atPositions, (std::vector<int64_t>{rows[2], rows[7]}));

    // A goods that comes back goes to the end; one that leaves again is gone from both lists' counts.
    Template()->MoveGoodsTo({rows[4]}, b, true);
    b->MoveGoodsTo({rows[3]}, Template(), true);
    b->MoveGoodsTo({rows[4]}, Template(), true);
    EXPECT_EQ(b->RowIds(), (std::vector<int64_t>{rows[2], rows[5], rows[7]}));
    // The template list was 1, 4, 0, 6. Row 4 left, which gave 1, 0, 6, and then rows 3 and 4 came
    // in at the end.
    EXPECT_EQ(Template()->RowIds(), (std::vector<int64_t>{rows[1], rows[0], rows[6], rows[3], rows[4]}));
    EXPECT_EQ(Template()->GetTotalGoodsCount(), 5);
    // Of the eight goods five are now in the template group, which leaves three below Stock.
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 3);
    ExpectInStep(b);
    ExpectInStep(Template());
}

// A failed upload moves its goods into the Error group. A goods already on the marketplace keeps the state
// of its pictures and videos there, whatever the group row's flags say: reset, the next update would join
// every picture onto the item again. A goods never published starts its pictures afresh as before.
TEST_F(GoodsGroupGoods, TheErrorGroupKeepsThePictureStateOfAPublishedGoodsWhateverItsFlags) {
    // A new store has no Error group: it is made as the program makes it, with no flag that keeps the
    // upload state.
    SGoodsGroupRow row;
    // The row takes the id the store keeps for the Error group, so that the group can be found by
    // its type after Reload.
    row.Id = store->GetSpecialGroupId(kErrorGroup);
    row.Flags = 0;
    store->InserGroup(row);
    const std::vector<int64_t> rows = StoreGoods(Stock()->GetId(), {QStringLiteral("上架"), QStringLiteral("新品")});
    store->SetGoodsServerId({rows[0]}, QStringLiteral("IID-PUBLISHED"), 7700001);
    // Goods() gives each goods a server id and a number, so the goods never published has to have
    // them cleared.
    store->SetGoodsServerId({rows[1]}, QString(), 0);
    QString published, fresh, groupId;
    store->GetClientIdByRowId(rows[0], published, groupId);
    store->GetClientIdByRowId(rows[1], fresh, groupId);
    for (const QString& goods : {published, fresh}) {
        StorePicture(goods, goods + QStringLiteral("-1.jpg"), 1, 0);
        StoreVideo(goods, goods + QStringLiteral("-v.jpg"), 1, 11);
    }
    Reload();
    // Both goods go in one call, so whether the state is kept has to be decided for each goods and
    // not once for the move.
    Stock()->MoveGoodsTo(rows, Builtin(kErrorGroup), true);
    ASSERT_EQ(StoredGroupOf(rows[0]), Builtin(kErrorGroup)->GetId());
    for (const SPicUnit& picture : Pictures(published)) {
        EXPECT_EQ(picture.ImgStatus, 1);
        EXPECT_FALSE(picture.PicServerId.isEmpty());
    }
    for (const SVideoUnit& video : Videos(published))
        EXPECT_EQ(video.VideoStatus, 1);
    for (const SPicUnit& picture : Pictures(fresh)) {
        EXPECT_EQ(picture.ImgStatus, 2);
        EXPECT_TRUE(picture.PicServerId.isEmpty());
    }
    for (const SVideoUnit& video : Videos(fresh))
        EXPECT_EQ(video.VideoStatus, 2);
}

TEST_F(GoodsGroupGoods, AMoveTheModelRefusesMovesNoRowInTheStore) {
    const std::vector<int64_t> rows = StoreGoods(Stock()->GetId(), {QStringLiteral("s1")});
    Reload();
    ASSERT_EQ(Stock()->GetGoodsCount(), 1);
    // A second goods arrives behind the model's back: the store has two, the model counts one.
    const std::vector<int64_t> later = StoreGoods(Stock()->GetId(), {QStringLiteral("s2")});

    // Two goods are asked for while the group counts one. The move is refused as a whole, so
    // rows[0] stays too, although the group does list it.
    Stock()->MoveGoodsTo({rows[0], later[0]}, Template(), false);
    EXPECT_EQ(StoredGroupOf(rows[0]), Stock()->GetId());
    EXPECT_EQ(StoredGroupOf(later[0]), Stock()->GetId());
    EXPECT_EQ(Stock()->GetGoodsCount(), 1);
    EXPECT_EQ(Template()->GetGoodsCount(), 0);
    // The count above comes from the model. The store is asked as well, since a refusal after its
    // rows had been changed would leave the two out of step.
    EXPECT_TRUE(StoredRowIds(Template()->GetId()).empty());
}

TEST_F(GoodsGroupGoods, OnlyGoodsOfTheSourceGroupMove) {
    const std::vector<int64_t> own = StoreGoods(Stock()->GetId(), {QStringLiteral("s1"), QStringLiteral("s2")});
    const std::vector<int64_t> foreign = StoreGoods(Builtin(kDustbinGroup)->GetId(), {QStringLiteral("d1")});
    Reload();
    // own[0] is named twice but moves once, so Stock goes from 2 to 1. The foreign goods is left
    // in the dustbin and does not stop the other from moving.
    Stock()->MoveGoodsTo({own[0], foreign[0], own[0]}, Template(), true);
    EXPECT_EQ(StoredGroupOf(own[0]), Template()->GetId());
    EXPECT_EQ(StoredGroupOf(foreign[0]), Builtin(kDustbinGroup)->GetId());
    EXPECT_EQ(Stock()->GetGoodsCount(), 1);
    EXPECT_EQ(Template()->GetGoodsCount(), 1);
    EXPECT_EQ(Builtin(kDustbinGroup)->GetGoodsCount(), 1);
    ExpectInStep(Stock());
    ExpectInStep(Template());
    ExpectInStep(Builtin(kDustbinGroup));
}

// The pictures and videos of a goods on the marketplace are on its item: whatever group it goes to, their
// state stays, or its next update would attach each of them a second time. A goods with no item starts
// them afresh in every group but those that keep the upload state.
TEST_F(GoodsGroupGoods, AMoveResetsTheUploadStateOnlyOfAGoodsWithNoItemAndOnlyWhereTheGroupSaysSo) {
    struct SCase {
        uint32_t target;
        bool published;
        bool kept;
    };
    // OnlineSelling keeps the state even of a goods with no item. Stock and the dustbin are tried
    // both ways and keep it only for the published one.
    for (const SCase& c :
         {SCase{kOnlineSellingGroup, false, true}, SCase{kStockGroup, false, false}, SCase{kStockGroup, true, true},
          SCase{kDustbinGroup, true, true}, SCase{kDustbinGroup, false, false}}) {
        SCOPED_TRACE(std::to_string(c.target) + (c.published ? " published" : " unpublished"));
        const int64_t rowId = StoreGoodsWithUnits(Template()->GetId(), QStringLiteral("goods"));
        // Goods() fills the marketplace ids, so a stored goods counts as published until they are
        // cleared here.
        if (!c.published)
            store->SetGoodsServerId({rowId}, QString(), 0);
        const QString clientId = StoredGoods(rowId).ClientId;
        Reload();
        Template()->MoveGoodsTo({rowId}, Builtin(c.target), true);
        EXPECT_EQ(StoredGroupOf(rowId), Builtin(c.target)->GetId());
        for (const SPicUnit& picture : Pictures(clientId)) {
            // The state is compared for the main picture only, because the other was stored with
            // state 3 and not 1. The server id is checked for both.
            if (picture.Name.endsWith(QStringLiteral("-main"))) {
                EXPECT_EQ(picture.ImgStatus, c.kept ? 1 : 2);
            }
            EXPECT_EQ(picture.PicServerId.isEmpty(), !c.kept);
        }
        for (const SVideoUnit& video : Videos(clientId)) {
            // If the state is kept, the two videos still differ, 1 and 3, so the state is checked
            // only after a reset, which brings both to 2.
            if (!c.kept) {
                EXPECT_EQ(video.VideoStatus, 2);
            }
            EXPECT_EQ(video.VideoServerId == 0, !c.kept);
        }
    }
}

TEST_F(GoodsGroupGoods, MovingOutOfAShopCategoryViewLowersEveryViewThatListedThemAndOnlineSelling) {
    const QString online = OnlineSelling()->GetId();
    // The shop categories are a text with a comma on both sides of each id. This goods has two of
    // them, so both views list it although the store has it once, in OnlineSelling.
    const std::vector<int64_t> both = StoreGoods(online, {QStringLiteral("both")}, QStringLiteral(",77,88,"));
    const std::vector<int64_t> shirts = StoreGoods(online, {QStringLiteral("shirt")}, QStringLiteral(",77,"));
    StoreGoods(online, {QStringLiteral("shoe1"), QStringLiteral("shoe2")}, QStringLiteral(",88,"));
    const QString shirtsId = StoreGroup(online, QStringLiteral("Shirts"), 0x210);
    const QString shoesId = StoreGroup(online, QStringLiteral("Shoes"), 0x210);
    // The member's map ties a view's group to its shop category. It is filled before Reload, so
    // that the views can find their goods when they are loaded.
    member->shopCategories[shirtsId] = 77;
    member->shopCategories[shoesId] = 88;
    Reload();
    CGoodsGroup* shirtView = Group(shirtsId);
    CGoodsGroup* shoeView = Group(shoesId);
    ASSERT_EQ(shirtView->GetGoodsCount(), 2);
    ASSERT_EQ(shoeView->GetGoodsCount(), 3);
    // The views show 2 and 3 goods, together 5, but "both" is in each of them. OnlineSelling holds
    // 4.
    ASSERT_EQ(OnlineSelling()->GetGoodsCount(), 4);

    // "both" is first by title in the shirt view.
    shirtView->MoveGoodsFromPositions({0}, Stock());
    EXPECT_EQ(StoredGroupOf(both[0]), Stock()->GetId());
    // One goods leaves three lists at once: this view goes from 2 to 1, the shoe view from 3 to 2
    // and OnlineSelling from 4 to 3. If only the view used for the move were lowered, the others
    // would still count it.
    EXPECT_EQ(shirtView->GetGoodsCount(), 1);
    EXPECT_EQ(shoeView->GetGoodsCount(), 2);
    EXPECT_EQ(OnlineSelling()->GetGoodsCount(), 3);
    EXPECT_EQ(OnlineSelling()->GetTotalGoodsCount(), 3);
    EXPECT_EQ(Stock()->GetGoodsCount(), 1);
    EXPECT_EQ(shirtView->RowIds(), shirts);
    ExpectInStep(OnlineSelling());
    ExpectInStep(Stock());

    // Moving into a view is refused: its goods belong to OnlineSelling.
    Stock()->MoveGoodsTo(both, shirtView, true);
    EXPECT_EQ(StoredGroupOf(both[0]), Stock()->GetId());
    EXPECT_EQ(Stock()->GetGoodsCount(), 1);
}

TEST_F(GoodsGroupGoods, MoveAllGoodsToTakesTheWholeSubtreeAndCanForgetMarketplaceIds) {
    MakeNestedGroups();
    const std::vector<int64_t> own = StoreGoods(Stock()->GetId(), {QStringLiteral("s1")});
    const std::vector<int64_t> inA = StoreGoods(aId, {QStringLiteral("a1"), QStringLiteral("a2")});
    const std::vector<int64_t> inB = StoreGoods(bId, {QStringLiteral("b1")});
    Reload();
    // Called on A, this takes A's two goods and the one in B below it, so the dustbin receives
    // three.
    Group(aId)->MoveAllGoodsTo(Builtin(kDustbinGroup), true);
    for (const int64_t rowId : {inA[0], inA[1], inB[0]}) {
        const SGoodsRecord stored = StoredGoods(rowId);
        EXPECT_EQ(stored.GoodsGroupId, Builtin(kDustbinGroup)->GetId());
        // Goods() stores a sync status of 1 and both marketplace ids, so the 0 and the empty
        // values here come from the move.
        EXPECT_EQ(stored.SyncStatus, 0);
        EXPECT_TRUE(stored.ServerId.isEmpty());
        EXPECT_EQ(stored.NumberId, 0);
    }
    // This goods is in Stock itself, above A, and so outside the subtree that was moved.
    EXPECT_EQ(StoredGroupOf(own[0]), Stock()->GetId());
    EXPECT_EQ(StoredGoods(own[0]).SyncStatus, 1);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 1);
    EXPECT_EQ(Group(aId)->GetTotalGoodsCount(), 0);
    EXPECT_EQ(Builtin(kDustbinGroup)->GetGoodsCount(), 3);
    ExpectInStep(Builtin(kDustbinGroup));
}

// ---- deleting ----------------------------------------------------------------------------------------

TEST_F(GoodsGroupGoods, DeletingGoodsLowersTheCountsByTheGoodsActuallyDeleted) {
    MakeNestedGroups();
    const std::vector<int64_t> rows = StoreGoods(bId, {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3"),
                                                       QStringLiteral("b4"), QStringLiteral("b5")});
    Reload();
    CGoodsGroup* b = Group(bId);
    // An empty list means no goods, not all of them.
    b->DeleteGoods({});
    EXPECT_EQ(b->GetGoodsCount(), 5);

    // Position 7 is past the end of a list of five. One goods is deleted, so each count falls by
    // one and not by the two positions given.
    b->DeleteGoods({0, 7});
    EXPECT_EQ(StoredRowIds(bId).size(), 4u);
    EXPECT_EQ(b->GetGoodsCount(), 4);
    EXPECT_EQ(b->GetTotalGoodsCount(), 4);
    EXPECT_EQ(Group(aId)->GetTotalGoodsCount(), 4);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 4);
    ExpectInStep(b);

    // A position given twice deletes one goods.
    b->DeleteGoods({1, 1});
    EXPECT_EQ(b->GetGoodsCount(), 3);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 3);
    ExpectInStep(b);
}

TEST_F(GoodsGroupGoods, DeletedGoodsTakeTheirUnitsAndTheFilesNoOtherRowNames) {
    const int64_t doomed = StoreGoodsWithUnits(Stock()->GetId(), QStringLiteral("doomed"));
    // The client id is read before the deletion, because afterwards there is no goods row left to
    // look it up in.
    const QString doomedId = StoredGoods(doomed).ClientId;
    const int64_t keeper = StoreGoods(Template()->GetId(), {QStringLiteral("keeper")}).front();
    const QString keeperId = StoredGoods(keeper).ClientId;
    // The keeper shares the main picture's file.
    StorePicture(keeperId, QStringLiteral("doomed-main"), 1, 0);
    Reload();

    // "doomed" is the only goods in Stock, so it is at position 0.
    Stock()->DeleteGoods({0});
    EXPECT_TRUE(Pictures(doomedId).empty());
    EXPECT_TRUE(Videos(doomedId).empty());
    EXPECT_TRUE(Skus(doomedId).empty());
    // The keeper's picture row still names this file, so it stays. No remaining row names the two
    // files checked next, and they go with the goods.
    EXPECT_TRUE(QFile::exists(PictureFile(QStringLiteral("doomed-main"))));
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("doomed-gone"))));
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("doomed-preview"))));
    EXPECT_EQ(Pictures(keeperId).size(), 1u);
    EXPECT_EQ(Stock()->GetGoodsCount(), 0);
}

TEST_F(GoodsGroupGoods, DeleteAllGoodsEmptiesTheSubtreeAndItsSearchResults) {
    MakeNestedGroups();
    StoreGoods(aId, {QStringLiteral("a1"), QStringLiteral("a2")});
    StoreGoods(bId, {QStringLiteral("b1")});
    StoreGoods(Stock()->GetId(), {QStringLiteral("s1")});
    Reload();
    CQueryGoodsGroup& results = GetQueryGoodsGroup(aId);
    // The results hang below the query group, so a result added here also raises that group's
    // total to 1.
    results.SetParent(Builtin(kQueryItemGroup));
    results.AddResult(Group(aId)->RowIds()[0]);
    ASSERT_EQ(Builtin(kQueryItemGroup)->GetTotalGoodsCount(), 1);

    Group(aId)->DeleteAllGoods();
    EXPECT_TRUE(StoredRowIds(aId).empty());
    EXPECT_TRUE(StoredRowIds(bId).empty());
    EXPECT_EQ(Group(aId)->GetTotalGoodsCount(), 0);
    EXPECT_EQ(Group(bId)->GetGoodsCount(), 0);
    // Only s1 is left, which lies in Stock itself and not below A.
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 1);
    // A result points at a goods by its row id, so it has to go when the goods does. The query
    // group's total falls with it.
    EXPECT_EQ(results.GetGoodsCount(), 0);
    EXPECT_EQ(Builtin(kQueryItemGroup)->GetTotalGoodsCount(), 0);
    ExpectInStep(Stock());
}

TEST_F(GoodsGroupGoods, DeleteOwnGoodsAlsoDeletesGoodsTheListDidNotShowYet) {
    StoreGoods(Stock()->GetId(), {QStringLiteral("s1")});
    Reload();
    ASSERT_EQ(Stock()->RowIds().size(), 1u);
    // Stored with no Reload, so the group lists one goods while the store has two.
    StoreGoods(Stock()->GetId(), {QStringLiteral("s2")});
    // Deleting only the listed goods would leave s2 in the store.
    Stock()->DeleteOwnGoods();
    EXPECT_TRUE(StoredRowIds(Stock()->GetId()).empty());
    EXPECT_EQ(Stock()->GetGoodsCount(), 0);
    // One goods was counted and two were deleted. The total must end at 0 and not fall below it.
    EXPECT_EQ(manager->GetRootGroup()->GetTotalGoodsCount(), 0);
}

// ---- pictures, videos and SKUs -----------------------------------------------------------------------

TEST_F(GoodsGroupGoods, PicturesWithoutAFileAreNotAddedAndReplacedFilesStillNamedStay) {
    // No goods with this id is stored: picture units are tied to it by the text alone, which is
    // enough for the calls tested here.
    const QString goodsId = NewUuidText();
    SPicUnit named;
    named.GoodsId = goodsId;
    named.PicClientId = NewUuidText();
    named.Name = QStringLiteral("kept");
    SPicUnit unnamed = named;
    // Each copy of the first unit gets a client id of its own, so that three separate units are
    // handed over.
    unnamed.PicClientId = NewUuidText();
    unnamed.Name.clear();
    unnamed.PicIndex = 1;
    SPicUnit dropped = named;
    dropped.PicClientId = NewUuidText();
    dropped.Name = QStringLiteral("dropped");
    dropped.PicIndex = 2;
    PutPictureFile(QStringLiteral("kept"));
    PutPictureFile(QStringLiteral("dropped"));
    Stock()->AddPicUnits({named, unnamed, dropped});
    ASSERT_EQ(Pictures(goodsId).size(), 2u);

    SPicUnit renewed = named;
    renewed.PicClientId = NewUuidText();
    // The old rows and the new one name the same file. Whether a file can go has to be judged with
    // the new row counted, or "kept" would be deleted under the unit that now uses it.
    Stock()->ReplacePicUnits({goodsId}, {renewed});
    const std::vector<SPicUnit> now = Pictures(goodsId);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].PicClientId, renewed.PicClientId);
    EXPECT_TRUE(QFile::exists(PictureFile(QStringLiteral("kept"))));
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("dropped"))));

    Stock()->DeletePicUnits({goodsId});
    EXPECT_TRUE(Pictures(goodsId).empty());
    // With the last row naming it gone, the file goes as well.
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("kept"))));
}

TEST_F(GoodsGroupGoods, VideosAndSkusAreStoredReplacedAndDeleted) {
    const QString goodsId = NewUuidText();
    SVideoUnit video;
    video.GoodsId = goodsId;
    video.VideoClientId = NewUuidText();
    video.VideoId = 5;
    video.VideoPreviewName = QStringLiteral("preview");
    PutPictureFile(QStringLiteral("preview"));
    Stock()->AddVideoUnits({video});
    std::vector<SVideoUnit> videos;
    Stock()->GetVideoUnits(goodsId, videos);
    ASSERT_EQ(videos.size(), 1u);

    SVideoUnit other = video;
    other.VideoClientId = NewUuidText();
    other.VideoPreviewName = QStringLiteral("other");
    Stock()->ReplaceVideoUnits({goodsId}, {other});
    // The new video has another preview, so no row names the old file any more.
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("preview"))));
    // Emptied first, so the size below counts this read alone whether the call replaces the list
    // or adds to it.
    videos.clear();
    Stock()->GetVideoUnits(goodsId, videos);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].VideoPreviewName, QStringLiteral("other"));

    SSkuUnit sku;
    sku.GoodsId = goodsId;
    sku.Properties = QStringLiteral("1:11");
    SSkuUnit second = sku;
    second.Properties = QStringLiteral("1:12");
    // Neither SKU is given an id here; their different properties are what make them two.
    Stock()->SaveSkuUnits({sku, second});
    EXPECT_EQ(Stock()->GetSkuCount(goodsId), 2);
    Stock()->DeleteSkuUnits({goodsId});
    EXPECT_EQ(Stock()->GetSkuCount(goodsId), 0);
}

// ---- reading and updating ----------------------------------------------------------------------------

TEST_F(GoodsGroupGoods, UpdateGoodsColumnsWritesTheNamedColumnsOfTheGoodsAtThePositions) {
    const std::vector<int64_t> rows = StoreGoods(Stock()->GetId(), {QStringLiteral("a"), QStringLiteral("b")});
    Reload();
    std::vector<SGoodsRecord> records;
    Stock()->GetGoodsRecord({0, 1}, records);
    ASSERT_EQ(records.size(), 2u);
    records[0].Price = 88.0;
    records[1].Price = 99.0;

    // UploadStatus shows whether an update took place, because one that writes sets it to 200. The
    // test means something only if it starts at another value.
    const int32_t stored = StoredGoods(rows[0]).UploadStatus;
    ASSERT_NE(stored, 200);
    // With no columns named nothing is written, not even the upload status, although both records
    // carry new prices.
    Stock()->UpdateGoodsColumns({0, 1}, records, {});
    EXPECT_EQ(StoredGoods(rows[0]).Price, 12.5);
    EXPECT_EQ(StoredGoods(rows[0]).UploadStatus, stored);

    // Position 5 is passed over with its record, so "b" takes its own record.
    Stock()->UpdateGoodsColumns({5, 1}, {records[0], records[1]}, {QStringLiteral("Price")});
    // The record with 88.0 belonged to the position that was passed over, so that price is stored
    // nowhere.
    EXPECT_EQ(StoredGoods(rows[0]).Price, 12.5);
    EXPECT_EQ(StoredGoods(rows[1]).Price, 99.0);
    EXPECT_EQ(StoredGoods(rows[1]).UploadStatus, 200);
    EXPECT_EQ(StoredGoods(rows[0]).UploadStatus, stored);
}

TEST_F(GoodsGroupGoods, StatusesAndMarketplaceIdsAreSetForTheGoodsConcerned) {
    const std::vector<int64_t> rows = StoreGoods(Stock()->GetId(), {QStringLiteral("a"), QStringLiteral("b")});
    Reload();
    Stock()->SetGoodsSyncStatusAtPositions({1}, 0);
    // Position 1 is "b", so "a" keeps the status 1 that Goods() gave it.
    EXPECT_EQ(StoredGoods(rows[0]).SyncStatus, 1);
    EXPECT_EQ(StoredGoods(rows[1]).SyncStatus, 0);
    Stock()->SetAllGoodsSyncStatus(0);
    EXPECT_EQ(StoredGoods(rows[0]).SyncStatus, 0);

    Stock()->SetGoodsServerIdAtPositions({0}, QStringLiteral("777"), 777);
    EXPECT_EQ(StoredGoods(rows[0]).ServerId, QStringLiteral("777"));
    EXPECT_EQ(StoredGoods(rows[0]).NumberId, 777);
    QString serverIds;
    std::vector<int64_t> numberIds;
    Stock()->GetGoodsServerIds({0, 1}, serverIds, numberIds);
    // The ids are joined by commas in the order of the positions. "S-b" is the one Goods() made
    // from the title.
    EXPECT_EQ(serverIds, QStringLiteral("777,S-b"));
    Stock()->SetAllGoodsServerId(QString(), 0);
    EXPECT_TRUE(StoredGoods(rows[1]).ServerId.isEmpty());
}

TEST_F(GoodsGroupGoods, NewGoodsTheSellerMayNotOfferInTheCategoryReadAsSecondHand) {
    CategoryRecord prepay;
    prepay.Id = 50011111;
    prepay.Name = QStringLiteral("类目");
    prepay.Features = QStringLiteral("prepay_cat:1");
    store->UpdateOrInsertCategory(prepay);
    // The features are written by a call of their own, after the category's row has been stored.
    store->UpdateFeatures(prepay);
    SGoodsRecord restricted = Goods(QStringLiteral("a"));
    restricted.CategoryId = prepay.Id;
    SGoodsRecord free = Goods(QStringLiteral("b"));
    // The store has no row for this category, so nothing there restricts the goods.
    free.CategoryId = 50022222;
    const int64_t restrictedRow = store->InsertGoods(Stock()->GetId(), restricted);
    store->InsertGoods(Stock()->GetId(), free);
    Reload();

    std::vector<SGoodsRecord> records;
    Stock()->GetGoodsRecord({0, 1}, records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].StuffStatus, 1);
    EXPECT_EQ(records[1].StuffStatus, 0);
    // The second-hand status exists only in the record handed out; the stored row still has 0.
    EXPECT_EQ(StoredGoods(restrictedRow).StuffStatus, 0);
}

}  // namespace
