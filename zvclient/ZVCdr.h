#pragma once
// The reader and writer of the framework's wire encoding: little-endian integers with no alignment
// padding, texts as a u32 byte count followed by the bytes. ACE's own CDR streams would pad fields to
// their natural alignment, which the peer does not expect, so these two do the work themselves.

#include <ace/Message_Block.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Reads over the bytes of a block chain, from the first block's read position, without moving any of
// the blocks. Every read answers the good bit: true while every read so far fitted.
class CZVInputCDR {
public:
    explicit CZVInputCDR(const ACE_Message_Block* block);
    CZVInputCDR(const char* data, std::size_t size);
    virtual ~CZVInputCDR() = default;

    bool ReadByte(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    // The announced length is checked against the bytes that remain before anything is allocated; a
    // longer one fails the stream and leaves the text empty.
    bool ReadText(std::string& text);

    bool good() const { return m_good; }
    std::size_t Remaining() const { return m_remaining; }
    std::size_t Consumed() const { return m_consumed; }

private:
    bool ReadBytes(void* out, std::size_t size);
    bool ReadInto(std::string& out, std::size_t size);

    const ACE_Message_Block* m_block = nullptr;  // block being read; null for a flat buffer
    const char* m_position = nullptr;
    std::size_t m_left = 0;  // bytes left in the current piece
    std::size_t m_remaining = 0;
    std::size_t m_consumed = 0;
    bool m_good = true;
};

// Writes into the free space of one block, starting at its write position. The block's write position
// is not moved: the caller advances it by Written().
class CZVOutputCDR {
public:
    explicit CZVOutputCDR(ACE_Message_Block* block);
    virtual ~CZVOutputCDR() = default;

    bool WriteByte(uint8_t value);
    bool WriteU16(uint16_t value);
    bool WriteU32(uint32_t value);
    bool WriteText(const std::string& text);

    bool good() const { return m_good; }
    std::size_t Written() const { return m_written; }

private:
    bool WriteBytes(const void* data, std::size_t size);

    char* m_start = nullptr;
    std::size_t m_space = 0;
    std::size_t m_written = 0;
    bool m_good = true;
};

// Moves the read positions of a chain forward by `count` bytes, block by block.
void ZVAdvanceChain(ACE_Message_Block* block, std::size_t count);
