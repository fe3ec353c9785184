/*
 * Builds one period of a waveform as a sum of raised sines and stretches the sum to 0..16383.
 * Table texts become rows through convert_row; synthesize then takes each row's unit shape from a
 * cache, scales it by the row's amplitude, adds it to the fundamental and normalises the total.
 * gen_harmonic computes a single component by the same formula, but neither caches nor normalises
 * it.
 */
#include "signal/synthesis.h"

#include "signal/vector_state.h"

#include <cmath>
#include <climits>
#include <algorithm>

namespace tonara {

namespace {

double phase_radians(int phase) { return phase / 360.0 * 2 * written_pi; }

// The angle of sample i for a component of the given order. 2 × order is
// formed in double so that no order read from a table cell can overflow.
double sample_angle(int i, int order, double phi)
{
    // The result is in radians: for order 2, sample 8192 is a quarter of the period, so 0.25 * 4 *
    // π gives π plus phi.
    return i / double(sample_count) * (2.0 * order) * written_pi + phi;
}

double amplitude_of(double proportion) { return full_scale * proportion / 100; }

} // namespace

harmonic_value convert_row(const QString &order, const QString &proportion,
                           const QString &phase)
{
    harmonic_value row;
    row.order = order.toInt(nullptr, 10);
    row.proportion = proportion.toDouble();
    if (!std::isfinite(row.proportion))
        row.proportion = 0.0;
    // The remainder keeps its sign, so -450 becomes -90, which is cached apart from 270.
    row.phase = phase.toInt(nullptr, 10) % 360;
    return row;
}

int gen_harmonic(double *values, int order, double proportion, int phase)
{
    clear_vector_upper_state();
    const double a = amplitude_of(proportion);
    const double phi = phase_radians(phase);
    for (int i = 0; i < sample_count; ++i)
        values[i] = (std::sin(sample_angle(i, order, phi)) + 1) * 0.5 * a;
    return 0;
}

int normalize_data(double *values, int count)
{
    if (count <= 0)
        return 0;
    double lo = 32768;
    double hi = -32768;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        if (v > hi)
            hi = v;
        if (v < lo)
            lo = v;
    }
    const double span = hi - lo;
    // The negated test also catches the negative span left when every sample is NaN, as NaN never
    // updates lo or hi.
    if (!(span > 0) || !std::isfinite(span)) {
        // No range to stretch (all samples equal, or unbounded): a flat line.
        for (int i = 0; i < count; ++i)
            values[i] = 0.0;
        return 0;
    }
    const double k = full_scale / span;
    // With lo 100 and hi 300, k is 81.915, so 200 becomes 16383 - 8191.5 = 8191.5.
    for (int i = 0; i < count; ++i)
        values[i] = values[i] * k - lo * k;
    return 0;
}

// NaN fails both comparisons, so the negated range test catches it too.
int truncate_to_int(double value)
{
    // Both bounds are exact in double; anything strictly inside truncates safely.
    if (!(value > double(INT_MIN) - 1.0 && value < double(INT_MAX) + 1.0))
        return 0;
    return static_cast<int>(value);
}

// The returned reference survives later insertions, as std::map never moves its elements; only
// erasing that entry ends it.
const std::vector<double> &wave_synthesizer::unit_component(const key &k)
{
    auto found = components_.find(k);
    if (found != components_.end())
        return found->second;
    std::vector<double> unit(sample_count);
    const double phi = phase_radians(k.second);
    for (int i = 0; i < sample_count; ++i)
        unit[i] = (std::sin(sample_angle(i, k.first, phi)) + 1) * 0.5;
    return components_.emplace(k, std::move(unit)).first->second;
}

void wave_synthesizer::synthesize(const std::vector<harmonic_value> &rows, double *wave)
{
    clear_vector_upper_state();
    used_.clear();
    // A row of order 1 and phase 0 shares this cache entry and adds to the fundamental.
    const key fundamental{1, 0};
    used_.push_back(fundamental);
    const std::vector<double> &base = unit_component(fundamental);
    const double base_amplitude = amplitude_of(100.0);
    for (int i = 0; i < sample_count; ++i)
        wave[i] = base[i] * base_amplitude;

    // Rows are added in table order, since reordering floating-point additions can change the last
    // bits.
    for (const harmonic_value &row : rows) {
        const key k{row.order, row.phase};
        used_.push_back(k);
        const std::vector<double> &unit = unit_component(k);
        const double a = amplitude_of(row.proportion);
        for (int i = 0; i < sample_count; ++i)
            wave[i] = wave[i] + unit[i] * a;
    }
    normalize_data(wave, sample_count);

    // Keep only what the table still uses, so memory follows the table.
    for (auto it = components_.begin(); it != components_.end();)
        it = std::find(used_.begin(), used_.end(), it->first) != used_.end()
                 ? std::next(it)
                 : components_.erase(it);
}

} // namespace tonara
