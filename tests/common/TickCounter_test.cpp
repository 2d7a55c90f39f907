/*
 * Checks elapsed-time arithmetic on 32-bit ticks by replacing the tick source with FakeTicks,
 * which returns whatever a test last stored in g_now. Passing nullptr brings the real clock back.
 */
#include "common/TickCounter.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<uint32_t> g_now{0};
uint32_t FakeTicks() { return g_now.load(); }

struct ElapsedCase {
    const char* name;
    uint32_t start;
    uint32_t now;
    uint32_t elapsed;
};

class TickCounterElapsed : public testing::TestWithParam<ElapsedCase> {
protected:
    void SetUp() override { SetTickSource(&FakeTicks); }
    // The source is global to the process, so a fake left in place would freeze time for later
    // tests.
    void TearDown() override { SetTickSource(nullptr); }
};

TEST_P(TickCounterElapsed, IsTheUnsignedDifferenceSinceStart) {
    const ElapsedCase& c = GetParam();
    g_now = c.start;
    CTickCounter counter;
    counter.Start();
    g_now = c.now;
    EXPECT_EQ(counter.Elapsed(), c.elapsed);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, TickCounterElapsed,
    testing::Values(ElapsedCase{"nothing_passed", 1000, 1000, 0}, ElapsedCase{"plain", 1000, 4500, 3500},
                    // The 32-bit counter wraps after about 49.7 days; the true small difference survives.
                    ElapsedCase{"across_wrap", 0xFFFFFF00u, 0x00000100u, 0x200u},
                    ElapsedCase{"start_at_top", 0xFFFFFFFFu, 0u, 1u}),
    [](const testing::TestParamInfo<ElapsedCase>& info) { return std::string(info.param.name); });

TEST(TickCounter, SourceResetsToTheMonotonicClock) {
    SetTickSource(&FakeTicks);
    g_now = 7;
    EXPECT_EQ(GetTickCount(), 7u);
    SetTickSource(nullptr);
    // The monotonic clock never goes back.
    const uint32_t first = GetTickCount();
    // The cast keeps the difference right even if the counter wraps between the reads; one step
    // back would give 4294967295 and fail.
    EXPECT_LE(uint32_t(GetTickCount() - first), 60000u);
}

}  // namespace
