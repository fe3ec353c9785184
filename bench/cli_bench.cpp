// tonara-cli as a whole process, as a script meets it: start-up against a
// QtCore-only program that prints one string, and a one-shot synthesis of 98
// harmonics against the single-core floor of its sines.
#include "ratios.h"

#include "signal/synthesis.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct process_cost {
    double cpu_ms = -1; // user and system time of the child
    double wall_ms = -1;
};

process_cost run_process(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    process_cost cost;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) == child && WIFEXITED(status)
            && WEXITSTATUS(status) == 0) {
            cost.wall_ms = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - start).count();
            cost.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                          + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return cost;
}

// Manual time: the child's processor time, or its wall time.
void whole_process(benchmark::State &state, std::vector<std::string> command, bool wall)
{
    QTemporaryDir scratch;
    for (std::string &word : command)
        if (word == "OUT")
            word = scratch.filePath(QStringLiteral("out.wvt")).toStdString();
    for (auto _ : state) {
        const process_cost cost = run_process(command);
        if (cost.cpu_ms < 0) {
            state.SkipWithError("the command failed");
            return;
        }
        state.SetIterationTime((wall ? cost.wall_ms : cost.cpu_ms) / 1e3);
    }
}

std::vector<std::string> synth_98()
{
    std::vector<std::string> command{TONARA_CLI, "synth", "-o", "OUT", "--date",
                                     "2024-05-17 14:03:09"};
    for (int order = 2; order <= 99; ++order) {
        command.push_back("--harmonic");
        command.push_back(std::to_string(order) + ":" + std::to_string(1 + order % 90) + ":"
                          + std::to_string(order * 7 % 360));
    }
    return command;
}

BENCHMARK_CAPTURE(whole_process, hello_core, {TONARA_HELLO_CORE}, false)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whole_process, cli_version, {TONARA_CLI, "--version"}, false)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whole_process, cli_synth_98, synth_98(), true)
    ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The floor of synth with 98 harmonics: its 98 × 32768 C-library sines on one core.
void sines_98_rows(benchmark::State &state)
{
    std::vector<double> out(tonara::sample_count);
    for (auto _ : state) {
        for (int order = 2; order <= 99; ++order)
            for (int i = 0; i < tonara::sample_count; ++i)
                out[i] = std::sin(i / double(tonara::sample_count) * (2.0 * order) * 3.141592653);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(sines_98_rows)->UseRealTime()->Unit(benchmark::kMillisecond);

// Within 1.3 times the floor: a speed-up over it of at least 1 / 1.3.
constexpr double within_130_percent = 1 / 1.3;

const bool ratios_registered[] = {
    bench::add_ratio({"tonara-cli --version (CPU, vs QtCore hello)",
                      "whole_process/cli_version/iterations:20/manual_time",
                      "whole_process/hello_core/iterations:20/manual_time", within_130_percent, 0,
                      true, true}),
    bench::add_ratio({"tonara-cli synth, 98 harmonics (wall)",
                      "whole_process/cli_synth_98/iterations:10/manual_time",
                      "sines_98_rows/real_time", within_130_percent, 0, true, true}),
};

} // namespace
