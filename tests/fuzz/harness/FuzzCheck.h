#pragma once
// How a harness reports a broken property. Under libFuzzer the report is printed and the process aborts,
// so that libFuzzer keeps the input; the replay suite installs a handler that fails the running test.

#include <cstddef>
#include <cstdint>
#include <string>

using FuzzFailureHandler = void (*)(const std::string& what);

// Replaces the handler; null restores the default (print to standard error and abort).
void SetFuzzFailureHandler(FuzzFailureHandler handler);

void FuzzFail(const std::string& what);
// The same, with the place of the check in front.
void FuzzFailAt(const char* file, int line, const std::string& what);

#define FUZZ_CHECK(condition, what)                   \
    do {                                              \
        if (!(condition))                             \
            ::FuzzFailAt(__FILE__, __LINE__, (what)); \
    } while (0)

// Reads an input from the front, a piece at a time; past the end every read gives zeros or nothing.
class CFuzzInput {
public:
    CFuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t U16() {
        const uint16_t low = Byte();
        return uint16_t(low | (uint16_t(Byte()) << 8));
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | (uint32_t(U16()) << 16);
    }
    // Up to `count` bytes.
    std::string Bytes(size_t count) {
        const size_t take = count < Left() ? count : Left();
        std::string bytes(reinterpret_cast<const char*>(m_data + m_at), take);
        m_at += take;
        return bytes;
    }
    std::string Rest() { return Bytes(Left()); }
    size_t Left() const { return m_size - m_at; }
    bool AtEnd() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A printable, bounded form of bytes for a failure report.
std::string FuzzQuote(const std::string& bytes, size_t limit = 200);
