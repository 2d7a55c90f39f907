/*
 * Creates, copies and flattens ACE message blocks. New blocks come back in an owning pointer that
 * releases them, while the chain functions only read what they are given.
 */
#include "zvclient/ZVBlock.h"

#include <ace/Lock_Adapter_T.h>
#include <ace/Thread_Mutex.h>

#include <cstring>

namespace {

ACE_Lock* CrossThreadLock() {
    // One lock for every copy: it outlives any block that names it.
    static auto* lock = new ACE_Lock_Adapter<ACE_Thread_Mutex>();
    return lock;
}

}  // namespace

ZVBlockPtr ZVNewBlock(std::size_t size) { return ZVBlockPtr(new ACE_Message_Block(size)); }

ZVBlockPtr ZVBlockFromBytes(const void* data, std::size_t size) {
    ZVBlockPtr block = ZVNewBlock(size);
    if (size > 0) {
        std::memcpy(block->wr_ptr(), data, size);
        block->wr_ptr(size);
    }
    return block;
}

ZVBlockPtr ZVCopyForThreadHop(const ACE_Message_Block* block) {
    // A null block gives an empty copy, so the caller gets a block either way.
    ZVBlockPtr copy = block ? ZVBlockFromBytes(block->rd_ptr(), block->length()) : ZVNewBlock(0);
    // The copy owns its data, so the shared lock guards only reference counting, not the bytes.
    copy->locking_strategy(CrossThreadLock());
    return copy;
}

std::size_t ZVChainLength(const ACE_Message_Block* block) {
    // A null chain counts as zero bytes.
    std::size_t total = 0;
    for (; block; block = block->cont())
        total += block->length();
    return total;
}

std::string ZVChainBytes(const ACE_Message_Block* block) {
    std::string bytes;
    bytes.reserve(ZVChainLength(block));
    for (; block; block = block->cont())
        bytes.append(block->rd_ptr(), block->length());
    return bytes;
}
