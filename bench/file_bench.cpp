// Reading a 32768-sample .wvt file and a 32768-line CSV file, and composing a
// 32768-sample .wvt text, beside a straightforward toolkit version of each:
// a byte at a time through a text-mode file, a line at a time through a text
// stream, and the text built through a stream of formatted numbers.
#include "ratios.h"

#include "core/files/csv_format.h"
#include "core/common/number_text.h"
#include "core/files/waveform_file.h"
#include "core/files/wvt_format.h"
#include "core/signal/synthesis.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <vector>

namespace {

std::vector<double> sample_wave()
{
    std::vector<double> wave(tonara::sample_count);
    // 7919 is odd and so shares no factor with 16384, which makes the remainders take every whole
    // number from 0 to 16383 before they repeat, in scattered order: 0, 7919, 15838, 7373 and so
    // on.
    for (int i = 0; i < tonara::sample_count; ++i)
        wave[std::size_t(i)] = (i * 7919) % 16384;
    return wave;
}

tonara::wave_settings settings()
{
    return {1000.0, 5.0, 0.0, "2024-05-17 14:03:09"};
}

// Sample files on disk, made once for the whole run.
struct sample_files
{
    // The folder stays declared before the two paths: members are set up in declaration order and
    // both initialisers call it. Its destructor removes it with the files in it.
    QTemporaryDir dir;
    QString wvt = dir.filePath("wave.wvt");
    QString csv = dir.filePath("scope.csv");

    sample_files()
    {
        const std::vector<double> wave = sample_wave();
        write(wvt, tonara::compose_synthesized_wvt(settings(), wave.data(), tonara::sample_count));
        std::string lines = "Volt,Time\n";
        // Dividing by 8192 and subtracting 1 maps 0..16383 to -1 up to just under 1. The first
        // data line alone has six fields, -1,0.1,,,,32768, the last being the number of data
        // lines.
        for (int i = 0; i < tonara::sample_count; ++i)
            lines += tonara::format_plain_g(wave[std::size_t(i)] / 8192 - 1) + ",0.1" +
                     (i == 0 ? ",,,,32768" : "") + "\n";
        write(csv, lines);
    }

    static void write(const QString &path, const std::string &text)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.data(), qint64(text.size()));
    }
};

const sample_files &files()
{
    static const sample_files made;
    return made;
}

// The .wvt data line read a byte at a time from a text-mode file.
std::vector<double> plain_wvt_read(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    char c = 0;
    // Stops at an equals sign that ends its line, so the one in "[frequency] = 1000" is passed
    // over. Text mode drops carriage returns, so a CRLF ending matches too. peek leaves the
    // newline unread for the getChar after the loop.
    while (file.getChar(&c) && !(c == '=' && file.peek(1) == "\n")) {
    }
    file.getChar(&c);
    std::vector<double> samples(tonara::sample_count);
    for (double &sample : samples) {
        QByteArray value;
        while (file.getChar(&c) && c != ',')
            value += c;
        sample = value.trimmed().toDouble();
    }
    return samples;
}

std::vector<double> plain_csv_read(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&file);
    in.readLine();
    std::vector<double> samples;
    // A first field that is not a number counts as 0, and a shorter file gives a shorter vector.
    while (!in.atEnd() && samples.size() < std::size_t(tonara::sample_count))
        samples.push_back(in.readLine().split(',').value(0).toDouble());
    return samples;
}

QString plain_compose(const std::vector<double> &wave)
{
    QString text;
    QTextStream out(&text);
    out << "; This file is for generate harmonic waveform .\r\n[frequency] = " << 1000.0 << ";\r\n"
        << "[length] = " << tonara::sample_count << ";\r\n[data] =\r\n";
    for (double sample : wave)
        out << int(sample) << ",";
    out.flush();
    return text;
}

// Shares its name with the reader above; the argument type picks the overload.
void plain_wvt_read(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plain_wvt_read(files().wvt));
}
BENCHMARK(plain_wvt_read)->Unit(benchmark::kMillisecond);

void wvt_read(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tonara::open_waveform_file(files().wvt, 0));
}
BENCHMARK(wvt_read)->Unit(benchmark::kMillisecond);

void plain_csv_read(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plain_csv_read(files().csv));
}
BENCHMARK(plain_csv_read)->Unit(benchmark::kMillisecond);

void csv_read(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tonara::open_waveform_file(files().csv, 0));
}
BENCHMARK(csv_read)->Unit(benchmark::kMillisecond);

void plain_wvt_compose(benchmark::State &state)
{
    const std::vector<double> wave = sample_wave();
    for (auto _ : state)
        benchmark::DoNotOptimize(plain_compose(wave));
}
BENCHMARK(plain_wvt_compose)->Unit(benchmark::kMillisecond);

void wvt_compose(benchmark::State &state)
{
    const std::vector<double> wave = sample_wave();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tonara::compose_synthesized_wvt(settings(), wave.data(), tonara::sample_count));
}
BENCHMARK(wvt_compose)->Unit(benchmark::kMillisecond);

// Initialising the constant makes the call run before main. The second and third strings are the
// names BENCHMARK gives the two runs, so renaming either function means changing its string here.
const bool wvt_registered =
    bench::add_ratio({"read a 32768-sample .wvt file", "wvt_read", "plain_wvt_read", 0, 0});
const bool csv_registered =
    bench::add_ratio({"read a 32768-line CSV file", "csv_read", "plain_csv_read", 0, 0});
const bool compose_registered = bench::add_ratio(
    {"compose a 32768-sample .wvt text", "wvt_compose", "plain_wvt_compose", 0, 0});

} // namespace
