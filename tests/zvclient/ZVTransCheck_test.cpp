#include "zvclient/ZVTransCheck.h"

#include "sandbox/ProductServerWire.h"

#include <gtest/gtest.h>

#include <vector>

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

// The stand-in product server computes the value on its own. The key update of the first byte already
// goes past the range of a signed int (55665 * 52845), so every message below once took the stand-in
// into undefined behaviour; both sides must still give the same bytes.
TEST(ZVTransCheck, StandInServerGivesTheClientsValue) {
    std::string ramp;
    for (int i = 0; i < 256; ++i)
        ramp.push_back(char(i));
    std::string noise;
    uint32_t state = 12345;
    for (int i = 0; i < 5000; ++i) {
        state = state * 1103515245u + 12345u;
        noise.push_back(char(state >> 24));
    }
    const std::vector<std::string> messages = {
        std::string(),
        std::string("abc"),
        std::string(1, '\0'),
        std::string(64, '\xFF'),
        ramp,
        std::string("{\"item_add_response\":{\"item\":{\"num_iid\":\"9007199254740993\",\"title\":\"夏季新款\"}}}"),
        noise,
    };
    for (const std::string& message : messages) {
        SCOPED_TRACE(message.size());
        EXPECT_EQ(productserver::CheckValue(message), CZVTransCheck::Compute(message));
    }
    EXPECT_EQ(productserver::CheckValue(std::string("abc")), 0xFFFFFFC3u);
}
