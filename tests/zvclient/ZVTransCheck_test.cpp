#include "zvclient/ZVTransCheck.h"

#include <gtest/gtest.h>

// Values worked out by hand from the eexec step with the signed byte; the bytes 00..0F reach enciphered
// values of 0x80 and above, where the check differs from true eexec.
TEST(ZVTransCheck, KnownValues) {
    EXPECT_EQ(CZVTransCheck::Compute(std::string("abc")), 0xFFFFFFC3u);
    EXPECT_EQ(CZVTransCheck::Compute(std::string()), 0u);
    std::string ramp;
    for (int i = 0; i < 16; ++i)
        ramp.push_back(char(i));
    EXPECT_EQ(CZVTransCheck::Compute(ramp), 0xFFFFFDDBu);
}

TEST(ZVTransCheck, RunningStateEqualsOneCall) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    CZVTransCheck check;
    check.Update(text.data(), 10);
    check.Update(text.data() + 10, text.size() - 10);
    EXPECT_EQ(check.sum, CZVTransCheck::Compute(text));
}
