#pragma once
// The requests the marketplace received, newest last, so that a test can see what a client sent
// (decoded parameters included). Only the latest entries are kept: enough for the largest run a client
// reads back whole, the upload benchmark's 1,000 goods (an add, a picture and a look-up each).

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <mutex>

namespace zvsandbox {

class RequestLog {
public:
    explicit RequestLog(size_t capacity = 10000) : m_capacity(capacity) {}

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
