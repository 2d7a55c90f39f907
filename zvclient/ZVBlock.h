#pragma once
// Small helpers over ACE message blocks: ownership, copies and the bytes of a chain.
//
// The bytes of a message are, for each block of its continuation chain in order, the bytes between the
// block's read and write positions.

#include <ace/Message_Block.h>

#include <cstddef>
#include <memory>
#include <string>

struct ZVBlockRelease {
    void operator()(ACE_Message_Block* block) const {
        if (block)
            block->release();
    }
};
using ZVBlockPtr = std::unique_ptr<ACE_Message_Block, ZVBlockRelease>;

// A new block with room for `size` bytes, empty.
ZVBlockPtr ZVNewBlock(std::size_t size);
// A new block holding a copy of the bytes.
ZVBlockPtr ZVBlockFromBytes(const void* data, std::size_t size);
inline ZVBlockPtr ZVBlockFromBytes(const std::string& bytes) { return ZVBlockFromBytes(bytes.data(), bytes.size()); }
// A new block with the bytes of the first block only, whose data area counts its references under a
// lock: such copies travel in messages from one framework thread to another.
ZVBlockPtr ZVCopyForThreadHop(const ACE_Message_Block* block);

std::size_t ZVChainLength(const ACE_Message_Block* block);
std::string ZVChainBytes(const ACE_Message_Block* block);
