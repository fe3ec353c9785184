// A captured record to one period and its table, and a CSV capture far
// longer than the reader keeps, beside one of just the lines it keeps.
#include "ratios.h"

#include "core/capture/period_extract.h"
#include "core/common/number_text.h"
#include "core/files/waveform_file.h"
#include "core/shapes/shape_fit.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// 10.3 periods of a fundamental with a few harmonics in 32768 lines.
std::vector<double> capture(int lines, double periods)
{
    std::vector<double> v(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        const double t = periods * i / lines;
        v[std::size_t(i)] = std::sin(2 * pi * t) + 0.3 * std::sin(6 * pi * t + 0.7)
            + 0.1 * std::sin(10 * pi * t + 2) + 0.25;
    }
    return v;
}

struct capture_files
{
    QTemporaryDir dir;
    QString kept = dir.filePath("kept.csv");
    QString million = dir.filePath("million.csv");

    capture_files()
    {
        write(kept, tonara::sample_count);
        write(million, 1000000);
    }

    static void write(const QString &path, int lines)
    {
        std::string text = "Time,CH1\n";
        for (int i = 0; i < lines; ++i)
            text += tonara::format_plain_g(i * 1e-6) + ',' + tonara::format_plain_g(std::sin(i * 0.01)) + '\n';
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.data(), qint64(text.size()));
    }
};

const capture_files &files()
{
    static const capture_files made;
    return made;
}

void capture_period_and_table(benchmark::State &state)
{
    const std::vector<double> record = capture(tonara::sample_count, 10.3);
    for (auto _ : state) {
        const tonara::extracted_period period = tonara::extract_period(record.data(), int(record.size()));
        benchmark::DoNotOptimize(tonara::fit_period(period.samples.data(), tonara::sample_count));
    }
}
BENCHMARK(capture_period_and_table)->Unit(benchmark::kMillisecond);

void capture_read_kept(benchmark::State &state)
{
    files(); // made before the clock runs
    for (auto _ : state)
        benchmark::DoNotOptimize(tonara::open_waveform_file(files().kept, 0));
}
BENCHMARK(capture_read_kept)->Unit(benchmark::kMillisecond);

void capture_read_million(benchmark::State &state)
{
    files();
    for (auto _ : state)
        benchmark::DoNotOptimize(tonara::open_waveform_file(files().million, 0));
}
BENCHMARK(capture_read_million)->Unit(benchmark::kMillisecond);

// The period and table beside reading the capture they come from.
const bool period_registered = bench::add_ratio(
    {"a 32768-line capture of 10 periods to one period and its table", "capture_period_and_table",
     "capture_read_kept", 0, 100});
// Past the lines it keeps the reader reads nothing: no slower than a file of
// just those lines (within the noise of a shared machine).
const bool million_registered = bench::add_ratio(
    {"read a 1,000,000-line CSV capture", "capture_read_million", "capture_read_kept", 0.9, 0});

} // namespace
