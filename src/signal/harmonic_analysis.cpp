#include "signal/harmonic_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace tonara {

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr int highest_table_order = 99;
// A bin weaker than this (per cent of the fundamental) holds no row: the
// smallest proportion a row can have is 0.1.
constexpr double smallest_row = 0.05;
constexpr int refine_passes = 8;
// Syntheses the refinement may try: about a second for a full table.
constexpr int refine_budget = 400;

double round_to_thousandths(double proportion) { return std::round(proportion * 1000) / 1000; }

// How far the samples written from wave lie outside the given ones: each
// written sample is the truncation of wave[i], so wave[i] must lie in
// [given, given + 1).
struct fit
{
    double outside = 0.0; // sum of squared distances outside the cells
    double largest = 0.0; // largest |written − given|
    int worst = -1;
};

fit measure_fit(const double *wave, const double *given)
{
    fit f;
    for (int i = 0; i < sample_count; ++i) {
        // Truncation toward zero: 0 is written for anything in (-1, 1).
        const double low = given[i] > 0 ? given[i] : given[i] - 1;
        const double high = given[i] < 0 ? given[i] : given[i] + 1;
        // A sample on the upper edge is outside by a hair, not by nothing.
        const double d = wave[i] < low ? low - wave[i] : wave[i] >= high ? wave[i] - high + 1e-9 : 0.0;
        f.outside += d * d;
        const double written = std::abs(double(truncate_to_int(wave[i])) - given[i]);
        if (written > f.largest) {
            f.largest = written;
            f.worst = i;
        }
    }
    return f;
}

} // namespace

QString proportion_text(double proportion)
{
    QString text = QString::number(proportion, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

recovered_table recover_table(const double *samples, int count)
{
    recovered_table table;
    if (count != sample_count)
        return table;

    std::vector<std::complex<double>> turn(sample_count);
    for (int j = 0; j < sample_count; ++j)
        turn[std::size_t(j)] = std::polar(1.0, -two_pi * j / sample_count);
    auto bin = [&](int k) {
        std::complex<double> sum;
        int at = 0;
        for (int i = 0; i < sample_count; ++i) {
            sum += samples[i] * turn[std::size_t(at)];
            at = (at + k) & (sample_count - 1);
        }
        return sum;
    };

    // a·sin(x + φ) puts n·a·e^{iφ} / 2i into its bin.
    const double fundamental = std::abs(bin(1));
    if (!(fundamental > 0))
        return table;
    for (int k = 2; k <= highest_table_order; ++k) {
        const std::complex<double> x = bin(k);
        const double proportion = 100 * std::abs(x) / fundamental;
        if (proportion < smallest_row)
            continue;
        double degrees = std::round(std::arg(x * std::complex<double>(0, 1)) * 360 / two_pi);
        if (degrees < 0)
            degrees += 360;
        table.rows.push_back({k, std::clamp(round_to_thousandths(proportion), 0.1, 100.0),
                              int(degrees) % 360});
    }

    wave_synthesizer synthesizer;
    std::vector<double> wave(sample_count);
    int tries = 0;
    auto try_rows = [&](const std::vector<harmonic_value> &rows) {
        ++tries;
        synthesizer.synthesize(rows, wave.data());
        return measure_fit(wave.data(), samples);
    };
    fit best = try_rows(table.rows);

    // Truncation noise leaves the first estimate a few thousandths off where
    // the fundamental is small beside the others: step each row towards the
    // samples, last row first (a change there re-adds the fewest rows).
    static const double proportion_steps[] = {0.001, -0.001, 0.002, -0.002, 0.004, -0.004};
    static const int phase_steps[] = {1, -1, 2, -2};
    // Noise on the fundamental's own bin scales every proportion alike, so
    // the proportions are also moved together, by a few parts in 10^5.
    static const double scale_steps[] = {1e-5, -1e-5, 2e-5, -2e-5, 4e-5, -4e-5};
    auto scale_rows = [&]() {
        bool moved = true;
        while (moved && best.outside > 0 && tries < refine_budget) {
            moved = false;
            const std::vector<harmonic_value> kept = table.rows;
            for (double step : scale_steps) {
                for (std::size_t r = 0; r < kept.size(); ++r)
                    table.rows[r].proportion =
                        std::clamp(round_to_thousandths(kept[r].proportion * (1 + step)), 0.1, 100.0);
                const fit f = try_rows(table.rows);
                if (f.outside < best.outside) {
                    best = f;
                    moved = true;
                    break;
                }
            }
            if (!moved)
                table.rows = kept;
        }
    };
    for (int pass = 0; pass < refine_passes && best.outside > 0 && tries < refine_budget; ++pass) {
        const double before = best.outside;
        scale_rows();
        for (int r = int(table.rows.size()) - 1; r >= 0 && best.outside > 0 && tries < refine_budget; --r) {
            harmonic_value &row = table.rows[std::size_t(r)];
            bool moved = true;
            while (moved && best.outside > 0 && tries < refine_budget) {
                moved = false;
                const harmonic_value kept = row;
                for (double step : proportion_steps) {
                    row.proportion = round_to_thousandths(kept.proportion + step);
                    if (row.proportion < 0.1 || row.proportion > 100)
                        continue;
                    const fit f = try_rows(table.rows);
                    if (f.outside < best.outside) {
                        best = f;
                        moved = true;
                        break;
                    }
                }
                if (moved)
                    continue;
                row = kept;
                for (int step : phase_steps) {
                    row.phase = (kept.phase + step + 360) % 360;
                    const fit f = try_rows(table.rows);
                    if (f.outside < best.outside) {
                        best = f;
                        moved = true;
                        break;
                    }
                }
                if (!moved)
                    row = kept;
            }
        }
        if (!(best.outside < before))
            break;
    }
    // The last synthesis tried may not be the best one; measure the table kept.
    best = try_rows(table.rows);
    table.largest_difference = best.largest;
    table.worst_sample = best.worst;
    table.found = best.largest <= 1;
    return table;
}

} // namespace tonara
