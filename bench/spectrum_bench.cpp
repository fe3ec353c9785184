// The 32768-point spectrum magnitudes beside the plain recursive transform.
#include "ratios.h"
#include "plain_transform.h"

#include "core/signal/synthesis.h"
#include "core/signal/transform.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A waveform with twenty harmonics, as the plots would receive it.
std::vector<double> full_wave()
{
    std::vector<tonara::harmonic_value> rows;
    // The values come from r alone, so both benchmarks transform the same wave on every run. The
    // first runs from 2 to 21 and the second stays within 5 to 99; r = 3 gives 5, 21 and 159.
    for (int r = 0; r < 20; ++r)
        rows.push_back({2 + r, 5.0 + (r * 37) % 95, (r * 53) % 360});
    std::vector<double> wave(tonara::sample_count);
    tonara::wave_synthesizer().synthesize(rows, wave.data());
    return wave;
}

void plain_spectrum(benchmark::State &state)
{
    const std::vector<double> wave = full_wave();
    // plain::magnitudes() writes up to 100 values, so spectrum_bins must not be less.
    double magnitudes[tonara::spectrum_bins];
    for (auto _ : state)
        benchmark::DoNotOptimize(plain::magnitudes(wave.data(), tonara::sample_count, magnitudes));
}
BENCHMARK(plain_spectrum)->Unit(benchmark::kMillisecond);

void spectrum(benchmark::State &state)
{
    const std::vector<double> wave = full_wave();
    double magnitudes[tonara::spectrum_bins];
    // Made once outside the loop, so its construction is not timed.
    tonara::spectrum_analyzer analyzer;
    for (auto _ : state)
        benchmark::DoNotOptimize(analyzer.magnitudes(wave.data(), tonara::sample_count, magnitudes));
}
BENCHMARK(spectrum)->Unit(benchmark::kMillisecond);

// Both names must stay those of the functions registered above. The 15 is judged on CPU time, and
// the 0 sets no limit in milliseconds.
const bool ratio_registered = bench::add_ratio(
    {"spectrum of 32768 samples", "spectrum", "plain_spectrum", 15, 0});

} // namespace
