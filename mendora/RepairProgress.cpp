#include "mendora/RepairProgress.h"

#include <algorithm>
#include <utility>

namespace {

// What each step costs against the private copy, as a repair of a 200 MB goods store with long descriptions
// measured them: the scan reads and decodes every page once; counting walks the tables' trees; the copies
// by rowid read every row and write it again; reading rows from the pages decodes the pages of the tables
// that failed and those no tree reaches; the indexes are sorted and written anew over every row.
constexpr double kCosts[] = {1, 2, 1, 12, 4, 9};

}  // namespace

CRepairProgress::CRepairProgress(std::function<void(int64_t, int64_t)> report) : m_report(std::move(report)) {}

void CRepairProgress::Skip(ERepairStep step) {
    if (int(step) > m_step)
        m_skipped[size_t(step)] = true;
}

void CRepairProgress::Begin(ERepairStep step) {
    const int index = int(step);
    if (index <= m_step)
        return;
    m_from = std::min(1.0, m_from + m_span);
    Report(m_from);
    double still = 0;
    for (size_t i = size_t(index); i < m_skipped.size(); ++i)
        still += m_skipped[i] ? 0 : kCosts[i];
    m_span = still > 0 ? (1 - m_from) * kCosts[index] / still : 0;
    m_step = index;
}

void CRepairProgress::Advance(int64_t done, int64_t of) {
    if (of > 0)
        Report(m_from + m_span * double(std::clamp<int64_t>(done, 0, of)) / double(of));
}

void CRepairProgress::Finish() { Report(1); }

void CRepairProgress::Report(double share) {
    const int64_t done = std::clamp<int64_t>(int64_t(share * kTotal), 0, kTotal);
    if (done <= m_reported)
        return;
    m_reported = done;
    if (m_report)
        m_report(done, kTotal);
}
