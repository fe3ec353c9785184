// Figures of a period of samples, and how a file's reader is chosen.
#include "files/waveform_file.h"
#include "signal/synthesis.h"
#include "signal/waveform_figures.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace tonara;

namespace {

// Expected value for a figure that does not exist, such as the crest factor of a flat signal. NaN
// is unequal even to itself, so such rows can only be checked through same().
const double nan_value = std::nan("");

// Two NaNs match. With just one NaN the difference is NaN too, the comparison is false and the
// check fails. A tolerance of 0 asks for exact equality.
bool same(double a, double b, double tolerance)
{
    return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) <= tolerance;
}

// Sum of sines: one (order, amplitude) per entry, count points per period.
std::vector<double> sines(int count, const std::vector<std::pair<int, double>> &parts, double dc)
{
    // Each sample starts at the offset, so the sines are added on top of it.
    std::vector<double> samples(std::size_t(count), dc);
    // The product starts with a double, so the division by count is no integer division.
    for (int i = 0; i < count; ++i)
        for (const auto &[order, amplitude] : parts)
            samples[std::size_t(i)] += amplitude * std::sin(6.283185307179586 * order * i / count);
    return samples;
}

} // namespace

// Qt Test calls a slot once for each row that the slot of the same name plus _data has filled in,
// and QFETCH reads that row's columns by name.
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
    void reader_by_name_data();
    void reader_by_name();
    void unreadable_file();
};

void tst_waveform_figures::sample_figures_data()
{
    QTest::addColumn<QVector<double>>("samples");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("rms");
    QTest::addColumn<double>("crest");

    QTest::newRow("square") << QVector<double>{1, -1, 1, -1} << -1.0 << 1.0 << 0.0 << 1.0 << 1.0;
    // Mean 44 / 4 = 11, deviations -1, -1, -1, 3, so the rms is sqrt(12 / 4) = sqrt(3) and the
    // crest factor 3 / sqrt(3). The rms is thus taken about the mean, not about zero.
    QTest::newRow("pulse on a DC level, peak above the mean")
        << QVector<double>{10, 10, 10, 14} << 10.0 << 14.0 << 11.0 << std::sqrt(3.0) << std::sqrt(3.0);
    // The deviations are 1, 1, 1, -3: the farthest sample lies below the mean, so the crest factor
    // must use the distance and not the maximum.
    QTest::newRow("peak below the mean")
        << QVector<double>{0, 0, 0, -4} << -4.0 << 0.0 << -1.0 << std::sqrt(3.0) << std::sqrt(3.0);
    // With an rms of 0 the crest factor would be 0 / 0, so NaN is expected, while the other
    // figures stay defined.
    QTest::newRow("flat: no crest factor") << QVector<double>{5, 5, 5} << 5.0 << 5.0 << 5.0 << 0.0 << nan_value;
    QTest::newRow("one sample") << QVector<double>{7} << 7.0 << 7.0 << 7.0 << 0.0 << nan_value;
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

    // The type needs its namespace here, because inside the class the plain name finds the test
    // slot.
    const tonara::sample_figures f = measure_samples(samples.constData(), samples.size());
    // The extremes are samples themselves and must match exactly; the computed figures below get
    // room for rounding.
    QVERIFY2(same(f.minimum, minimum, 0), qPrintable(QString::number(f.minimum)));
    QVERIFY2(same(f.maximum, maximum, 0), qPrintable(QString::number(f.maximum)));
    QVERIFY2(same(f.mean, mean, 1e-12), qPrintable(QString::number(f.mean)));
    QVERIFY2(same(f.rms, rms, 1e-12), qPrintable(QString::number(f.rms)));
    QVERIFY2(same(f.crest_factor, crest, 1e-12), qPrintable(QString::number(f.crest_factor)));
}

void tst_waveform_figures::harmonic_levels_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<QVector<double>>("amplitudes"); // of harmonics 1..n, the last wanted one included
    QTest::addColumn<double>("thd");

    // The distortion is the root of the summed squares of harmonics 2 and up over the fundamental:
    // here 1 / 2, in the next row sqrt(0.09 + 0.16) / 1.
    QTest::newRow("power of two") << 64 << 4 << QVector<double>{2, 0, 1, 0} << 0.5;
    // A count that is no power of two still has its harmonics on whole bins.
    QTest::newRow("thousand samples") << 1000 << 7 << QVector<double>{1, 0, 0, 0.3, 0, 0, 0.4} << 0.5;
    // Ten harmonics are asked for, but 8 samples give 8 / 2 = 4, so four amplitudes are listed.
    QTest::newRow("no more than half the count") << 8 << 10 << QVector<double>{1, 0.5, 0, 0} << 0.5;
    // The thd of this row is never compared, since the test returns before that check.
    QTest::newRow("two samples hold the fundamental only") << 2 << 10 << QVector<double>{0} << 0.0;
}

void tst_waveform_figures::harmonic_levels()
{
    QFETCH(int, count);
    QFETCH(int, wanted);
    QFETCH(QVector<double>, amplitudes);
    QFETCH(double, thd);

    std::vector<std::pair<int, double>> parts;
    for (int k = 0; k < amplitudes.size(); ++k)
        if (amplitudes[k] != 0)
            parts.emplace_back(k + 1, amplitudes[k]);
    // The offset belongs to order 0 and must not show in any harmonic.
    const std::vector<double> samples = sines(count, parts, 8191.5);
    if (count == 2)
        QCOMPARE(reported_harmonics(count, wanted), 1);

    const tonara::harmonic_levels levels = measure_harmonics(samples.data(), count, wanted);
    // The row lists just the harmonics that should come back, so the sizes also check the cut to
    // half the count.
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
        // For amplitudes 2 and 1 the level is 20 · log10(0.5), about -6.02 dB. An absent harmonic
        // holds at most rounding noise, so its level only gets an upper bound.
        if (amplitudes[k] != 0)
            QVERIFY(same(levels.level_db[std::size_t(k)], 20 * std::log10(amplitudes[k] / amplitudes[0]), 1e-9));
        else
            QVERIFY(levels.level_db[std::size_t(k)] < -200);
    }
    QVERIFY2(same(levels.thd, thd, 1e-9), qPrintable(QString::number(levels.thd)));
}

void tst_waveform_figures::levels_of_the_synthesis()
{
    // The proportion of a synthesised harmonic is its level, whatever its
    // phase. The synthesis turns with a ten-digit π, so its components sit a
    // hair beside their bins: equal to a millionth of a dB.
    std::vector<double> wave(sample_count);
    // Orders 4 and 9 land at indexes 3 and 8, with 25 % giving about -12.04 dB and 10 % giving -20
    // dB. Levels are relative to the fundamental, so a common scaling of the wave does not change
    // them.
    wave_synthesizer().synthesize({{4, 25.0, 90}, {9, 10.0, 200}}, wave.data());
    const tonara::harmonic_levels levels = measure_harmonics(wave.data(), sample_count, 10);
    QVERIFY2(same(levels.level_db[3], 20 * std::log10(0.25), 1e-6),
             qPrintable(QString::number(levels.level_db[3], 'g', 17)));
    QVERIFY2(same(levels.level_db[8], -20.0, 1e-6), qPrintable(QString::number(levels.level_db[8], 'g', 17)));
    QVERIFY(levels.level_db[1] < -150);
    QVERIFY(same(levels.thd, std::hypot(0.25, 0.1), 1e-7));
}

void tst_waveform_figures::no_fundamental()
{
    // Only orders 2 and 3 are present. Rounding may leave a trace at order 1, yet the levels must
    // be NaN and not huge finite numbers.
    const std::vector<double> samples = sines(32, {{2, 1.0}, {3, 0.5}}, 0);
    const tonara::harmonic_levels levels = measure_harmonics(samples.data(), 32, 3);
    for (double level : levels.level_db)
        QVERIFY(std::isnan(level));
    QVERIFY(std::isnan(levels.thd));
}

void tst_waveform_figures::reader_by_name_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");

    // The kinds are stored as int, so the enum needs no registration as a meta type.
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
    // The kind follows from the path, so it is known even though nothing can be opened.
    const opened_waveform file = open_waveform_file("/nonexistent/wave.wvt", 0);
    QCOMPARE(int(file.kind), int(waveform_kind::wvt));
    QVERIFY(!file.readable);
    QVERIFY(!file.accepted);
    QVERIFY(!file.reason.isEmpty());
    QVERIFY(file.samples.empty());
}

QTEST_MAIN(tst_waveform_figures)
#include "tst_waveform_figures.moc"
