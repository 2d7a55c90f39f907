/*
 * Checks CZVAES against a published test vector and pins down its handling of input and keys.
 * Plain text is filled with zero bytes to a multiple of 16, and the length is not stored, so a
 * decrypted text may carry trailing zeros that its reader must handle. Keys are cut or filled to
 * 32 bytes, with the filler byte given to the constructor.
 */
#include "zvclient/ZVAES.h"

#include <gtest/gtest.h>

namespace {

// The loop variable is unsigned because a byte above 0x7F in a signed char would shift to a
// negative index.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

// Expects pairs of hex digits: a leftover single digit is dropped, and std::stoi throws on a pair
// that does not start with a hex digit.
std::string Unhex(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(char(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

const std::string kNistKey = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

}  // namespace

// FIPS-197, appendix C.3: a key of exactly 32 bytes is used unchanged.
TEST(ZVAES, KnownAnswer) {
    CZVAES aes(kNistKey, 256, 0);
    std::string out;
    EXPECT_EQ(aes.Encrypt(out, Unhex("00112233445566778899aabbccddeeff")), 0);
    EXPECT_EQ(Hex(out), "8ea2b7ca516745bfeafc49904b496089");
    std::string back;
    EXPECT_EQ(aes.Decrypt(back, out), 0);
    EXPECT_EQ(Hex(back), "00112233445566778899aabbccddeeff");
}

// 17 bytes need two blocks, the second being one 'p' and 15 zeros. Encrypting that block alone
// gives the same bytes, which holds only because blocks are encrypted independently, without
// chaining.
TEST(ZVAES, LastBlockIsFilledWithZeros) {
    CZVAES aes("mirth", 256, 0);
    const std::string plain(17, 'p');
    std::string cipher;
    aes.Encrypt(cipher, plain);
    ASSERT_EQ(cipher.size(), 32u);

    std::string lastBlock;
    aes.Encrypt(lastBlock, std::string("p") + std::string(15, '\0'));
    EXPECT_EQ(cipher.substr(16), lastBlock);

    std::string back;
    EXPECT_EQ(aes.Decrypt(back, cipher), 0);
    EXPECT_EQ(back, plain + std::string(15, '\0'));
}

// Unlike PKCS#7 padding, which adds a full block to 16 bytes, zero filling adds nothing when the
// input already ends on a block boundary.
TEST(ZVAES, WholeBlocksGetNoExtraBlockAndEmptyGivesNothing) {
    CZVAES aes("mirth", 256, 0);
    std::string cipher;
    aes.Encrypt(cipher, std::string(16, 'x'));
    EXPECT_EQ(cipher.size(), 16u);
    std::string empty;
    aes.Encrypt(empty, std::string());
    EXPECT_TRUE(empty.empty());
}

// 20 bytes are not a multiple of 16, so the call fails before touching the output.
TEST(ZVAES, DecryptRefusesPartialBlocks) {
    CZVAES aes("mirth", 256, 0);
    std::string out = "kept";
    EXPECT_EQ(aes.Decrypt(out, std::string(20, 'x')), -1);
    EXPECT_EQ(out, "kept");
}

TEST(ZVAES, OnlyTheFirstThirtyTwoKeyBytesCount) {
    CZVAES first(std::string(32, 'k') + "tail one", 256, 0);
    CZVAES second(std::string(32, 'k') + "other", 256, 0);
    std::string a;
    std::string b;
    first.Encrypt(a, "same plain text!");
    second.Encrypt(b, "same plain text!");
    EXPECT_EQ(a, b);
}

// The five key characters plus 27 filler bytes make the full 32, so spelling the filler out gives
// the same cipher text.
TEST(ZVAES, ShortKeysAreFilledWithTheFillerByte) {
    CZVAES filled("mirth", 256, 0x5A);
    CZVAES explicitKey(std::string("mirth") + std::string(27, '\x5A'), 256, 0);
    CZVAES otherFiller("mirth", 256, 0);
    std::string a;
    std::string b;
    std::string c;
    filled.Encrypt(a, "0123456789abcdef");
    explicitKey.Encrypt(b, "0123456789abcdef");
    otherFiller.Encrypt(c, "0123456789abcdef");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(ZVAES, SetKeyTakesEffectForLaterCalls) {
    CZVAES aes("mirth", 256, 0);
    std::string before;
    aes.Encrypt(before, "0123456789abcdef");
    aes.SetKey(kNistKey);
    std::string after;
    aes.Encrypt(after, "0123456789abcdef");
    EXPECT_NE(before, after);
    std::string back;
    aes.Decrypt(back, after);
    EXPECT_EQ(back, "0123456789abcdef");
}
