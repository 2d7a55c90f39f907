#pragma once
// A byte buffer for BLOB values: either its own bytes (owns) or bytes it borrows, for instance a
// column's bytes that stay valid until the statement is stepped, reset or finalized.

#include <QByteArray>

#include <cstdint>

namespace sqlite3xx {

class SQLite3Blob {
public:
    SQLite3Blob(const void* data = nullptr, int32_t size = 0, bool owns = false);
    // Copies into an own buffer; an empty source gives an empty blob that owns nothing.
    SQLite3Blob(const SQLite3Blob& other);
    // Copies into an own buffer (null data when the source has none); assigning a blob to itself, or
    // one that already points at the same bytes, changes nothing.
    SQLite3Blob& operator=(const SQLite3Blob& other);
    ~SQLite3Blob();

    // Lets go of its own bytes, then takes the three values. Bytes handed over as owned must come from
    // `new uint8_t[]`: they are freed with delete[].
    void Attach(const void* data, int32_t size, bool owns);
    // Copies borrowed bytes into an own buffer.
    void MakeOwned();

    const uint8_t* Data() const { return m_data; }
    int32_t Size() const { return m_size; }
    bool Owns() const { return m_owns; }
    QByteArray ToByteArray() const;

private:
    void Free();

    uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    bool m_owns = false;
};

}  // namespace sqlite3xx
