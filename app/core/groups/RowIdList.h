#pragma once
// The row ids of a goods group's goods in list order (CRowIdList), as CGoodsGroup keeps them. Removing
// goods by row id costs the same per goods however long the list is: an upload moves its goods out of
// their group one at a time, and a scan of the whole list for each would make a shop of 100,000 goods
// cost a hundred times more per goods than one of 1,000. A removal only marks the entries it takes away;
// the list closes its gaps when they are as many as the entries it still holds, or when its order is read.
// Owned by one group and used on the thread of the group's manager, never by two threads at once.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CRowIdList {
public:
    // The row ids in list order, without the removed ones.
    const std::vector<int64_t>& Ids();
    // How many entries the list holds.
    size_t Size() const { return m_ids.size() - m_dead; }
    // The list becomes `ids`, in their order.
    void Assign(std::vector<int64_t> ids);
    void Clear();
    // The ids go to the end of the list, in their order.
    void Append(const std::vector<int64_t>& ids);
    // Takes every entry of each id out of the list, the others keeping their order; the number of entries
    // taken. An id the list does not hold, or given twice, takes nothing more.
    int32_t Remove(const std::vector<int64_t>& ids);

private:
    void BuildIndex();
    void CloseGaps();

    // In order; the entries of an id before its mark in m_removedBefore are removed ones.
    std::vector<int64_t> m_ids;
    // How many entries each id has in the list; built at the first removal, kept in step after it.
    std::unordered_map<int64_t, int32_t> m_held;
    bool m_indexed = false;
    // An id's entries at positions below its mark were removed; entries appended later are held again.
    std::unordered_map<int64_t, size_t> m_removedBefore;
    size_t m_dead = 0;
};
