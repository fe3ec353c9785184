/*
 * Collects pairs of benchmarks to compare, runs the benchmarks and judges each pair against its
 * target. add_ratio() fills a list during static initialisation; run_and_print_ratios() then runs
 * everything through a reporter that stores times under the benchmark's name, and looks up both
 * sides of each pair there. A pair's names must therefore match the reported names exactly,
 * suffixes such as "/manual_time" included.
 */
#include "ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

namespace {

// The list is a local static so that it exists at the first add_ratio() call, whichever source
// file's initialisers run first.
std::vector<ratio> &registered()
{
    static std::vector<ratio> ratios;
    return ratios;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty: with no values the
// even branch would index before the start.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Times of one benchmark in milliseconds. Single runs and the ready-made median are kept apart, so
// that the median is not counted as one more repetition; it serves only when no single runs were
// reported.
struct timing {
    std::vector<double> cpu_ms; // per iteration, one entry per repetition
    std::vector<double> real_ms;
    std::vector<double> median_cpu_ms; // the median aggregate, when only that is reported
    std::vector<double> median_real_ms;

    double cpu() const { return median(cpu_ms.empty() ? median_cpu_ms : cpu_ms); }
    double real() const { return median(real_ms.empty() ? median_real_ms : real_ms); }
};

// The console table as usual, keeping every run's time per iteration.
class recording_reporter : public benchmark::ConsoleReporter {
public:
    recording_reporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // Every repetition when they are reported, otherwise their median.
            const bool is_median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !is_median)
                continue;
            // The multiplier is units per second: 1e9 for nanoseconds gives a factor of 1e-6, and
            // 1e3 for milliseconds gives 1.
            const double to_ms = 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            timing &t = timings[run.run_name.str()];
            (is_median ? t.median_cpu_ms : t.cpu_ms).push_back(run.GetAdjustedCPUTime() * to_ms);
            (is_median ? t.median_real_ms : t.real_ms).push_back(run.GetAdjustedRealTime() * to_ms);
        }
    }

    std::map<std::string, timing> timings;
};

// With at_least 0.5 and under_ms 150 the text is ">= 0.5x, < 150 ms"; with neither it is empty,
// which the caller takes as no verdict to print.
std::string target_text(const ratio &r)
{
    std::string text;
    char part[64];
    if (r.at_least > 0) {
        std::snprintf(part, sizeof part, ">= %gx", r.at_least);
        text += part;
    }
    if (r.under_ms > 0) {
        std::snprintf(part, sizeof part, "%s< %g ms", text.empty() ? "" : ", ", r.under_ms);
        text += part;
    }
    return text;
}

} // namespace

bool add_ratio(const ratio &r)
{
    registered().push_back(r);
    return true;
}

bool run_and_print_ratios()
{
    recording_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    bool printed_head = false;
    bool all_met = true;
    for (const ratio &r : registered()) {
        const auto measured = reporter.timings.find(r.measured);
        const auto baseline = reporter.timings.find(r.baseline);
        const bool has_target = r.at_least > 0 || r.under_ms > 0;
        // The heading waits for the first pair that will print a line, so a run that selects none
        // of the pairs and has no targets prints no empty table.
        if (!printed_head && (has_target || (measured != reporter.timings.end()
                                             && baseline != reporter.timings.end()))) {
            std::printf("\nSpeed-up over the plain algorithm, same run (CPU time; wall time in brackets)\n");
            std::printf("%-40s %-16s %12s %12s %16s  %s\n", "action", "baseline", "measured ms",
                        "baseline ms", "speed-up", "target");
            printed_head = true;
        }
        if (measured == reporter.timings.end() || baseline == reporter.timings.end()) {
            if (has_target) {
                std::printf("%-40s %-16s %12s %12s %16s  %s: NOT MET (not run)\n", r.what,
                            r.baseline, "-", "-", "-", target_text(r).c_str());
                all_met = false;
            }
            continue;
        }
        // For a side timed by hand, cpu holds the wall time, and both the speed-up and the
        // under_ms limit are then judged by it.
        const double cpu = r.measured_manual ? measured->second.real() : measured->second.cpu();
        const double real = measured->second.real();
        const double base_cpu = r.baseline_manual ? baseline->second.real() : baseline->second.cpu();
        const double base_real = baseline->second.real();
        const double speed_up = base_cpu / cpu;
        // A limit of 0 passes by itself. Reaching at_least exactly is enough, while under_ms must
        // be strictly undercut: 30 ms against 2 ms gives 15 and meets a target of 15.
        const bool met = (r.at_least <= 0 || speed_up >= r.at_least)
                         && (r.under_ms <= 0 || cpu < r.under_ms);
        all_met = all_met && met;
        char speed[40];
        std::snprintf(speed, sizeof speed, "%.1fx (%.1fx)", speed_up, base_real / real);
        const std::string target = target_text(r);
        std::printf("%-40s %-16s %12.3f %12.3f %16s  %s%s\n", r.what, r.baseline, cpu, base_cpu,
                    speed, target.c_str(),
                    target.empty() ? "" : (met ? ": met" : ": NOT MET"));
    }
    std::fflush(stdout);
    return all_met;
}

} // namespace bench
