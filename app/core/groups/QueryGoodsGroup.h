#pragma once
// The hits of a local goods search as a tree of search-result groups under the built-in QueryItem group
// (CQueryGoodsGroup). Each result group mirrors one real group, the searched group: its goods are the
// row ids found there, and it answers the whole IGoodsGroup interface so that the group tree and the goods
// list show it like any group. Result groups work on the logged-in member's goods store.
//
// Result groups live in a process-wide registry keyed by the id of their searched group, so that a new
// search over the same group reuses its result group and deleting the searched group's goods drops its
// results. The registry holds pointers to real groups: the find dialog clears it before a new search, and
// the group manager drops every result group when it reloads or destroys the tree they point into.
// UI thread only.

#include "app/core/groups/GoodsGroup.h"

#include <QString>

#include <cstdint>
#include <list>
#include <vector>

class CQueryGoodsGroup : public CGoodsGroup {
public:
    // No results, counts 0, no parent, no searched group, an empty name, flags 0.
    CQueryGoodsGroup() = default;
    ~CQueryGoodsGroup() override = default;

    bool IsRoot() const override;
    QString GetName() const override;
    bool SetName(const QString& name) override;
    IGoodsGroup* GetParent() const override;
    // Records the parent; a result-group parent also lists this group among its children.
    bool SetParent(IGoodsGroup* parent) override;
    // Empties the result-group children (each with its own subtree); the node itself stays.
    void DeleteGroupTree() override;
    // Stores the flags with 0x123 added; nothing is written to the store.
    void SetFlags(int32_t flags) override;
    int32_t GetFlags() const override;
    int32_t GetGoodsCount() const override;
    int32_t GetTotalGoodsCount() const override;
    IGoodsGroup* GetQueryRecord() const override;
    void GetGoodsRecords(const std::vector<int32_t>& positions, std::vector<SGoodsRecord>& records) override;
    // The stored records, without the category adjustment of an ordinary group.
    void GetGoodsRecord(const std::vector<int32_t>& positions, std::vector<SGoodsRecord>& records,
                        EGoodsRead read = EGoodsRead::Whole) override;
    void UpdateGoodsColumns(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                            const QStringList& columns) override;
    // The main pictures of the goods at the positions in the results, paired as UpdateGoodsColumns pairs.
    void UpdatePicUnitColumns(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                              const std::vector<SMainPicChange>& changes) override;
    // Moves the goods at the positions out of the searched group into `target` (only those still in the
    // searched group); the result group's counts fall by the positions given.
    void MoveGoodsFromPositions(const std::vector<int32_t>& positions, IGoodsGroup* target) override;
    // Both counts fall by the number given and the row ids leave the results.
    void RemoveQueryResults(const std::vector<int64_t>& rowIds) override;
    // Deletes no goods: both counts fall to 0 so that the list shows no results; the results stay.
    void DeleteOwnGoods() override;
    void SetGoodsSyncStatusAtPositions(const std::vector<int32_t>& positions, int32_t status) override;
    void SetGoodsServerIdAtPositions(const std::vector<int32_t>& positions, const QString& serverId,
                                     int64_t numberId) override;
    // Positions resolved in the results; positions at or past the end are passed over.
    void GetRowIdsAtPositions(const std::vector<int32_t>& positions, std::vector<int64_t>& rowIds) override;
    // Adds the delta to the own total and passes it on to the parent, up to the QueryItem group.
    void AddTotalGoodsCount(int32_t delta) override;
    void GetGoodsServerIds(const std::vector<int32_t>& positions, QString& serverIds,
                           std::vector<int64_t>& numberIds) override;

    // The result row ids in the order they were added.
    virtual const std::vector<int64_t>& GetResultRowIds() const;

    // Appends a result: the goods count and (up to the QueryItem group) the totals grow by 1.
    void AddResult(int64_t rowId);
    // The group whose goods were searched.
    void SetQueryRecord(IGoodsGroup* searchedGroup);

private:
    std::vector<int64_t> ResultsAtPositions(const std::vector<int32_t>& positions) const;
    // Each position's result row id with the record given for it; positions past the results are left out.
    void PairWithResults(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                         std::vector<int64_t>& rowIds, std::vector<SGoodsRecord>& paired) const;

    std::vector<int64_t> m_resultRowIds;
    SGoodsGroupRow m_ownRow;  // Name and Flags
    int32_t m_resultCount = 0;
    int32_t m_resultTotal = 0;
    IGoodsGroup* m_queryParent = nullptr;
    IGoodsGroup* m_searchedGroup = nullptr;
    std::list<CQueryGoodsGroup*> m_resultChildren;
};

// ---- the registry ------------------------------------------------------------------------------------

// The result group of the searched group's id (compared case-sensitively), made empty when there is none.
CQueryGoodsGroup& GetQueryGoodsGroup(const QString& searchedGroupId);
// The registered result group of the id; null when there is none.
CQueryGoodsGroup* FindQueryGoodsGroup(const QString& searchedGroupId);
// Lowers the QueryItem group's total to 0 and destroys every result group.
void ClearQueryGoodsGroups();
// Destroys every result group without touching any other group: the group tree they point into is being
// rebuilt or destroyed (the group manager calls it), so no result group may outlive it.
void ForgetQueryGoodsGroups();
