/*
 * Holds bytes together with a flag that says whether they are freed with the object. Copying and
 * MakeOwned go through CopyOf to get a buffer of their own, while Attach takes the pointer as
 * given.
 */
#include "dbcommon/Sqlite3Blob.h"

#include <cstring>

namespace sqlite3xx {

namespace {

uint8_t* CopyOf(const uint8_t* data, int32_t size) {
    if (!data || size <= 0)
        return nullptr;
    auto* copy = new uint8_t[size_t(size)];
    std::memcpy(copy, data, size_t(size));
    return copy;
}

}  // namespace

SQLite3Blob::SQLite3Blob(const void* data, int32_t size, bool owns)
    : m_data(static_cast<uint8_t*>(const_cast<void*>(data))), m_size(size), m_owns(owns) {}

SQLite3Blob::SQLite3Blob(const SQLite3Blob& other)
    : m_data(other.m_size > 0 ? CopyOf(other.m_data, other.m_size) : nullptr),
      m_size(other.m_size),
      m_owns(other.m_size > 0) {}

SQLite3Blob& SQLite3Blob::operator=(const SQLite3Blob& other) {
    if (this == &other || m_data == other.m_data)
        return *this;
    // The copy is made before the old bytes go: if the allocation throws, this blob still holds
    // its former content.
    uint8_t* copy = CopyOf(other.m_data, other.m_size);
    Free();
    m_data = copy;
    m_size = other.m_size;
    m_owns = true;
    return *this;
}

SQLite3Blob::~SQLite3Blob() { Free(); }

void SQLite3Blob::Free() {
    if (m_owns)
        delete[] m_data;
    // The size and the flag stay as they were, so a caller that keeps the object must set both
    // afterwards.
    m_data = nullptr;
}

void SQLite3Blob::Attach(const void* data, int32_t size, bool owns) {
    Free();
    m_data = static_cast<uint8_t*>(const_cast<void*>(data));
    m_size = size;
    m_owns = owns;
}

void SQLite3Blob::MakeOwned() {
    if (!m_owns && m_data)
        m_data = CopyOf(m_data, m_size);
    m_owns = true;
}

QByteArray SQLite3Blob::ToByteArray() const {
    return m_data && m_size > 0 ? QByteArray(reinterpret_cast<const char*>(m_data), m_size) : QByteArray();
}

}  // namespace sqlite3xx
