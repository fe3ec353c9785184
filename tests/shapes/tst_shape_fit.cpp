// The fit of a period to a table, the standard shapes against their exact
// Fourier series, and formulas with their errors.
#include "core/shapes/formula.h"
#include "core/shapes/shape_fit.h"
#include "core/shapes/standard_shapes.h"
#include "plain_synthesis.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using namespace tonara;

namespace {

constexpr double pi = 3.14159265358979323846;

const harmonic_value *row_of(const shape_table &fit, int order)
{
    for (const harmonic_value &row : fit.rows) {
        if (row.order == order)
            return &row;
    }
    return nullptr;
}

shape_table shape_fit(const char *name, int highest = 99, bool sigma = false)
{
    const standard_shape *shape = find_shape(QLatin1String(name));
    Q_ASSERT(shape);
    return fit_shape(default_settings(*shape), {highest, sigma});
}

// The written (truncated) samples of a table.
std::vector<int> written(const std::vector<harmonic_value> &rows)
{
    const std::vector<double> wave = plain::synthesis(rows);
    return std::vector<int>(wave.begin(), wave.end());
}

// The series of one period at 8 times the density, by direct sums: a
// reference for the shapes whose series is taken from a sampling.
harmonic_series fine_series(const shape_settings &settings)
{
    const int count = 8 * sample_count;
    const std::vector<double> y = shape_samples(settings, count);
    harmonic_series series(series_length);
    for (int k = 1; k < series_length; ++k) {
        complex_value sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += y[i] * std::polar(1.0, -2.0 * pi * k * (double(i) / count));
        series[k] = complex_value(0.0, 2.0) * sum / double(count);
    }
    return series;
}

} // namespace

class tst_shape_fit : public QObject
{
    Q_OBJECT

private slots:
    void exact_series_data();
    void exact_series();
    void lanczos_factors();
    void shapes_as_close_as_a_table_can_be_data();
    void shapes_as_close_as_a_table_can_be();
    void preview_matches_synthesis();
    void parameters_checked();
    void refused_periods_data();
    void refused_periods();
    void rotation_and_clamping();
    void short_periods_resampled();
    void synthesised_period_gives_analyse_table();
    void formula_errors_data();
    void formula_errors();
    void formula_error_in_chinese();
    void formula_equal_to_shape_data();
    void formula_equal_to_shape();
    void formula_constants_at_full_precision();
};

void tst_shape_fit::exact_series_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("order");
    QTest::addColumn<double>("proportion"); // 0: left out
    QTest::addColumn<int>("phase");

    // Square: 4/(πk) for odd k; triangle: 8/(π²k²) alternating in sign;
    // rising sawtooth: 2/(πk) alternating; half-wave: 2/(π(k²−1)) cosines.
    QTest::newRow("square 2") << "square" << 2 << 0.0 << 0;
    QTest::newRow("square 3") << "square" << 3 << 33.333 << 0;
    QTest::newRow("square 5") << "square" << 5 << 20.0 << 0;
    QTest::newRow("square 99") << "square" << 99 << 1.01 << 0;
    QTest::newRow("triangle 3") << "triangle" << 3 << 11.111 << 180;
    QTest::newRow("triangle 5") << "triangle" << 5 << 4.0 << 0;
    QTest::newRow("triangle 4") << "triangle" << 4 << 0.0 << 0;
    QTest::newRow("triangle 31") << "triangle" << 31 << 0.104 << 180;
    QTest::newRow("triangle 41 held as 0.1") << "triangle" << 41 << 0.1 << 0;
    QTest::newRow("triangle 45 left out") << "triangle" << 45 << 0.0 << 0;
    QTest::newRow("sawtooth 2") << "sawtooth" << 2 << 50.0 << 180;
    QTest::newRow("sawtooth 3") << "sawtooth" << 3 << 33.333 << 0;
    QTest::newRow("sawtooth 98") << "sawtooth" << 98 << 1.02 << 180;
    QTest::newRow("half-wave 2") << "half-wave" << 2 << 42.441 << 270;
    QTest::newRow("half-wave 3") << "half-wave" << 3 << 0.0 << 0;
    QTest::newRow("half-wave 4") << "half-wave" << 4 << 8.488 << 270;
}

void tst_shape_fit::exact_series()
{
    QFETCH(QString, shape);
    QFETCH(int, order);
    QFETCH(double, proportion);
    QFETCH(int, phase);
    const shape_table fit = shape_fit(shape.toLatin1().constData());
    QVERIFY(fit.ok());
    const harmonic_value *row = row_of(fit, order);
    if (proportion == 0.0) {
        QVERIFY2(!row, qPrintable(QString::number(row ? row->proportion : 0)));
        return;
    }
    QVERIFY(row);
    QCOMPARE(row->proportion, proportion);
    QCOMPARE(row->phase, phase);
}

void tst_shape_fit::lanczos_factors()
{
    // Harmonic k times sinc(k/(K+1)), shares taken of the smoothed fundamental.
    auto factor = [](int k, int highest) {
        const double x = pi * k / (highest + 1);
        return std::sin(x) / x;
    };
    const shape_table fit = shape_fit("square", 9, true);
    QVERIFY(fit.ok());
    QCOMPARE(int(fit.rows.size()), 4); // 3, 5, 7, 9
    for (const harmonic_value &row : fit.rows) {
        const double expected = 100.0 / row.order * factor(row.order, 9) / factor(1, 9);
        QCOMPARE(row.proportion, std::round(expected * 1000.0) / 1000.0);
    }
    QCOMPARE(row_of(fit, 9)->proportion, 1.235); // 11.111 × 0.1093 / 0.9836
}

void tst_shape_fit::shapes_as_close_as_a_table_can_be_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("exact"); // a closed-form series, else a sampling
    for (const standard_shape &shape : standard_shapes()) {
        const bool sampled = qstrcmp(shape.name, "sinc") == 0 || qstrcmp(shape.name, "gaussian") == 0;
        QTest::newRow(shape.name) << QString::fromLatin1(shape.name) << !sampled;
    }
}

void tst_shape_fit::shapes_as_close_as_a_table_can_be()
{
    // The best a table can hold: the exact series (or one from 8 times the
    // density) rounded to the table's rules; the printed table may be no
    // more than 1 % further from the ideal, nor further from it than the
    // band-limited series by more than that rounding costs.
    QFETCH(QString, shape);
    QFETCH(bool, exact);
    const shape_settings settings = default_settings(*find_shape(shape));
    const shape_table fit = fit_shape(settings, {});
    QVERIFY(fit.ok());

    const std::vector<double> ideal = shape_samples(settings, sample_count);
    std::vector<double> normalised = ideal;
    normalize_data(normalised.data(), sample_count);
    const shape_table best = rows_of_series(exact ? shape_series(settings) : fine_series(settings), {});
    std::vector<double> best_wave(sample_count);
    synthesize_once(best.rows, best_wave.data());
    double best_rms = 0, best_largest = 0;
    compare_at_best_shift(normalised.data(), best_wave.data(), &best_rms, &best_largest);

    double searched_rms = 0, searched_largest = 0; // every shift, against the fit's nearby search
    compare_at_best_shift(normalised.data(), fit.wave.data(), &searched_rms, &searched_largest);
    QCOMPARE(fit.figures.table_rms, searched_rms);

    const double rounding = std::max(0.0, best_rms - fit.figures.band_rms);
    qInfo("%-12s table RMS %8.3f largest %8.1f | best table RMS %8.3f | band-limited RMS %8.3f largest %8.1f",
          qPrintable(shape), fit.figures.table_rms, fit.figures.table_largest, best_rms,
          fit.figures.band_rms, fit.figures.band_largest);
    QVERIFY(fit.figures.table_rms <= 1.01 * best_rms);
    QVERIFY(fit.figures.table_rms <= fit.figures.band_rms + rounding + 1e-9);
}

void tst_shape_fit::preview_matches_synthesis()
{
    // The dialogs' inverse transform against the synthesis' own sines, on
    // the full table of the sawtooth.
    const shape_settings sawtooth = default_settings(*find_shape(QStringLiteral("sawtooth")));
    const shape_table exact = fit_shape(sawtooth, {});
    fit_options options;
    options.preview = true;
    const shape_table preview = fit_shape(sawtooth, options);
    QCOMPARE(preview.rows.size(), size_t(98));
    QCOMPARE(table_text(preview.rows), table_text(exact.rows));
    double largest = 0.0;
    for (int i = 0; i < sample_count; ++i)
        largest = std::max(largest, std::abs(preview.wave[i] - exact.wave[i]));
    QVERIFY2(largest < 0.01, qPrintable(QString::number(largest)));
    QVERIFY(std::abs(preview.figures.table_rms - exact.figures.table_rms) < 0.01);
}

void tst_shape_fit::parameters_checked()
{
    shape_settings pulse = default_settings(*find_shape(QStringLiteral("pulse")));
    QCOMPARE(settings_problem(pulse, true), QString());
    pulse.values[0] = 0.05;
    QCOMPARE(settings_problem(pulse, true), QStringLiteral("duty must be a number from 0.1..99.9"));
    shape_settings stairs = default_settings(*find_shape(QStringLiteral("staircase")));
    stairs.values[0] = 4.5;
    QCOMPARE(settings_problem(stairs, true), QStringLiteral("steps must be a whole number from 2..64"));
    QCOMPARE(settings_problem(stairs, false), QStringLiteral("阶数 须为 2..64 之间的整数"));
    shape_settings trapezoid = default_settings(*find_shape(QStringLiteral("trapezoid")));
    trapezoid.values = {0.5, 0.4, 0.2};
    QVERIFY(settings_problem(trapezoid, true).contains(QLatin1String("exceed the period")));
    QVERIFY(!find_shape(QStringLiteral("sine")));
}

void tst_shape_fit::refused_periods_data()
{
    QTest::addColumn<std::vector<double>>("samples");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("text");

    std::vector<double> rectified(1000), with_nan(10, 1.0);
    for (int i = 0; i < 1000; ++i)
        rectified[i] = std::abs(std::sin(2.0 * pi * i / 1000));
    with_nan[3] = std::nan("");
    QTest::newRow("one sample") << std::vector<double>{1.0} << int(fit_problem::too_few_samples)
                                << "a period needs at least two samples";
    QTest::newRow("not a number") << with_nan << int(fit_problem::not_finite) << "sample 3 is not a finite number";
    QTest::newRow("constant") << std::vector<double>(50, 7.0) << int(fit_problem::constant)
                              << "the period is constant: it has no fundamental";
    QTest::newRow("full-wave rectified sine") << rectified << int(fit_problem::tiny_fundamental)
                                              << "the fundamental is zero or too small";
}

void tst_shape_fit::refused_periods()
{
    QFETCH(std::vector<double>, samples);
    QFETCH(int, problem);
    QFETCH(QString, text);
    const shape_table fit = fit_period(samples.data(), int(samples.size()));
    QCOMPARE(int(fit.problem), problem);
    QVERIFY(fit.rows.empty());
    QVERIFY2(problem_text(fit, true).startsWith(text), qPrintable(problem_text(fit, true)));
    QVERIFY(!problem_text(fit, false).isEmpty());
}

void tst_shape_fit::rotation_and_clamping()
{
    // sin(θ − 90°) + 3·sin(2θ): delayed by 270° of the fundamental to start
    // at phase 0, and the second harmonic (300 %) held as 100 %.
    std::vector<double> samples(sample_count);
    for (int i = 0; i < sample_count; ++i) {
        const double theta = 2.0 * pi * i / sample_count;
        samples[i] = std::sin(theta - pi / 2) + 3.0 * std::sin(2.0 * theta);
    }
    const shape_table fit = fit_period(samples.data(), sample_count);
    QVERIFY(fit.ok());
    QCOMPARE(fit.rotation_degrees, 270.0);
    QCOMPARE(fit.rotation_samples, 24576.0);
    QCOMPARE(int(fit.rows.size()), 1);
    QCOMPARE(fit.rows[0].proportion, 100.0);
    QCOMPARE(fit.rows[0].phase, 180); // 0° − 2·270°
    QCOMPARE(fit.clamped, std::vector<int>{2});
    QVERIFY(fit.figures.table_rms > 100.0); // what the clamp costs shows
}

void tst_shape_fit::short_periods_resampled()
{
    // Two samples, 0 and 1: a triangle once joined periodically by lines.
    const std::vector<double> two{0.0, 1.0};
    const shape_table fit = fit_period(two.data(), 2);
    QVERIFY(fit.ok());
    QCOMPARE(table_text(fit.rows), table_text(shape_fit("triangle").rows));
}

void tst_shape_fit::synthesised_period_gives_analyse_table()
{
    // Random tables written as synthesis writes them come back as tables
    // that write the same samples (the table analyse reads).
    QRandomGenerator random(25);
    for (int round = 0; round < 3; ++round) {
        std::vector<harmonic_value> rows;
        for (int order = 2; order <= 99; ++order) {
            if (random.bounded(6) == 0)
                rows.push_back({order, random.bounded(100000) / 1000.0 + 0.1, random.bounded(360)});
        }
        const std::vector<int> file = written(rows);
        const std::vector<double> samples(file.begin(), file.end());
        const shape_table fit = fit_period(samples.data(), sample_count);
        QVERIFY(fit.ok());
        QVERIFY(fit.recovered);
        QCOMPARE(written(fit.rows), file);
        QCOMPARE(fit.rotation_degrees, 0.0);
        QVERIFY2(fit.figures.table_largest < 1.0, qPrintable(QString::number(fit.figures.table_largest)));
    }
}

void tst_shape_fit::formula_errors_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown function") << "1 + sine(t)" << "unknown function 'sine' at 5";
    QTest::newRow("unknown name") << "2*tt" << "unknown name 'tt' at 3";
    QTest::newRow("stray character") << "t $ 2" << "unexpected character '$' at 3";
    QTest::newRow("ends early") << "sin(t) +" << "the formula ends too early at 9";
    QTest::newRow("unclosed") << "2*(t + sin(t)" << "'(' is never closed at 3";
    QTest::newRow("extra parenthesis") << "t + 1)" << "unexpected ')' at 6";
    QTest::newRow("missing operator") << "2 t" << "an operator is missing before 't' at 3";
    QTest::newRow("too few arguments") << "min()" << "too few arguments for 'min' at 6";
    QTest::newRow("too many arguments") << "sin(t, 2)" << "too many arguments for 'sin' at 9";
    QTest::newRow("no else") << "t < 0.5 ? 1" << "'?' without ':' at 9";
    QTest::newRow("two values") << "t, 2" << "a formula gives one value: unexpected ',' at 2";
    QTest::newRow("empty") << "" << "the formula is empty";
    QTest::newRow("division by zero") << "1/(t - 0.5)" << "the formula is not a finite number at t = 0.5 (sample 16384)";
    QTest::newRow("log of zero") << "ln(t)" << "the formula is not a finite number at t = 0 (sample 0)";
    QTest::newRow("root of negative") << "sqrt(t - 0.75)" << "the formula is not a finite number at t = 0 (sample 0)";
}

void tst_shape_fit::formula_errors()
{
    QFETCH(QString, formula);
    QFETCH(QString, message);
    const formula_samples result = evaluate_formula(formula);
    QVERIFY(result.samples.empty());
    QCOMPARE(result.error.text(true), message);
}

void tst_shape_fit::formula_error_in_chinese()
{
    QCOMPARE(evaluate_formula(QStringLiteral("1 + sine(t)")).error.text(false),
             QStringLiteral("第 5 个字符处：未知函数 'sine'"));
}

void tst_shape_fit::formula_equal_to_shape_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("shape");
    QTest::newRow("triangle") << "1 - 4*abs(t - 0.5)" << "triangle";
    QTest::newRow("half-wave") << "max(sin(2*pi*t), 0)" << "half-wave";
    QTest::newRow("gaussian") << "exp(-(t - 0.5)^2 / (2*0.1^2))" << "gaussian";
    QTest::newRow("conditional and mod") << "mod(t + 0.5, 1) < 0.5 ? 1 - 4*mod(t, 0.5) : 4*mod(t, 0.5) - 1"
                                         << "triangle";
}

void tst_shape_fit::formula_equal_to_shape()
{
    QFETCH(QString, formula);
    QFETCH(QString, shape);
    formula_error error;
    const shape_table from_formula = fit_formula(formula, {}, &error);
    QVERIFY2(error.none(), qPrintable(error.text(true)));
    const shape_table from_shape = shape_fit(shape.toLatin1().constData());
    QCOMPARE(table_text(from_formula.rows), table_text(from_shape.rows));
}

void tst_shape_fit::formula_constants_at_full_precision()
{
    const formula_samples result = evaluate_formula(QStringLiteral("pi + e*1e-3 + x"), 2);
    QCOMPARE(result.samples.size(), size_t(2));
    QCOMPARE(result.samples[0], pi + std::exp(1.0) * 1e-3);
    QCOMPARE(result.samples[1], pi + std::exp(1.0) * 1e-3 + 1.0);
}

QTEST_APPLESS_MAIN(tst_shape_fit)
#include "tst_shape_fit.moc"
