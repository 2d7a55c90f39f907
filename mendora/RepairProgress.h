#pragma once
// One progress bar over a whole repair: the job's steps in order, each given a share of the bar by what
// it costs, so that the bar moves from the private copy to the last index and never goes back. A step's
// share is settled when it begins, from the bar left and the cost of the steps still to come, so steps that
// turn out not to be needed give their share to those that are. Used by the repair job on its worker
// thread only; the callback runs there.

#include <array>
#include <cstdint>
#include <functional>

enum class ERepairStep {
    Copy,     // the private copy of the file
    Scan,     // the walks of the trees and the one pass over every page
    Count,    // the tables counted on their own trees
    Rows,     // the tables copied by rowid
    Pages,    // the rows read from the pages
    Objects,  // the indexes, views and triggers made again over the rows
};

class CRepairProgress {
public:
    // The bar's steps: the total every report gives.
    static constexpr int64_t kTotal = 1000;

    // `report` learns the steps done of kTotal each time they grow; may be empty.
    explicit CRepairProgress(std::function<void(int64_t done, int64_t total)> report);

    // Tells that a step still to come will not run: its share goes to the others.
    void Skip(ERepairStep step);
    // Starts a step (the one before it ends); the first call reports 0.
    void Begin(ERepairStep step);
    // The share of the current step done: `done` of `of` (nothing when `of` is not positive).
    void Advance(int64_t done, int64_t of);
    // The whole repair is done: reports kTotal.
    void Finish();

private:
    void Report(double share);

    std::function<void(int64_t, int64_t)> m_report;
    std::array<bool, 6> m_skipped{};
    int m_step = -1;
    double m_from = 0;  // the bar's share where the current step began
    double m_span = 0;  // the current step's share of the bar
    int64_t m_reported = -1;
};
