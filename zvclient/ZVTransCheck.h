#pragma once
// The check value that travels in the compress-and-encrypt frame header: the sum of the bytes as the
// encryption step of the Type 1 font cipher (eexec, r = 55665, c1 = 52845, c2 = 22719) enciphers them,
// each enciphered byte taken as a signed 8-bit number both in the key update and in the sum.

#include <cstddef>
#include <cstdint>
#include <string>

struct CZVTransCheck {
    uint16_t r = 55665;
    uint16_t c1 = 52845;
    uint16_t c2 = 22719;
    uint32_t sum = 0;

    void Update(const void* data, std::size_t size);

    static uint32_t Compute(const void* data, std::size_t size);
    static uint32_t Compute(const std::string& bytes) { return Compute(bytes.data(), bytes.size()); }
};
