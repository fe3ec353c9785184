// Coordinate mappings, the curve's pixel table and the spectrum's layout.
#include "core/signal/plot_geometry.h"
#include "core/signal/plot_builder.h"
#include "core/signal/synthesis.h"

#include <QtTest>

#include <vector>

using namespace tonara;

namespace {

// The fundamental plus every order up to `highest`, all at 100 %: a bar in every slot.
std::vector<double> all_orders_up_to(int highest)
{
    std::vector<harmonic_value> rows;
    // The list starts at order 2 because the synthesizer adds the fundamental itself:
    // spectrum_layout counts as many bars as `highest`, although only highest - 1 rows go in.
    for (int order = 2; order <= highest; ++order)
        rows.push_back({order, 100.0, 0});
    std::vector<double> wave(sample_count);
    wave_synthesizer().synthesize(rows, wave.data());
    return wave;
}

// Sample j holds the value j, so a value found in the pixel table is also the index of the sample
// it came from.
std::vector<double> ramp(int count)
{
    std::vector<double> samples(count);
    for (int j = 0; j < count; ++j)
        samples[j] = j;
    return samples;
}

} // namespace

// Qt Test runs the private slots in turn. A slot whose name ends in `_data` fills the rows for the
// slot of the same name without the suffix, so the two must be renamed together.
class tst_plot_geometry : public QObject
{
    Q_OBJECT

private slots:
    void mappings_data();
    void mappings();
    void time_columns_are_exact();
    void pixel_table_data();
    void pixel_table();
    void pixel_table_follows_the_samples_data();
    void pixel_table_follows_the_samples();
    void spectrum_layout_data();
    void spectrum_layout();
    void fundamental_alone();
    void ticks_under_ten_slots();
    void shown_ignores_magnitudes_up_to_one();
    void no_samples_draws_axes_only();
    void short_files_draw_only_computed_bars_data();
    void short_files_draw_only_computed_bars();
    void equal_magnitudes_draw_no_bars_data();
    void equal_magnitudes_draw_no_bars();
    void impulse_draws_no_bars();
};

void tst_plot_geometry::mappings_data()
{
    // The letter picks the function in mappings(): 'a' is xca, 'b' is xcb, 'y' is yca and the
    // remaining 'z' falls to the default, ycb.
    QTest::addColumn<char>("which");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("pixel");
    QTest::newRow("xca 0") << 'a' << 0 << 5;
    QTest::newRow("xca 487") << 'a' << 487 << 492;
    QTest::newRow("xca 488") << 'a' << 488 << 493;
    // Plain double arithmetic truncates these three one short.
    QTest::newRow("xca 123") << 'a' << 123 << 128;
    QTest::newRow("xca 246") << 'a' << 246 << 251;
    QTest::newRow("xca 250") << 'a' << 250 << 255;
    QTest::newRow("xcb 0") << 'b' << 0 << 25;
    QTest::newRow("xcb 473") << 'b' << 473 << 498;
    QTest::newRow("xcb -24") << 'b' << -24 << 1;
    QTest::newRow("yca 0") << 'y' << 0 << 188;
    QTest::newRow("yca 16383") << 'y' << 16383 << 10;
    QTest::newRow("ycb 0") << 'z' << 0 << 393;
    QTest::newRow("ycb 16383") << 'z' << 16383 << 225;
    // The vertical mapping spans 393 - 225 = 168 rows for 16383 values and drops the fraction of
    // the final pixel. Value 1 gives 392.99, so 392. Value -97 gives 393.995 and stays at 393,
    // while -98 gives 394.005 and reaches 394.
    QTest::newRow("ycb 1 truncates up") << 'z' << 1 << 392;
    QTest::newRow("ycb 97") << 'z' << 97 << 392;
    QTest::newRow("ycb -97 stays on the baseline") << 'z' << -97 << 393;
    QTest::newRow("ycb -98 falls below") << 'z' << -98 << 394;
}

void tst_plot_geometry::mappings()
{
    QFETCH(char, which);
    QFETCH(int, value);
    int pixel = 0;
    switch (which) {
    case 'a': pixel = xca(value, curve_columns); break;
    case 'b': pixel = xcb(value, spectrum_width); break;
    case 'y': pixel = yca(value); break;
    default: pixel = ycb(value); break;
    }
    QTEST(pixel, "pixel");
}

void tst_plot_geometry::time_columns_are_exact()
{
    // With the length equal to the pixel width the mapping must be a plain shift, without a column
    // skipped or doubled by rounding. The loop also takes the end value itself, one past the last
    // column index.
    for (int i = 0; i <= curve_columns; ++i)
        QCOMPARE(xca(i, curve_columns), i + curve_left);
    for (int x = -24; x <= spectrum_width; ++x)
        QCOMPARE(xcb(x, spectrum_width), x + spectrum_left);
    QCOMPARE(xca(10, 0), 0); // no length: nothing sensible to map to
}

void tst_plot_geometry::pixel_table_data()
{
    // Column c takes sample j - 1 for the smallest j with j * 488 >= (c + 1) * count. For 32768
    // samples, column 0 needs j >= 67.1, so j = 68 and sample 67. For 100 samples, column 3 needs
    // j >= 0.82 and gets sample 0, while column 4 needs j >= 1.02 and gets sample 1.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("sample");
    QTest::newRow("32768: column 0") << 32768 << 0 << 67;
    QTest::newRow("32768: column 60") << 32768 << 60 << 4095;
    QTest::newRow("32768: column 486") << 32768 << 486 << 32700;
    QTest::newRow("32768: column 487") << 32768 << 487 << 32767;
    QTest::newRow("100: column 0") << 100 << 0 << 0;
    QTest::newRow("100: column 3") << 100 << 3 << 0;
    QTest::newRow("100: column 4") << 100 << 4 << 1;
    QTest::newRow("100: column 8") << 100 << 8 << 1;
    QTest::newRow("100: column 487") << 100 << 487 << 99;
    QTest::newRow("1000: column 0") << 1000 << 0 << 2;
    QTest::newRow("1000: column 487") << 1000 << 487 << 999;
    QTest::newRow("1: every column") << 1 << 300 << 0;
}

void tst_plot_geometry::pixel_table()
{
    QFETCH(int, count);
    QFETCH(int, column);
    const std::vector<double> samples = ramp(count);
    std::array<int, curve_columns> table;
    // No ramp value is negative, so a -1 left after the fill marks a column that was not written.
    // The last check looks for one across the whole table, not just in the row's column.
    table.fill(-1);
    fill_pixel_table(samples.data(), count, table);
    QTEST(table[column], "sample");
    QVERIFY(std::find(table.begin(), table.end(), -1) == table.end());
}

void tst_plot_geometry::pixel_table_follows_the_samples_data()
{
    QTest::addColumn<int>("count");
    // The counts sit on both sides of 488 and of twice 488, where the step between columns changes
    // from repeating samples to skipping them, and include powers of two and sizes that 488 does
    // not divide.
    for (int count : {1, 2, 487, 488, 489, 975, 976, 977, 1000, 4095, 32767, 32768, 65536, 100003})
        QTest::addRow("%d", count) << count;
}

void tst_plot_geometry::pixel_table_follows_the_samples()
{
    // Sample by sample: a column is set each time j / count reaches (c + 1) / 488.
    QFETCH(int, count);
    const std::vector<double> samples = ramp(count);
    std::array<int, curve_columns> expected;
    int c = 0;
    for (long long j = 1; j <= count; ++j) {
        // Cross-multiplying keeps the comparison in whole numbers, free of rounding. It is a loop
        // and not a single test because one sample can fill several columns: with count 1, j = 1
        // fills all 488.
        while (c < curve_columns && j * curve_columns >= (c + 1LL) * count)
            expected[c++] = int(samples[j - 1]);
    }
    // `expected` starts uninitialised, so the comparison below means something only once all
    // columns have been set.
    QCOMPARE(c, curve_columns);
    std::array<int, curve_columns> table;
    fill_pixel_table(samples.data(), count, table);
    QVERIFY(table == expected);
}

void tst_plot_geometry::spectrum_layout_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("slot_offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("last");
    QTest::addColumn<double>("shown_x");
    QTest::addColumn<double>("half_x");
    // The last bar stands at 498 plus the slot offset: 498 - 24 = 474 for ten slots, 498 - 2 = 496
    // for a hundred. Slot m of ten lies at 47.3 * m + 1, truncated, which gives 48 and 95 for the
    // first two. Bars are four pixels wide up to 30 slots and one pixel from 40 on.
    QTest::newRow("10") << 10 << -24 << 4 << 48 << 95 << 474 << 470.0 << 235.0;
    QTest::newRow("20") << 20 << -12 << 4 << 36 << 60 << 486 << 482.0 << 245.0;
    QTest::newRow("30") << 30 << -8 << 4 << 32 << 48 << 490 << 486.0 << 249.0;
    QTest::newRow("40") << 40 << -6 << 1 << 30 << 42 << 492 << 488.0 << 251.0;
    QTest::newRow("50") << 50 << -4 << 1 << 30 << 39 << 494 << 490.0 << 253.0;
    QTest::newRow("60") << 60 << -4 << 1 << 28 << 36 << 494 << 490.0 << 253.0;
    // From 70 slots on, the last label stops following its bar and stays at 483. Up to 60 slots it
    // starts four pixels left of the bar, as in 494 - 4 = 490.
    QTest::newRow("70") << 70 << -3 << 1 << 28 << 35 << 495 << 483.0 << 254.0;
    QTest::newRow("80") << 80 << -3 << 1 << 27 << 33 << 495 << 483.0 << 254.0;
    QTest::newRow("90") << 90 << -2 << 1 << 28 << 33 << 496 << 483.0 << 255.0;
    QTest::newRow("100") << 100 << -2 << 1 << 27 << 32 << 496 << 483.0 << 255.0;
}

void tst_plot_geometry::spectrum_layout()
{
    QFETCH(int, shown);
    const std::vector<double> wave = all_orders_up_to(shown);
    plot_builder builder;
    const plot_drawing d = builder.describe(wave.data(), sample_count);
    QCOMPARE(d.shown, shown);
    // QTEST looks up the expected value in the current data row by column name, which is why only
    // `shown` is fetched above. The type compared must match the type given to addColumn.
    QTEST(d.slot_offset, "slot_offset");
    QTEST(d.bar_width, "width");
    // QCOMPARE leaves the method when it fails, so this size check must come before front(),
    // bars[1] and back(), which need at least two bars.
    QCOMPARE(int(d.bars.size()), shown);
    QTEST(d.bars.front().x1, "first");
    QTEST(d.bars[1].x1, "second");
    QTEST(d.bars.back().x1, "last");
    for (const plot_segment &bar : d.bars) {
        QCOMPARE(bar.x1, bar.x2);
        QCOMPARE(bar.y1, spectrum_baseline);
        // Strictly above the baseline: even the smallest drawn bar rises by at least one row, and
        // none passes the top of the plot.
        QVERIFY(bar.y2 >= spectrum_top && bar.y2 < spectrum_baseline);
    }
    QCOMPARE(int(d.labels.size()), 3);
    QCOMPARE(d.labels[0].text, QStringLiteral("0"));
    QCOMPARE(d.labels[0].x, zero_label_x);
    QCOMPARE(d.labels[1].text, QString::number(shown));
    QTEST(d.labels[1].x, "shown_x");
    QCOMPARE(d.labels[2].text, QString::number(shown / 2));
    QTEST(d.labels[2].x, "half_x");
    for (const plot_label &label : d.labels)
        QCOMPARE(label.y, label_row);
}

void tst_plot_geometry::fundamental_alone()
{
    std::vector<double> wave(sample_count);
    gen_harmonic(wave.data(), 1, 100.0, 0);
    plot_builder builder;
    const plot_drawing d = builder.describe(wave.data(), sample_count);
    QCOMPARE(d.shown, 10);
    QCOMPARE(d.bar_width, 4);
    QCOMPARE(int(d.bars.size()), 1);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(d.bars[0], (plot_segment{48, spectrum_baseline, 48, spectrum_top}));
    // 488 columns joined pairwise make 487 segments, running from x = 5 for column 0 to 5 + 487 =
    // 492 for the last.
    QCOMPARE(int(d.curve.size()), 487);
    QCOMPARE(d.curve.front().x1, 5);
    QCOMPARE(d.curve.back().x2, 492);
    // Column 0 holds sample 67, just past the middle on the way up.
    QCOMPARE(d.curve.front().y1, yca(truncate_to_int(wave[67])));
}

void tst_plot_geometry::ticks_under_ten_slots()
{
    std::vector<double> wave(sample_count);
    gen_harmonic(wave.data(), 1, 100.0, 0);
    plot_builder builder;
    const plot_drawing d = builder.describe(wave.data(), sample_count);
    // There are ten ticks although the wave has a single bar: they mark slots, not bars. Their x
    // follows the bars' formula, so slot 3 is at 47.3 * 3 + 1 = 142.9, cut to 142.
    const int expected[] = {48, 95, 142, 190, 237, 284, 332, 379, 426, 474};
    QCOMPARE(int(d.ticks.size()), 10);
    for (int m = 0; m < 10; ++m)
        QCOMPARE(d.ticks[m], (plot_segment{expected[m], spectrum_baseline, expected[m],
                                           spectrum_baseline + tick_length}));
}

void tst_plot_geometry::shown_ignores_magnitudes_up_to_one()
{
    std::vector<double> magnitudes(100, 0.0);
    magnitudes[0] = 16383;
    magnitudes[14] = 1.0; // exactly 1: drawn, but not significant
    // The count is the highest slot with a magnitude above 1, rounded up to a multiple of ten and
    // at least 10. Index 14 is slot 15, so it gives 20 once it counts; index 99 is slot 100 and
    // gives 100.
    QCOMPARE(shown_slots(magnitudes.data(), 100), 10);
    magnitudes[14] = 1.5;
    QCOMPARE(shown_slots(magnitudes.data(), 100), 20);
    magnitudes[99] = 2;
    QCOMPARE(shown_slots(magnitudes.data(), 100), 100);
}

void tst_plot_geometry::no_samples_draws_axes_only()
{
    plot_builder builder;
    // A negative count is treated like zero, and the null pointer must not be read in either case.
    // The labels then show the smallest scale, 10 and its half 5.
    for (int count : {0, -3}) {
        const plot_drawing d = builder.describe(nullptr, count);
        QVERIFY(d.curve.empty());
        QVERIFY(d.bars.empty());
        QCOMPARE(d.shown, 10);
        QCOMPARE(int(d.ticks.size()), 10);
        QCOMPARE(d.labels[1].text, QStringLiteral("10"));
        QCOMPARE(d.labels[2].text, QStringLiteral("5"));
    }
}

void tst_plot_geometry::short_files_draw_only_computed_bars_data()
{
    QTest::addColumn<int>("count");
    for (int count : {1, 2, 3, 10, 64, 65, 127})
        QTest::addRow("%d samples", count) << count;
}

void tst_plot_geometry::short_files_draw_only_computed_bars()
{
    QFETCH(int, count);
    std::vector<double> samples(count);
    // The multiplier scatters the values over 0 to 16383 in a repeatable way: 0, 7919, 15838, 7373
    // and so on.
    for (int j = 0; j < count; ++j)
        samples[j] = (j * 7919) % 16384;
    plot_builder builder;
    const plot_drawing d = builder.describe(samples.data(), count);
    // So few samples may yield fewer than 100 magnitudes, and a bar beyond the computed ones would
    // come from an unset value. The finiteness check below catches a division by zero in scaling.
    QVERIFY(int(d.bars.size()) <= builder.magnitude_count());
    QVERIFY(d.shown >= 10 && d.shown <= 100);
    for (int b = 0; b < builder.magnitude_count(); ++b)
        QVERIFY(std::isfinite(builder.magnitudes()[b]));
    QCOMPARE(int(d.curve.size()), 487);
}

void tst_plot_geometry::equal_magnitudes_draw_no_bars_data()
{
    QTest::addColumn<double>("level");  // the largest raw magnitude
    QTest::addColumn<double>("spread"); // relative spread of the 100 magnitudes
    QTest::addColumn<bool>("bars");

    QTest::newRow("exactly equal") << 16383.0 << 0.0 << false;
    // Above the normalisation's starting bound, equal magnitudes would all
    // stretch to full height.
    QTest::newRow("exactly equal, large") << 1e6 << 0.0 << false;
    // An absolute difference of 2e-11, about eleven steps of a double near 16383: the size of
    // error a transform leaves behind.
    QTest::newRow("rounding spread") << 16383.0 << 2e-11 / 16383 << false;
    QTest::newRow("just within the rule") << 5e4 << 0.9e-9 << false;
    QTest::newRow("just beyond the rule") << 5e4 << 1.1e-9 << true;
    QTest::newRow("real differences") << 16383.0 << 0.5 << true;
}

void tst_plot_geometry::equal_magnitudes_draw_no_bars()
{
    QFETCH(double, level);
    QFETCH(double, spread);
    QFETCH(bool, bars);

    // Largest first, smallest last, evenly between.
    std::vector<double> magnitudes(100);
    // Index 0 gets `level` and index 99 gets level * (1 - spread), so the relative spread is
    // exactly the one in the data row, up to rounding.
    for (int b = 0; b < 100; ++b)
        magnitudes[b] = level * (1 - spread * b / 99);
    const std::vector<double> samples = ramp(sample_count);
    plot_drawing d;
    // The magnitudes are handed in directly, bypassing the transform, so the spread under test is
    // not blurred by its rounding. The ramp only feeds the curve.
    describe_plots(samples.data(), sample_count, magnitudes.data(), 100, d);
    QCOMPARE(!d.bars.empty(), bars);
    if (!bars) {
        QCOMPARE(d.shown, 10);
        QCOMPARE(d.labels[1].text, QStringLiteral("10"));
    }
}

void tst_plot_geometry::impulse_draws_no_bars()
{
    // Every bin of an impulse has the same magnitude; a transform's rounding
    // must not turn into bars.
    for (int count : {128, 1000, sample_count}) {
        std::vector<double> samples(count, 0.0);
        samples[0] = 16383;
        plot_builder builder;
        const plot_drawing d = builder.describe(samples.data(), count);
        if (count == 1000) {
            // Repeated to fill the transform, it is two impulses: real bars.
            QVERIFY(!d.bars.empty());
            continue;
        }
        QVERIFY2(d.bars.empty(), qPrintable(QString::number(count)));
        QCOMPARE(d.shown, 10);
    }
}

// The geometry needs no application object, as nothing here paints or uses fonts.
QTEST_APPLESS_MAIN(tst_plot_geometry)
#include "tst_plot_geometry.moc"
