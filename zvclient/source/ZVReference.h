#pragma once
// The reference-counted base of the PDUs and of the frame header. The count has no lock: a PDU lives on
// one thread.

#include <cstdint>

class CZVReference {
public:
    CZVReference() = default;
    CZVReference(const CZVReference&) = delete;
    CZVReference& operator=(const CZVReference&) = delete;
    virtual ~CZVReference() = default;

    void AddRef() { ++m_count; }
    void Release() {
        --m_count;
        if (m_count == 0 && !m_destroyed) {
            m_destroyed = true;
            delete this;
        }
    }

private:
    int32_t m_count = 0;
    bool m_destroyed = false;
};
