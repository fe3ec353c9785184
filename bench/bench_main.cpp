// Benchmarks of what a user waits for: an edit of the harmonic table (synthesis,
// the drawing and its painting) and the spectrum, each with the written
// algorithm as the baseline of the same run.
#include "written_algorithm.h"

#include "signal/plot_geometry.h"
#include "signal/plot_render.h"
#include "signal/synthesis.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <array>
#include <vector>

namespace {

using tonara::harmonic_value;

// Orders 2..99 with varied proportions and phases, as a full table would hold.
std::vector<harmonic_value> table_rows(int count)
{
    std::vector<harmonic_value> rows;
    for (int r = 0; r < count; ++r)
        rows.push_back({2 + r, 5.0 + (r * 37) % 95, (r * 53) % 360});
    return rows;
}

struct edit_path {
    tonara::wave_synthesizer synthesizer;
    tonara::plot_builder plots;
    std::vector<double> wave = std::vector<double>(tonara::sample_count);
    QImage image = tonara::make_plot_image();

    void run(const std::vector<harmonic_value> &rows)
    {
        synthesizer.synthesize(rows, wave.data());
        tonara::render_plots(image, plots.describe(wave.data(), tonara::sample_count));
    }
};

struct written_edit_path {
    std::vector<double> wave = std::vector<double>(tonara::sample_count);
    std::array<double, tonara::spectrum_bins> magnitudes{};
    tonara::plot_drawing drawing;
    QImage image = tonara::make_plot_image();

    void run(const std::vector<harmonic_value> &rows)
    {
        baseline::synthesize(rows, wave.data());
        const int nb = baseline::magnitudes(wave.data(), tonara::sample_count, magnitudes.data());
        tonara::describe_plots(wave.data(), tonara::sample_count, magnitudes.data(), nb, drawing);
        tonara::render_plots(image, drawing);
    }
};

void written_edit(benchmark::State &state)
{
    const std::vector<harmonic_value> rows = table_rows(int(state.range(0)));
    written_edit_path path;
    for (auto _ : state)
        path.run(rows);
}
BENCHMARK(written_edit)->Arg(0)->Arg(10)->Arg(97)->Arg(98)->Unit(benchmark::kMillisecond);

void edit_same_table(benchmark::State &state)
{
    const std::vector<harmonic_value> rows = table_rows(int(state.range(0)));
    edit_path path;
    path.run(rows);
    for (auto _ : state)
        path.run(rows);
}
BENCHMARK(edit_same_table)->Arg(0)->Arg(10)->Arg(98)->Unit(benchmark::kMillisecond);

void add_98th_row(benchmark::State &state)
{
    const std::vector<harmonic_value> full = table_rows(98);
    const std::vector<harmonic_value> before(full.begin(), full.end() - 1);
    edit_path path;
    for (auto _ : state) {
        state.PauseTiming();
        path.run(before); // the 98th row's component is not kept yet
        state.ResumeTiming();
        path.run(full);
    }
}
BENCHMARK(add_98th_row)->Unit(benchmark::kMillisecond);

void delete_middle_of_98(benchmark::State &state)
{
    const std::vector<harmonic_value> full = table_rows(98);
    std::vector<harmonic_value> after = full;
    after.erase(after.begin() + 49);
    edit_path path;
    for (auto _ : state) {
        state.PauseTiming();
        path.run(full);
        state.ResumeTiming();
        path.run(after);
    }
}
BENCHMARK(delete_middle_of_98)->Unit(benchmark::kMillisecond);

void change_proportion_of_98(benchmark::State &state)
{
    std::vector<harmonic_value> rows = table_rows(98);
    edit_path path;
    path.run(rows);
    int step = 0;
    for (auto _ : state) {
        rows[40].proportion = 10.0 + (++step % 50);
        path.run(rows);
    }
}
BENCHMARK(change_proportion_of_98)->Unit(benchmark::kMillisecond);

std::vector<double> full_wave()
{
    std::vector<double> wave(tonara::sample_count);
    tonara::wave_synthesizer().synthesize(table_rows(20), wave.data());
    return wave;
}

void written_spectrum(benchmark::State &state)
{
    const std::vector<double> wave = full_wave();
    double magnitudes[tonara::spectrum_bins];
    for (auto _ : state)
        benchmark::DoNotOptimize(baseline::magnitudes(wave.data(), tonara::sample_count, magnitudes));
}
BENCHMARK(written_spectrum)->Unit(benchmark::kMillisecond);

void spectrum(benchmark::State &state)
{
    const std::vector<double> wave = full_wave();
    double magnitudes[tonara::spectrum_bins];
    tonara::spectrum_analyzer analyzer;
    for (auto _ : state)
        benchmark::DoNotOptimize(analyzer.magnitudes(wave.data(), tonara::sample_count, magnitudes));
}
BENCHMARK(spectrum)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Painting text into the plot image needs the toolkit's fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
