/*
 * Reduces an array of samples to a handful of figures and to a harmonic spectrum, both taken about
 * the mean. The two measuring functions are independent and share only mean_of, which divides by
 * count and so relies on its callers to turn an empty array away first. The spectrum is summed
 * directly, count steps for each harmonic, over a table of rotations computed once. Ratios to the
 * fundamental come last, because they need all magnitudes.
 */
#include "signal/waveform_figures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace tonara {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double two_pi = 6.283185307179586;

double mean_of(const double *samples, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += samples[i];
    return sum / count;
}

} // namespace

sample_figures measure_samples(const double *samples, int count)
{
    if (count < 1)
        return {nan, nan, nan, nan, nan};
    sample_figures f;
    f.minimum = *std::min_element(samples, samples + count);
    f.maximum = *std::max_element(samples, samples + count);
    f.mean = mean_of(samples, count);
    double squares = 0.0;
    for (int i = 0; i < count; ++i) {
        const double d = samples[i] - f.mean;
        squares += d * d;
    }
    f.rms = std::sqrt(squares / count);
    // The farther side counts: 0, 0, 0, 4 has mean 1, peak 3 and rms sqrt(3), so a crest factor of
    // about 1.73.
    const double peak = std::max(f.maximum - f.mean, f.mean - f.minimum);
    f.crest_factor = f.rms > 0 ? peak / f.rms : nan;
    return f;
}

int reported_harmonics(int count, int wanted)
{
    // Count 7 allows 3 harmonics; a negative wanted gives 0.
    return std::max(0, std::min(wanted, count / 2));
}

harmonic_levels measure_harmonics(const double *samples, int count, int highest)
{
    harmonic_levels levels;
    highest = reported_harmonics(count, highest);
    if (highest < 1) {
        levels.thd = nan;
        return levels;
    }

    // The mean goes first, so a large DC part costs no precision in the sums.
    const double mean = mean_of(samples, count);
    std::vector<std::complex<double>> turn(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j)
        turn[std::size_t(j)] = std::polar(1.0, -two_pi * j / count);

    levels.magnitudes.resize(std::size_t(highest));
    for (int k = 1; k <= highest; ++k) {
        std::complex<double> sum;
        long long at = 0; // k·i modulo count, kept exact
        for (int i = 0; i < count; ++i) {
            sum += (samples[i] - mean) * turn[std::size_t(at)];
            at += k;
            // One subtraction is enough, as k is at most count / 2. With count 8 and k 3, at runs
            // 0, 3, 6, 1, 4, 7, 2, 5.
            if (at >= count)
                at -= count;
        }
        // Left unscaled, so magnitudes grow with count; the factor cancels in the ratios below.
        levels.magnitudes[std::size_t(k - 1)] = std::abs(sum);
    }

    // A fundamental lost in rounding noise counts as absent: relative to it,
    // every level would be a meaningless large number.
    double squares = 0.0;
    for (int i = 0; i < count; ++i)
        squares += (samples[i] - mean) * (samples[i] - mean);
    // Parseval: the squared magnitudes of all count bins add up to count times the sum of squares.
    // Constant samples give 0, and the strict comparison below then finds no fundamental.
    const double whole = std::sqrt(squares * count); // what all bins together hold
    const double fundamental = levels.magnitudes[0] > 1e-10 * whole ? levels.magnitudes[0] : 0.0;
    double others = 0.0;
    for (int k = 2; k <= highest; ++k)
        others += levels.magnitudes[std::size_t(k - 1)] * levels.magnitudes[std::size_t(k - 1)];
    levels.level_db.resize(std::size_t(highest));
    for (int k = 1; k <= highest; ++k)
        levels.level_db[std::size_t(k - 1)] =
            fundamental > 0 ? 20 * std::log10(levels.magnitudes[std::size_t(k - 1)] / fundamental)
                            : nan;
    levels.thd = fundamental > 0 ? std::sqrt(others) / fundamental : nan;
    return levels;
}

} // namespace tonara
