/*
 * Keeps the hits of a goods search as in-memory groups, one for each searched group, which hold
 * row ids and reach the goods themselves through the store. Callers speak in list positions; these
 * are first resolved to row ids, and positions outside the results drop out. The goods count and
 * the total are kept beside the row-id list, and a change to the total climbs through the parents,
 * so a group needs its parent before results are added. The registry owns the groups; links to
 * parents, children and searched groups are plain pointers.
 */
#include "app/core/groups/QueryGoodsGroup.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/UserCenter.h"
#include "database/UserDB.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

namespace {

// Added to every flag value a result group takes: protected, not inherited, on the member's store.
constexpr int32_t kResultFlags =
    goodsgroup::kProtected | goodsgroup::kProtectedToo | goodsgroup::kNotInherited | goodsgroup::kUserStore;

// The map owns the groups through unique_ptr, so a group's address holds while others are added
// and ends when the registry is cleared.
std::map<QString, std::unique_ptr<CQueryGoodsGroup>>& Registry() {
    static std::map<QString, std::unique_ptr<CQueryGoodsGroup>> registry;
    return registry;
}

// Compares addresses without following the pointer given, so null or an ordinary group simply
// yields null. This is how SetParent tells a result group from any other parent.
CQueryGoodsGroup* RegisteredGroup(const IGoodsGroup* group) {
    for (const auto& [id, registered] : Registry()) {
        if (registered.get() == group)
            return registered.get();
    }
    return nullptr;
}

}  // namespace

bool CQueryGoodsGroup::IsRoot() const { return false; }

QString CQueryGoodsGroup::GetName() const { return m_ownRow.Name; }

bool CQueryGoodsGroup::SetName(const QString& name) {
    m_ownRow.Name = name;
    return true;
}

IGoodsGroup* CQueryGoodsGroup::GetParent() const { return m_queryParent; }

bool CQueryGoodsGroup::SetParent(IGoodsGroup* parent) {
    // Totals counted before this call are not passed on to the new parent.
    m_queryParent = parent;
    if (CQueryGoodsGroup* above = RegisteredGroup(parent)) {
        // Setting the same parent again must not list the group twice.
        if (std::find(above->m_resultChildren.begin(), above->m_resultChildren.end(), this) ==
            above->m_resultChildren.end())
            above->m_resultChildren.push_back(this);
    }
    return true;
}

void CQueryGoodsGroup::DeleteGroupTree() {
    // The children are taken out before the recursion, and the clear() makes the member surely
    // empty, which a moved-from list need not be. The child objects stay alive in the registry;
    // only the links go.
    const std::list<CQueryGoodsGroup*> children = std::move(m_resultChildren);
    m_resultChildren.clear();
    for (CQueryGoodsGroup* child : children)
        child->DeleteGroupTree();
}

// The result flags are or-ed in, so a caller cannot switch them off: SetFlags(0) stores 0x123.
void CQueryGoodsGroup::SetFlags(int32_t flags) { m_ownRow.Flags = flags | kResultFlags; }

int32_t CQueryGoodsGroup::GetFlags() const { return m_ownRow.Flags; }

int32_t CQueryGoodsGroup::GetGoodsCount() const { return m_resultCount; }

int32_t CQueryGoodsGroup::GetTotalGoodsCount() const { return m_resultTotal; }

IGoodsGroup* CQueryGoodsGroup::GetQueryRecord() const { return m_searchedGroup; }

void CQueryGoodsGroup::SetQueryRecord(IGoodsGroup* searchedGroup) { m_searchedGroup = searchedGroup; }

const std::vector<int64_t>& CQueryGoodsGroup::GetResultRowIds() const { return m_resultRowIds; }

// Keeps the order and the repeats of the positions. With results 11, 12, 13, the positions 2, -1,
// 5, 0 give 13, 11, so the answer can be shorter than the request and its indexes need not match.
std::vector<int64_t> CQueryGoodsGroup::ResultsAtPositions(const std::vector<int32_t>& positions) const {
    std::vector<int64_t> rowIds;
    for (const int32_t position : positions) {
        if (position >= 0 && size_t(position) < m_resultRowIds.size())
            rowIds.push_back(m_resultRowIds[size_t(position)]);
    }
    return rowIds;
}

void CQueryGoodsGroup::GetRowIdsAtPositions(const std::vector<int32_t>& positions, std::vector<int64_t>& rowIds) {
    const std::vector<int64_t> found = ResultsAtPositions(positions);
    rowIds.insert(rowIds.end(), found.begin(), found.end());
}

void CQueryGoodsGroup::GetGoodsRecords(const std::vector<int32_t>& positions, std::vector<SGoodsRecord>& records) {
    Store().GetGoodsGeneralInfo(ResultsAtPositions(positions), records);
}

void CQueryGoodsGroup::GetGoodsRecord(const std::vector<int32_t>& positions, std::vector<SGoodsRecord>& records,
                                      EGoodsRead read) {
    Store().GetGoodsDetailsInfo(ResultsAtPositions(positions), records, read);
}

// Skips a position together with its record, which keeps the two outputs aligned. With results 11,
// 12, positions 5, 1 and records A, B, the pair is 12 with B; filtering the positions alone would
// have put A on 12. Surplus positions or records are ignored.
void CQueryGoodsGroup::PairWithResults(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                                       std::vector<int64_t>& rowIds, std::vector<SGoodsRecord>& paired) const {
    for (size_t i = 0; i < positions.size() && i < records.size(); ++i) {
        const int32_t position = positions[i];
        if (position >= 0 && size_t(position) < m_resultRowIds.size()) {
            rowIds.push_back(m_resultRowIds[size_t(position)]);
            paired.push_back(records[i]);
        }
    }
}

void CQueryGoodsGroup::UpdateGoodsColumns(const std::vector<int32_t>& positions,
                                          const std::vector<SGoodsRecord>& records, const QStringList& columns) {
    if (columns.isEmpty())
        return;
    std::vector<int64_t> rowIds;
    std::vector<SGoodsRecord> paired;
    PairWithResults(positions, records, rowIds, paired);
    if (!rowIds.empty())
        Store().UpdateGoodsFields(rowIds, paired, columns);
}

void CQueryGoodsGroup::UpdatePicUnitColumns(const std::vector<int32_t>& positions,
                                            const std::vector<SGoodsRecord>& records,
                                            const std::vector<SMainPicChange>& changes) {
    // The results' goods live in their searched groups: the user-store flag this group reports is not
    // theirs, and the base's row ids (none) are not the results.
    std::vector<int64_t> rowIds;
    std::vector<SGoodsRecord> paired;
    PairWithResults(positions, records, rowIds, paired);
    if (!rowIds.empty())
        Store().SavePicUnitByIndex(rowIds, paired, changes);
}

void CQueryGoodsGroup::SetGoodsSyncStatusAtPositions(const std::vector<int32_t>& positions, int32_t status) {
    SetGoodsSyncStatusByRowIds(ResultsAtPositions(positions), status);
}

void CQueryGoodsGroup::SetGoodsServerIdAtPositions(const std::vector<int32_t>& positions, const QString& serverId,
                                                   int64_t numberId) {
    SetGoodsServerId(ResultsAtPositions(positions), serverId, numberId);
}

void CQueryGoodsGroup::GetGoodsServerIds(const std::vector<int32_t>& positions, QString& serverIds,
                                         std::vector<int64_t>& numberIds) {
    // With no positions both outputs keep what they held.
    if (positions.empty())
        return;
    Store().GetGoodsServerID(ResultsAtPositions(positions), serverIds, numberIds);
}

// Changes the total only, here and in each group above. One result added to a child makes the
// child's count and total 1, while its parent's total grows by 1 and the parent's own count stays.
void CQueryGoodsGroup::AddTotalGoodsCount(int32_t delta) {
    m_resultTotal += delta;
    if (m_queryParent)
        m_queryParent->AddTotalGoodsCount(delta);
}

void CQueryGoodsGroup::AddResult(int64_t rowId) {
    // Repeats are not checked: a row id added twice is listed and counted twice.
    m_resultRowIds.push_back(rowId);
    ++m_resultCount;
    AddTotalGoodsCount(1);
}

void CQueryGoodsGroup::MoveGoodsFromPositions(const std::vector<int32_t>& positions, IGoodsGroup* target) {
    // The set drops repeated positions, which would otherwise be counted and erased twice, and
    // sorts them for the erasing below.
    std::set<int32_t> valid;
    for (const int32_t position : positions) {
        if (position >= 0 && size_t(position) < m_resultRowIds.size())
            valid.insert(position);
    }
    if (valid.empty())
        return;
    // The results leave the list whether or not their goods can still be moved: they were shown here.
    const int32_t leaving = std::min<int32_t>(int32_t(valid.size()), m_resultCount);
    m_resultCount -= leaving;
    AddTotalGoodsCount(-leaving);
    std::vector<int64_t> rowIds;
    // The row ids are read before anything is erased, while the positions still fit the list.
    for (const int32_t position : valid)
        rowIds.push_back(m_resultRowIds[size_t(position)]);
    // Erases from the highest position down, so the lower ones stay right. Taking 1 and 3 out of
    // 10, 11, 12, 13 leaves 10, 12; going upwards, 3 would lie past the end after the first erase.
    for (auto position = valid.rbegin(); position != valid.rend(); ++position)
        m_resultRowIds.erase(m_resultRowIds.begin() + *position);

    if (!m_searchedGroup || !target)
        return;
    // Goods moved out of the searched group since the search are no longer its to move.
    std::vector<int64_t> existing;
    Store().GetExistingRowIds(m_searchedGroup->GetId(), rowIds, existing);
    const std::unordered_set<int64_t> present(existing.begin(), existing.end());
    std::vector<int64_t> moving;
    // Filters the original list, so the goods move in result order whatever order the store
    // answered in.
    for (const int64_t rowId : rowIds) {
        if (present.count(rowId))
            moving.push_back(rowId);
    }
    if (!moving.empty())
        m_searchedGroup->MoveGoodsTo(moving, target, false);
}

void CQueryGoodsGroup::RemoveQueryResults(const std::vector<int64_t>& rowIds) {
    const std::unordered_set<int64_t> leaving(rowIds.begin(), rowIds.end());
    // Every entry of a leaving id goes, repeats too, and ids not among the results change nothing.
    // The entries to drop are counted from the tail before it is erased.
    const auto kept = std::remove_if(m_resultRowIds.begin(), m_resultRowIds.end(),
                                     [&](int64_t rowId) { return leaving.count(rowId) != 0; });
    // The counts fall by the results that were there, never below what the list shows.
    const int32_t removed = std::min<int32_t>(int32_t(m_resultRowIds.end() - kept), m_resultCount);
    m_resultRowIds.erase(kept, m_resultRowIds.end());
    m_resultCount -= removed;
    AddTotalGoodsCount(-removed);
}

// Takes only the group's own count off the totals: with a count of 4 and a total of 10, 6 from
// children, the total becomes 6. Since the row ids stay, the list can be longer than the count
// afterwards, which is why the removals above cap what they subtract.
void CQueryGoodsGroup::DeleteOwnGoods() {
    const int32_t shown = m_resultCount;
    m_resultCount = 0;
    AddTotalGoodsCount(-shown);
}

// ---- the registry ----------------------------------------------------------------------------------

CQueryGoodsGroup& GetQueryGoodsGroup(const QString& searchedGroupId) {
    // The reference is to the map's own slot, null when the id is new, so the group made below
    // lands in the registry directly.
    std::unique_ptr<CQueryGoodsGroup>& group = Registry()[searchedGroupId];
    if (!group)
        group = std::make_unique<CQueryGoodsGroup>();
    return *group;
}

CQueryGoodsGroup* FindQueryGoodsGroup(const QString& searchedGroupId) {
    const auto found = Registry().find(searchedGroupId);
    return found == Registry().end() ? nullptr : found->second.get();
}

void ClearQueryGoodsGroups() {
    IUserCenter* users = GetUserCenter();
    ILoginedUser* member = users ? users->GetLoginedUser() : nullptr;
    // Adding the negated total, -7 for a total of 7, brings it to 0. Destroying the groups does
    // not lower it, so it is done here; without a user center, member or QueryItem group the step
    // is skipped.
    if (IGoodsGroup* queryItem = member ? member->GetQueryItemGroup() : nullptr)
        queryItem->AddTotalGoodsCount(-queryItem->GetTotalGoodsCount());
    Registry().clear();
}

// Pointers and references got from GetQueryGoodsGroup or FindQueryGoodsGroup are invalid after
// this, as after ClearQueryGoodsGroups.
void ForgetQueryGoodsGroups() { Registry().clear(); }
