/*
 * Converts samples and their raw magnitudes into line segments and labels in plot pixels.
 * describe_plots thins the record to one value per curve column, normalises the magnitudes, and
 * from them picks the number of harmonic slots. That number then sets bar width, offset, ticks and
 * labels, so it has to be settled before any of them.
 */
#include "core/signal/plot_geometry.h"

#include "core/signal/synthesis.h"

#include <algorithm>

namespace tonara {

namespace {

// trunc(x / length × scale + offset), computed exactly in integers.
int exact_map(int x, unsigned long length, long long scale, long long offset)
{
    if (length == 0)
        return 0;
    const long long l = static_cast<long long>(length);
    // The offset joins before the division so that the whole sum is truncated once: x 244 of 488
    // on the curve gives 249.
    const long long value = (static_cast<long long>(x) * scale + offset * l) / l;
    return static_cast<int>(value);
}

int bar_pen_width(int shown) { return shown < 40 ? 4 : 1; }

} // namespace

int xca(int x, unsigned long length) { return exact_map(x, length, curve_columns, curve_left); }
int xcb(int x, unsigned long length) { return exact_map(x, length, spectrum_width, spectrum_left); }
int yca(int y)
{
    return truncate_to_int(curve_height - (y / full_scale) * curve_height + curve_top);
}
int ycb(int y)
{
    return truncate_to_int(spectrum_height - (y / full_scale) * spectrum_height + spectrum_top);
}

void fill_pixel_table(const double *samples, int count, std::array<int, curve_columns> &table)
{
    if (count < 1)
        return;
    // Column c takes the first sample number j with j × 488 ≥ (c + 1) × count.
    for (int c = 0; c < curve_columns; ++c) {
        // Rounds up: 1000 samples give j = 3 for column 0, and the last column gets j = count.
        // With fewer samples than columns, samples repeat; j is never below 1.
        const long long j = ((c + 1LL) * count + curve_columns - 1) / curve_columns;
        table[c] = truncate_to_int(samples[j - 1]);
    }
}

bool magnitudes_agree(const double *magnitudes, int count)
{
    if (count < 1)
        return true;
    const auto [low, high] = std::minmax_element(magnitudes, magnitudes + count);
    // Relative to the largest value, so the signal's level does not matter; all zeros agree too.
    return *high - *low <= magnitudes_agreement * *high;
}

int shown_slots(const double *magnitudes, int count)
{
    int last = 0;
    for (int b = 0; b < count; ++b) {
        if (magnitudes[b] > 1.0)
            last = b;
    }
    // Works on the zero-based index: last = 9 gives 10 slots, last = 10 gives 20. With nothing
    // above 1.0 it is still 10.
    return 10 * (last / 10) + 10;
}

void describe_plots(const double *samples, int count, double *magnitudes, int nb,
                    plot_drawing &d)
{
    d.curve.clear();
    d.bars.clear();
    d.ticks.clear();
    d.labels.clear();
    d.shown = 10;
    if (count >= 1) {
        std::array<int, curve_columns> pixels;
        fill_pixel_table(samples, count, pixels);
        d.curve.reserve(curve_columns - 1);
        for (int i = 1; i < curve_columns; ++i)
            d.curve.push_back({xca(i - 1, curve_columns), yca(pixels[i - 1]),
                               xca(i, curve_columns), yca(pixels[i])});
        if (magnitudes_agree(magnitudes, nb)) {
            // Stretching what is only rounding to full height would draw
            // noise that differs from one transform to another.
            std::fill(magnitudes, magnitudes + nb, 0.0);
        } else {
            normalize_data(magnitudes, nb);
        }
        // Must follow the normalisation, since the threshold of 1.0 applies to normalised values.
        d.shown = shown_slots(magnitudes, nb);
    } else {
        nb = 0;
    }
    // About half a slot to the left, truncated towards zero: 498 / −20 is −24 for 10 slots, −2 for
    // 100.
    d.slot_offset = spectrum_right / (-2 * d.shown);
    d.bar_width = bar_pen_width(d.shown);

    const int baseline = ycb(0);
    const int bars = qMin(d.shown, nb);
    for (int h = 1; h <= bars; ++h) {
        int v = truncate_to_int(magnitudes[h - 1]);
        // Rows grow downwards, so a larger row means a negative value. A value landing on the
        // baseline itself gets no bar.
        if (ycb(v) > baseline)
            v = 0; // below the baseline: a bar of zero length
        else if (ycb(v) == baseline)
            continue;
        const int x = xcb(h * spectrum_width / d.shown + d.slot_offset, spectrum_width);
        d.bars.push_back({x, baseline, x, ycb(v)});
    }

    for (int m = 1; m <= 10; ++m) {
        // Matches the x of bar m · shown / 10, so each tick stands under a bar's place whatever
        // the slot count.
        const int x = xcb(spectrum_width * m / 10 + d.slot_offset, spectrum_width);
        d.ticks.push_back({x, baseline, x, baseline + tick_length});
    }

    const QString shown_text = QString::number(d.shown);
    const QString half_text = QString::number(d.shown / 2);
    const int shown_shift = label_shift_per_digit * shown_text.size();
    const int half_shift = label_shift_per_digit * half_text.size();
    const int shown_end = spectrum_width + d.slot_offset; // the last slot's bar
    // With 10 slots, 449 + 4 fits within 473 and the label goes to xcb(445) = 470; with 100, 471 +
    // 6 does not, so the fixed place is used.
    const double shown_x = shown_end + shown_shift <= spectrum_width
                               ? xcb(shown_end - shown_shift, spectrum_width)
                               : shown_label_fixed_x;
    const int half_x = xcb(spectrum_width / 2 + d.slot_offset - half_shift, spectrum_width);
    d.labels.push_back({zero_label_x, label_row, QStringLiteral("0")});
    d.labels.push_back({shown_x, label_row, shown_text});
    d.labels.push_back({double(half_x), label_row, half_text});
}

} // namespace tonara
