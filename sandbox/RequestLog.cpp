/*
 * Keeps the newest JSON entries in a queue under one mutex, dropping the oldest beyond the
 * capacity.
 */
#include "sandbox/RequestLog.h"

namespace zvsandbox {

void RequestLog::Add(nlohmann::json entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Numbered under the same lock as the push, so list order and number order agree. Clear does
    // not restart the count.
    entry["seq"] = m_nextSeq++;
    m_entries.push_back(std::move(entry));
    while (m_entries.size() > m_capacity)
        m_entries.pop_front();
}

// Gives a copy, so the caller reads it without the lock.
nlohmann::json RequestLog::List() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : m_entries)
        list.push_back(entry);
    return list;
}

void RequestLog::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

}  // namespace zvsandbox
