#include "core/signal/waveform_figures.h"

#include "core/signal/real_transform.h"
#include "core/signal/vector_state.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace tonara {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A power of two near the largest magnitude: dividing by it is exact and
// brings every finite sample to at most 2 in magnitude, so neither sums nor
// squares can overflow.
double scale_from_largest(double largest)
{
    if (!(largest > 0) || !std::isfinite(largest))
        return 1.0;
    return std::ldexp(1.0, std::ilogb(largest));
}

double scale_of(const double *samples, int count)
{
    double largest = 0.0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, std::abs(samples[i]));
    return scale_from_largest(largest);
}

// The samples divided by scale, less their mean; the mean (in scaled units) too.
TONARA_WIDE_VECTORS std::vector<double> deviations(const double *samples, int count, double scale, double &mean)
{
    std::vector<double> d(static_cast<std::size_t>(count));
    // Times the reciprocal where it is a double: the same values, as scale is
    // a power of two, without a division per sample.
    const int power = std::ilogb(scale);
    if (power > std::numeric_limits<double>::min_exponent) {
        const double per_scale = 1.0 / scale;
        for (int i = 0; i < count; ++i)
            d[std::size_t(i)] = samples[i] * per_scale;
    } else {
        for (int i = 0; i < count; ++i)
            d[std::size_t(i)] = samples[i] / scale;
    }
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += d[std::size_t(i)];
    mean = sum / count;
    for (double &v : d)
        v -= mean;
    return d;
}

} // namespace

sample_figures measure_samples(const double *samples, int count)
{
    if (count < 1)
        return {nan, nan, nan, nan, nan, nan};
    sample_figures f;
    // Extremes and the largest magnitude in one pass.
    double low = samples[0], high = samples[0], largest = 0.0;
    for (int i = 0; i < count; ++i) {
        low = samples[i] < low ? samples[i] : low;
        high = high < samples[i] ? samples[i] : high;
        largest = std::max(largest, std::abs(samples[i]));
    }
    f.minimum = low;
    f.maximum = high;
    const double scale = scale_from_largest(largest);
    double mean = 0.0;
    const std::vector<double> d = deviations(samples, count, scale, mean);
    double squares = 0.0;
    for (double v : d)
        squares += v * v;
    const double rms = std::sqrt(squares / count);
    f.mean = mean * scale;
    f.rms = rms * scale;
    f.rms_total = std::sqrt(mean * mean + rms * rms) * scale;
    const double peak = std::max(f.maximum / scale - mean, mean - f.minimum / scale);
    f.crest_factor = rms > 0 ? peak / rms : nan;
    return f;
}

TONARA_WIDE_VECTORS double value_step(const double *samples, int count)
{
    double largest = 0.0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, std::abs(samples[i]));
    const double finest = largest * 1e-12;
    double step = 1.0;
    for (int digits = 0; digits <= 12; ++digits, step /= 10) {
        if (step < finest)
            break;
        const double per_unit = std::pow(10.0, digits);
        bool whole = true;
        for (int i = 0; i < count && whole; ++i) {
            const double r = samples[i] * per_unit;
            whole = std::abs(r - std::nearbyint(r)) <= 1e-6 + std::abs(r) * 1e-15;
        }
        if (whole)
            return step;
    }
    return std::max(finest, std::numeric_limits<double>::min());
}

TONARA_WIDE_VECTORS double resolution_step(const double *samples, int count)
{
    const double written = value_step(samples, count);
    if (count < resolution_levels)
        return written;
    // The smallest change between neighbouring samples: a smooth record on a
    // grid moves by a single step (or a few) somewhere, near its turns.
    double low = samples[0], high = samples[0], gap = 0.0;
    for (int i = 1; i < count; ++i) {
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
        const double change = std::abs(samples[i] - samples[i - 1]);
        if (change > 0 && (gap == 0 || change < gap))
            gap = change;
    }
    const double span = high - low;
    // Each written value lies within half a written step of its level.
    const double tolerance = 1.5 * written + 1e-12 * span;
    for (int divisor = 1; divisor <= resolution_divisors; ++divisor) {
        double step = gap / divisor;
        // Coarse enough beside the tolerance that values off the grid show.
        if (!(step > resolution_margin * written) || !std::isfinite(step))
            break;
        const double levels = std::round(span / step);
        if (levels < resolution_levels)
            continue;
        step = span / levels; // from the whole span: far less rounding than one gap
        bool whole = true;
        for (int i = 0; i < count && whole; ++i) {
            const double off = samples[i] - low;
            whole = std::abs(off - std::round(off / step) * step) <= tolerance;
        }
        if (whole)
            return step;
    }
    return written;
}

int reported_harmonics(int count, int wanted, int periods)
{
    if (periods < 1)
        return 0;
    return std::max(0, std::min(wanted, count / (2 * periods)));
}

namespace {

// How many harmonics measure_harmonics reports and how many it computes
// (for the distortion), for a record of count samples and periods periods.
struct harmonic_orders
{
    int reported = 0;
    int thd = 0;
    int computed = 0;
};

harmonic_orders orders_of(int count, int highest, int periods)
{
    harmonic_orders o;
    o.reported = reported_harmonics(count, highest, periods);
    o.thd = reported_harmonics(count, max_thd_harmonic, periods);
    o.computed = std::max(o.reported, o.thd);
    return o;
}

// The levels from bins 0..computed·periods of the transform of the record's
// deviations from its mean, divided by scale.
harmonic_levels levels_from_bins(const double *samples, int count, const harmonic_orders &orders,
                                 int periods, double scale, const std::vector<complex_value> &bins)
{
    harmonic_levels levels;
    levels.thd = nan;
    levels.noise_floor_db = nan;
    const int highest = orders.reported;
    const int computed = orders.computed;
    levels.thd_highest = orders.thd;
    std::vector<double> scaled(static_cast<std::size_t>(computed));
    for (int k = 1; k <= computed; ++k) {
        const int bin = k * periods;
        const double m = std::abs(bins[std::size_t(bin)]);
        scaled[std::size_t(k - 1)] = 2 * bin == count ? m / 2 : m;
    }

    levels.step = resolution_step(samples, count);
    const double floor = noise_floor_factor * levels.step / scale * std::sqrt(count / 12.0);
    levels.noise_floor = floor * scale;
    const double fundamental = scaled[0] > floor ? scaled[0] : 0.0;

    levels.magnitudes.resize(std::size_t(highest));
    levels.level_db.resize(std::size_t(highest));
    levels.below_noise.resize(std::size_t(highest));
    for (int k = 1; k <= highest; ++k) {
        const double m = scaled[std::size_t(k - 1)];
        levels.magnitudes[std::size_t(k - 1)] = m * scale;
        levels.below_noise[std::size_t(k - 1)] = !(m > floor);
        levels.level_db[std::size_t(k - 1)] = fundamental > 0 ? 20 * std::log10(m / fundamental) : nan;
    }
    levels.thd_below_floor = nan;
    if (fundamental > 0) {
        levels.noise_floor_db = 20 * std::log10(floor / fundamental);
        if (levels.thd_highest >= 2) {
            double all = 0.0, below = 0.0;
            bool any_above = false;
            for (int k = 2; k <= levels.thd_highest; ++k) {
                const double ratio = scaled[std::size_t(k - 1)] / fundamental;
                all += ratio * ratio;
                if (scaled[std::size_t(k - 1)] > floor)
                    any_above = true;
                else
                    below += ratio * ratio;
            }
            levels.thd_below_noise = !any_above;
            levels.thd = std::sqrt(all);
            levels.thd_below_floor = std::sqrt(below);
        }
    }
    return levels;
}

harmonic_levels no_levels(int count, int periods)
{
    harmonic_levels levels;
    levels.thd = nan;
    levels.noise_floor_db = nan;
    levels.thd_highest = reported_harmonics(count, max_thd_harmonic, periods);
    return levels;
}

// The estimate from the autocorrelation of the deviations d (count ≥ 4).
// bins, when it reaches far enough, is the transform of d that the check of
// the stated count needs; else that transform is taken here.
double periods_from(const std::vector<double> &d, int count, int stated, const std::vector<double> &correlation,
                    const std::vector<complex_value> &bins);

} // namespace

harmonic_levels measure_harmonics(const double *samples, int count, int highest, int periods)
{
    const harmonic_orders orders = orders_of(count, highest, periods);
    if (orders.computed < 1)
        return no_levels(count, periods);
    // The mean goes first, so a large DC part costs no precision in the sums.
    const double scale = scale_of(samples, count);
    double mean = 0.0;
    const std::vector<double> d = deviations(samples, count, scale, mean);
    const std::vector<complex_value> bins = real_dft_bins(d.data(), count, orders.computed * periods);
    return levels_from_bins(samples, count, orders, periods, scale, bins);
}

double estimate_periods(const double *samples, int count, int stated)
{
    if (count < 4)
        return nan;
    const double scale = scale_of(samples, count);
    double mean = 0.0;
    const std::vector<double> d = deviations(samples, count, scale, mean);
    return periods_from(d, count, stated, autocorrelation(d.data(), count), {});
}

record_measures measure_record(const double *samples, int count, int highest, int periods)
{
    record_measures r;
    const harmonic_orders orders = orders_of(count, highest, periods);
    if (count < 4) {
        r.levels = measure_harmonics(samples, count, highest, periods);
        r.periods_estimate = nan;
        return r;
    }
    // One set of deviations, and one padded transform for the autocorrelation
    // that also yields the harmonics' bins when the count is a power of two.
    const double scale = scale_of(samples, count);
    double mean = 0.0;
    const std::vector<double> d = deviations(samples, count, scale, mean);
    std::vector<complex_value> bins;
    const int wanted = orders.computed >= 1 ? orders.computed * periods : -1;
    const std::vector<double> correlation = autocorrelation(d.data(), count, wanted, bins);
    if (wanted >= 0 && bins.empty())
        bins = real_dft_bins(d.data(), count, wanted);
    r.levels = orders.computed >= 1 ? levels_from_bins(samples, count, orders, periods, scale, bins)
                                    : no_levels(count, periods);
    r.periods_estimate = periods_from(d, count, periods, correlation, bins);
    return r;
}

namespace {

double periods_from(const std::vector<double> &d, int count, int stated, const std::vector<double> &correlation,
                    const std::vector<complex_value> &known_bins)
{
    // Energies of the leading and trailing parts that overlap at each lag.
    std::vector<double> prefix(std::size_t(count) + 1, 0.0);
    for (int i = 0; i < count; ++i)
        prefix[std::size_t(i) + 1] = prefix[std::size_t(i)] + d[std::size_t(i)] * d[std::size_t(i)];
    const double total = prefix[std::size_t(count)];
    if (!(total > 0))
        return nan;
    const auto match = [&](int lag) {
        const double head = prefix[std::size_t(count - lag)];
        const double tail = total - prefix[std::size_t(lag)];
        const double r = correlation[std::size_t(lag)];
        return head > 0 && tail > 0 ? r / std::sqrt(head * tail) : 0.0;
    };

    // Leave the peak at lag 0 first (down to a clearly weaker match, so that
    // noise on its flank does not count as a new peak), then take the first
    // lag that matches and climb to the top of its peak. A match over a
    // handful of samples says nothing: at least a quarter of the record, and
    // at least 8 samples, must overlap.
    // Whether match(lag) ≥ threshold (> 0). The scan asks it of most lags, so
    // squares decide it without a root unless they are too close to call.
    const auto at_least = [&](int lag, double threshold) {
        const double head = prefix[std::size_t(count - lag)];
        const double tail = total - prefix[std::size_t(lag)];
        const double r = correlation[std::size_t(lag)];
        const double energy = head * tail;
        if (r > 0 && energy > 1e-200 && energy < 1e200) {
            const double squared = r * r, bound = threshold * threshold * energy;
            if (squared < bound * (1 - 1e-9))
                return false;
            if (squared > bound * (1 + 1e-9))
                return true;
        }
        return match(lag) >= threshold;
    };
    const int last = count - std::max(count / 4, 8);
    int lag = 1;
    while (lag <= last && at_least(lag, periods_leave))
        ++lag;
    while (lag <= last && !at_least(lag, periods_match))
        ++lag;
    if (lag > last || lag < 1)
        return 1.0;
    int top_lag = lag;
    while (lag < last && match(lag + 1) >= periods_match) {
        ++lag;
        if (match(lag) > match(top_lag))
            top_lag = lag;
    }
    lag = top_lag;

    // Parabola through the top and its neighbours: the period between samples.
    double period = lag;
    const double left = match(lag - 1), top = match(lag), right = match(lag + 1);
    const double bend = left - 2 * top + right;
    if (lag < last && bend < 0)
        period += std::clamp(0.5 * (left - right) / bend, -0.5, 0.5);
    const double estimate = count / period;

    // A record whose stated fundamental is weak next to its even harmonics
    // nearly repeats within a period; it still is the stated count when the
    // stated fundamental carries real weight, which a record that truly
    // repeats more often has only as noise.
    const long long multiple = std::llround(estimate);
    if (stated >= 1 && multiple > stated && multiple % stated == 0
        && std::abs(estimate - double(multiple)) <= 0.05 * double(multiple)) {
        const int orders = std::min(max_thd_harmonic, count / (2 * stated));
        const std::size_t needed = std::size_t(orders) * std::size_t(stated) + 1;
        const std::vector<complex_value> bins =
            known_bins.size() >= needed ? known_bins : real_dft_bins(d.data(), count, orders * stated);
        double turns = 0.0, largest = 0.0;
        for (int k = 1; k <= orders; ++k) {
            const double m = std::abs(bins[std::size_t(k) * std::size_t(stated)]);
            if (k == 1)
                turns = m;
            largest = std::max(largest, m);
        }
        if (turns >= fundamental_weight * largest)
            return stated;
    }
    return estimate;
}

} // namespace

bool periods_agree(double estimate, int stated)
{
    return std::isfinite(estimate) && std::abs(estimate - stated) <= periods_tolerance * stated;
}

} // namespace tonara
