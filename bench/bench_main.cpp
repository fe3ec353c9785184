// The benchmark executable: every group registers its benchmarks and the
// ratios to print from its own source file; this only starts the run.
#include "fresh_process.h"
#include "ratios.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    // Painting text into the plot image needs the toolkit's fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    constexpr const char *fresh_option = "--fresh=";
    if (argc == 2 && std::strncmp(argv[1], fresh_option, std::strlen(fresh_option)) == 0) {
        // A child timing one edit: the allocator keeps its defaults, as the program's does.
        QGuiApplication app(argc, argv);
        return bench::run_fresh_scenario(argv[1] + std::strlen(fresh_option));
    }
#if defined(__GLIBC__)
    // glibc moves its limits for handing freed memory back to the system
    // after what was freed before, so the baselines' many allocations would
    // cost more or less by the order of the benchmarks. Fixed limits keep
    // freed memory in the heap for the whole run, as a long-running
    // program's would: the baselines run at their fastest, whatever ran first.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    const bool met = bench::run_and_print_ratios();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
