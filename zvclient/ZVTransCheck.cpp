/*
 * Folds bytes into a running key and sum, which persist between Update calls.
 */
#include "zvclient/ZVTransCheck.h"

void CZVTransCheck::Update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // With r at 55665 (0xD971), a zero byte gives 0xD9, so c is -39 and the sum wraps to 2^32
        // - 39.
        const int8_t c = int8_t(uint8_t((r >> 8) ^ bytes[i]));
        sum += uint32_t(int32_t(c));
        r = uint16_t((uint32_t(r) + uint32_t(int32_t(c))) * c1 + c2);
    }
}

uint32_t CZVTransCheck::Compute(const void* data, std::size_t size) {
    CZVTransCheck check;
    check.Update(data, size);
    return check.sum;
}
