// Synthesis, normalisation and the conversions of table cells.
#include "core/signal/synthesis.h"
#include "plain_synthesis.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace tonara;

namespace {

// Each call gives a new buffer of sample_count zeroed doubles, so no test sees values left behind
// by an earlier synthesis.
std::vector<double> samples() { return std::vector<double>(sample_count); }

// Compares the bytes, which is stricter than ==: 0.0 and -0.0 count as different, and so does a
// change in the last bit. The length comes from a alone, so b must point to at least a.size()
// doubles.
bool bit_identical(const std::vector<double> &a, const double *b)
{
    return std::memcmp(a.data(), b, sizeof(double) * a.size()) == 0;
}

// Orders 2, 3, … with proportions and phases that differ from row to row.
std::vector<harmonic_value> table_of(int count)
{
    std::vector<harmonic_value> rows;
    // Row 0 is {2, 0.1, 0} and row 1 is {3, 3.8, 53}. The remainder is taken on integers before
    // the division by 10.0, so proportions stay within 0.1..100.0: row 27 has 999 / 10.0 + 0.1 =
    // 100.0 and row 28 falls back to 3.7.
    for (int r = 0; r < count; ++r)
        rows.push_back({2 + r, 0.1 + (r * 37) % 1000 / 10.0, (r * 53) % 360});
    return rows;
}

// One edit of a table, as the commands and a hand-edited cell can make it.
enum class edit { append, remove, proportion, phase, insert, clear, none, duplicate };

// Takes the rows by value and returns the changed copy, so the caller keeps the table from before
// the edit. The index at counts from 0 and must name an existing row for remove, proportion, phase
// and duplicate; append, clear and none ignore it.
std::vector<harmonic_value> edited(std::vector<harmonic_value> rows, edit what, int at)
{
    switch (what) {
    case edit::append: rows.push_back({99, 12.5, 45}); break;
    case edit::remove: rows.erase(rows.begin() + at); break;
    case edit::proportion: rows[at].proportion = 77.7; break;
    // The remainder keeps the phase below 360. For the 12th row of table_of (at 11) it goes from
    // 583 % 360 = 223 to 313.
    case edit::phase: rows[at].phase = (rows[at].phase + 90) % 360; break;
    // The new row takes position at and the rows from there on move up by one. Its phase is
    // negative, unlike those of table_of.
    case edit::insert: rows.insert(rows.begin() + at, harmonic_value{98, 3.3, -30}); break;
    case edit::clear: rows.clear(); break;
    case edit::none: break;
    // Appending an element of the same vector is allowed even when push_back has to reallocate.
    case edit::duplicate: rows.push_back(rows[at]); break;
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots in their declared order and calls a slot once for each row that
// its _data partner adds. Some slots compare with known values within a tolerance; the synthesizer
// and synthesize_once slots ask for the very bits of plain::synthesis. A wave_synthesizer keeps
// results between calls, so its tests send several tables through one object, where a stale result
// would show.
class tst_synthesis : public QObject
{
    Q_OBJECT

private slots:
    void fundamental_values_data();
    void fundamental_values();
    void phase_places_component_data();
    void phase_places_component();
    void convert_row_data();
    void convert_row();
    void normalize_cases();
    void many_full_harmonics_stay_above_lower_bound();
    void truncate_to_int_data();
    void truncate_to_int();
    void synthesizer_matches_reference_over_edits();
    void synthesizer_matches_reference_after_edit_data();
    void synthesizer_matches_reference_after_edit();
    void synthesizer_beyond_its_reserved_memory();
    void synthesize_once_matches_reference_data();
    void synthesize_once_matches_reference();
};

// The indices lie a quarter of a 32768-sample period apart. A sine around 8191.5 with the
// amplitude 8191.5 gives 8191.5, 16383, 8191.5 and 0 there.
void tst_synthesis::fundamental_values_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("expected");
    QTest::newRow("start") << 0 << 8191.5;
    QTest::newRow("quarter: top") << 8192 << 16383.0;
    QTest::newRow("half") << 16384 << 8191.5;
    QTest::newRow("three quarters: bottom") << 24576 << 0.0;
}

// The same expectation holds on two paths: the component of order 1 written directly, and the
// synthesizer given no rows, since an empty table still yields the fundamental.
void tst_synthesis::fundamental_values()
{
    QFETCH(int, index);
    QFETCH(double, expected);
    std::vector<double> raw = samples();
    QCOMPARE(gen_harmonic(raw.data(), 1, 100.0, 0), 0);
    QVERIFY(std::abs(raw[index] - expected) < 1e-3);

    wave_synthesizer synthesizer;
    std::vector<double> wave = samples();
    synthesizer.synthesize({}, wave.data());
    QVERIFY(std::abs(wave[index] - expected) < 1e-3);
}

// At sample 0 the order drops out and only the phase counts: the value is 8191.5 + 8191.5 ×
// sin(phase), so 90° gives 16383, 270° gives 0 and 0° gives 8191.5.
void tst_synthesis::phase_places_component_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("phase");
    QTest::addColumn<double>("at_zero"); // component value at sample 0, proportion 100
    QTest::newRow("order 3, 90°: at its maximum") << 3 << 90 << 16383.0;
    QTest::newRow("order 40, 90°: at its maximum") << 40 << 90 << 16383.0;
    QTest::newRow("order 7, 270°: at zero") << 7 << 270 << 0.0;
    QTest::newRow("order 2, 0°: middle") << 2 << 0 << 8191.5;
}

void tst_synthesis::phase_places_component()
{
    QFETCH(int, order);
    QFETCH(int, phase);
    QFETCH(double, at_zero);
    std::vector<double> values = samples();
    gen_harmonic(values.data(), order, 100.0, phase);
    // The failure message carries the computed value, since the row name tells only what was
    // expected.
    QVERIFY2(std::abs(values[0] - at_zero) < 1e-3, qPrintable(QString::number(values[0])));
}

// The phase is reduced as the C++ remainder does it, rounding the quotient towards zero: 725
// leaves 5 after two turns, and -370 leaves -10 rather than 350. A cell that does not read as a
// number counts as 0 without affecting the other two.
void tst_synthesis::convert_row_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("proportion");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("order_value");
    QTest::addColumn<double>("proportion_value");
    QTest::addColumn<int>("phase_value");
    QTest::newRow("plain") << "15" << "50" << "30" << 15 << 50.0 << 30;
    QTest::newRow("phase 360 is 0") << "2" << "10" << "360" << 2 << 10.0 << 0;
    QTest::newRow("phase 725 reduces") << "2" << "10" << "725" << 2 << 10.0 << 5;
    QTest::newRow("negative phase keeps its sign") << "2" << "10" << "-370" << 2 << 10.0 << -10;
    QTest::newRow("empty order") << "" << "10" << "0" << 0 << 10.0 << 0;
    QTest::newRow("letters everywhere") << "x" << "y" << "z" << 0 << 0.0 << 0;
    QTest::newRow("trailing zeros kept in cell, value read") << "3" << "050.00" << "0" << 3 << 50.0 << 0;
    // A NaN or infinite proportion would spread to every sample it is added to, so the expected
    // value for both is a plain 0.
    QTest::newRow("nan proportion counts as 0") << "3" << "nan" << "0" << 3 << 0.0 << 0;
    QTest::newRow("infinite proportion counts as 0") << "3" << "1e999" << "0" << 3 << 0.0 << 0;
}

void tst_synthesis::convert_row()
{
    QFETCH(QString, order);
    QFETCH(QString, proportion);
    QFETCH(QString, phase);
    // The namespace must be written out: inside this class the bare name convert_row finds the
    // test slot, which hides the function.
    const harmonic_value row = tonara::convert_row(order, proportion, phase);
    // QTEST compares with the named column of the current row, so the expected columns need no
    // QFETCH.
    QTEST(row.order, "order_value");
    QTEST(row.proportion, "proportion_value");
    QTEST(row.phase, "phase_value");
}

void tst_synthesis::normalize_cases()
{
    // A count of 0 leaves the array alone.
    double untouched[3] = {5, 6, 7};
    QCOMPARE(normalize_data(untouched, 0), 0);
    QCOMPARE(untouched[2], 7.0);

    // Samples that already span 0..16383 stay where they are.
    double span[3] = {0, 8000, 16383};
    normalize_data(span, 3);
    QCOMPARE(span[0], 0.0);
    // The two ends must come out exactly, but the middle sample passes through the scaling and may
    // pick up rounding.
    QVERIFY(std::abs(span[1] - 8000) < 1e-9);
    QCOMPARE(span[2], 16383.0);

    // Equal samples have no range: a flat line at 0, never NaN.
    double flat[4] = {20000, 20000, 20000, 20000};
    // The range is 0 here, so scaling by it without a special case would work out 0 / 0.
    normalize_data(flat, 4);
    for (double v : flat)
        QCOMPARE(v, 0.0);

    // A NaN sample moves neither bound.
    double with_nan[3] = {-1, std::numeric_limits<double>::quiet_NaN(), 1};
    // Comparisons with NaN are false, so only -1 and 1 set the bounds and they land on 0 and
    // 16383. What becomes of the NaN itself is left unchecked.
    normalize_data(with_nan, 3);
    QCOMPARE(with_nan[0], 0.0);
    QCOMPARE(with_nan[2], 16383.0);

    // Samples all above 32768: the lower bound stays at 32768.
    double high[2] = {40000, 50000};
    normalize_data(high, 2);
    // Measured from 32768, the first sample becomes (40000 - 32768) / (50000 - 32768) × 16383,
    // about 6876. With 40000 as the lower bound it would be 0.
    QVERIFY(high[0] > 0);
    QCOMPARE(high[1], 16383.0);
}

// The fundamental and 15 rows at 100 % add up sixteen components that each lie within 0..16383.
// Their sum never comes down to 32768, the highest lower bound that normalisation uses, so the
// lowest sample ends a little above 0 while the highest still reaches 16383.
void tst_synthesis::many_full_harmonics_stay_above_lower_bound()
{
    std::vector<harmonic_value> rows;
    for (int order = 2; order <= 16; ++order)
        rows.push_back({order, 100.0, 0});
    wave_synthesizer synthesizer;
    std::vector<double> wave = samples();
    synthesizer.synthesize(rows, wave.data());
    const auto [lo, hi] = std::minmax_element(wave.begin(), wave.end());
    QVERIFY2(*lo > 30 && *lo < 40, qPrintable(QString::number(*lo)));
    QVERIFY(std::abs(*hi - 16383) < 1e-6);
}

// The limits apply to the value after its fraction is dropped: 2147483647.9 exceeds the largest
// int, yet truncates to it and is kept, while 2147483648.0 gives 0. Converting an out-of-range
// double or a NaN straight to int is undefined in C++, so those cases need a defined result.
void tst_synthesis::truncate_to_int_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("positive fraction") << 3.9 << 3;
    QTest::newRow("negative fraction") << -3.9 << -3;
    QTest::newRow("largest int") << 2147483647.9 << 2147483647;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would have a wider type than the column.
    QTest::newRow("smallest int") << -2147483648.9 << -2147483647 - 1;
    QTest::newRow("just above int") << 2147483648.0 << 0;
    QTest::newRow("just below int") << -2147483649.0 << 0;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0;
}

void tst_synthesis::truncate_to_int()
{
    QFETCH(double, value);
    QTEST(tonara::truncate_to_int(value), "expected");
}

void tst_synthesis::synthesizer_matches_reference_over_edits()
{
    // Random tables edited like a user would (append, delete, change a proportion
    // or a phase in place): the kept components must give the same bits.
    QRandomGenerator random(903);
    // One object serves all 40 steps, so whatever it kept from earlier tables bears on each later
    // result. The constant seed repeats the same edits in every run.
    wave_synthesizer synthesizer;
    std::vector<double> wave = samples();
    std::vector<harmonic_value> rows;
    for (int step = 0; step < 40; ++step) {
        const int action = random.bounded(4);
        // An empty table always gets a new row, because the other actions need an existing row to
        // pick. New rows have orders 2..99, proportions 0.1..100.0 and phases 0..359, and an order
        // may occur twice.
        if (action == 0 || rows.empty())
            rows.push_back({random.bounded(2, 100), random.bounded(1, 1001) / 10.0,
                            random.bounded(0, 720) % 360});
        else if (action == 1)
            rows.erase(rows.begin() + random.bounded(int(rows.size())));
        else if (action == 2)
            rows[random.bounded(int(rows.size()))].proportion = random.bounded(1, 1001) / 10.0;
        else
            rows[random.bounded(int(rows.size()))].phase = random.bounded(0, 360);
        synthesizer.synthesize(rows, wave.data());
        QVERIFY2(bit_identical(plain::synthesis(rows), wave.data()),
                 qPrintable(QStringLiteral("step %1, %2 rows").arg(step).arg(rows.size())));
        // Only steps 0, 3, 6 and so on prepare, so edits are checked both with and without a
        // preparation before them.
        if (step % 3 == 0)
            synthesizer.prepare_next_edit(); // as the window does when idle
    }
}

void tst_synthesis::synthesizer_beyond_its_reserved_memory()
{
    // Two full tables of different phases swapped back and forth: both sets of
    // components and sums are alive at once, more than the reserved buffers,
    // so some come from the heap and go back to it.
    std::vector<harmonic_value> first = table_of(98);
    std::vector<harmonic_value> second = first;
    // Every row differs from its partner in first by one degree and nothing else, 359 wrapping to
    // 0, so no component of one table fits the other.
    for (harmonic_value &row : second)
        row.phase = (row.phase + 1) % 360;
    wave_synthesizer synthesizer;
    std::vector<double> wave = samples();
    for (const auto *rows : {&first, &second, &first, &second}) {
        synthesizer.synthesize(*rows, wave.data());
        QVERIFY(bit_identical(plain::synthesis(*rows), wave.data()));
        synthesizer.prepare_next_edit();
    }
    // Going from 98 rows to none must leave the bare fundamental, with nothing of the earlier sums
    // in it.
    synthesizer.synthesize({}, wave.data());
    QVERIFY(bit_identical(plain::synthesis({}), wave.data()));
}

void tst_synthesis::synthesize_once_matches_reference_data()
{
    QTest::addColumn<int>("rows");
    for (int rows : {0, 1, 3, 4, 5, 17, 98})
        QTest::addRow("%d rows", rows) << rows;
}

// Floating-point sums taken in another order can differ in their last bits, so equality here also
// means that dividing the work does not change the result.
void tst_synthesis::synthesize_once_matches_reference()
{
    // Split over the cores, without kept components: still the same bits.
    QFETCH(int, rows);
    const std::vector<harmonic_value> table = table_of(rows);
    std::vector<double> wave = samples();
    synthesize_once(table, wave.data());
    QVERIFY(bit_identical(plain::synthesis(table), wave.data()));
}

void tst_synthesis::synthesizer_matches_reference_after_edit_data()
{
    // The synthesizer keeps running sums after every few rows; edits just
    // before, on and after such a row, at both ends and everywhere at once.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("what");
    QTest::addColumn<int>("at");
    // The names count rows from 1 and at counts from 0, so "remove 9th of 19" passes 8. The edit
    // is stored as an int and the test casts it back.
    auto row = [](const char *name, int rows, edit what, int at = 0) {
        QTest::newRow(name) << rows << int(what) << at;
    };
    row("append to empty", 0, edit::append);
    row("append as 8th", 7, edit::append);
    row("append as 9th", 8, edit::append);
    row("append as 17th", 16, edit::append);
    row("append as 20th", 19, edit::append);
    row("remove the only row", 1, edit::remove, 0);
    row("remove first of 19", 19, edit::remove, 0);
    row("remove 8th of 19", 19, edit::remove, 7);
    row("remove 9th of 19", 19, edit::remove, 8);
    row("remove middle of 19", 19, edit::remove, 9);
    row("remove last of 19", 19, edit::remove, 18);
    row("remove last of 16", 16, edit::remove, 15);
    row("remove 17th of 17", 17, edit::remove, 16);
    row("proportion of first of 19", 19, edit::proportion, 0);
    row("proportion of 9th of 19", 19, edit::proportion, 8);
    row("proportion of last of 19", 19, edit::proportion, 18);
    row("phase of 12th of 19", 19, edit::phase, 11);
    row("insert before 5th of 19", 19, edit::insert, 4);
    row("insert before 17th of 19", 19, edit::insert, 16);
    row("clear 19", 19, edit::clear);
    row("same 19 again", 19, edit::none);
    row("same empty table again", 0, edit::none);
    // The table then holds two rows with the same order, proportion and phase, and both must count
    // in the sum.
    row("a row like the 3rd appended", 12, edit::duplicate, 2);
}

void tst_synthesis::synthesizer_matches_reference_after_edit()
{
    // After the edit, and again after undoing it: what was kept for the first
    // table must still be right when the table comes back.
    QFETCH(int, rows);
    QFETCH(int, what);
    QFETCH(int, at);
    const std::vector<harmonic_value> before = table_of(rows);
    const std::vector<harmonic_value> after = edited(before, edit(what), at);
    // Both references are computed from their tables alone, so they do not depend on the order of
    // the four calls below.
    const std::vector<double> expected_before = plain::synthesis(before);
    const std::vector<double> expected_after = plain::synthesis(after);
    wave_synthesizer synthesizer;
    std::vector<double> wave = samples();
    synthesizer.synthesize(before, wave.data());
    QVERIFY(bit_identical(expected_before, wave.data()));
    synthesizer.synthesize(after, wave.data());
    QVERIFY2(bit_identical(expected_after, wave.data()), "after the edit");
    // This call finds the state left by the edited table, and the one after it the state left by
    // the undo. A result wrongly kept under either table would show in one of them.
    synthesizer.synthesize(before, wave.data());
    QVERIFY2(bit_identical(expected_before, wave.data()), "after undoing it");
    synthesizer.synthesize(after, wave.data());
    QVERIFY2(bit_identical(expected_after, wave.data()), "after redoing it");
}

// This main creates no application object, as nothing here needs one. The moc output is included
// below because the class with Q_OBJECT is declared in a .cpp.
QTEST_APPLESS_MAIN(tst_synthesis)
#include "tst_synthesis.moc"
