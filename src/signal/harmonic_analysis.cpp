#include "signal/harmonic_analysis.h"

#include "signal/transform.h"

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
constexpr int fit_stages[] = {0, 20, 80, 300};
constexpr double cell_margin = 0.02;
// Syntheses the refinement may try: about a second for a full table.
constexpr int refine_budget = 600;

double round_to_thousandths(double proportion) { return std::round(proportion * 1000) / 1000; }

// How far the samples written from wave lie outside the given ones: each
// written sample is the truncation of wave[i], so wave[i] must lie in
// [given, given + 1).
struct fit
{
    int wrong = 0;        // samples written differently
    double outside = 0.0; // sum of squared distances outside the cells
    double largest = 0.0; // largest |written − given|
    int worst = -1;

    // Fewer samples written wrong first, then nearer to their cells.
    bool better_than(const fit &o) const
    {
        return wrong < o.wrong || (wrong == o.wrong && outside < o.outside);
    }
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
        f.wrong += d > 0;
        const double written = std::abs(double(truncate_to_int(wave[i])) - given[i]);
        if (written > f.largest) {
            f.largest = written;
            f.worst = i;
        }
    }
    return f;
}

// A waveform of orders up to 99 that truncates to the given samples. The
// midpoint of each truncation cell is off by up to half a unit, which leaves
// a fit to the midpoints a few thousandths of a per cent off where the
// fundamental is small; alternately keeping only orders 0..99 and pulling each
// sample back into its cell converges on a waveform inside every cell, far
// closer to the one synthesised.
class band_limited_fit
{
public:
    explicit band_limited_fit(const double *given)
        : given_(given), wave_(sample_count), spectrum_(sample_count)
    {
        for (int i = 0; i < sample_count; ++i)
            wave_[std::size_t(i)] = given[i] + 0.5;
    }

    // Runs the rounds up to `rounds` in all; the spectrum of the result.
    const std::vector<complex_value> &advance_to(int rounds)
    {
        for (; done_ < rounds; ++done_) {
            keep_orders();
            for (int i = 0; i < sample_count; ++i) {
                const double low = given_[i] > 0 ? given_[i] : given_[i] - 1;
                const double high = given_[i] < 0 ? given_[i] : given_[i] + 1;
                // A little inside the cell, so that rounding keeps it there.
                wave_[std::size_t(i)] =
                    std::clamp(wave_[std::size_t(i)].real(), low + cell_margin, high - cell_margin);
            }
        }
        fft(wave_.data(), spectrum_.data(), bits);
        return spectrum_;
    }

private:
    static constexpr int bits = 15;

    void keep_orders()
    {
        fft(wave_.data(), spectrum_.data(), bits);
        for (int k = highest_table_order + 1; k < sample_count - highest_table_order; ++k)
            spectrum_[std::size_t(k)] = 0;
        // The inverse through the forward transform of the conjugate.
        for (auto &v : spectrum_)
            v = std::conj(v);
        fft(spectrum_.data(), wave_.data(), bits);
        for (auto &v : wave_)
            v = std::conj(v) / double(sample_count);
    }

    const double *given_;
    std::vector<complex_value> wave_, spectrum_;
    int done_ = 0;
};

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

    wave_synthesizer synthesizer;
    std::vector<double> wave(sample_count);
    int tries = 0;
    auto try_rows = [&](const std::vector<harmonic_value> &rows) {
        ++tries;
        synthesizer.synthesize(rows, wave.data());
        return measure_fit(wave.data(), samples);
    };

    // Rows from the fitted waveform's spectrum, after more and more rounds
    // until they give the samples back (most tables need few).
    band_limited_fit fitted(samples);
    std::vector<double> measured; // the proportion of each row before rounding
    fit best;
    for (int rounds : fit_stages) {
        const std::vector<complex_value> &spectrum = fitted.advance_to(rounds);
        // a·sin(x + φ) puts n·a·e^{iφ} / 2i into its bin.
        const double fundamental = std::abs(spectrum[1]);
        if (!(fundamental > 0))
            return table;
        table.rows.clear();
        measured.clear();
        for (int k = 2; k <= highest_table_order; ++k) {
            const complex_value x = spectrum[std::size_t(k)];
            const double proportion = 100 * std::abs(x) / fundamental;
            if (proportion < smallest_row)
                continue;
            double degrees = std::round(std::arg(x * complex_value(0, 1)) * 360 / two_pi);
            if (degrees < 0)
                degrees += 360;
            table.rows.push_back({k, std::clamp(round_to_thousandths(proportion), 0.1, 100.0),
                                  int(degrees) % 360});
            measured.push_back(proportion);
        }
        best = try_rows(table.rows);
        if (best.wrong == 0)
            break;
    }

    // Where the fundamental is small beside the others, the estimate can
    // still be a thousandth off: step each row towards the samples, last row
    // first (a change there re-adds the fewest rows).
    // The rows measured nearest to halfway between two thousandths are the
    // likeliest to be rounded the wrong way: try their other neighbour first.
    std::vector<std::size_t> doubtful(table.rows.size());
    for (std::size_t r = 0; r < doubtful.size(); ++r)
        doubtful[r] = r;
    auto doubt = [&](std::size_t r) {
        const double t = measured[r] * 1000;
        return std::abs(t - std::round(t));
    };
    std::stable_sort(doubtful.begin(), doubtful.end(),
                     [&](std::size_t a, std::size_t b) { return doubt(a) > doubt(b); });
    // Flipping one row may only pay once the others are right, so this pass
    // runs again after the stepping below, with a budget of its own.
    auto flip_doubtful = [&](int budget) {
        for (std::size_t r : doubtful) {
            if (!(best.outside > 0 && budget-- > 0))
                break;
            harmonic_value &row = table.rows[r];
            const double kept = row.proportion;
            row.proportion = round_to_thousandths(kept + (measured[r] > kept ? 0.001 : -0.001));
            const fit f = row.proportion < 0.1 || row.proportion > 100 ? best : try_rows(table.rows);
            if (f.better_than(best))
                best = f;
            else
                row.proportion = kept;
        }
    };
    flip_doubtful(refine_budget);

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
                if (f.better_than(best)) {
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
        const fit before = best;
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
                    if (f.better_than(best)) {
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
                    if (f.better_than(best)) {
                        best = f;
                        moved = true;
                        break;
                    }
                }
                if (!moved)
                    row = kept;
            }
        }
        if (!best.better_than(before))
            break;
    }
    flip_doubtful(int(doubtful.size()));
    // The last synthesis tried may not be the best one; measure the table kept.
    best = try_rows(table.rows);
    table.largest_difference = best.largest;
    table.worst_sample = best.worst;
    table.found = best.largest <= 1;
    return table;
}

} // namespace tonara
