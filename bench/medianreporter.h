// SPDX-License-Identifier: MIT
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Prints the runs as the console does and keeps, for each benchmark, the run that stands
// for it: the median of its repetitions, or its only run. A benchmark's main() then prints
// the ratios that matter from them.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((median || single) && !run.error_occurred)
                medians.insert_or_assign(run.run_name.function_name, run);
        }
    }

    // Seconds of real time per iteration of the benchmark name; 0 when it did not run.
    double seconds(const std::string &name) const
    {
        const auto it = medians.find(name);
        return it == medians.end() ? 0
                                   : it->second.GetAdjustedRealTime() /
                                         benchmark::GetTimeUnitMultiplier(it->second.time_unit);
    }

    // A counter of the benchmark name (bytes_per_second, say); 0 when there is none.
    double counter(const std::string &name, const std::string &counterName) const
    {
        const auto it = medians.find(name);
        if (it == medians.end())
            return 0;
        const auto c = it->second.counters.find(counterName);
        return c == it->second.counters.end() ? 0 : double(c->second.value);
    }

    std::map<std::string, Run> medians;
};
