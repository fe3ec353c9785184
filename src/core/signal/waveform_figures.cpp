#include "core/signal/waveform_figures.h"

#include "core/signal/real_transform.h"
#include "core/signal/repeat_scan.h"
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

// The smallest and largest sample and the largest magnitude (count ≥ 1).
// Four of each side by side: the order of comparisons does not change a
// minimum, and four chains of comparisons need not wait for each other.
struct sample_extremes
{
    double low;
    double high;
    double largest;
};

TONARA_WIDE_VECTORS sample_extremes extremes_of(const double *samples, int count)
{
    constexpr int lanes = 4;
    double low[lanes], high[lanes], largest[lanes];
    for (int l = 0; l < lanes; ++l) {
        low[l] = high[l] = samples[0];
        largest[l] = 0.0;
    }
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        for (int l = 0; l < lanes; ++l) {
            const double v = samples[i + l];
            low[l] = v < low[l] ? v : low[l];
            high[l] = high[l] < v ? v : high[l];
            largest[l] = largest[l] < std::abs(v) ? std::abs(v) : largest[l];
        }
    for (; i < count; ++i) {
        const double v = samples[i];
        low[0] = v < low[0] ? v : low[0];
        high[0] = high[0] < v ? v : high[0];
        largest[0] = largest[0] < std::abs(v) ? std::abs(v) : largest[0];
    }
    sample_extremes e{low[0], high[0], largest[0]};
    for (int l = 1; l < lanes; ++l) {
        e.low = low[l] < e.low ? low[l] : e.low;
        e.high = e.high < high[l] ? high[l] : e.high;
        e.largest = e.largest < largest[l] ? largest[l] : e.largest;
    }
    return e;
}

double scale_of(const double *samples, int count)
{
    return count < 1 ? 1.0 : scale_from_largest(extremes_of(samples, count).largest);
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

// A record's deviations from its mean and what the figures take from the
// same passes: extremes, the scale, the mean (in scaled units), and the sums
// of the squared deviations and of the squared changes between neighbours.
struct record_sums
{
    double low = 0.0;
    double high = 0.0;
    double scale = 1.0;
    double mean = 0.0;
    std::vector<double> d;
    double squares = 0.0;
    double changes = 0.0;
};

// count ≥ 1.
TONARA_WIDE_VECTORS record_sums sums_of(const double *samples, int count)
{
    record_sums s;
    const sample_extremes e = extremes_of(samples, count);
    s.low = e.low;
    s.high = e.high;
    s.scale = scale_from_largest(e.largest);
    s.d = deviations(samples, count, s.scale, s.mean);
    // Two sums side by side: each still adds in order, at the cost of one.
    const double *d = s.d.data();
    double squares = d[0] * d[0], changes = 0.0;
    for (int i = 1; i < count; ++i) {
        squares += d[i] * d[i];
        changes += (d[i] - d[i - 1]) * (d[i] - d[i - 1]);
    }
    s.squares = squares;
    s.changes = changes;
    return s;
}

sample_figures figures_from(const record_sums &s, int count)
{
    sample_figures f;
    f.minimum = s.low;
    f.maximum = s.high;
    const double scale = s.scale, mean = s.mean;
    const double rms = std::sqrt(s.squares / count);
    f.mean = mean * scale;
    f.rms = rms * scale;
    f.rms_total = std::sqrt(mean * mean + rms * rms) * scale;
    const double peak = std::max(f.maximum / scale - mean, mean - f.minimum / scale);
    f.crest_factor = rms > 0 ? peak / rms : nan;
    return f;
}

} // namespace

sample_figures measure_samples(const double *samples, int count)
{
    if (count < 1)
        return {nan, nan, nan, nan, nan, nan};
    return figures_from(sums_of(samples, count), count);
}

namespace {

// The checks below look at every sample until one fails. In blocks, with
// no early exit inside one, so that the block's checks run side by side.
constexpr int check_block = 256;

// Whether every sample times per_unit is a whole number, within rounding.
TONARA_WIDE_VECTORS bool all_whole(const double *samples, int count, double per_unit)
{
    for (int start = 0; start < count; start += check_block) {
        const int end = std::min(count, start + check_block);
        int off = 0;
        for (int i = start; i < end; ++i) {
            const double r = samples[i] * per_unit;
            off |= !(std::abs(r - std::nearbyint(r)) <= 1e-6 + std::abs(r) * 1e-15);
        }
        if (off)
            return false;
    }
    return true;
}

// Whether every sample less low is a whole number of steps, within tolerance.
TONARA_WIDE_VECTORS bool all_on_grid(const double *samples, int count, double low, double step, double tolerance)
{
    for (int start = 0; start < count; start += check_block) {
        const int end = std::min(count, start + check_block);
        int off = 0;
        for (int i = start; i < end; ++i) {
            const double from_low = samples[i] - low;
            off |= !(std::abs(from_low - std::round(from_low / step) * step) <= tolerance);
        }
        if (off)
            return false;
    }
    return true;
}

// The smallest nonzero change between neighbouring samples; 0 for none.
TONARA_WIDE_VECTORS double smallest_change(const double *samples, int count)
{
    constexpr int lanes = 4;
    constexpr double none = std::numeric_limits<double>::infinity();
    double gap[lanes] = {none, none, none, none};
    int i = 1;
    for (; i + lanes <= count; i += lanes)
        for (int l = 0; l < lanes; ++l) {
            const double change = std::abs(samples[i + l] - samples[i + l - 1]);
            gap[l] = change > 0 && change < gap[l] ? change : gap[l];
        }
    for (; i < count; ++i) {
        const double change = std::abs(samples[i] - samples[i - 1]);
        gap[0] = change > 0 && change < gap[0] ? change : gap[0];
    }
    const double smallest = std::min({gap[0], gap[1], gap[2], gap[3]});
    return std::isinf(smallest) ? 0.0 : smallest;
}

} // namespace

namespace {

double value_step_below(const double *samples, int count, double largest)
{
    const double finest = largest * 1e-12;
    double step = 1.0;
    for (int digits = 0; digits <= 12; ++digits, step /= 10) {
        if (step < finest)
            break;
        if (all_whole(samples, count, std::pow(10.0, digits)))
            return step;
    }
    return std::max(finest, std::numeric_limits<double>::min());
}

} // namespace

double value_step(const double *samples, int count)
{
    return value_step_below(samples, count, count < 1 ? 0.0 : extremes_of(samples, count).largest);
}

double resolution_step(const double *samples, int count)
{
    if (count < resolution_levels)
        return value_step(samples, count);
    const sample_extremes e = extremes_of(samples, count);
    const double written = value_step_below(samples, count, e.largest);
    // The smallest change between neighbouring samples: a smooth record on a
    // grid moves by a single step (or a few) somewhere, near its turns.
    const double low = e.low, high = e.high, gap = smallest_change(samples, count);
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
        if (all_on_grid(samples, count, low, step, tolerance))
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

// The estimate from the period found in the deviations d (count ≥ 4): 0
// when they do not repeat, NaN when they do not vary. bins, when it reaches
// far enough, is the transform of d that the check of the stated count
// needs; else that transform is taken here.
double periods_from(const std::vector<double> &d, int count, int stated, double period,
                    const std::vector<complex_value> &bins);

// The period the record repeats with, on every lag or on block sums.
double period_of(const record_sums &s, int count)
{
    const int block = scan_block(count, s.squares, s.changes);
    return block == 1 ? repeat_period(s.d.data(), count, autocorrelation(s.d.data(), count))
                      : thinned_repeat_period(s.d.data(), count, block);
}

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
    const record_sums s = sums_of(samples, count);
    return periods_from(s.d, count, stated, period_of(s, count), {});
}

record_measures measure_record(const double *samples, int count, int highest, int periods)
{
    record_measures r;
    const harmonic_orders orders = orders_of(count, highest, periods);
    if (count < 4) {
        r.figures = measure_samples(samples, count);
        r.levels = measure_harmonics(samples, count, highest, periods);
        r.periods_estimate = nan;
        return r;
    }
    // One set of deviations for every figure. Where the period is sought on
    // every lag, the padded transform of that autocorrelation also yields
    // the harmonics' bins when the count is a power of two.
    const record_sums s = sums_of(samples, count);
    r.figures = figures_from(s, count);
    const std::vector<double> &d = s.d;
    std::vector<complex_value> bins;
    const int wanted = orders.computed >= 1 ? orders.computed * periods : -1;
    const int block = scan_block(count, s.squares, s.changes);
    const double period = block == 1
        ? repeat_period(d.data(), count, autocorrelation(d.data(), count, wanted, bins))
        : thinned_repeat_period(d.data(), count, block);
    if (wanted >= 0 && bins.empty())
        bins = real_dft_bins(d.data(), count, wanted);
    r.levels = orders.computed >= 1 ? levels_from_bins(samples, count, orders, periods, s.scale, bins)
                                    : no_levels(count, periods);
    r.periods_estimate = periods_from(d, count, periods, period, bins);
    return r;
}

namespace {

double periods_from(const std::vector<double> &d, int count, int stated, double period,
                    const std::vector<complex_value> &known_bins)
{
    if (!(period >= 0))
        return nan;
    if (period == 0)
        return 1.0;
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
