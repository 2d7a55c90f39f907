#pragma once
// The console report of a benchmark run that also keeps, per case, its fastest time (and the "user_ms"
// counter of that run), so that a benchmark can print each case as a ratio to its baseline measured in
// the same run. The fastest repetition stands for a case: on a shared machine other work only ever adds
// time. Runs reported only as aggregates count through their "min" aggregate.

#include <benchmark/benchmark.h>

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
        std::printf("%-40s %.2f x %s (wall)", name, c->second / b->second, baseline);
        const auto cu = userMs.find(name);
        const auto bu = userMs.find(baseline);
        if (cu != userMs.end() && bu != userMs.end() && bu->second > 0)
            std::printf(", %.2f x (user CPU)", cu->second / bu->second);
        std::printf("%s\n", note);
    }

    std::map<std::string, double> times;
    std::map<std::string, double> userMs;
};
