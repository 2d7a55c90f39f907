#pragma once
// The console report of a benchmark run that also keeps, per case, its fastest time (and the "user_ms"
// counter of that run) and every repetition's time, so that a benchmark can print each case as a ratio
// to its baseline measured in the same run. The ratio printed first is that of the medians: a median over
// interleaved repetitions moves little from run to run, where the fastest of a few swings with whatever
// else the machine did. The ratio of the fastest repetitions follows it. Runs reported only as
// aggregates count through their "min" aggregate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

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
        if (caseMedian > 0 && baselineMedian > 0)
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
        if (found == all.end() || found->second.empty())
            return 0;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    std::map<std::string, double> times;
    std::map<std::string, std::vector<double>> all;
    std::map<std::string, double> userMs;
};
