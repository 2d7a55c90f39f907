#pragma once
// The console report of a benchmark run that also keeps, per case, its fastest time (and the "user_ms"
// counter of that run) and every repetition's time, so that a benchmark can print each case as a ratio
// to its baseline measured in the same run.
//
// The ratio printed first pairs repetitions: a case that notes when each of its repetitions began
// (NoteRepetitionStart) has each one divided by the baseline's repetition that ran nearest in time, and
// the median of those quotients is printed, with the middle half of them. A shared machine has slow
// spells of some seconds that fall on whatever runs then, and a store that grows over a run slows every
// case alike; a pair run side by side shares both, where the medians of the two cases taken apart each
// keep their own. Without those notes the ratio is that of the medians over interleaved repetitions. The
// ratio of the fastest repetitions follows. Runs reported only as aggregates count through their "min"
// aggregate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// When each repetition of a case began, by case, in the order they ran.
inline std::map<std::string, std::vector<double>>& RepetitionStarts() {
    static std::map<std::string, std::vector<double>> starts;
    return starts;
}

// Notes that a repetition of `caseName` (its function name) begins now. Called once per call of a case
// that runs one iteration a repetition, so that its notes and its reported times match one for one.
inline void NoteRepetitionStart(const char* caseName) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    RepetitionStarts()[caseName].push_back(std::chrono::duration<double>(now).count());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool fastestCandidate = (run.run_type == Run::RT_Iteration && run.iterations > 0) ||
                                          (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min");
            if (!fastestCandidate)
                continue;
            const std::string& name = run.run_name.function_name;
            const double time = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Iteration)
                all[name].push_back(time);
            const auto known = times.find(name);
            if (known != times.end() && known->second <= time)
                continue;
            times[name] = time;
            const auto user = run.counters.find("user_ms");
            if (user != run.counters.end())
                userMs[name] = user->second.value;
        }
    }

    // "case x.xx x baseline" on one line, with the user-CPU ratio where both runs counted it; nothing
    // when either case did not run.
    void PrintRatio(const char* name, const char* baseline, const char* note = "") const {
        const auto c = times.find(name);
        const auto b = times.find(baseline);
        if (c == times.end() || b == times.end() || b->second <= 0)
            return;
        const double caseMedian = Median(name);
        const double baselineMedian = Median(baseline);
        const std::vector<double> paired = PairedRatios(name, baseline);
        if (!paired.empty())
            std::printf(
                "%-40s %.2f x %s (median of %zu paired repetitions, wall; middle half %.2f-%.2f); medians "
                "%.2f x; fastest %.2f x",
                name, MedianOf(paired), baseline, paired.size(), Quantile(paired, 0.25), Quantile(paired, 0.75),
                caseMedian / baselineMedian, c->second / b->second);
        else if (caseMedian > 0 && baselineMedian > 0)
            std::printf("%-40s %.2f x %s (median of %zu, wall); fastest %.2f x", name, caseMedian / baselineMedian,
                        baseline, all.at(name).size(), c->second / b->second);
        else
            std::printf("%-40s %.2f x %s (fastest, wall)", name, c->second / b->second, baseline);
        const auto cu = userMs.find(name);
        const auto bu = userMs.find(baseline);
        if (cu != userMs.end() && bu != userMs.end() && bu->second > 0)
            std::printf(", %.2f x (user CPU)", cu->second / bu->second);
        std::printf("%s\n", note);
    }

    // The median of a case's repetitions; 0 when it has none of its own (aggregates only).
    double Median(const std::string& name) const {
        const auto found = all.find(name);
        return found == all.end() ? 0 : MedianOf(found->second);
    }

    static double MedianOf(std::vector<double> values) { return Quantile(std::move(values), 0.5); }

    // The value a share `q` of `values` lies at or below, between the two nearest values when it falls
    // between them (0 without values): the median at 0.5, and the middle half of the paired ratios, which
    // shows how far one repetition moves.
    static double Quantile(std::vector<double> values, double q) {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const double at = q * double(values.size() - 1);
        const size_t below = size_t(at);
        const size_t above = std::min(below + 1, values.size() - 1);
        return values[below] + (values[above] - values[below]) * (at - double(below));
    }

    // Each repetition of `name` divided by the repetition of `baseline` that began nearest in time; empty
    // unless both cases noted the start of every repetition they reported.
    std::vector<double> PairedRatios(const std::string& name, const std::string& baseline) const {
        const auto& starts = RepetitionStarts();
        const auto caseStarts = starts.find(name);
        const auto baseStarts = starts.find(baseline);
        const auto caseTimes = all.find(name);
        const auto baseTimes = all.find(baseline);
        if (caseStarts == starts.end() || baseStarts == starts.end() || caseTimes == all.end() ||
            baseTimes == all.end() || caseStarts->second.size() != caseTimes->second.size() ||
            baseStarts->second.size() != baseTimes->second.size() || baseTimes->second.empty())
            return {};
        std::vector<double> ratios;
        for (size_t i = 0; i < caseTimes->second.size(); ++i) {
            size_t nearest = 0;
            for (size_t j = 1; j < baseStarts->second.size(); ++j)
                if (std::fabs(baseStarts->second[j] - caseStarts->second[i]) <
                    std::fabs(baseStarts->second[nearest] - caseStarts->second[i]))
                    nearest = j;
            if (baseTimes->second[nearest] > 0)
                ratios.push_back(caseTimes->second[i] / baseTimes->second[nearest]);
        }
        return ratios;
    }

    std::map<std::string, double> times;
    std::map<std::string, std::vector<double>> all;
    std::map<std::string, double> userMs;
};
