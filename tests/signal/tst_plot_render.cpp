// What the painted plot image holds, pixel by pixel.
#include "plot/plot_render.h"
#include "core/signal/plot_builder.h"
#include "core/signal/plot_layout.h"
#include "core/signal/synthesis.h"

#include <QPainter>
#include <QtTest>

#include <vector>

using namespace tonara;

namespace {

// Both the image and the builder are new on each call, so the result carries nothing over from an
// earlier plot. The redraw tests rely on that when they use it as the reference.
QImage render(const double *samples, int count)
{
    QImage image = make_plot_image();
    plot_builder builder;
    render_plots(image, builder.describe(samples, count));
    return image;
}

QImage fundamental_image()
{
    std::vector<double> wave(sample_count);
    gen_harmonic(wave.data(), 1, 100.0, 0);
    return render(wave.data(), sample_count);
}

// Every segment drawn with its own call, straight onto the image: the
// plainest way to paint a drawing, for the fast painting to match.
QImage plain_painting(const plot_drawing &d)
{
    QImage image = make_plot_image();
    QPainter painter(&image);
    painter.setPen(QPen(Qt::lightGray, 1));
    // An outline covers one more column and row than its rectangle.
    painter.drawRect(QRect(QPoint(frame_left, time_frame_top),
                           QPoint(frame_right - 1, time_frame_bottom - 1)));
    painter.drawRect(QRect(QPoint(frame_left, spectrum_frame_top),
                           QPoint(frame_right - 1, spectrum_frame_bottom - 1)));
    painter.fillRect(QRect(frame_interior_left, time_interior_top, frame_interior_width,
                           frame_interior_height),
                     Qt::white);
    painter.fillRect(QRect(frame_interior_left, spectrum_interior_top, frame_interior_width,
                           frame_interior_height),
                     Qt::white);
    // Draws with whatever pen is current, so setPen must come before each use.
    auto lines = [&](const std::vector<plot_segment> &segments) {
        for (const plot_segment &s : segments)
            painter.drawLine(s.x1, s.y1, s.x2, s.y2);
    };
    painter.setPen(QPen(Qt::red, 1));
    lines(d.curve);
    painter.setPen(QPen(Qt::darkGray, 1));
    for (int y : value_tick_rows)
        painter.drawLine(value_axis_x - tick_length, y, value_axis_x, y);
    painter.drawLine(value_axis_x, spectrum_baseline, value_axis_x, spectrum_top);
    painter.drawLine(value_axis_x, spectrum_baseline, horizontal_axis_right, spectrum_baseline);
    painter.setPen(QPen(Qt::red, d.bar_width));
    lines(d.bars);
    // Ticks start on the baseline row, where the bars also start. Painting them after the bars
    // leaves that shared pixel grey instead of red.
    painter.setPen(QPen(Qt::darkGray, 1));
    lines(d.ticks);
    // With a point, drawText places the left end of the text's baseline there, not its top corner.
    // The QPointF overload keeps the label's fractional x.
    for (const plot_label &label : d.labels)
        painter.drawText(QPointF(label.x, label.y), label.text);
    return image;
}

// These four colours are fully opaque, so a pixel that was left unpainted or is only partly
// covered does not compare equal to any of them.
const QRgb red = qRgb(255, 0, 0);
const QRgb white = qRgb(255, 255, 255);
const QRgb light_gray = QColor(Qt::lightGray).rgb();
const QRgb dark_gray = QColor(Qt::darkGray).rgb();

} // namespace

// Colours are probed at fixed pixels that follow from the geometry: the fundamental's bar at x =
// 48, the value axis at x = 20 and the baseline at y = 393.
class tst_plot_render : public QObject
{
    Q_OBJECT

private slots:
    void image_format();
    void frames_surround_white_interiors_data();
    void frames_surround_white_interiors();
    void fundamental_bar_and_axes();
    void curve_is_red_at_its_columns();
    void empty_samples_keep_the_frame();
    void redraw_erases_previous_plot();
    void redraw_leaves_no_old_label_digits();
    void matches_plain_painting_data();
    void matches_plain_painting();
    void finer_pixels_at_higher_ratio_data();
    void finer_pixels_at_higher_ratio();
    void equal_lines_at_fractional_ratio_data();
    void equal_lines_at_fractional_ratio();
};

void tst_plot_render::image_format()
{
    const QImage image = make_plot_image();
    QCOMPARE(image.size(), QSize(510, 422));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(qAlpha(image.pixel(505, 5)), 0); // outside the frames nothing is painted
}

void tst_plot_render::frames_surround_white_interiors_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<uint>("colour");
    // Time domain: interior 1..500 × 1..200.
    QTest::newRow("time: left edge") << QPoint(0, 100) << uint(light_gray);
    QTest::newRow("time: top edge") << QPoint(250, 0) << uint(light_gray);
    QTest::newRow("time: right edge") << QPoint(501, 100) << uint(light_gray);
    QTest::newRow("time: bottom edge") << QPoint(250, 201) << uint(light_gray);
    // The two opposite corners fix the interior's full extent together with the edges one pixel
    // outside. The curve stays within columns 5 to 492 and rows 10 to 188, so it does not reach
    // them.
    QTest::newRow("time: inner corner") << QPoint(1, 1) << uint(white);
    QTest::newRow("time: far inner corner") << QPoint(500, 200) << uint(white);
    // Spectrum: interior 1..500 × 220..419.
    QTest::newRow("spectrum: left edge") << QPoint(0, 300) << uint(light_gray);
    QTest::newRow("spectrum: top edge") << QPoint(250, 219) << uint(light_gray);
    QTest::newRow("spectrum: right edge") << QPoint(501, 300) << uint(light_gray);
    QTest::newRow("spectrum: bottom edge") << QPoint(250, 420) << uint(light_gray);
    QTest::newRow("spectrum: interior") << QPoint(300, 300) << uint(white);
}

void tst_plot_render::frames_surround_white_interiors()
{
    QFETCH(QPoint, point);
    QFETCH(uint, colour);
    const QImage image = fundamental_image();
    QCOMPARE(image.pixel(point), QRgb(colour));
}

void tst_plot_render::fundamental_bar_and_axes()
{
    const QImage image = fundamental_image();
    // The bar at x = 48 from the baseline up to 225, four pixels wide.
    for (int y = 226; y < 393; y += 20)
        QCOMPARE(image.pixel(48, y), red);
    // Only the three middle columns are required to be red. A line of even width has no centre
    // column, so the fourth may fall on either side; x = 52 is clear of both.
    QCOMPARE(image.pixel(47, 300), red);
    QCOMPARE(image.pixel(49, 300), red);
    QCOMPARE(image.pixel(52, 300), white);
    // Axes and value ticks.
    QCOMPARE(image.pixel(20, 300), dark_gray);
    // x = 300 lies between the ticks at 284 and 332, so the grey found here is the axis line
    // itself.
    QCOMPARE(image.pixel(300, 393), dark_gray);
    QCOMPARE(image.pixel(17, 272), dark_gray);
    // A horizontal-axis tick under the fifth slot.
    QCOMPARE(image.pixel(237, 397), dark_gray);
}

void tst_plot_render::curve_is_red_at_its_columns()
{
    std::vector<double> wave(sample_count);
    gen_harmonic(wave.data(), 1, 100.0, 0);
    const QImage image = render(wave.data(), sample_count);
    // The top of the sine (16383) is at y = 10, near column 122 (x = 127).
    bool found = false;
    // The sine peaks a quarter of the way along, 488 / 4 = 122 columns in. Its top is nearly flat,
    // so a range of columns is searched rather than one exact pixel.
    for (int x = 120; x < 135; ++x)
        found = found || image.pixel(x, 10) == red;
    QVERIFY(found);
    // Just past half the period the curve is near row 99, midway between 10 and 188, which leaves
    // row 150 empty in this column.
    QCOMPARE(image.pixel(250, 150), white);
}

void tst_plot_render::empty_samples_keep_the_frame()
{
    const QImage image = render(nullptr, 0);
    QCOMPARE(image.pixel(0, 100), light_gray);
    QCOMPARE(image.pixel(250, 100), white);
    QCOMPARE(image.pixel(20, 300), dark_gray);
    // A wave that spans the height has to cross the middle row somewhere, so scanning row 100 over
    // the whole interior finds a curve wherever it runs.
    for (int x = 1; x <= 500; ++x)
        QVERIFY(image.pixel(x, 100) != red);
}

void tst_plot_render::redraw_erases_previous_plot()
{
    std::vector<double> wave(sample_count);
    gen_harmonic(wave.data(), 1, 100.0, 0);
    QImage image = make_plot_image();
    plot_builder builder;
    render_plots(image, builder.describe(wave.data(), sample_count));
    // The second drawing has no bars of its own, so the old one at x = 48 disappears only if
    // rendering repaints the interior instead of just adding to it.
    render_plots(image, builder.describe(nullptr, 0));
    QCOMPARE(image.pixel(48, 300), white);
}

void tst_plot_render::redraw_leaves_no_old_label_digits()
{
    // A high order makes the spectrum's last label long enough to run past
    // the right edge of its frame.
    std::vector<double> wide(sample_count), component(sample_count);
    gen_harmonic(wide.data(), 1, 100.0, 0);
    // Order 99 rounds the shown slots up to 100. The last label becomes "100" at x = 483, where
    // the fundamental alone has "10" at 470.
    gen_harmonic(component.data(), 99, 50.0, 0);
    for (int i = 0; i < sample_count; ++i)
        wide[std::size_t(i)] += component[std::size_t(i)];
    normalize_data(wide.data(), sample_count);
    const QImage wide_alone = render(wide.data(), sample_count);
    // Confirms that the wide plot really paints beyond the frames. Without this the comparison at
    // the end would pass even if the area to the right were not cleared on a redraw.
    bool past_the_frame = false;
    for (int y = 0; y < wide_alone.height(); ++y)
        for (int x = frames_width; x < wide_alone.width(); ++x)
            past_the_frame |= qAlpha(wide_alone.pixel(x, y)) != 0;
    QVERIFY(past_the_frame);

    std::vector<double> fundamental(sample_count);
    gen_harmonic(fundamental.data(), 1, 100.0, 0);
    QImage image = make_plot_image();
    plot_builder builder;
    render_plots(image, builder.describe(wide.data(), sample_count));
    render_plots(image, builder.describe(fundamental.data(), sample_count));
    // Comparing the whole image with a fresh one also catches leftovers outside the frames, which
    // repainting the interiors alone would not remove.
    QCOMPARE(image, render(fundamental.data(), sample_count));
}

void tst_plot_render::matches_plain_painting_data()
{
    QTest::addColumn<int>("highest"); // highest order, all at 100 %; 0: no samples
    QTest::newRow("no samples") << 0;
    QTest::newRow("fundamental: wide bars") << 1;
    // 45 orders round up to 50 slots, where bars are one pixel wide; the fundamental alone shows
    // ten slots with bars of four. The rows thus take both bar widths through the painting.
    QTest::newRow("up to order 45: thin bars") << 45;
    QTest::newRow("up to order 99") << 99;
}

void tst_plot_render::matches_plain_painting()
{
    QFETCH(int, highest);
    std::vector<harmonic_value> rows;
    for (int order = 2; order <= highest; ++order)
        rows.push_back({order, 100.0, order * 7 % 360});
    std::vector<double> wave(sample_count);
    wave_synthesizer().synthesize(rows, wave.data());
    plot_builder builder;
    // For `highest` 0 the wave is still filled, but a count of 0 makes the builder draw the axes
    // only. For 1 the row list is empty and the fundamental remains.
    const plot_drawing &drawing = builder.describe(wave.data(), highest > 0 ? sample_count : 0);
    QImage image = make_plot_image();
    render_plots(image, drawing);
    const QImage expected = plain_painting(drawing);
    // pixel() converts to the same ARGB form for any format, so the loop below would not notice a
    // difference in format.
    QCOMPARE(image.format(), expected.format());
    // A loop instead of comparing the images whole, so that a failure names the first differing
    // pixel and both colours in hexadecimal.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3 instead of %4")
                                     .arg(x).arg(y)
                                     .arg(image.pixel(x, y), 8, 16, QChar('0'))
                                     .arg(expected.pixel(x, y), 8, 16, QChar('0'))));
}

void tst_plot_render::finer_pixels_at_higher_ratio_data()
{
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QSize>("size");
    // The plain image is 510 × 422, so ratio 2 gives 1020 × 844.
    QTest::newRow("2") << 2 << QSize(1020, 844);
    QTest::newRow("3") << 3 << QSize(1530, 1266);
    QTest::newRow("4") << 4 << QSize(2040, 1688);
}

// Frames, interiors, axes, ticks and bars cover at ratio r the r × r blocks of
// the pixels they cover at ratio 1. The curve and the labels are drawn anew
// at the finer grid and are left out.
void tst_plot_render::finer_pixels_at_higher_ratio()
{
    QFETCH(int, ratio);
    QFETCH(QSize, size);
    std::vector<double> wave(sample_count);
    gen_harmonic(wave.data(), 1, 100.0, 0);
    plot_builder builder;
    const plot_drawing &drawing = builder.describe(wave.data(), sample_count);
    QImage plain = make_plot_image();
    render_plots(plain, drawing);
    QImage fine = make_plot_image(ratio);
    render_plots(fine, drawing);

    QCOMPARE(fine.size(), size);
    QCOMPARE(fine.devicePixelRatio(), qreal(ratio));
    QCOMPARE(fine.format(), QImage::Format_ARGB32);
    // pixel() counts device pixels and ignores the device pixel ratio, so plot coordinates have to
    // be multiplied by hand.
    QCOMPARE(fine.pixel(48 * ratio, 300 * ratio), red); // the fundamental's bar

    const QRect curve_area(frame_interior_left, time_interior_top, frame_interior_width,
                           frame_interior_height);
    // Rows 399 to 418, reaching past the frame's right edge because a long last label does so too.
    const QRect label_band(1, 399, 509, 20);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (curve_area.contains(x, y) || label_band.contains(x, y))
                continue;
            // At ratio 2, plot pixel (48, 300) stands for the four device pixels with x 96 or 97
            // and y 600 or 601, and all of them must have its colour.
            for (int dy = 0; dy < ratio; ++dy)
                for (int dx = 0; dx < ratio; ++dx)
                    if (fine.pixel(x * ratio + dx, y * ratio + dy) != plain.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("plot pixel (%1, %2): %3 at (%4, %5), %6 at ratio 1")
                                             .arg(x).arg(y)
                                             .arg(fine.pixel(x * ratio + dx, y * ratio + dy), 8, 16, QChar('0'))
                                             .arg(x * ratio + dx).arg(y * ratio + dy)
                                             .arg(plain.pixel(x, y), 8, 16, QChar('0'))));
        }
    }
}

void tst_plot_render::equal_lines_at_fractional_ratio_data()
{
    QTest::addColumn<qreal>("ratio");
    // At 1.5 a one-pixel line is 1.5 device pixels wide. Rounding its two edges separately would
    // give one or two pixels depending on where the line falls, which is the unevenness these
    // ratios bring out.
    QTest::newRow("1.25") << qreal(1.25);
    QTest::newRow("1.5") << qreal(1.5);
    QTest::newRow("1.75") << qreal(1.75);
}

namespace {

// The lengths of the runs of one colour along a row (or a column).
QList<int> runs_of(const QImage &image, QRgb colour, int fixed, bool along_row)
{
    QList<int> runs;
    int run = 0;
    const int end = along_row ? image.width() : image.height();
    // The loop goes one step past the last pixel. There `hit` is false without reading the image,
    // which closes a run that touches the edge; otherwise that run would be lost.
    for (int i = 0; i <= end; ++i) {
        const bool hit = i < end
            && (along_row ? image.pixel(i, fixed) : image.pixel(fixed, i)) == colour;
        if (hit) {
            ++run;
        } else if (run > 0) {
            runs << run;
            run = 0;
        }
    }
    return runs;
}

} // namespace

// The 98 equal harmonic bars, the ticks and the frame lines each come out
// equally wide at a fractional ratio, however the scaled positions fall.
void tst_plot_render::equal_lines_at_fractional_ratio()
{
    QFETCH(qreal, ratio);
    std::vector<harmonic_value> rows;
    for (int order = 2; order <= 99; ++order)
        rows.push_back(convert_row(QString::number(order), "100", "0"));
    std::vector<double> wave(sample_count);
    synthesize_once(rows, wave.data());
    plot_builder builder;
    const plot_drawing &drawing = builder.describe(wave.data(), sample_count);
    QImage image = make_plot_image(ratio);
    render_plots(image, drawing);

    // The row lies three plot rows above the baseline: low enough to cross short bars, yet clear
    // of the axis line. At 1.25 it is 390 * 1.25 = 487.5, rounded to 488.
    const QList<int> bars = runs_of(image, red, qRound((spectrum_baseline - 3) * ratio), true);
    // Guards the loop below, which would pass without checking anything if no bars were found, and
    // fails if many neighbouring bars have merged into single runs.
    QVERIFY2(bars.size() >= 90, qPrintable(QString::number(bars.size())));
    for (int width : bars)
        QCOMPARE(width, bars.first());
    // Plot row 100 passes through the time frame only, so its light grey runs are the two vertical
    // sides.
    const QList<int> frame_rows = runs_of(image, light_gray, qRound(100 * ratio), true);
    QCOMPARE(frame_rows.size(), 2); // the time frame's left and right side
    QCOMPARE(frame_rows[0], frame_rows[1]);
    const QList<int> frame_columns = runs_of(image, light_gray, qRound(250 * ratio), false);
    QCOMPARE(frame_columns.size(), 4); // both frames' top and bottom
    // Taking the vertical sides' width as the reference also requires horizontal and vertical
    // lines to be equally thick.
    for (int width : frame_columns)
        QCOMPARE(width, frame_rows[0]);
}

// Unlike the geometry tests, these need an application object, because drawing the labels uses
// fonts.
QTEST_MAIN(tst_plot_render)
#include "tst_plot_render.moc"
