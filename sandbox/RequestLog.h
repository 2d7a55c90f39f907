#pragma once
// The requests the marketplace received, newest last, so that a test can see what a client sent
// (decoded parameters included). Only the latest entries are kept.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <mutex>

namespace zvsandbox {

class RequestLog {
public:
    explicit RequestLog(size_t capacity = 2000) : m_capacity(capacity) {}

    void Add(nlohmann::json entry);
    nlohmann::json List() const;
    void Clear();

private:
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::deque<nlohmann::json> m_entries;
    long long m_nextSeq = 1;
};

}  // namespace zvsandbox
