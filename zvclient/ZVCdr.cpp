/*
 * Reads and writes little-endian integers and length-prefixed text over message blocks, without
 * alignment gaps. Every typed read goes through ReadBytes, which crosses block boundaries, and
 * every write through WriteBytes, which fills one block's free space. A failed bounds check clears
 * m_good, and later calls on that object then fail too.
 */
#include "zvclient/ZVCdr.h"

#include "zvclient/ZVBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>

CZVInputCDR::CZVInputCDR(const ACE_Message_Block* block) : m_block(block) {
    m_remaining = ZVChainLength(block);
    if (m_block) {
        m_position = m_block->rd_ptr();
        m_left = m_block->length();
    }
}

CZVInputCDR::CZVInputCDR(const char* data, std::size_t size) : m_position(data), m_left(size), m_remaining(size) {}

bool CZVInputCDR::ReadBytes(void* out, std::size_t size) {
    // Checking against the whole chain first means a failed read consumes nothing, and the loop
    // below cannot run out of bytes.
    if (!m_good || size > m_remaining) {
        m_good = false;
        return false;
    }
    char* target = static_cast<char*>(out);
    while (size > 0) {
        // A loop rather than a single step, because blocks in the chain may be empty.
        while (m_left == 0 && m_block && m_block->cont()) {
            m_block = m_block->cont();
            m_position = m_block->rd_ptr();
            m_left = m_block->length();
        }
        const std::size_t piece = std::min(size, m_left);
        // A null target skips the bytes: the position moves on but nothing is copied.
        if (target) {
            std::memcpy(target, m_position, piece);
            target += piece;
        }
        m_position += piece;
        m_left -= piece;
        m_remaining -= piece;
        m_consumed += piece;
        size -= piece;
    }
    return true;
}

bool CZVInputCDR::ReadInto(std::string& out, std::size_t size) {
    out.resize(size);
    if (ReadBytes(out.data(), size))
        return true;
    out.clear();
    return false;
}

bool CZVInputCDR::ReadByte(uint8_t& value) { return ReadBytes(&value, 1); }

bool CZVInputCDR::ReadU16(uint16_t& value) {
    unsigned char bytes[2];
    if (!ReadBytes(bytes, 2))
        return false;
    // The low byte comes first: 0x34 0x12 reads as 0x1234.
    value = uint16_t(bytes[0] | (bytes[1] << 8));
    return true;
}

bool CZVInputCDR::ReadU32(uint32_t& value) {
    unsigned char bytes[4];
    if (!ReadBytes(bytes, 4))
        return false;
    value = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
    return true;
}

bool CZVInputCDR::ReadText(std::string& text) {
    text.clear();
    uint32_t length = 0;
    if (!ReadU32(length))
        return false;
    // Tested before ReadInto resizes the string, so a length larger than the remaining message
    // never causes an allocation of that size.
    if (length > m_remaining) {
        m_good = false;
        return false;
    }
    return ReadInto(text, length);
}

CZVOutputCDR::CZVOutputCDR(ACE_Message_Block* block) {
    if (block) {
        m_start = block->wr_ptr();
        m_space = block->space();
    }
}

bool CZVOutputCDR::WriteBytes(const void* data, std::size_t size) {
    // m_written never exceeds m_space, so the subtraction cannot wrap, whereas adding size to
    // m_written could.
    if (!m_good || size > m_space - m_written) {
        m_good = false;
        return false;
    }
    if (size > 0)
        std::memcpy(m_start + m_written, data, size);
    m_written += size;
    return true;
}

bool CZVOutputCDR::WriteByte(uint8_t value) { return WriteBytes(&value, 1); }

bool CZVOutputCDR::WriteU16(uint16_t value) {
    const unsigned char bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    return WriteBytes(bytes, 2);
}

bool CZVOutputCDR::WriteU32(uint32_t value) {
    const unsigned char bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return WriteBytes(bytes, 4);
}

bool CZVOutputCDR::WriteText(const std::string& text) {
    if (text.size() > std::numeric_limits<uint32_t>::max()) {
        m_good = false;
        return false;
    }
    // If the length fits but the text does not, the four length bytes stay counted as written and
    // the writer is marked failed.
    return WriteU32(uint32_t(text.size())) && WriteBytes(text.data(), text.size());
}

// Moves read positions only and releases no block. Skipping 5 bytes over blocks of 3 and 4 empties
// the first and leaves 2 in the second; a count past the end just empties the chain.
void ZVAdvanceChain(ACE_Message_Block* block, std::size_t count) {
    for (; block && count > 0; block = block->cont()) {
        const std::size_t piece = std::min(count, block->length());
        block->rd_ptr(piece);
        count -= piece;
    }
}
