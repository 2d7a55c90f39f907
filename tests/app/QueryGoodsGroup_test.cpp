// Search-result groups over a real goods store: their flags, counts that climb to the QueryItem group,
// positions resolved in the results, moves out of the searched group and the registry.

#include "app/core/groups/QueryGoodsGroup.h"

#include "tests/app/GoodsGroupFixture.h"

#include <gtest/gtest.h>

using namespace goodsgroup;

namespace {

// A result group lists row ids in the order they were added; the goods themselves stay in the
// searched group of the fixture's store.
class QueryGoodsGroup : public test::GoodsGroupTest {
protected:
    CGoodsGroup* QueryItem() const { return Builtin(kQueryItemGroup); }

    // The result group of a searched group, set up as the find dialog sets it up.
    CQueryGoodsGroup& Results(IGoodsGroup* searched, IGoodsGroup* parent) {
        // The registry is keyed by the searched group's id, so a second call for the same group
        // gives the same object, with the results it already holds.
        CQueryGoodsGroup& results = GetQueryGoodsGroup(searched->GetId());
        results.SetParent(parent);
        results.SetFlags(searched->GetFlags());
        // Moves take this group as their source; without it MoveGoodsFromPositions moves nothing.
        results.SetQueryRecord(searched);
        results.SetName(searched->GetName());
        return results;
    }
};

TEST_F(QueryGoodsGroup, ANewResultGroupIsEmptyAndProtected) {
    CQueryGoodsGroup& results = GetQueryGoodsGroup(QStringLiteral("some group"));
    EXPECT_EQ(&results, &GetQueryGoodsGroup(QStringLiteral("some group")));
    EXPECT_EQ(FindQueryGoodsGroup(QStringLiteral("some group")), &results);
    EXPECT_EQ(FindQueryGoodsGroup(QStringLiteral("SOME GROUP")), nullptr);
    EXPECT_EQ(results.GetGoodsCount(), 0);
    EXPECT_EQ(results.GetParent(), nullptr);
    EXPECT_EQ(results.GetQueryRecord(), nullptr);
    EXPECT_EQ(results.GetId(), QString());
    EXPECT_FALSE(results.IsRoot());

    // A result group of a Template group (flags 4) reports 0x127.
    results.SetFlags(4);
    // The 4 passed in is kept and 0x123 is added: 0x004 + 0x123 = 0x127.
    EXPECT_EQ(results.GetFlags(), 0x127);
    EXPECT_TRUE(results.IsUserStoreGroup());
    EXPECT_TRUE(results.SetName(QStringLiteral("名称")));
    EXPECT_EQ(results.GetName(), QStringLiteral("名称"));
}

TEST_F(QueryGoodsGroup, ResultsCountInTheirGroupAndClimbToTheQueryItemGroup) {
    IGoodsGroup* a = Stock()->AddChildGroupNamed(QStringLiteral("A"), QString());
    // Parents come first: lower hangs below upper, and upper below the QueryItem group, so the
    // three results raise three totals but only lower's own count.
    CQueryGoodsGroup& upper = Results(Stock(), QueryItem());
    CQueryGoodsGroup& lower = Results(a, &upper);
    for (int64_t rowId : {11, 12, 13})
        lower.AddResult(rowId);
    EXPECT_EQ(lower.GetGoodsCount(), 3);
    EXPECT_EQ(lower.GetTotalGoodsCount(), 3);
    EXPECT_EQ(upper.GetGoodsCount(), 0);
    EXPECT_EQ(upper.GetTotalGoodsCount(), 3);
    EXPECT_EQ(QueryItem()->GetTotalGoodsCount(), 3);
    EXPECT_EQ(lower.GetResultRowIds(), (std::vector<int64_t>{11, 12, 13}));

    // 99 is no result and changes nothing; only 12 goes, so the total at the top drops from 3 to
    // 2.
    lower.RemoveQueryResults({12, 99});
    EXPECT_EQ(lower.GetResultRowIds(), (std::vector<int64_t>{11, 13}));
    EXPECT_EQ(lower.GetGoodsCount(), 2);
    EXPECT_EQ(QueryItem()->GetTotalGoodsCount(), 2);

    // Deleting the tree empties the children but keeps the node.
    upper.DeleteGroupTree();
    EXPECT_EQ(FindQueryGoodsGroup(Stock()->GetId()), &upper);

    // The QueryItem group belongs to the tree and survives the clearing, so its total must be back
    // at 0 once the result groups are gone.
    ClearQueryGoodsGroups();
    EXPECT_EQ(QueryItem()->GetTotalGoodsCount(), 0);
    EXPECT_EQ(FindQueryGoodsGroup(Stock()->GetId()), nullptr);
}

TEST_F(QueryGoodsGroup, PositionsAreResolvedInTheResults) {
    const std::vector<int64_t> rows =
        StoreGoods(Stock()->GetId(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    Reload();
    // Loading the tree through manager->Load drops registered result groups, so this one is made
    // only after the goods are stored and reloaded.
    CQueryGoodsGroup& results = Results(Stock(), QueryItem());
    // Added in another order than stored: position 0 is goods c and position 1 is goods a, so a
    // mix-up with the searched group's own positions would show.
    results.AddResult(rows[2]);
    results.AddResult(rows[0]);

    std::vector<int64_t> found;
    // Position 5 lies beyond the two results and is skipped without an error, leaving just
    // rows[0].
    results.GetRowIdsAtPositions({1, 5}, found);
    EXPECT_EQ(found, std::vector<int64_t>{rows[0]});

    std::vector<SGoodsRecord> records;
    results.GetGoodsRecords({0, 1}, records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Title, QStringLiteral("c"));
    records.clear();
    results.GetGoodsRecord({1}, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Title, QStringLiteral("a"));

    results.SetGoodsSyncStatusAtPositions({0}, 0);
    EXPECT_EQ(StoredGoods(rows[2]).SyncStatus, 0);
    EXPECT_EQ(StoredGoods(rows[0]).SyncStatus, 1);
    SGoodsRecord edit = StoredGoods(rows[0]);
    edit.Price = 66.0;
    // The record at index 0 of the list belongs to position 1, and Price is the only column named
    // for writing.
    results.UpdateGoodsColumns({1}, {edit}, {QStringLiteral("Price")});
    EXPECT_EQ(StoredGoods(rows[0]).Price, 66.0);
    results.SetGoodsServerIdAtPositions({1}, QStringLiteral("5"), 5);
    QString serverIds;
    std::vector<int64_t> numberIds;
    results.GetGoodsServerIds({1}, serverIds, numberIds);
    EXPECT_EQ(serverIds, QStringLiteral("5"));
}

TEST_F(QueryGoodsGroup, MainPicturesChangedThroughTheResultsReachTheGoodsAtThosePositions) {
    const std::vector<int64_t> rows =
        StoreGoods(Stock()->GetId(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    Reload();
    CQueryGoodsGroup& results = Results(Stock(), QueryItem());
    results.AddResult(rows[2]);
    results.AddResult(rows[0]);
    std::vector<SGoodsRecord> records;
    results.GetGoodsRecord({0, 1}, records);
    ASSERT_EQ(records.size(), 2u);

    const SMainPicChange stored{SMainPicChange::kStoredFile, QStringLiteral("storedname"), QString(), 0};
    // The records run alongside the positions, so both lists have three entries. Position 7 has no
    // result and is passed over; the single change is applied to both remaining goods.
    results.UpdatePicUnitColumns({0, 1, 7}, {records[0], records[1], records[1]}, {stored});
    EXPECT_EQ(store->GetPicNames(StoredGoods(rows[2]).ClientId), QStringLiteral("storedname"));
    EXPECT_EQ(store->GetPicNames(StoredGoods(rows[0]).ClientId), QStringLiteral("storedname"));
    EXPECT_EQ(StoredGoods(rows[0]).UploadStatus, 200);
    // Goods b is in the searched group but not among the results, so it gets no picture.
    EXPECT_EQ(store->GetPicNames(StoredGoods(rows[1]).ClientId), QString());
}

TEST_F(QueryGoodsGroup, MovingResultsMovesTheGoodsOutOfTheSearchedGroup) {
    const std::vector<int64_t> rows =
        StoreGoods(Stock()->GetId(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    Reload();
    CQueryGoodsGroup& results = Results(Stock(), QueryItem());
    for (const int64_t rowId : rows)
        results.AddResult(rowId);

    // The results were added in stored order, so positions 2 and 0 are rows[2] and rows[0]. Both
    // leave Stock and the results together: Stock and the QueryItem total go from 3 to 1, Template
    // from 0 to 2.
    results.MoveGoodsFromPositions({2, 0}, Template());
    EXPECT_EQ(StoredGroupOf(rows[0]), Template()->GetId());
    EXPECT_EQ(StoredGroupOf(rows[2]), Template()->GetId());
    EXPECT_EQ(StoredGroupOf(rows[1]), Stock()->GetId());
    EXPECT_EQ(results.GetResultRowIds(), std::vector<int64_t>{rows[1]});
    EXPECT_EQ(results.GetGoodsCount(), 1);
    EXPECT_EQ(QueryItem()->GetTotalGoodsCount(), 1);
    EXPECT_EQ(Stock()->GetGoodsCount(), 1);
    EXPECT_EQ(Template()->GetGoodsCount(), 2);
    ExpectInStep(Stock());
    ExpectInStep(Template());
}

TEST_F(QueryGoodsGroup, ResultsWhoseGoodsLeftTheSearchedGroupMoveNothingButLeaveTheResults) {
    const std::vector<int64_t> rows = StoreGoods(Stock()->GetId(), {QStringLiteral("a"), QStringLiteral("b")});
    Reload();
    CQueryGoodsGroup& results = Results(Stock(), QueryItem());
    for (const int64_t rowId : rows)
        results.AddResult(rowId);
    // Moves the goods directly, so the result group still lists both rows although they are no
    // longer stored in the searched group.
    Stock()->MoveGoodsTo(rows, Builtin(kDustbinGroup), true);

    // The move applies only to goods still in Stock and finds none, so the dustbin keeps both. The
    // stale rows are taken out of the results all the same, and the counts fall to 0.
    results.MoveGoodsFromPositions({0, 1}, Template());
    EXPECT_EQ(StoredGroupOf(rows[0]), Builtin(kDustbinGroup)->GetId());
    EXPECT_EQ(StoredGroupOf(rows[1]), Builtin(kDustbinGroup)->GetId());
    EXPECT_EQ(results.GetGoodsCount(), 0);
    EXPECT_EQ(QueryItem()->GetTotalGoodsCount(), 0);
    EXPECT_EQ(Template()->GetGoodsCount(), 0);
    EXPECT_EQ(Builtin(kDustbinGroup)->GetGoodsCount(), 2);

    // Without a searched group nothing moves.
    CQueryGoodsGroup& orphan = GetQueryGoodsGroup(QStringLiteral("no group"));
    // This group was given no query record, so there is no source to move from although it lists
    // an existing row.
    orphan.AddResult(rows[0]);
    orphan.MoveGoodsFromPositions({0}, Template());
    EXPECT_EQ(StoredGroupOf(rows[0]), Builtin(kDustbinGroup)->GetId());
}

TEST_F(QueryGoodsGroup, DeleteOwnGoodsHidesTheResultsWithoutDeletingGoods) {
    const std::vector<int64_t> rows = StoreGoods(Stock()->GetId(), {QStringLiteral("a"), QStringLiteral("b")});
    Reload();
    CQueryGoodsGroup& results = Results(Stock(), QueryItem());
    for (const int64_t rowId : rows)
        results.AddResult(rowId);
    // Only the counts go to 0, here and up the parent chain. The row ids and the stored goods
    // remain, so GetGoodsCount and GetResultRowIds disagree afterwards.
    results.DeleteOwnGoods();
    EXPECT_EQ(results.GetGoodsCount(), 0);
    EXPECT_EQ(results.GetTotalGoodsCount(), 0);
    EXPECT_EQ(QueryItem()->GetTotalGoodsCount(), 0);
    EXPECT_EQ(results.GetResultRowIds().size(), 2u);
    EXPECT_EQ(StoredRowIds(Stock()->GetId()).size(), 2u);
    // A result group's own DeleteAllGoods finds no registered group under its empty id.
    results.DeleteAllGoods();
    EXPECT_EQ(StoredRowIds(Stock()->GetId()).size(), 2u);
}

}  // namespace

namespace {

TEST_F(QueryGoodsGroup, ReloadingOrDestroyingTheTreeDropsTheResultsThatPointIntoIt) {
    // The query record is a bare pointer into the tree, so a result group may not outlive the
    // group it refers to.
    GetQueryGoodsGroup(Stock()->GetId()).SetQueryRecord(Stock());
    manager->Load();
    EXPECT_EQ(FindQueryGoodsGroup(Stock()->GetId()), nullptr);
    GetQueryGoodsGroup(Stock()->GetId()).SetQueryRecord(Stock());
    manager.reset();
    // The id is spelled out because the tree is gone by now, and with it the Stock group that was
    // asked for its id above.
    EXPECT_EQ(FindQueryGoodsGroup(QStringLiteral("F023472AB03F4907B3BDED9E12263BB0")), nullptr);
}

}  // namespace
