#include "newerwins/NewerWinsTally.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>

namespace newerwins {
namespace {

// A whole run of the suite meets at least this many cases: one dropped by mistake shows in the count.
constexpr size_t kMinimumCases = 30;

struct STally {
    std::set<std::string> cases;
    std::array<int, 4> losses{};
};

STally& Tally() {
    static STally tally;
    return tally;
}

// Prints the line after each run of the program's tests and holds the whole run to its minimum.
class CTallyPrinter : public testing::Environment {
public:
    void TearDown() override {
        const STally& tally = Tally();
        std::printf(
            "newer-wins: %zu cases, %d marketplace changes overwritten, %d incomplete goods sent, "
            "%d reports repeated, %d edits lost\n",
            tally.cases.size(), tally.losses[size_t(ELoss::MarketplaceChangeOverwritten)],
            tally.losses[size_t(ELoss::IncompleteGoodsSent)], tally.losses[size_t(ELoss::ReportRepeated)],
            tally.losses[size_t(ELoss::EditLost)]);
        std::fflush(stdout);
        if (testing::GTEST_FLAG(filter) == "*" && tally.cases.size() < kMinimumCases)
            ADD_FAILURE() << "the whole run met " << tally.cases.size() << " cases, fewer than " << kMinimumCases;
    }
};

// The test framework owns its environments.
[[maybe_unused]] testing::Environment* const printer = testing::AddGlobalTestEnvironment(new CTallyPrinter);

}  // namespace

void CountCase(const std::string& name) { Tally().cases.insert(name); }

void CountLoss(ELoss loss, const std::string& what) {
    ++Tally().losses[size_t(loss)];
    ADD_FAILURE() << what;
}

}  // namespace newerwins
