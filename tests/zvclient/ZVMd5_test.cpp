#include "zvclient/ZVMd5.h"

#include <gtest/gtest.h>

// RFC 1321: the digest comes as 16 raw bytes, not as hexadecimal text.
TEST(ZVMd5, DigestIsSixteenRawBytes) {
    const std::string digest = MD5Digest("abc");
    ASSERT_EQ(digest.size(), 16u);
    const unsigned char expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                        0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(digest, std::string(reinterpret_cast<const char*>(expected), 16));
    EXPECT_EQ(MD5Digest(std::string()).size(), 16u);
}
