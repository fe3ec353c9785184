// Figures of a period of samples, and how a file's reader is chosen.
#include "core/files/waveform_file.h"
#include "core/signal/real_transform.h"
#include "core/signal/repeat_scan.h"
#include "core/signal/synthesis.h"
#include "core/signal/waveform_figures.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace tonara;

namespace {

// Stands for "no value" in the expected columns: a figure that does not exist or, for harmonic
// levels, one below the noise.
const double nan_value = std::nan("");

// Equal within tolerance, relative for values beyond 1.
bool same(double a, double b, double tolerance)
{
    // Two NaNs match, so a missing figure can be expected like a number; a single NaN fails, since
    // comparing its difference is false. Up to 1 the tolerance is absolute: 1e-9 allows 1e-9 at
    // 0.5 but 1e-6 at 1000. A tolerance of 0 asks for equality.
    return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) <= tolerance * std::max(1.0, std::abs(b));
}

// |X| of one bin by the plain definition, in long double, with the bin's
// half-count case halved as a two-sided pair: the reference for the figures.
double direct_magnitude(const std::vector<double> &samples, long long bin)
{
    const long long n = static_cast<long long>(samples.size());
    long double mean = 0;
    for (double v : samples)
        mean += v;
    // Taking the mean off leaves every bin but 0 unchanged in exact arithmetic, and it keeps a
    // large DC level from costing digits in the sums.
    mean /= n;
    long double re = 0, im = 0;
    const long double pi2 = 6.283185307179586476925286766559L;
    for (long long i = 0; i < n; ++i) {
        // The product is reduced to less than one turn before the division, so the angle stays
        // small and precise however large bin × i becomes.
        const long double angle = pi2 * ((bin * i) % n) / n;
        re += (samples[std::size_t(i)] - mean) * std::cos(angle);
        im -= (samples[std::size_t(i)] - mean) * std::sin(angle);
    }
    const double m = double(std::sqrt(re * re + im * im));
    // At n / 2 a cosine of amplitude a sums to a × n instead of a × n / 2. Four points of 0.5 cos
    // 2x give 2, halved to 1, which is 0.5 × 4 / 2 as for any other bin.
    return 2 * bin == n ? m / 2 : m;
}

// THD by the definition: every harmonic the record holds, up to order 99.
double direct_thd(const std::vector<double> &samples, int periods)
{
    const int n = int(samples.size());
    const double fundamental = direct_magnitude(samples, periods);
    double others = 0;
    // Harmonic k lies in bin k × periods, and the bin at half the count is still included: 96
    // samples with three periods allow k up to 16. The fundamental must not be 0, as the result is
    // divided by it.
    for (int k = 2; k <= 99 && 2 * k * periods <= n; ++k)
        others += std::pow(direct_magnitude(samples, static_cast<long long>(k) * periods), 2);
    return std::sqrt(others) / fundamental;
}

// Sum of cosines: (order, amplitude) pairs over `periods` periods of count points.
std::vector<double> cosines(int count, const std::vector<std::pair<int, double>> &parts, int periods = 1)
{
    std::vector<double> samples(std::size_t(count), 0.0);
    // Order and periods multiply to the bin, so order 2 over three periods fills bin 6. Cosines
    // are used where the half-count bin matters, because a sine is 0 at every sample there.
    for (int i = 0; i < count; ++i)
        for (const auto &[order, amplitude] : parts)
            samples[std::size_t(i)] += amplitude * std::cos(6.283185307179586 * order * periods * i / count);
    return samples;
}

// Sum of sines: one (order, amplitude) per entry, count points per period.
std::vector<double> sines(int count, const std::vector<std::pair<int, double>> &parts, double dc)
{
    // The DC level is the starting value of every sample and the sines are added on top.
    std::vector<double> samples(std::size_t(count), dc);
    for (int i = 0; i < count; ++i)
        for (const auto &[order, amplitude] : parts)
            samples[std::size_t(i)] += amplitude * std::sin(6.283185307179586 * order * i / count);
    return samples;
}

} // namespace

// Three groups of checks share this class: the figures and harmonics of a period, with
// direct_magnitude and direct_thd as references; the estimate of how many periods a record holds,
// with the full lag scan as reference for the thinned one; and the choice of a file's reader by
// its name.
class tst_waveform_figures : public QObject
{
    Q_OBJECT

private slots:
    void sample_figures_data();
    void sample_figures();
    void harmonic_levels_data();
    void harmonic_levels();
    void levels_of_the_synthesis();
    void no_fundamental();
    void exact_levels_data();
    void exact_levels();
    void noise_floor_data();
    void noise_floor();
    void ideal_shapes_data();
    void ideal_shapes();
    void resolution_data();
    void resolution();
    void periods_estimate_data();
    void periods_estimate();
    void thinned_scan_data();
    void thinned_scan();
    void reader_by_name_data();
    void reader_by_name();
    void unreadable_file();
};

void tst_waveform_figures::sample_figures_data()
{
    // The crest factor is the largest distance from the mean, on either side, divided by the RMS
    // about the mean. For 10, 10, 10, 14 the mean is 11 and the deviations are -1, -1, -1 and 3,
    // so the RMS is √(12 / 4) = √3 and the crest factor 3 / √3 = √3.
    QTest::addColumn<QVector<double>>("samples");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("rms");
    QTest::addColumn<double>("crest");

    QTest::newRow("square") << QVector<double>{1, -1, 1, -1} << -1.0 << 1.0 << 0.0 << 1.0 << 1.0;
    QTest::newRow("pulse on a DC level, peak above the mean")
        << QVector<double>{10, 10, 10, 14} << 10.0 << 14.0 << 11.0 << std::sqrt(3.0) << std::sqrt(3.0);
    QTest::newRow("peak below the mean")
        << QVector<double>{0, 0, 0, -4} << -4.0 << 0.0 << -1.0 << std::sqrt(3.0) << std::sqrt(3.0);
    // With an RMS of 0 the crest factor would be 0 / 0, so NaN is expected.
    QTest::newRow("flat: no crest factor") << QVector<double>{5, 5, 5} << 5.0 << 5.0 << 5.0 << 0.0 << nan_value;
    QTest::newRow("one sample") << QVector<double>{7} << 7.0 << 7.0 << 7.0 << 0.0 << nan_value;
    // Sums of the samples themselves would overflow.
    QTest::newRow("largest doubles, equal") << QVector<double>{1e308, 1e308} << 1e308 << 1e308 << 1e308 << 0.0
                                            << nan_value;
    QTest::newRow("largest doubles, opposite") << QVector<double>{1e308, -1e308} << -1e308 << 1e308 << 0.0
                                               << 1e308 << 1.0;
    // The mean is -0.75e308, so the first sample deviates by 2.25e308, more than a double can
    // hold. The RMS and the crest factor still have to come out finite.
    QTest::newRow("extremes far from a mean near one end")
        << QVector<double>{1.5e308, -1.5e308, -1.5e308, -1.5e308} << -1.5e308 << 1.5e308 << -0.75e308
        << std::sqrt(3.0) * 0.75e308 << std::sqrt(3.0);
    QTest::newRow("none") << QVector<double>{} << nan_value << nan_value << nan_value << nan_value
                          << nan_value;
}

void tst_waveform_figures::sample_figures()
{
    QFETCH(QVector<double>, samples);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, mean);
    QFETCH(double, rms);
    QFETCH(double, crest);

    // The type needs its namespace because the test slot has the same name and hides it here.
    const tonara::sample_figures f = measure_samples(samples.constData(), samples.size());
    // The minimum and maximum are samples themselves, never computed, so they have to match
    // exactly.
    QVERIFY2(same(f.minimum, minimum, 0), qPrintable(QString::number(f.minimum)));
    QVERIFY2(same(f.maximum, maximum, 0), qPrintable(QString::number(f.maximum)));
    QVERIFY2(same(f.mean, mean, 1e-12), qPrintable(QString::number(f.mean)));
    QVERIFY2(same(f.rms, rms, 1e-12), qPrintable(QString::number(f.rms)));
    QVERIFY2(same(f.crest_factor, crest, 1e-12), qPrintable(QString::number(f.crest_factor)));
    // The meter's RMS, DC included: by its definition, in long double.
    long double squares = 0;
    // The square of 1e308 is beyond a double, so this sum relies on the wider exponent range of
    // long double.
    for (double v : samples)
        squares += (long double)v * v;
    const double total = samples.isEmpty() ? nan_value : double(std::sqrt(squares / samples.size()));
    QVERIFY2(same(f.rms_total, total, 1e-12), qPrintable(QString::number(f.rms_total)));
}

void tst_waveform_figures::harmonic_levels_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<QVector<double>>("amplitudes"); // of harmonics 1..n, the last wanted one included
    QTest::addColumn<double>("thd");

    // The expected distortion is the root of the summed squares above harmonic 1, over the
    // amplitude of harmonic 1: here 1 / 2, and in the next row √(0.09 + 0.16) / 1 = 0.5.
    QTest::newRow("power of two") << 64 << 4 << QVector<double>{2, 0, 1, 0} << 0.5;
    // A count that is no power of two still has its harmonics on whole bins.
    QTest::newRow("thousand samples") << 1000 << 7 << QVector<double>{1, 0, 0, 0.3, 0, 0, 0.4} << 0.5;
    // Ten harmonics are wanted but eight samples hold four, so four amplitudes are listed. The
    // length of this column is also the length expected of the results.
    QTest::newRow("no more than half the count") << 8 << 10 << QVector<double>{1, 0.5, 0, 0} << 0.5;
    QTest::newRow("two samples hold the fundamental only") << 2 << 10 << QVector<double>{0} << 0.0;
}

void tst_waveform_figures::harmonic_levels()
{
    QFETCH(int, count);
    QFETCH(int, wanted);
    QFETCH(QVector<double>, amplitudes);
    QFETCH(double, thd);

    std::vector<std::pair<int, double>> parts;
    // Only amplitudes other than 0 are synthesised; the zeros remain in the column as harmonics
    // that must be reported below the noise.
    for (int k = 0; k < amplitudes.size(); ++k)
        if (amplitudes[k] != 0)
            parts.emplace_back(k + 1, amplitudes[k]);
    // The large DC level has to leave the magnitudes and the distortion untouched.
    const std::vector<double> samples = sines(count, parts, 8191.5);
    if (count == 2)
        QCOMPARE(reported_harmonics(count, wanted), 1);

    const tonara::harmonic_levels levels = measure_harmonics(samples.data(), count, wanted);
    QCOMPARE(int(levels.level_db.size()), amplitudes.size());
    QCOMPARE(int(levels.magnitudes.size()), amplitudes.size());
    if (count == 2) {
        // sin at 0 and π: nothing to measure.
        QVERIFY(std::isnan(levels.level_db[0]));
        QVERIFY(std::isnan(levels.thd));
        return;
    }
    for (int k = 0; k < amplitudes.size(); ++k) {
        // A pure sine of amplitude a has |X| = a·count/2 in its bin.
        QVERIFY2(same(levels.magnitudes[std::size_t(k)], amplitudes[k] * count / 2, 1e-8),
                 qPrintable(QString("harmonic %1: %2").arg(k + 1).arg(levels.magnitudes[std::size_t(k)])));
        // Levels are in dB relative to harmonic 1: amplitude 1 beside 2 gives 20 × log10(0.5),
        // about -6.02 dB. A zero amplitude has no finite level, so only its flag is checked.
        if (amplitudes[k] != 0)
            QVERIFY(same(levels.level_db[std::size_t(k)], 20 * std::log10(amplitudes[k] / amplitudes[0]), 1e-9));
        else
            QVERIFY(levels.below_noise[std::size_t(k)]);
    }
    QVERIFY2(same(levels.thd, thd, 1e-9), qPrintable(QString::number(levels.thd)));
}

void tst_waveform_figures::levels_of_the_synthesis()
{
    // The proportion of a synthesised harmonic is its level, whatever its
    // phase. The synthesis turns with a ten-digit π, so its components sit a
    // hair beside their bins: equal to a millionth of a dB.
    std::vector<double> wave(sample_count);
    // The synthesis scales the whole wave to its range, but that multiplies every harmonic alike,
    // so 25 % and 10 % remain 0.25 and 0.1 of the fundamental, about -12.04 dB and -20 dB.
    wave_synthesizer().synthesize({{4, 25.0, 90}, {9, 10.0, 200}}, wave.data());
    const tonara::harmonic_levels levels = measure_harmonics(wave.data(), sample_count, 10);
    QVERIFY2(same(levels.level_db[3], 20 * std::log10(0.25), 1e-6),
             qPrintable(QString::number(levels.level_db[3], 'g', 17)));
    QVERIFY2(same(levels.level_db[8], -20.0, 1e-6), qPrintable(QString::number(levels.level_db[8], 'g', 17)));
    // Harmonic 2 is not in the table, so only rounding is left in its bin.
    QVERIFY(levels.level_db[1] < -150);
    QVERIFY(same(levels.thd, std::hypot(0.25, 0.1), 1e-7));
}

// Harmonics 2 and 3 are really there, yet their levels are NaN as well, because a level is
// measured against the missing fundamental.
void tst_waveform_figures::no_fundamental()
{
    const std::vector<double> samples = sines(32, {{2, 1.0}, {3, 0.5}}, 0);
    const tonara::harmonic_levels levels = measure_harmonics(samples.data(), 32, 3);
    for (double level : levels.level_db)
        QVERIFY(std::isnan(level));
    QVERIFY(std::isnan(levels.thd));
}

void tst_waveform_figures::exact_levels_data()
{
    // The levels column may be shorter than the wanted count: four points hold only harmonics 1
    // and 2, although ten are asked for.
    QTest::addColumn<QVector<double>>("samples");
    QTest::addColumn<int>("periods");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<QVector<double>>("levels"); // dB of harmonics 1..wanted; NaN: below noise

    auto from = [](const std::vector<double> &v) { return QVector<double>(v.begin(), v.end()); };
    const double below = nan_value;
    // Half the amplitude, about -6.02 dB.
    const double half = 20 * std::log10(0.5);
    // The bin at n/2 holds a cosine at twice its amplitude.
    QTest::newRow("cos x + 0.5 cos 2x at four points")
        << QVector<double>{1.5, -0.5, -0.5, -0.5} << 1 << 10 << QVector<double>{0, half};
    // Harmonic 32 is the last that 64 points hold, so its level stands at index 31 and everything
    // between it and the fundamental is below noise.
    QTest::newRow("half-count bin of 64 points")
        << from(cosines(64, {{1, 1.0}, {32, 0.5}})) << 1 << 32
        << [&] { QVector<double> l(32, below); l[0] = 0; l[31] = half; return l; }();
    // More orders than printed: the distortion still counts them all.
    QTest::newRow("orders 2..16 at 100 %, ten printed")
        << from(cosines(64, {{1, 1.0}, {2, 1.0}, {3, 1.0}, {4, 1.0}, {5, 1.0}, {6, 1.0}, {7, 1.0}, {8, 1.0},
                             {9, 1.0}, {10, 1.0}, {11, 1.0}, {12, 1.0}, {13, 1.0}, {14, 1.0}, {15, 1.0}, {16, 1.0}}))
        << 1 << 10 << QVector<double>(10, 0.0);
    // None of the ten printed levels shows the 15th harmonic, but the distortion must still be
    // 0.5.
    QTest::newRow("lone 15th at 50 %, ten printed")
        << from(cosines(64, {{1, 1.0}, {15, 0.5}})) << 1 << 10
        << [&] { QVector<double> l(10, below); l[0] = 0; return l; }();
    QTest::newRow("three periods: harmonic 2 is bin 6")
        << from(cosines(96, {{1, 1.0}, {2, 0.25}}, 3)) << 3 << 4
        << QVector<double>{0, 20 * std::log10(0.25), below, below};
    // 16 × 3 = 48 is half of 96, so the halving at the half-count bin has to work with several
    // periods too.
    QTest::newRow("three periods, harmonic 16 at the half-count bin")
        << from(cosines(96, {{1, 1.0}, {16, 0.5}}, 3)) << 3 << 16
        << [&] { QVector<double> l(16, below); l[0] = 0; l[15] = half; return l; }();
}

void tst_waveform_figures::exact_levels()
{
    QFETCH(QVector<double>, samples);
    QFETCH(int, periods);
    QFETCH(int, wanted);
    QFETCH(QVector<double>, levels);

    const std::vector<double> v(samples.begin(), samples.end());
    const tonara::harmonic_levels got = measure_harmonics(v.data(), int(v.size()), wanted, periods);
    QCOMPARE(int(got.level_db.size()), levels.size());
    for (int k = 0; k < levels.size(); ++k) {
        const QString what = QString("harmonic %1: %2 dB").arg(k + 1).arg(got.level_db[std::size_t(k)]);
        // NaN in the expected column is a marker for the below_noise flag; it does not ask for a
        // NaN level.
        if (std::isnan(levels[k])) {
            QVERIFY2(got.below_noise[std::size_t(k)], qPrintable(what));
        } else {
            QVERIFY2(!got.below_noise[std::size_t(k)], qPrintable(what));
            QVERIFY2(same(got.level_db[std::size_t(k)], levels[k], 1e-9), qPrintable(what));
        }
    }
    // The reference counts every harmonic the record holds, so a distortion limited to the wanted
    // ones would fail in the rows with higher orders.
    QVERIFY2(same(got.thd, direct_thd(v, periods), 1e-9),
             qPrintable(QString("%1 against %2").arg(got.thd).arg(direct_thd(v, periods))));
    // The highest counted order is limited by 99 and by half the count: 96 samples with three
    // periods give 96 / 6 = 16.
    QCOMPARE(got.thd_highest, std::min(99, int(v.size()) / (2 * periods)));
}

void tst_waveform_figures::noise_floor_data()
{
    QTest::addColumn<QVector<double>>("samples");
    QTest::addColumn<double>("step");
    // The flag is for harmonic 2 alone. In the two-decimal row the second half of the period is
    // the first half negated, which cancels every even harmonic.
    QTest::addColumn<bool>("second_below"); // harmonic 2 below the floor

    QTest::newRow("whole numbers") << QVector<double>{0, 16383, 8191, 100} << 1.0 << false;
    QTest::newRow("two decimals, odd symmetry zeroes every even harmonic")
        << QVector<double>{0, 0.71, 1, 0.71, 0, -0.71, -1, -0.71} << 0.01 << true;
    QTest::newRow("one decimal") << QVector<double>{1.5, -0.5, -0.5, -0.5} << 0.1 << false;
    // Digits beyond twelve are rounding: the step is a 1e-12 of the largest.
    const std::vector<double> fine = sines(16, {{1, 1.0}}, 0);
    QTest::newRow("full precision, harmonic 2 zero in exact arithmetic")
        << QVector<double>(fine.begin(), fine.end()) << 1e-12 << true;
}

void tst_waveform_figures::noise_floor()
{
    QFETCH(QVector<double>, samples);
    QFETCH(double, step);
    QFETCH(bool, second_below);

    QVERIFY(same(value_step(samples.constData(), samples.size()), step, 1e-9));
    const tonara::harmonic_levels levels = measure_harmonics(samples.constData(), samples.size(), 2);
    QVERIFY(same(levels.step, step, 1e-9));
    const int n = samples.size();
    // Rounding to a step leaves an error of step / √12 RMS a sample, and n such errors add up to
    // about step × √(n / 12) in one bin. The floor is ten times that: 5.77 for four samples and a
    // step of 1.
    QVERIFY(same(levels.noise_floor, 10 * step * std::sqrt(n / 12.0), 1e-9));
    const std::vector<double> v(samples.begin(), samples.end());
    // In dB the floor is relative to the magnitude of the fundamental, like the harmonic levels,
    // so the two can be compared directly.
    QVERIFY(same(levels.noise_floor_db, 20 * std::log10(levels.noise_floor / direct_magnitude(v, 1)), 1e-9));
    QCOMPARE(bool(levels.below_noise[1]), second_below);
    // Only the two-decimal row has eight samples, so this branch belongs to that row.
    if (n == 8 && second_below) {
        // Every harmonic of the two-decimal sine is below the floor: the
        // distortion still counts them by value, all of it below noise.
        QVERIFY(levels.thd_below_noise);
        QVERIFY(same(levels.thd, direct_thd(v, 1), 1e-9));
        // With every counted harmonic under the floor, the part below it is the whole distortion,
        // down to the last bit.
        QCOMPARE(levels.thd_below_floor, levels.thd);
    }
}

// Ideal shapes, written exactly and at three amplitudes: every harmonic is
// counted by its value, so the distortion is the definition's at each, and
// the same whatever the scale. Also a count that is no power of two.
void tst_waveform_figures::ideal_shapes_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("count");
    // Each shape runs at 8192 samples, a power of two, and at 6000, which is not.
    for (const char *shape : {"square", "triangle", "sawtooth"}) {
        QTest::addRow("%s, 8192", shape) << QString(shape) << 8192;
        QTest::addRow("%s, 6000", shape) << QString(shape) << 6000;
    }
}

void tst_waveform_figures::ideal_shapes()
{
    QFETCH(QString, shape);
    QFETCH(int, count);
    // One sample of the shape, with x running from 0 up to but not including 1. The square drops
    // to -amplitude at x = 0.5.
    auto at = [&](int i, double amplitude) {
        const double x = double(i) / count; // 0..1 over the period
        if (shape == "square")
            return x < 0.5 ? amplitude : -amplitude;
        // Starts at -amplitude, crosses 0 at x = 0.25, peaks at x = 0.5, where both halves of the
        // formula give 1, and falls back towards -amplitude.
        if (shape == "triangle")
            return amplitude * (x < 0.5 ? 4 * x - 1 : 3 - 4 * x);
        return amplitude * (2 * x - 1);
    };
    // Filled on the first pass, at amplitude 1, and then kept, so the smaller amplitudes are held
    // to the very same distortion rather than to one of their own.
    double expected = nan_value; // by the definition, at the first amplitude
    for (double amplitude : {1.0, 0.5, 0.003}) {
        std::vector<double> v(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            v[std::size_t(i)] = at(i, amplitude);
        if (std::isnan(expected))
            expected = direct_thd(v, 1);
        const tonara::harmonic_levels levels = measure_harmonics(v.data(), count, 10);
        QVERIFY2(same(levels.thd, expected, 1e-9),
                 qPrintable(QString("%1 at %2: %3 against %4").arg(shape).arg(amplitude).arg(levels.thd).arg(expected)));
        // Harmonic k is at index k - 1. The allowed error is a fraction of the fundamental, so it
        // shrinks with the amplitude and still works for harmonics that are 0.
        for (int k = 1; k <= 10; ++k)
            QVERIFY2(std::abs(levels.magnitudes[std::size_t(k - 1)] - direct_magnitude(v, k))
                         <= 1e-9 * levels.magnitudes[0],
                     qPrintable(QString("harmonic %1 at %2").arg(k).arg(amplitude)));
        // The part from harmonics under the floor can never exceed the distortion it is part of.
        QVERIFY(levels.thd_below_floor <= levels.thd);
    }
}

// The step behind the noise floor: the written digits, or the coarser grid
// the values really lie on.
void tst_waveform_figures::resolution_data()
{
    QTest::addColumn<QVector<double>>("samples");
    QTest::addColumn<double>("step");

    const int n = 4096;
    // Imitates a converter: the sine is rounded to whole levels from -127 to 127, multiplied by
    // lsb, shifted by offset and finally rounded to the written decimals.
    auto sine_on_grid = [n](double lsb, double offset, int decimals) {
        QVector<double> v(n);
        const double written = std::pow(10.0, decimals);
        for (int i = 0; i < n; ++i) {
            const double level = std::round(127.4 * std::sin(6.283185307179586 * i / n)) * lsb + offset;
            v[i] = std::round(level * written) / written;
        }
        return v;
    };
    // The nine written digits alone would suggest a step of 1e-9, while the values lie 2 / 255,
    // about 0.00784, apart. That spacing is not a whole number of 1e-9, so the written values sit
    // slightly beside the grid.
    QTest::newRow("8-bit capture written with 9 decimals") << sine_on_grid(2.0 / 255, 0, 9) << 2.0 / 255;
    // The offset moves the grid away from 0: neighbouring levels are 0.013 and 0.053, neither a
    // multiple of 0.04. The step has to come from the differences.
    QTest::newRow("8-bit capture with an offset") << sine_on_grid(0.04, 0.013, 9) << 0.04;
    QTest::newRow("whole steps of 1: the written step") << sine_on_grid(1, 0, 0) << 1.0;
    // Every value on the grid of the digits: nothing coarser to find.
    QVector<double> smooth(n);
    for (int i = 0; i < n; ++i)
        smooth[i] = std::round(1e6 * std::sin(6.283185307179586 * i / n)) / 1e6;
    QTest::newRow("six decimals of a smooth sine") << smooth << 1e-6;
    // The two values are 2 apart, but a single distance is no proof of a grid, so the written step
    // of 1 stands.
    QTest::newRow("two levels say nothing") << QVector<double>{1, -1, 1, -1, 1, -1} << 1.0;
}

void tst_waveform_figures::resolution()
{
    QFETCH(QVector<double>, samples);
    QFETCH(double, step);
    QVERIFY2(same(resolution_step(samples.constData(), samples.size()), step, 1e-6),
             qPrintable(QString::number(resolution_step(samples.constData(), samples.size()), 'g', 12)));
    // The harmonics must work with the same step that resolution_step reports, since their noise
    // floor is built on it.
    const tonara::harmonic_levels levels = measure_harmonics(samples.constData(), samples.size(), 2);
    QVERIFY(same(levels.step, step, 1e-6));
}

void tst_waveform_figures::periods_estimate_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("held");    // periods the record really holds
    QTest::addColumn<int>("stated");
    QTest::addColumn<double>("weak");    // amplitude of the fundamental beside orders 2 (1.0) and 4 (0.5)
    QTest::addColumn<double>("noise");   // relative amplitude of a fixed pseudo-random noise
    QTest::addColumn<bool>("agrees");

    // In a row that agrees, held equals stated. The others state a whole number close to or far
    // from the real one; 2.05 against 2 is the closest that must still be told apart.
    QTest::newRow("one period") << 1000 << 1.0 << 1 << 1.0 << 0.0 << true;
    QTest::newRow("three periods") << 1000 << 3.0 << 3 << 1.0 << 0.0 << true;
    QTest::newRow("seven periods, noisy") << 32768 << 7.0 << 7 << 1.0 << 0.1 << true;
    QTest::newRow("ten periods in 100 samples") << 100 << 10.0 << 10 << 1.0 << 0.0 << true;
    // Its halves nearly match, yet its own fundamental is real.
    QTest::newRow("weak fundamental, one period") << 32768 << 1.0 << 1 << 0.2 << 0.0 << true;
    // With weak at 0 the test builds a plain sine instead of the mixture of orders.
    QTest::newRow("2.5 periods as one") << 100 << 2.5 << 1 << 0.0 << 0.0 << false;
    QTest::newRow("2.5 periods as two") << 1000 << 2.5 << 2 << 1.0 << 0.0 << false;
    QTest::newRow("three periods as one") << 1000 << 3.0 << 1 << 1.0 << 0.0 << false;
    QTest::newRow("2.05 periods as two") << 1000 << 2.05 << 2 << 1.0 << 0.0 << false;
    // Long smooth records are scanned on block sums first.
    QTest::newRow("7.31 periods, long") << 30000 << 7.31 << 7 << 1.0 << 0.0 << false;
    QTest::newRow("2.5 periods as two, long") << 32768 << 2.5 << 2 << 1.0 << 0.001 << false;
    QTest::newRow("1.5 periods as one, long") << 32768 << 1.5 << 1 << 0.0 << 0.0 << false;
    QTest::newRow("one period, long and rough") << 32768 << 1.0 << 1 << 1.0 << 2.0 << true;
}

void tst_waveform_figures::periods_estimate()
{
    QFETCH(int, count);
    QFETCH(double, held);
    QFETCH(int, stated);
    QFETCH(double, weak);
    QFETCH(double, noise);
    QFETCH(bool, agrees);

    std::vector<double> samples(static_cast<std::size_t>(count));
    // A small generator with a constant start makes the noise the same on every run and platform
    // with a 32-bit unsigned, whose overflow wraps by definition.
    unsigned state = 12345;
    for (int i = 0; i < count; ++i) {
        const double x = 6.283185307179586 * held * i / count;
        state = state * 1103515245u + 12345u;
        // Drops the lowest 8 bits and scales the other 24 to -0.5 up to but not including 0.5, so
        // a noise of 2.0 adds up to ±1.
        const double r = double(state >> 8) / double(1u << 24) - 0.5;
        // A positive weak gives the fundamental that amplitude beside fixed orders 2 and 4. At 0.2
        // the two halves of the period look much alike, which invites a wrong count of two.
        samples[std::size_t(i)] = (weak > 0 ? weak * std::sin(x) + std::sin(2 * x + 1) + 0.5 * std::sin(4 * x)
                                            : std::sin(x))
            + noise * r;
    }
    const double estimate = estimate_periods(samples.data(), count, stated);
    QVERIFY2(periods_agree(estimate, stated) == agrees, qPrintable(QString::number(estimate)));
    // A disagreement alone is not enough: the estimate must also be within 1 % of the truth, so
    // 2.475..2.525 for 2.5 periods.
    if (!agrees)
        QVERIFY2(std::abs(estimate - held) <= 0.01 * held, qPrintable(QString::number(estimate)));
}

namespace {

// A sine and its third harmonic over `held` periods with noise, less its mean.
std::vector<double> smooth_deviations(int count, double held, double noise)
{
    std::vector<double> d(static_cast<std::size_t>(count));
    unsigned state = 99;
    double sum = 0.0;
    // The sum is gathered while the samples are made, and the mean comes off in a second pass
    // because it is known only at the end.
    for (int i = 0; i < count; ++i) {
        const double x = 6.283185307179586 * held * i / count;
        state = state * 1103515245u + 12345u;
        d[std::size_t(i)] = std::sin(x) + 0.3 * std::sin(3 * x + 0.5) + noise * (double(state >> 8) / (1u << 24) - 0.5);
        sum += d[std::size_t(i)];
    }
    for (double &v : d)
        v -= sum / count;
    return d;
}

} // namespace

void tst_waveform_figures::thinned_scan_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("held");
    QTest::addColumn<double>("noise");
    QTest::addColumn<bool>("thinned");

    QTest::newRow("7 periods") << 32768 << 7.0 << 0.0 << true;
    QTest::newRow("2.5 periods, odd length") << 30001 << 2.5 << 0.0 << true;
    QTest::newRow("40 periods, a little noise") << 32768 << 40.0 << 0.01 << true;
    QTest::newRow("one period: no repeat") << 32768 << 1.0 << 0.0 << true;
    // 4096 samples are thinned and the 4095 of the next row are not, which pins the shortest
    // length from both sides.
    QTest::newRow("10.4 periods, shortest thinned") << 4096 << 10.4 << 0.0 << true;
    QTest::newRow("too short") << 4095 << 3.0 << 0.0 << false;
    // 32768 samples over 4000 periods leave about 8 a period, too few to be added up in blocks
    // without losing the shape.
    QTest::newRow("few samples a period") << 32768 << 4000.0 << 0.0 << false;
    QTest::newRow("rough") << 32768 << 3.0 << 1.0 << false;
}

void tst_waveform_figures::thinned_scan()
{
    // Block sums only find the peak; the period is the samples' own.
    QFETCH(int, count);
    QFETCH(double, held);
    QFETCH(double, noise);
    QFETCH(bool, thinned);

    const std::vector<double> d = smooth_deviations(count, held, noise);
    double energy = 0.0, changes = 0.0;
    // Two sums describe the smoothness: the squares of the deviations and the squares of the steps
    // between neighbours. Noise or a short period raises the second against the first. The first
    // sample has no neighbour before it and adds no step.
    for (int i = 0; i < count; ++i) {
        energy += d[std::size_t(i)] * d[std::size_t(i)];
        changes += i > 0 ? std::pow(d[std::size_t(i)] - d[std::size_t(i) - 1], 2) : 0.0;
    }
    // A block of more than one sample means the record may be thinned.
    const int block = scan_block(count, energy, changes);
    QCOMPARE(block > 1, thinned);
    // The reference looks at every lag of the samples themselves, without block sums.
    const double every_lag = repeat_period(d.data(), count, autocorrelation(d.data(), count));
    if (thinned) {
        const double period = thinned_repeat_period(d.data(), count, block);
        // When no repeat is found every_lag is 0 and so is the tolerance, so the thinned scan must
        // return exactly 0 too.
        QVERIFY2(std::abs(period - every_lag) <= 1e-6 * every_lag,
                 qPrintable(QStringLiteral("%1 against %2").arg(period).arg(every_lag)));
    }
    // A period of 0 means that no repeat was found, which is expected only for the record of a
    // single period.
    QCOMPARE(every_lag == 0.0, held == 1.0);
}

void tst_waveform_figures::reader_by_name_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");

    QTest::newRow("wvt") << "C:/data/wave.wvt" << int(waveform_kind::wvt);
    QTest::newRow("capitals") << "C:/data/WAVE.WVT" << int(waveform_kind::wvt);
    QTest::newRow(".wvt is tested first") << "C:/data/x.wvt.csv" << int(waveform_kind::wvt);
    QTest::newRow("anywhere in the path") << "/d.wvt/samples" << int(waveform_kind::wvt);
    QTest::newRow("csv") << "scope.Csv" << int(waveform_kind::csv);
    QTest::newRow("neither") << "C:/data/notes.txt" << int(waveform_kind::none);
    QTest::newRow("empty") << "" << int(waveform_kind::none);
}

void tst_waveform_figures::reader_by_name()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(int(waveform_kind_of(path)), kind);
}

void tst_waveform_figures::unreadable_file()
{
    // The kind comes from the name, so it is known even though the file cannot be opened. The
    // failure has to show in the status and its detail text, with no samples returned.
    const opened_waveform file = open_waveform_file("/nonexistent/wave.wvt", 0);
    QCOMPARE(int(file.kind), int(waveform_kind::wvt));
    QVERIFY(file.status.problem == file_problem::unreadable);
    QVERIFY(!file.status.ok());
    QVERIFY(!file.status.detail.isEmpty());
    QVERIFY(file.samples.empty());
}

// Unlike QTEST_APPLESS_MAIN, this main creates an application object before the tests run.
QTEST_MAIN(tst_waveform_figures)
#include "tst_waveform_figures.moc"
