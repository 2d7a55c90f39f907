/*
 * Checks the little-endian writer and reader that work on message blocks. Both keep a good bit
 * that turns false at the first value that does not fit and makes later calls fail too. Neither
 * moves the block's own pointers: the caller advances the write pointer by Written(), and
 * ZVAdvanceChain moves the read positions.
 */
#include "zvclient/ZVCdr.h"
#include "zvclient/ZVBlock.h"

#include "zvclient/ZVTestDoubles.h"

#include <gtest/gtest.h>

using zvtest::Bytes;

TEST(ZVCdr, WritesLittleEndianWithoutPadding) {
    ZVBlockPtr block = ZVNewBlock(64);
    CZVOutputCDR out(block.get());
    EXPECT_TRUE(out.WriteByte(0x13));
    EXPECT_TRUE(out.WriteU32(0x01020304));  // at offset 1: no padding to 4
    EXPECT_TRUE(out.WriteU16(0xA1B2));
    EXPECT_TRUE(out.WriteText("abc"));
    EXPECT_TRUE(out.WriteText(""));
    EXPECT_EQ(out.Written(), 1u + 4 + 2 + 7 + 4);
    EXPECT_EQ(block->length(), 0u) << "the writer leaves the write position to its caller";
    // Without this step the block still counts as empty, and ZVChainBytes would not return the
    // written bytes.
    block->wr_ptr(out.Written());
    EXPECT_EQ(ZVChainBytes(block.get()), Bytes({0x13, 4, 3, 2, 1, 0xB2, 0xA1, 3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0}));
}

// After the first number two of the six bytes are left. The second number fails without a partial
// write, and the single byte is refused although it would fit.
TEST(ZVCdr, WriterFailsOnceAValueDoesNotFit) {
    ZVBlockPtr block = ZVNewBlock(6);
    CZVOutputCDR out(block.get());
    EXPECT_TRUE(out.WriteU32(7));
    EXPECT_FALSE(out.WriteU32(8));
    EXPECT_FALSE(out.WriteByte(1)) << "the good bit stays false";
    EXPECT_FALSE(out.good());
    EXPECT_EQ(out.Written(), 4u);
}

TEST(ZVCdr, ReadsAcrossTheBlocksOfAChain) {
    ZVBlockPtr first = ZVBlockFromBytes(Bytes({0x13, 4, 3}));
    ZVBlockPtr second = ZVBlockFromBytes(Bytes({2, 1, 2, 0}));
    ZVBlockPtr third = ZVBlockFromBytes(Bytes({0, 0, 'h', 'i'}));
    // The links are made from the back, because release() empties the smart pointer and second
    // could no longer be used to attach third. The number lies across the first two blocks, and
    // the text length across the last two.
    second->cont(third.release());
    first->cont(second.release());

    CZVInputCDR in(first.get());
    uint8_t tag = 0;
    uint32_t value = 0;
    std::string text;
    EXPECT_TRUE(in.ReadByte(tag));
    EXPECT_TRUE(in.ReadU32(value));
    EXPECT_TRUE(in.ReadText(text));
    EXPECT_EQ(tag, 0x13);
    EXPECT_EQ(value, 0x01020304u);
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(first->length(), 3u) << "reading does not move the blocks";
}

TEST(ZVCdr, TextLongerThanTheRestFailsAndStaysEmpty) {
    // A length of 100 with 10 bytes left: refused before anything is allocated for it.
    std::string payload = Bytes({100, 0, 0, 0});
    payload += std::string(10, 'x');
    CZVInputCDR in(payload.data(), payload.size());
    std::string text = "before";
    EXPECT_FALSE(in.ReadText(text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(in.good());

    // The length is 4294967295 with nothing left to read. Adding it to the offset 4 in 32 bits
    // would wrap to 3 and seem to fit, so this value exposes an overflowing bounds check.
    const std::string huge = Bytes({0xFF, 0xFF, 0xFF, 0xFF});
    CZVInputCDR hugeIn(huge.data(), huge.size());
    EXPECT_FALSE(hugeIn.ReadText(text));
}

// The failed four-byte read leaves three bytes unread, yet the one-byte read must fail as well.
TEST(ZVCdr, ShortInputFailsEveryLaterRead) {
    const std::string payload = Bytes({1, 2, 3});
    CZVInputCDR in(payload.data(), payload.size());
    uint32_t value = 0;
    uint8_t byte = 0;
    EXPECT_FALSE(in.ReadU32(value));
    EXPECT_FALSE(in.ReadByte(byte));
}

TEST(ZVCdr, AdvancingAChainMovesEveryBlockItPasses) {
    ZVBlockPtr first = ZVBlockFromBytes("abc");
    ZVBlockPtr second = ZVBlockFromBytes("defg");
    // Kept because second is empty after release(); the chain owns the block from then on.
    // Advancing by 5 uses up the 3 bytes of "abc" and 2 of "defg".
    ACE_Message_Block* secondRaw = second.get();
    first->cont(second.release());
    ZVAdvanceChain(first.get(), 5);
    EXPECT_EQ(first->length(), 0u);
    EXPECT_EQ(secondRaw->length(), 2u);
    EXPECT_EQ(ZVChainBytes(first.get()), "fg");
}
