// tonara-cli as a whole process, as a script meets it: start-up against a
// QtCore-only program that prints one string, and a one-shot synthesis of 98
// harmonics against the single-core floor of its sines, and a batch of 1000
// CSV files in one run: its processor time per file against a process per
// file, and its wall time on one worker thread against two.
#include "ratios.h"

#include "core/signal/synthesis.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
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

// 1000 CSV files of 8192 samples each (a heading, then one sample a line),
// written once per run of the benchmarks.
constexpr int batch_files = 1000;

const QTemporaryDir &batch_inputs()
{
    static const QTemporaryDir dir;
    static const bool written = [] {
        for (int f = 0; f < batch_files; ++f) {
            const std::string path = dir.filePath(QStringLiteral("w%1.csv").arg(f)).toStdString();
            std::FILE *out = std::fopen(path.c_str(), "w");
            if (!out)
                return false;
            std::fputs("volts\n", out);
            for (int i = 0; i < 8192; ++i)
                std::fprintf(out, "%.5f\n",
                             std::sin(2 * M_PI * i / 8192) + 0.01 * (f % 17) * std::sin(6 * M_PI * i / 8192));
            std::fclose(out);
        }
        return true;
    }();
    (void)written;
    return dir;
}

// Where the outputs go: a scratch directory on disk, or one in memory. Each
// output is flushed to its device before it replaces its target; on disk the
// workers then also wait for that device, which the cores cannot share out.
enum class output_place { disk, memory };

// A scratch directory in shared memory where the system has one, else none.
QString memory_scratch_root()
{
    const QString shm = QStringLiteral("/dev/shm");
    return QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QString();
}

// convert of every file into a scratch directory, on jobs worker threads (0:
// the default). Manual time: the child's processor time per file, or the
// whole run's wall time.
void batch_convert(benchmark::State &state, int jobs, bool wall, output_place place)
{
    const QTemporaryDir &inputs = batch_inputs();
    const QString memory_root = memory_scratch_root();
    if (place == output_place::memory && memory_root.isEmpty()) {
        state.SkipWithError("no shared-memory folder on this system");
        return;
    }
    QTemporaryDir outputs(place == output_place::memory
                              ? memory_root + QStringLiteral("/tonara-bench-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/tonara-bench-XXXXXX"));
    std::vector<std::string> command{TONARA_CLI, "convert", "--date", "2024-05-17 14:03:09",
                                     "--out-dir", outputs.path().toStdString()};
    if (jobs > 0) {
        command.push_back("-j");
        command.push_back(std::to_string(jobs));
    }
    for (int f = 0; f < batch_files; ++f)
        command.push_back(inputs.filePath(QStringLiteral("w%1.csv").arg(f)).toStdString());
    for (auto _ : state) {
        const process_cost cost = run_process(command);
        if (cost.cpu_ms < 0) {
            state.SkipWithError("the command failed");
            return;
        }
        state.SetIterationTime(wall ? cost.wall_ms / 1e3 : cost.cpu_ms / batch_files / 1e3);
    }
}

// One of the same files converted by a process of its own.
std::vector<std::string> convert_one()
{
    return {TONARA_CLI, "convert", "--date", "2024-05-17 14:03:09", "-o", "OUT",
            batch_inputs().filePath(QStringLiteral("w1.csv")).toStdString()};
}

BENCHMARK_CAPTURE(whole_process, cli_convert_one, convert_one(), false)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batch_convert, per_file_cpu, 0, false, output_place::disk)
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batch_convert, wall_j1, 1, true, output_place::disk)
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batch_convert, wall_j2, 2, true, output_place::disk)
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batch_convert, wall_j1_memory, 1, true, output_place::memory)
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batch_convert, wall_j2_memory, 2, true, output_place::memory)
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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
    bench::add_ratio({"convert, 1000 CSV files in one run (CPU per file, vs one process)",
                      "batch_convert/per_file_cpu/iterations:3/manual_time",
                      "whole_process/cli_convert_one/iterations:20/manual_time", 0, 1.5, true, true}),
    // Two worker threads on a machine of two cores or more: nearly twice as
    // fast where the cores decide (outputs in memory). Onto a disk the flush
    // of each output waits for the device as well; that figure is shown.
    bench::add_ratio({"convert, 1000 CSV files, -j 2 (wall, vs -j 1)",
                      "batch_convert/wall_j2_memory/iterations:3/manual_time",
                      "batch_convert/wall_j1_memory/iterations:3/manual_time",
                      std::thread::hardware_concurrency() >= 2 ? 1.6 : 0, 0, true, true}),
    bench::add_ratio({"convert, 1000 CSV files onto disk, -j 2 (wall, vs -j 1)",
                      "batch_convert/wall_j2/iterations:3/manual_time",
                      "batch_convert/wall_j1/iterations:3/manual_time", 0, 0, true, true}),
};

} // namespace
