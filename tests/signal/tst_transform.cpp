// The transform against a direct DFT, the spectrum magnitudes and the bins
// and autocorrelation of real samples.
#include "core/signal/real_transform.h"
#include "core/signal/transform.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <vector>

using namespace tonara;

namespace {

// The forward transform by its definition, unscaled and with a negative exponent. It takes n²
// steps, each with its own std::polar, so it is used only up to 1024 points.
std::vector<complex_value> direct_dft(const std::vector<complex_value> &in)
{
    const int n = int(in.size());
    std::vector<complex_value> out(n);
    for (int b = 0; b < n; ++b) {
        complex_value sum;
        for (int j = 0; j < n; ++j)
            sum += in[j] * std::polar(1.0, -2 * M_PI * double(b) * j / n);
        out[b] = sum;
    }
    return out;
}

// Bins 0..last of the transform of in, each summed directly.
std::vector<complex_value> direct_bins(const std::vector<complex_value> &in, int last)
{
    const int n = int(in.size());
    // The n roots are worked out once and looked up afterwards, which makes a few bins of a long
    // input affordable.
    std::vector<complex_value> roots(n); // e^(−2πi t / n)
    for (int t = 0; t < n; ++t)
        roots[t] = std::polar(1.0, -2 * M_PI * t / n);
    std::vector<complex_value> out(last + 1);
    // Bins from n on do not exist and stay 0 in the result, so out always has last + 1 entries
    // however short the input is.
    for (int b = 0; b <= last && b < n; ++b) {
        // Roots repeat after n, so the exponent b × j is reduced first: with n = 8, b = 3 and j =
        // 5 give 15 % 8 = 7. The product is formed as long long because it can outgrow an int for
        // long inputs.
        complex_value sum;
        for (int j = 0; j < n; ++j)
            sum += in[j] * roots[(static_cast<long long>(b) * j) % n];
        out[b] = sum;
    }
    return out;
}

// Values from 0 up to but not including 16383, and the same ones again for the same count and
// seed, so a failure can be repeated.
std::vector<double> random_samples(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<double> samples(count);
    for (double &s : samples)
        s = random.bounded(16383.0);
    return samples;
}

} // namespace

// Every result here is held against a slow sum written straight from the definition: direct_dft
// for whole small transforms, direct_bins for the low bins of longer ones, and plain loops for
// chosen bins and lags. Tolerances grow with the number of terms and the size of the samples,
// because rounding does too.
class tst_transform : public QObject
{
    Q_OBJECT

private slots:
    void fft_matches_direct_dft_data();
    void fft_matches_direct_dft();
    void large_fft_matches_direct_bins_data();
    void large_fft_matches_direct_bins();
    void transform_size_data();
    void transform_size();
    void magnitudes_match_direct_dft_data();
    void magnitudes_match_direct_dft();
    void pure_harmonic_has_one_bin();
    void nothing_for_no_samples();
    void real_bins_match_direct_bins_data();
    void real_bins_match_direct_bins();
    void autocorrelation_matches_direct_sums_data();
    void autocorrelation_matches_direct_sums();
    void unit_roots_match_the_library_data();
    void unit_roots_match_the_library();
};

namespace {

// n complex values in -1..1, the same for the same seed.
std::vector<complex_value> random_input(int n, int seed)
{
    QRandomGenerator random(seed);
    std::vector<complex_value> values(n);
    // Each draw from 0..2 is shifted down by 1. Within the braces the real part is drawn first,
    // which keeps the sequence the same everywhere.
    for (complex_value &v : values)
        v = {random.bounded(2.0) - 1, random.bounded(2.0) - 1};
    return values;
}

} // namespace

// Covers 1 to 1024 points, including the single point of k = 0, whose transform is the value
// itself.
void tst_transform::fft_matches_direct_dft_data()
{
    QTest::addColumn<int>("k");
    for (int k = 0; k <= 10; ++k)
        QTest::addRow("2^%d", k) << k;
}

void tst_transform::fft_matches_direct_dft()
{
    QFETCH(int, k);
    const int n = 1 << k;
    const std::vector<complex_value> in = random_input(n, k + 1);
    std::vector<complex_value> out(n);
    // The size is passed as its power of two, k, so in and out must each hold 2^k values.
    fft(in.data(), out.data(), k);
    const std::vector<complex_value> expected = direct_dft(in);
    // Output k is compared with bin b at the same index, so the transform must deliver its bins in
    // natural order. The tolerance is about 1e-6 at 1024 points.
    for (int b = 0; b < n; ++b)
        QVERIFY2(std::abs(out[b] - expected[b]) < 1e-9 * n, qPrintable(QString::number(b)));
}

void tst_transform::large_fft_matches_direct_bins_data()
{
    QTest::addColumn<int>("k");
    // Carries on where the small sizes stop at 2^10 and includes the largest size,
    // 2^max_transform_bits.
    for (int k = 11; k <= max_transform_bits; ++k)
        QTest::addRow("2^%d", k) << k;
}

void tst_transform::large_fft_matches_direct_bins()
{
    // Too large for a whole direct transform: a spread of bins, each summed directly.
    QFETCH(int, k);
    const int n = 1 << k;
    const std::vector<complex_value> in = random_input(n, k + 1);
    std::vector<complex_value> out(n);
    fft(in.data(), out.data(), k);
    std::vector<complex_value> roots(n);
    for (int t = 0; t < n; ++t)
        roots[t] = std::polar(1.0, -2 * M_PI * t / n);
    // Both ends and the surroundings of a quarter and a half of the length. The smallest n here is
    // 2048, so the indices are all valid and distinct.
    for (int b : {0, 1, 2, 3, 7, n / 4 - 1, n / 4, n / 2 - 1, n / 2, n / 2 + 1, n - 2, n - 1}) {
        complex_value want;
        for (int j = 0; j < n; ++j)
            want += in[j] * roots[(static_cast<long long>(b) * j) % n];
        QVERIFY2(std::abs(out[b] - want) < 1e-9 * n, qPrintable(QString::number(b)));
    }
}

// The size is the next power of two that holds the count, with 2 as the minimum: 1 gives 2, 64
// stays 64 and 65 goes to 128.
void tst_transform::transform_size_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::newRow("1") << 1 << 2;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3") << 3 << 4;
    QTest::newRow("64") << 64 << 64;
    QTest::newRow("65") << 65 << 128;
    QTest::newRow("1000") << 1000 << 1024;
    QTest::newRow("32768") << 32768 << 32768;
}

void tst_transform::transform_size()
{
    QFETCH(int, count);
    // Qualified because the slot of the same name hides the function inside the class.
    QTEST(tonara::transform_size(count), "size");
}

void tst_transform::magnitudes_match_direct_dft_data()
{
    // Long transforms leave out their last stages and sum the few wanted
    // bins directly; sizes on both sides of that, whole and repeated.
    QTest::addColumn<int>("count");
    for (int count : {1, 2, 3, 5, 8, 63, 64, 65, 100, 127, 1000, 8192, 8193, 12000, 16384, 20000,
                      32767, 32768})
        QTest::addRow("%d samples", count) << count;
}

void tst_transform::magnitudes_match_direct_dft()
{
    // The samples repeat from the start to fill the transform; bins the
    // transform does not have count as 0.
    QFETCH(int, count);
    const std::vector<double> samples = random_samples(count, quint32(count));
    const int m = tonara::transform_size(count);
    std::vector<complex_value> filled(m);
    // With 3 samples and m = 4 the filled input is samples 0, 1, 2, 0. When count is a power of
    // two above 1, nothing repeats.
    for (int j = 0; j < m; ++j)
        filled[j] = samples[j % count];
    // The bins 0..spectrum_bins are asked for because magnitudes start at bin 1; bin 0, the plain
    // sum of the samples, is not compared.
    const std::vector<complex_value> expected = direct_bins(filled, spectrum_bins);

    spectrum_analyzer analyzer;
    double magnitudes[spectrum_bins];
    const int nb = analyzer.magnitudes(samples.data(), count, magnitudes);
    QCOMPARE(nb, qMin(m, spectrum_bins));
    for (int b = 0; b < nb; ++b) {
        // Entry b holds bin b + 1. One sample gives m = 2 with bins 0 and 1 only, so entry 1,
        // which stands for bin 2, must be 0.
        const double want = b + 1 < m ? std::abs(expected[b + 1]) : 0.0;
        QVERIFY2(std::abs(magnitudes[b] - want) < 1e-9 * m * 16383,
                 qPrintable(QStringLiteral("bin %1: %2 vs %3").arg(b + 1).arg(magnitudes[b]).arg(want)));
    }
}

void tst_transform::pure_harmonic_has_one_bin()
{
    // A sine of order 7 and amplitude 1000 has |X[7]| = 1000 × N / 2 and nothing else.
    const int n = 32768;
    std::vector<double> samples(n);
    for (int j = 0; j < n; ++j)
        samples[j] = 1000 * std::sin(2 * M_PI * 7 * j / n);
    spectrum_analyzer analyzer;
    double magnitudes[spectrum_bins];
    QCOMPARE(analyzer.magnitudes(samples.data(), n, magnitudes), spectrum_bins);
    for (int b = 0; b < spectrum_bins; ++b) {
        // For harmonic 7 this is 1000 × 32768 / 2 = 16384000. The other bins may differ from 0 by
        // less than 1e-3, which is tiny beside that.
        const double want = b + 1 == 7 ? 1000.0 * n / 2 : 0.0;
        QVERIFY2(std::abs(magnitudes[b] - want) < 1e-3, qPrintable(QString::number(b + 1)));
    }
}

// The pointer is null, so a count of 0 or below has to return 0 without a sample being read.
void tst_transform::nothing_for_no_samples()
{
    spectrum_analyzer analyzer;
    double magnitudes[spectrum_bins] = {};
    QCOMPARE(analyzer.magnitudes(nullptr, 0, magnitudes), 0);
    QCOMPARE(analyzer.magnitudes(nullptr, -5, magnitudes), 0);
}

// In each row the higher request stays within half the length, the range that determines the whole
// spectrum of real samples. 99 and 396 are 99 harmonics at one and at four periods.
void tst_transform::real_bins_match_direct_bins_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("fewer");
    QTest::addColumn<int>("more");
    // A chirp plan is kept per length and size; a later call that asks for
    // more bins of the same size must not find it made for fewer.
    QTest::newRow("even length, harmonics of 1 then 4 periods") << 30000 << 99 << 396;
    QTest::newRow("odd length, harmonics of 1 then 4 periods") << 30001 << 99 << 396;
    QTest::newRow("short odd length") << 7 << 1 << 3;
    // Few bins take the values two a point, all of them one a point.
    QTest::newRow("even length, few bins then all") << 1000 << 5 << 500;
    QTest::newRow("even length, not a power of two") << 1000 << 10 << 500;
    QTest::newRow("two values") << 2 << 0 << 1;
    QTest::newRow("power of two") << 4096 << 50 << 2048;
    QTest::newRow("one value") << 1 << 0 << 0;
}

void tst_transform::real_bins_match_direct_bins()
{
    QFETCH(int, n);
    QFETCH(int, fewer);
    QFETCH(int, more);
    const std::vector<double> samples = random_samples(n, quint32(n));
    // Summed once up to the higher request; its first bins serve for the lower one as well.
    const std::vector<complex_value> expected =
        direct_bins(std::vector<complex_value>(samples.begin(), samples.end()), more);
    // The order matters: the lower request comes first, so the higher one meets whatever was kept
    // from it.
    for (int highest : {fewer, more}) {
        const std::vector<complex_value> bins = real_dft_bins(samples.data(), n, highest);
        // The highest bin is included, so a request for 0 still returns one bin.
        QCOMPARE(int(bins.size()), highest + 1);
        for (int b = 0; b <= highest; ++b)
            QVERIFY2(std::abs(bins[b] - expected[b]) < 1e-9 * 16383 * n,
                     qPrintable(QStringLiteral("highest %1, bin %2").arg(highest).arg(b)));
    }
}

void tst_transform::autocorrelation_matches_direct_sums_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("power of two") << 4096;
    QTest::newRow("other length") << 3000;
    QTest::newRow("three values") << 3;
}

void tst_transform::autocorrelation_matches_direct_sums()
{
    // Linear, not circular: the record is not taken as repeating. A power
    // of two also gives its own bins, from the padded transform.
    QFETCH(int, n);
    const std::vector<double> samples = random_samples(n, quint32(n + 1));
    std::vector<complex_value> bins;
    const int highest = n / 2;
    // Two results come back: the lags as the return value and, for some lengths, the bins
    // 0..highest through the last argument.
    const std::vector<double> lags = autocorrelation(samples.data(), n, highest, bins);
    QCOMPARE(int(lags.size()), n);
    // With n = 3 some of these lags coincide, which only repeats a check. The last one, n - 1, is
    // the single product of the first and last samples.
    for (int lag : {0, 1, 2, n / 3, n / 2, n - 2, n - 1}) {
        double want = 0;
        // The sum stops where the shifted record ends, so lag adds n - lag products and nothing
        // wraps round to the start.
        for (int i = 0; i + lag < n; ++i)
            want += samples[i] * samples[i + lag];
        QVERIFY2(std::abs(lags[lag] - want) < 1e-9 * 16383.0 * 16383.0 * n, qPrintable(QString::number(lag)));
    }
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 3000 & 2999
    // is not. For other lengths the bins must stay empty, and the test ends here.
    if ((n & (n - 1)) != 0) {
        QVERIFY(bins.empty());
        return;
    }
    const std::vector<complex_value> expected =
        direct_bins(std::vector<complex_value>(samples.begin(), samples.end()), highest);
    QCOMPARE(int(bins.size()), highest + 1);
    for (int b = 0; b <= highest; ++b)
        QVERIFY2(std::abs(bins[b] - expected[b]) < 1e-9 * 16383 * n, qPrintable(QString::number(b)));
}

// The last two slots are defined further down, which works because the class already declares them
// and moc's code needs only the declarations.
QTEST_APPLESS_MAIN(tst_transform)
#include "tst_transform.moc"

void tst_transform::unit_roots_match_the_library_data()
{
    // The count may be less than n, as in the second row: the first 3000 roots of a circle of
    // 4096. A circle of 12 cannot be divided into eight equal runs of whole steps.
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("count");
    QTest::newRow("whole circle") << 1024 << 1024;
    QTest::newRow("part of the circle") << 4096 << 3000;
    QTest::newRow("the chirp of an even length") << 30000 << 30000;
    QTest::newRow("not a multiple of 8") << 12 << 12;
    QTest::newRow("smallest with octants") << 8 << 8;
    QTest::newRow("one") << 1 << 1;
}

void tst_transform::unit_roots_match_the_library()
{
    // The octants' symmetries must land each root in its own place and sign.
    QFETCH(int, n);
    QFETCH(int, count);
    const std::vector<complex_value> roots = unit_roots(n, count);
    QCOMPARE(int(roots.size()), count);
    for (int m = 0; m < count; ++m) {
        // The angle is worked out in long double, so where that type is wider than double, the
        // reference loses less to rounding than the roots it judges. For n = 12 and m = 3 it is a
        // quarter turn clockwise, the root -i.
        const long double angle = -6.283185307179586476925286766559L * m / n;
        const complex_value exact(double(std::cos(angle)), double(std::sin(angle)));
        // The limit is a few units in the last place of 1.0 and does not grow with n, so errors
        // may not build up from one root to the next.
        QVERIFY2(std::abs(roots[std::size_t(m)] - exact) < 1e-15, qPrintable(QString::number(m)));
    }
}
