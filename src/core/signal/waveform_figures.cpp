#include "core/signal/waveform_figures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace tonara {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double two_pi = 6.283185307179586;

// A power of two near the largest magnitude: dividing by it is exact and
// brings every finite sample to at most 2 in magnitude, so neither sums nor
// squares can overflow.
double scale_of(const double *samples, int count)
{
    double largest = 0.0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, std::abs(samples[i]));
    if (!(largest > 0) || !std::isfinite(largest))
        return 1.0;
    return std::ldexp(1.0, std::ilogb(largest));
}

// The samples divided by scale, less their mean; the mean (in scaled units) too.
std::vector<double> deviations(const double *samples, int count, double scale, double &mean)
{
    std::vector<double> d(static_cast<std::size_t>(count));
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        d[std::size_t(i)] = samples[i] / scale;
        sum += d[std::size_t(i)];
    }
    mean = sum / count;
    for (double &v : d)
        v -= mean;
    return d;
}

// In-place iterative radix-2 transform of a power-of-two count; inverse
// without the 1/n factor.
void transform(std::vector<std::complex<double>> &a, bool inverse)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = (inverse ? two_pi : -two_pi) / double(len);
        for (std::size_t start = 0; start < n; start += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, angle * double(k));
                const std::complex<double> u = a[start + k];
                const std::complex<double> v = a[start + k + len / 2] * w;
                a[start + k] = u + v;
                a[start + k + len / 2] = u - v;
            }
        }
    }
}

// |X| of one bin of the deviations, the angle kept exact modulo the count.
double bin_magnitude(const std::vector<double> &d, long long bin)
{
    const long long count = static_cast<long long>(d.size());
    std::complex<double> sum;
    long long at = 0;
    for (long long i = 0; i < count; ++i) {
        sum += d[std::size_t(i)] * std::polar(1.0, -two_pi * double(at) / double(count));
        at += bin;
        if (at >= count)
            at -= count;
    }
    return std::abs(sum);
}

} // namespace

sample_figures measure_samples(const double *samples, int count)
{
    if (count < 1)
        return {nan, nan, nan, nan, nan};
    sample_figures f;
    f.minimum = *std::min_element(samples, samples + count);
    f.maximum = *std::max_element(samples, samples + count);
    const double scale = scale_of(samples, count);
    double mean = 0.0;
    const std::vector<double> d = deviations(samples, count, scale, mean);
    double squares = 0.0;
    for (double v : d)
        squares += v * v;
    const double rms = std::sqrt(squares / count);
    f.mean = mean * scale;
    f.rms = rms * scale;
    const double peak = std::max(f.maximum / scale - mean, mean - f.minimum / scale);
    f.crest_factor = rms > 0 ? peak / rms : nan;
    return f;
}

double value_step(const double *samples, int count)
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

int reported_harmonics(int count, int wanted, int periods)
{
    if (periods < 1)
        return 0;
    return std::max(0, std::min(wanted, count / (2 * periods)));
}

harmonic_levels measure_harmonics(const double *samples, int count, int highest, int periods)
{
    harmonic_levels levels;
    levels.thd = nan;
    levels.noise_floor_db = nan;
    highest = reported_harmonics(count, highest, periods);
    levels.thd_highest = reported_harmonics(count, max_thd_harmonic, periods);
    const int computed = std::max(highest, levels.thd_highest);
    if (computed < 1)
        return levels;

    // The mean goes first, so a large DC part costs no precision in the sums.
    const double scale = scale_of(samples, count);
    double mean = 0.0;
    const std::vector<double> d = deviations(samples, count, scale, mean);
    std::vector<std::complex<double>> turn(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j)
        turn[std::size_t(j)] = std::polar(1.0, -two_pi * j / count);

    std::vector<double> scaled(static_cast<std::size_t>(computed));
    for (int k = 1; k <= computed; ++k) {
        const long long bin = static_cast<long long>(k) * periods;
        std::complex<double> sum;
        long long at = 0; // bin·i modulo count, kept exact
        for (int i = 0; i < count; ++i) {
            sum += d[std::size_t(i)] * turn[std::size_t(at)];
            at += bin;
            if (at >= count)
                at -= count;
        }
        scaled[std::size_t(k - 1)] = 2 * bin == count ? std::abs(sum) / 2 : std::abs(sum);
    }

    levels.step = value_step(samples, count);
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
    if (fundamental > 0) {
        levels.noise_floor_db = 20 * std::log10(floor / fundamental);
        if (levels.thd_highest >= 2) {
            double others = 0.0;
            bool any = false;
            for (int k = 2; k <= levels.thd_highest; ++k) {
                const double m = scaled[std::size_t(k - 1)];
                if (m > floor) {
                    others += (m / fundamental) * (m / fundamental);
                    any = true;
                }
            }
            levels.thd_below_noise = !any;
            levels.thd = any ? std::sqrt(others) : nan;
        }
    }
    return levels;
}

double estimate_periods(const double *samples, int count, int stated)
{
    if (count < 4)
        return nan;
    const double scale = scale_of(samples, count);
    double mean = 0.0;
    const std::vector<double> d = deviations(samples, count, scale, mean);

    // Linear autocorrelation through a transform of twice the length, so
    // that the record is not taken as circular.
    std::size_t size = 1;
    while (size < 2 * std::size_t(count))
        size <<= 1;
    std::vector<std::complex<double>> a(size);
    for (int i = 0; i < count; ++i)
        a[std::size_t(i)] = d[std::size_t(i)];
    transform(a, false);
    for (auto &v : a)
        v = std::norm(v);
    transform(a, true);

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
        const double r = a[std::size_t(lag)].real() / double(size);
        return head > 0 && tail > 0 ? r / std::sqrt(head * tail) : 0.0;
    };

    // Leave the peak at lag 0 first (down to a clearly weaker match, so that
    // noise on its flank does not count as a new peak), then take the first
    // lag that matches and climb to the top of its peak. A match over a
    // handful of samples says nothing: at least a quarter of the record, and
    // at least 8 samples, must overlap.
    const int last = count - std::max(count / 4, 8);
    int lag = 1;
    while (lag <= last && match(lag) >= periods_leave)
        ++lag;
    while (lag <= last && match(lag) < periods_match)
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
        double turns = 0.0, largest = 0.0;
        for (int k = 1; k <= max_thd_harmonic && 2LL * k * stated <= count; ++k) {
            const double m = bin_magnitude(d, static_cast<long long>(k) * stated);
            if (k == 1)
                turns = m;
            largest = std::max(largest, m);
        }
        if (turns >= fundamental_weight * largest)
            return stated;
    }
    return estimate;
}

bool periods_agree(double estimate, int stated)
{
    return std::isfinite(estimate) && std::abs(estimate - stated) <= periods_tolerance * stated;
}

} // namespace tonara
