// The benchmark executable: every group registers its benchmarks and the
// ratios to print from its own source file; this only starts the run.
#include "ratios.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

int main(int argc, char **argv)
{
    // Painting text into the plot image needs the toolkit's fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    const bool met = bench::run_and_print_ratios();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
