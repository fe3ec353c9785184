// Records with known answers: a harmonic table played for a stated number of
// periods at a random sample rate, with a DC level and noise; the period found,
// the period extracted and its fitted table against the truth.
#include "core/capture/period_extract.h"
#include "core/common/device.h"
#include "core/shapes/shape_fit.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

using namespace tonara;

namespace {

// Checks extract_period and fit_period on synthetic records whose true period and waveform are
// computed beside them. In the main test, random_table draws a harmonic table, value() evaluates
// it both for the record and for one ideal period, and the record goes to extract_period, whose
// period then goes to fit_period. Two further tests feed it signals that must be refused and a
// record whose period count is stated. The generators are seeded with fixed numbers, so a failing
// row can be run again with the same input.
constexpr double pi = 3.14159265358979323846;

struct term
{
    int order;
    double share; // of the fundamental
    double phase; // radians
};

// A table the add dialog would accept: a few orders 2..9 (a period of 30
// samples still holds them below half the sample rate).
std::vector<term> random_table(std::mt19937 &random)
{
    std::vector<term> table{{1, 1.0, 0.0}};
    std::uniform_int_distribution<int> orders(2, 9), degrees(0, 359), per_mille(50, 600);
    std::vector<int> used;
    // Gives 2 to 5 rows beside the fundamental. Eight orders are on offer, so the loop below,
    // which redraws duplicates, can always fill them.
    const int rows = 2 + int(random() % 4);
    while (int(used.size()) < rows) {
        const int k = orders(random);
        if (std::find(used.begin(), used.end(), k) != used.end())
            continue;
        used.push_back(k);
        // Values in a braced list are evaluated left to right, so the share is drawn before the
        // phase; swapping them would change the table a seed gives. Draws of 250 and 90 give a
        // share of 0.25 and a phase of pi/2.
        table.push_back({k, per_mille(random) / 1000.0, degrees(random) * pi / 180});
    }
    return table;
}

// turns counts periods of the fundamental. The orders are whole numbers, so 0.25 and 1.25 turns
// give the same value apart from rounding.
double value(const std::vector<term> &table, double turns)
{
    double sum = 0.0;
    for (const term &t : table)
        sum += t.share * std::sin(2 * pi * t.order * turns + t.phase);
    return sum;
}

// Both to 0..16383 by the truth's own range, so that noise in the extracted
// period shows as the error it is.
std::vector<double> to_device(const std::vector<double> &v, double low, double high)
{
    std::vector<double> out(v.size());
    // Maps low to 0 and high to full_scale without clamping, so a sample outside the truth's range
    // still counts with its whole error. high must differ from low.
    for (std::size_t i = 0; i < v.size(); ++i)
        out[i] = (v[i] - low) / (high - low) * full_scale;
    return out;
}

// Scales by the wave's own range, which removes gain and level before the comparison with the
// fitted table. v must not be empty.
std::vector<double> normalised(std::vector<double> v)
{
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return to_device(v, *low, *high);
}

double rms_percent(const std::vector<double> &truth, const std::vector<double> &found)
{
    double rms = 0.0, largest = 0.0;
    // The record starts at a random phase and the truth at zero, so the two can only be compared
    // after a shift. Only pointers are passed: both vectors must be as long as the comparison
    // reads.
    compare_at_best_shift(truth.data(), found.data(), &rms, &largest);
    return 100.0 * rms / full_scale;
}

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data supplies the rows
// for the slot named without that ending.
class tst_period_extract : public QObject
{
    Q_OBJECT

private slots:
    void finds_the_period_data();
    void finds_the_period();
    void refuses_what_does_not_repeat_data();
    void refuses_what_does_not_repeat();
    void stated_periods_lead_the_search();
};

void tst_period_extract::finds_the_period_data()
{
    QTest::addColumn<double>("periods");
    QTest::addColumn<double>("noise_db"); // below the signal; 0 = none
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<double>("samples_limit"); // % of full scale, RMS
    QTest::addColumn<double>("table_limit");

    for (unsigned seed : {1u, 2u, 3u}) {
        for (double periods : {2.37, 10.0, 1000.0}) {
            const QByteArray name = QByteArray::number(periods) + " periods, seed " + QByteArray::number(seed);
            // The values must follow the addColumn calls in order and type, hence 0.0 and not 0
            // for the noise.
            QTest::newRow(name + ", clean") << periods << 0.0 << seed << 0.2 << 0.2;
            QTest::newRow(name + ", noise 40 dB down") << periods << 40.0 << seed << 1.0 << 1.0;
            // The samples keep the noise of the average (down by the root of
            // the periods averaged); the table keeps only what falls on its
            // 99 orders.
            QTest::newRow(name + ", noise 20 dB down") << periods << 20.0 << seed << 3.0 << 1.0;
        }
    }
}

void tst_period_extract::finds_the_period()
{
    QFETCH(double, periods);
    QFETCH(double, noise_db);
    QFETCH(unsigned, seed);
    QFETCH(double, samples_limit);
    QFETCH(double, table_limit);

    std::mt19937 random(seed * 7919u + unsigned(periods * 100) + unsigned(noise_db));
    const std::vector<term> table = random_table(random);
    // A random sample rate: any length 5,000..30,000, or from 31 samples a
    // period up to the reader's 32768 lines; the periods off by up to 2 %.
    const int least = std::max(5000, int(std::ceil(periods * 31)));
    // For 1000 periods least is 31000, above the usual upper end of 30000; a distribution with its
    // bounds reversed is undefined, so the upper end moves to sample_count.
    const int lines = std::uniform_int_distribution<int>(least, least > 30000 ? sample_count : 30000)(random);
    const double true_periods = periods * std::uniform_real_distribution<double>(0.98, 1.02)(random);
    const double period = lines / true_periods;
    const double start = std::uniform_real_distribution<double>(0, 1)(random);
    const double gain = std::uniform_real_distribution<double>(0.05, 5)(random);
    const double level = std::uniform_real_distribution<double>(-2, 2)(random);

    std::vector<double> clean(static_cast<std::size_t>(lines));
    double power = 0.0;
    for (int i = 0; i < lines; ++i) {
        clean[std::size_t(i)] = gain * value(table, start + i / period);
        // Mean square of the signal before the level is added, so that a DC offset does not raise
        // the noise computed from it.
        power += clean[std::size_t(i)] * clean[std::size_t(i)] / lines;
    }
    // Decibels to an amplitude ratio: 40 dB down is 0.01 of the signal's RMS, 20 dB down is 0.1.
    std::normal_distribution<double> noise(0.0, noise_db > 0 ? std::sqrt(power) * std::pow(10, -noise_db / 20) : 0.0);
    std::vector<double> record(clean);
    for (double &v : record)
        v += level + (noise_db > 0 ? noise(random) : 0.0);

    // One period from phase zero with the record's gain and level, so the extracted samples must
    // match in amplitude and offset too.
    std::vector<double> truth(sample_count);
    for (int i = 0; i < sample_count; ++i)
        truth[std::size_t(i)] = gain * value(table, double(i) / sample_count) + level;
    const auto [low, high] = std::minmax_element(truth.begin(), truth.end());
    const double truth_low = *low, truth_high = *high;

    const extracted_period found = extract_period(record.data(), lines);
    // A failed check returns from the test, so found.samples is read below only after a successful
    // extraction.
    QVERIFY2(found.ok(), qPrintable(period_problem_text(found, true)));
    const double period_error = std::abs(found.period_samples - period) / period;
    const double samples_error = rms_percent(to_device(truth, truth_low, truth_high),
                                             to_device(found.samples, truth_low, truth_high));
    const shape_table fit = fit_period(found.samples.data(), sample_count);
    QVERIFY2(fit.ok(), qPrintable(problem_text(fit, true)));
    const double fit_error = rms_percent(normalised(truth), fit.wave);

    // Logged ahead of the limits below, so the figures are there when one of them fails.
    qInfo("%d lines, %.4f periods of %.3f samples: found %.4f (error %.2g), confidence %.4f, "
          "spread %.3f %%; period %.4f %% FS RMS, table %.4f %% FS RMS",
          lines, true_periods, period, found.periods, period_error, found.confidence,
          found.spread_percent, samples_error, fit_error);
    // The count is rounded down: 9.8 periods must give 9. Near 1000 periods a relative error of
    // 1e-3 could shift it by one, so there this asks more than the next check.
    QCOMPARE(found.whole_periods, int(std::floor(true_periods)));
    QVERIFY(period_error < 1e-3);
    QVERIFY2(samples_error <= samples_limit, qPrintable(QString::number(samples_error)));
    QVERIFY2(fit_error <= table_limit, qPrintable(QString::number(fit_error)));
    if (noise_db == 0)
        QVERIFY(found.spread_percent < 0.02);
}

void tst_period_extract::refuses_what_does_not_repeat_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("problem");

    QTest::newRow("white noise") << "noise" << int(period_problem::no_repeat);
    QTest::newRow("chirp") << "chirp" << int(period_problem::no_repeat);
    QTest::newRow("slow sweep") << "sweep" << int(period_problem::unstable);
    QTest::newRow("one decaying pulse") << "pulse" << int(period_problem::no_repeat);
    QTest::newRow("1.2 periods") << "shorter" << int(period_problem::no_repeat);
    QTest::newRow("1.4 periods") << "short" << int(period_problem::too_few_periods);
    QTest::newRow("constant") << "constant" << int(period_problem::constant);
    QTest::newRow("8 samples a period") << "fast" << int(period_problem::too_fast);
}

void tst_period_extract::refuses_what_does_not_repeat()
{
    QFETCH(QString, kind);
    QFETCH(int, problem);

    const int lines = 20000;
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> record(lines);
    for (int i = 0; i < lines; ++i) {
        // t runs from 0 to just under 1, so a factor of t is in cycles per record. A term c * t *
        // t adds 2 * c * t to the rate: 27.5 takes the chirp from 5 to 60, and 1.5 takes the sweep
        // from 20 to 23.
        const double t = double(i) / lines;
        if (kind == QLatin1String("noise"))
            record[std::size_t(i)] = noise(random);
        else if (kind == QLatin1String("chirp")) // 5 to 60 cycles a record
            record[std::size_t(i)] = std::sin(2 * pi * (5 * t + 27.5 * t * t));
        else if (kind == QLatin1String("pulse"))
            record[std::size_t(i)] = std::exp(-t * 8) * std::sin(2 * pi * 3 * t) * (t > 0.1);
        else if (kind == QLatin1String("sweep")) // 20 to 23 cycles a record
            record[std::size_t(i)] = std::sin(2 * pi * (20 * t + 1.5 * t * t));
        else if (kind.startsWith(QLatin1String("short"))) {
            // "shorter" also starts with "short", so the exact match picks the length. At 1.4
            // periods about 5714 of the 20000 samples have a counterpart one period earlier, at
            // 1.2 only about 3333; the two expect different problems.
            const double f = kind == QLatin1String("short") ? 1.4 : 1.2;
            record[std::size_t(i)] = std::sin(2 * pi * f * t) + 0.3 * std::sin(2 * pi * 3 * f * t);
        }
        else if (kind == QLatin1String("constant"))
            record[std::size_t(i)] = 1.5;
        else
            record[std::size_t(i)] = std::sin(2 * pi * i / 8.0);
    }
    const extracted_period found = extract_period(record.data(), lines);
    QCOMPARE(int(found.problem), problem);
    QVERIFY(!period_problem_text(found, true).isEmpty());
    QVERIFY(!period_problem_text(found, false).isEmpty());
    // A refusal may still carry samples, provided ok() is false.
    QVERIFY(found.samples.empty() || !found.ok());
}

void tst_period_extract::stated_periods_lead_the_search()
{
    // A strong second harmonic: the first repeat the correlation sees may be
    // half a period; stated, the count settles it.
    const int lines = 12000;
    std::vector<double> record(lines);
    for (int i = 0; i < lines; ++i) {
        const double t = 7.0 * i / lines;
        // Half a period on, the fundamental changes sign and the second harmonic repeats, so the
        // correlation there is still (1 - 0.04) / (1 + 0.04), about 0.92.
        record[std::size_t(i)] = 0.2 * std::sin(2 * pi * t) + std::sin(4 * pi * t + 1);
    }
    period_options options;
    // Deliberately off the true 7: the result must lie within 1e-4 of 7, so handing back the
    // stated count would fail.
    options.periods = 7.05;
    const extracted_period found = extract_period(record.data(), lines, options);
    QVERIFY(found.ok());
    QVERIFY(std::abs(found.periods - 7.0) < 1e-4);

    // The record is unchanged and does repeat, so the refusal has to come from the stated count.
    options.periods = 1.2;
    QCOMPARE(extract_period(record.data(), lines, options).problem, period_problem::bad_stated);
}

// Creates no application object, so tests added here cannot rely on one, for instance for widgets.
QTEST_APPLESS_MAIN(tst_period_extract)
#include "tst_period_extract.moc"
