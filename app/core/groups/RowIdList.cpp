// The row-id list of a goods group: removal by id through a count of each id's entries, gaps closed late.

#include "app/core/groups/RowIdList.h"

#include <utility>

const std::vector<int64_t>& CRowIdList::Ids() {
    CloseGaps();
    return m_ids;
}

void CRowIdList::Assign(std::vector<int64_t> ids) {
    Clear();
    m_ids = std::move(ids);
}

void CRowIdList::Clear() {
    m_ids.clear();
    m_held.clear();
    m_indexed = false;
    m_removedBefore.clear();
    m_dead = 0;
}

void CRowIdList::Append(const std::vector<int64_t>& ids) {
    m_ids.insert(m_ids.end(), ids.begin(), ids.end());
    if (m_indexed) {
        for (const int64_t id : ids)
            ++m_held[id];
    }
}

int32_t CRowIdList::Remove(const std::vector<int64_t>& ids) {
    if (ids.empty() || m_ids.empty())
        return 0;
    // A list read and never changed since is read again often (every sort, every new view): it is counted
    // only once something leaves it.
    BuildIndex();
    int32_t removed = 0;
    for (const int64_t id : ids) {
        const auto held = m_held.find(id);
        if (held == m_held.end())
            continue;
        removed += held->second;
        m_dead += size_t(held->second);
        m_held.erase(held);
        m_removedBefore[id] = m_ids.size();
    }
    // Closing the gaps costs the whole list; once it holds as many gaps as entries, that is at most two
    // steps for each entry removed.
    if (m_dead > 0 && m_dead >= Size())
        CloseGaps();
    return removed;
}

void CRowIdList::BuildIndex() {
    if (m_indexed)
        return;
    m_held.reserve(m_ids.size());
    for (const int64_t id : m_ids)
        ++m_held[id];
    m_indexed = true;
}

void CRowIdList::CloseGaps() {
    if (m_dead == 0)
        return;
    size_t kept = 0;
    for (size_t at = 0; at < m_ids.size(); ++at) {
        const int64_t id = m_ids[at];
        const auto mark = m_removedBefore.find(id);
        if (mark == m_removedBefore.end() || at >= mark->second)
            m_ids[kept++] = id;
    }
    m_ids.resize(kept);
    m_removedBefore.clear();
    m_dead = 0;
}
