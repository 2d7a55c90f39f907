/*
 * Keeps a goods download's result rows in one ordered map, with every access to the shared state
 * made under m_lock. Conflicts take keys downward from -1 and failures upward from 0, so key order
 * is also row order and new rows need no renumbering of keys. Single rows are not removed, which
 * keeps the keys gapless, and m_ticked is adjusted with each state change so that the count needs
 * no scan.
 */
#include "goodssync/DownloadResults.h"

void CDownloadResults::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.clear();
    // Key numbering starts again from here, so a key obtained before Clear may later name a
    // different row.
    m_lowestKey = 0;
    m_endKey = 0;
    m_ticked = 0;
    m_headerCheck = DownloadHeaderNone;
}

int32_t CDownloadResults::AddConflict(const SDownloadResultEntry& entry) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Decremented before use: the first conflict gets -1, the second -2, and m_lowestKey is then
    // the smallest key in the map.
    const int32_t key = --m_lowestKey;
    m_entries[key] = entry;
    if (entry.State == DownloadRowTicked)
        ++m_ticked;
    return key;
}

int32_t CDownloadResults::AddFailure(const SDownloadResultEntry& entry) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Incremented after use: the first failure gets 0, directly after the conflict with key -1.
    const int32_t key = m_endKey++;
    m_entries[key] = entry;
    if (entry.State == DownloadRowTicked)
        ++m_ticked;
    return key;
}

int32_t CDownloadResults::RowCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return int32_t(m_entries.size());
}

int32_t CDownloadResults::LowestKey() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lowestKey;
}

std::vector<int32_t> CDownloadResults::Keys() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<int32_t> keys;
    keys.reserve(m_entries.size());
    for (const auto& [key, entry] : m_entries)
        keys.push_back(key);
    return keys;
}

bool CDownloadResults::EntryAt(int32_t key, SDownloadResultEntry& entry) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return false;
    entry = found->second;
    return true;
}

bool CDownloadResults::EntryAtRow(int32_t row, SDownloadResultEntry& entry) const {
    // After two conflicts the lowest key is -2, so row 2 is key 0, the first failure. Both calls
    // lock for themselves; holding m_lock here would deadlock, as std::mutex is not recursive.
    return EntryAt(LowestKey() + row, entry);
}

void CDownloadResults::SetMessage(int32_t key, const QString& message, const QString& title) {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    found->second.Message = message;
    if (!title.isEmpty())
        found->second.Title = title;
}

void CDownloadResults::SetState(int32_t key, int32_t state) {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_entries.find(key);
    // Stopping on an equal state also keeps the ticked count from being adjusted twice.
    if (found == m_entries.end() || found->second.State == state)
        return;
    if (found->second.State == DownloadRowTicked)
        --m_ticked;
    if (state == DownloadRowTicked)
        ++m_ticked;
    found->second.State = state;
}

bool CDownloadResults::ToggleRow(int32_t row) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Reads the field directly because LowestKey() would try to take the lock already held.
    const auto found = m_entries.find(m_lowestKey + row);
    if (found == m_entries.end())
        return false;
    int32_t& state = found->second.State;
    if (state == DownloadRowUnticked) {
        state = DownloadRowTicked;
        ++m_ticked;
        return true;
    }
    if (state == DownloadRowTicked) {
        state = DownloadRowUnticked;
        --m_ticked;
        return true;
    }
    return false;
}

bool CDownloadResults::ToggleHeader() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_headerCheck == DownloadHeaderNone)
        return false;
    const bool tick = m_headerCheck == DownloadHeaderUnchecked;
    for (auto& [key, entry] : m_entries) {
        // Only rows that really change state touch the count; plain rows match neither branch and
        // stay plain.
        if (tick && entry.State == DownloadRowUnticked) {
            entry.State = DownloadRowTicked;
            ++m_ticked;
        } else if (!tick && entry.State == DownloadRowTicked) {
            entry.State = DownloadRowUnticked;
            --m_ticked;
        }
    }
    m_headerCheck = tick ? DownloadHeaderChecked : DownloadHeaderUnchecked;
    return true;
}

void CDownloadResults::SetHeaderCheck(int32_t check) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_headerCheck = check;
}

int32_t CDownloadResults::HeaderCheck() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_headerCheck;
}

int32_t CDownloadResults::TickedCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ticked;
}

// Leaves the header's check as it is; a caller that wants it changed uses SetHeaderCheck.
void CDownloadResults::UntickAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [key, entry] : m_entries)
        if (entry.State == DownloadRowTicked)
            entry.State = DownloadRowUnticked;
    m_ticked = 0;
}
