#pragma once
// The rows of a long list by list position (TPositionCache), for a list that reads from its store only the
// rows it is about to show, in one call per range, and makes each row (its formatted texts) once per load:
// the goods list's rows (shell/GoodsListCache.h) and the trade list's (TradeManager/TradeListCache.h).
//
// At most `capacity` rows live in a map by position and in a use list, least recently used first; a hint
// evicts the rows used longest ago when the new ones would pass the capacity. The window is the range of
// the last hint that was not inside it: a hint inside it reads nothing. It runs from the hint's first
// position over the rows that were loaded and the positions past the list's end where that end is known,
// and stops at the first position that is neither.
//
// UI thread only, as its lists. The loader's failures (CXException) pass through the calls that load.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <vector>

template <class Row>
class TPositionCache {
public:
    // Reads the rows of the positions (ascending) into `rows`, one per position in the same order; a list
    // that ends before the last positions passes over them.
    using Loader = std::function<void(const std::vector<int32_t>& positions, std::vector<Row>& rows)>;

    TPositionCache(Loader load, int32_t capacity) : m_load(std::move(load)), m_capacity(capacity < 1 ? 1 : capacity) {}
    TPositionCache(const TPositionCache&) = delete;
    TPositionCache& operator=(const TPositionCache&) = delete;

    int32_t GetCapacity() const { return m_capacity; }
    // The list's end where it is known: positions from it on are never asked for.
    void SetEnd(int32_t end) { m_end = end; }

    // Makes the positions first..last available: a range longer than the capacity is cut to its first
    // `capacity` positions; nothing happens when it lies inside the window. Otherwise the cached positions
    // of the range become the most recently used, the least recently used rows go as far as the missing
    // ones would pass the capacity, and the missing ones are read in one call.
    void Hint(int32_t first, int32_t last) {
        if (first < 0 || last < first)
            return;
        if (int64_t(last) - first + 1 > m_capacity)
            last = first + m_capacity - 1;
        if (m_windowSize > 0 && first >= m_windowFirst && int64_t(last) < int64_t(m_windowFirst) + m_windowSize)
            return;

        std::vector<int32_t> missing;
        for (int32_t position = first; position <= last; ++position) {
            const auto found = m_entries.find(position);
            if (found != m_entries.end())
                MarkUsed(*found->second);
            else if (position < m_end)
                missing.push_back(position);
        }
        const std::size_t wanted = m_entries.size() + missing.size();
        if (wanted > std::size_t(m_capacity))
            Evict(wanted - std::size_t(m_capacity));
        if (!missing.empty())
            Load(missing);

        m_windowFirst = first;
        m_windowSize = 0;
        for (int32_t position = first; position <= last; ++position) {
            if (position < m_end && m_entries.count(position) == 0)
                break;
            ++m_windowSize;
        }
    }

    // The row at a position after a hint of that one position, then the most recently used; null when the
    // list has no such row.
    Row* Touch(int32_t position) {
        Hint(position, position);
        const auto found = m_entries.find(position);
        if (found == m_entries.end())
            return nullptr;
        MarkUsed(*found->second);
        return &found->second->row;
    }

    // The cached row at a position, its use unchanged; null when it is not cached.
    Row* Find(int32_t position) {
        const auto found = m_entries.find(position);
        return found != m_entries.end() ? &found->second->row : nullptr;
    }

    // Calls `visit(position, row)` for every cached row.
    template <class Visit>
    void ForEachRow(Visit visit) {
        for (auto& [position, entry] : m_entries)
            visit(position, entry->row);
    }

    // Reads the cached ones of the positions again, in one call; their use stays.
    void Reload(const std::vector<int32_t>& positions) {
        std::vector<int32_t> cached;
        for (const int32_t position : positions) {
            if (m_entries.count(position) != 0)
                cached.push_back(position);
        }
        if (cached.empty())
            return;
        std::vector<Row> rows;
        ++m_reads;
        m_load(cached, rows);
        for (std::size_t i = 0; i < cached.size() && i < rows.size(); ++i)
            m_entries[cached[i]]->row = std::move(rows[i]);
    }

    // Deletes every row and empties the window.
    void Clear() {
        m_windowFirst = 0;
        m_windowSize = 0;
        m_use.clear();
        m_entries.clear();
    }

    // ---- for tests and measurements ----
    int32_t GetEntryCount() const { return int32_t(m_entries.size()); }
    bool IsCached(int32_t position) const { return m_entries.count(position) != 0; }
    int32_t GetWindowFirst() const { return m_windowFirst; }
    int32_t GetWindowSize() const { return m_windowSize; }
    // The cached positions, least recently used first.
    std::vector<int32_t> GetUseOrder() const {
        std::vector<int32_t> order;
        order.reserve(m_use.size());
        for (const Entry* entry : m_use)
            order.push_back(entry->position);
        return order;
    }
    // How many times rows were read.
    int32_t GetReadCount() const { return m_reads; }

private:
    struct Entry {
        Row row;
        int32_t position = 0;
        typename std::list<Entry*>::iterator use;  // its place in the use list
    };

    void MarkUsed(Entry& entry) { m_use.splice(m_use.end(), m_use, entry.use); }

    void Evict(std::size_t count) {
        while (count-- > 0 && !m_use.empty()) {
            const int32_t position = m_use.front()->position;
            m_use.pop_front();
            m_entries.erase(position);
        }
    }

    // Reads the positions into new rows at the most recently used end.
    void Load(const std::vector<int32_t>& positions) {
        std::vector<Row> rows;
        ++m_reads;
        m_load(positions, rows);
        for (std::size_t i = 0; i < positions.size() && i < rows.size(); ++i) {
            auto entry = std::make_unique<Entry>();
            entry->row = std::move(rows[i]);
            entry->position = positions[i];
            entry->use = m_use.insert(m_use.end(), entry.get());
            m_entries[positions[i]] = std::move(entry);
        }
    }

    Loader m_load;
    int32_t m_capacity;
    int32_t m_end = std::numeric_limits<int32_t>::max();
    std::map<int32_t, std::unique_ptr<Entry>> m_entries;
    std::list<Entry*> m_use;  // least recently used first
    int32_t m_windowFirst = 0;
    int32_t m_windowSize = 0;
    int32_t m_reads = 0;
};
