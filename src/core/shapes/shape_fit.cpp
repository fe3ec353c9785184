/*
 * Turns one period into a harmonic table and measures how close that table comes. fit_period
 * checks and resamples the samples, tries to recover the exact table when they look like a
 * synthesised period, and otherwise goes on to fit_series. There rows_of_series derives the rows
 * from the complex series, and measure then fills in the waveforms and figures, for which it needs
 * the rows and the rotation already set. Everything past the resampling works on exactly
 * sample_count samples, and a refused fit carries its reason in problem.
 */
#include "core/shapes/shape_fit.h"

#include "core/harmonics/harmonic_rules.h"
#include "core/signal/harmonic_analysis.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace tonara {

namespace {

constexpr int transform_bits = 15; // sample_count = 2^15
static_assert(1 << transform_bits == sample_count, "one transform covers one period");

constexpr double pi = 3.14159265358979323846;
constexpr double left_out_below = 0.05;     // per cent: a row rounds to nothing
constexpr double smallest_fundamental = 1e-3; // of the largest harmonic

// z[j] = Σ_k spectrum[k]·e^{+2πikj/N}, by the forward transform of the conjugate.
std::vector<complex_value> inverse_transform(std::vector<complex_value> spectrum)
{
    for (complex_value &value : spectrum)
        value = std::conj(value);
    std::vector<complex_value> out(sample_count);
    fft(spectrum.data(), out.data(), transform_bits);
    for (complex_value &value : out)
        value = std::conj(value);
    return out;
}

// Reads sample_count values whatever the caller has, so a period of another length must be
// resampled first.
std::vector<complex_value> forward_transform(const double *samples)
{
    std::vector<complex_value> in(samples, samples + sample_count);
    std::vector<complex_value> out(sample_count);
    fft(in.data(), out.data(), transform_bits);
    return out;
}

// Dividing by highest + 1 keeps the factor of the highest order above zero. With highest at 99,
// order 50 gives x = π/2 and a factor of about 0.637. Order 0 would divide zero by zero, so
// callers start at 1.
double lanczos_factor(int order, const fit_options &options)
{
    if (!options.sigma)
        return 1.0;
    const double x = pi * order / (options.highest + 1);
    return std::sin(x) / x;
}

int whole_degrees(double radians)
{
    // The remainder is taken after rounding, so 359.6 becomes 360 and then 0; -90 becomes 270. The
    // result is always 0..359.
    const int degrees = int(std::lround(radians * 180.0 / pi)) % 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

// The series' orders 1..99 as one period, unscaled and without its mean.
std::vector<double> band_limited_sum(const harmonic_series &series)
{
    // Only bins 1..99 are filled and their mirror bins stay zero. The sum is therefore complex,
    // and its imaginary part alone is the sine series.
    std::vector<complex_value> spectrum(sample_count);
    for (int k = 1; k < series_length; ++k)
        spectrum[k] = series[k];
    const std::vector<complex_value> sum = inverse_transform(std::move(spectrum));
    std::vector<double> wave(sample_count);
    for (int j = 0; j < sample_count; ++j)
        wave[j] = sum[j].imag(); // a·sin(kθ + φ) = Im(a·e^{iφ}·e^{ikθ})
    return wave;
}

// Normalised: the best a band limit allows.
std::vector<double> band_limited_wave(const harmonic_series &series)
{
    std::vector<double> wave = band_limited_sum(series);
    normalize_data(wave.data(), sample_count);
    return wave;
}

// The rows' waveform through one inverse transform, normalised: the terms of
// the synthesis without their constant lifts, which normalisation removes.
std::vector<double> previewed_wave(const std::vector<harmonic_value> &rows)
{
    std::vector<complex_value> spectrum(sample_count);
    // The fundamental is never a row of the table, so it is put in here at full scale and phase 0,
    // the reference for each row's proportion and phase.
    spectrum[1] = full_scale;
    for (const harmonic_value &row : rows) {
        const double phase = row.phase / 360.0 * 2.0 * written_pi;
        // Added rather than assigned, so rows of the same order sum up. The order is used as an
        // index unchecked and must lie within the spectrum.
        spectrum[row.order] += full_scale * row.proportion / 100.0 * std::polar(1.0, phase);
    }
    const std::vector<complex_value> sum = inverse_transform(std::move(spectrum));
    std::vector<double> wave(sample_count);
    for (int j = 0; j < sample_count; ++j)
        wave[j] = sum[j].imag();
    normalize_data(wave.data(), sample_count);
    return wave;
}

// RMS and largest difference of b against a shifted by s.
void compare_at(const double *a, const double *b, int s, double *rms, double *largest)
{
    double squares = 0.0, most = 0.0;
    for (int j = 0; j < sample_count; ++j) {
        const double difference = std::abs(a[(j + s) % sample_count] - b[j]);
        squares += difference * difference;
        most = std::max(most, difference);
    }
    *rms = std::sqrt(squares / sample_count);
    *largest = most;
}

// The best shift of a within a few samples of centre; returns it.
int compare_near(const double *a, const double *b, int centre, double *rms, double *largest)
{
    constexpr int reach = 4; // samples each way
    int best = centre;
    compare_at(a, b, centre, rms, largest);
    for (int d = -reach; d <= reach; ++d) {
        // Adding sample_count keeps the index from going negative: centre 0 with d = -4 gives
        // 32764.
        const int s = (centre + d + sample_count) % sample_count;
        double r = 0.0, l = 0.0;
        compare_at(a, b, s, &r, &l);
        // Strictly less, so on a tie the centre, measured first, is kept.
        if (r < *rms) {
            best = s;
            *rms = r;
            *largest = l;
        }
    }
    return best;
}

// A written period is in device units already (its smallest sample need not
// be 0, as the synthesis' normalisation shows); anything else is normalised.
void measure(shape_table &fit, const harmonic_series &series, const double *target,
             bool preview, bool device_units = false)
{
    if (preview) {
        fit.wave = previewed_wave(fit.rows);
    } else {
        fit.wave.assign(sample_count, 0.0);
        synthesize_once(fit.rows, fit.wave.data());
    }

    // A copy, because normalisation works in place and the caller's target must stay as it is.
    std::vector<double> normalised(target, target + sample_count);
    if (!device_units)
        normalize_data(normalised.data(), sample_count);
    // The table's waveform is the target delayed by the rotation, and the
    // band-limited series is the target's own: each best shift lies within
    // a few samples of where it must be (phases are whole degrees).
    const int delay = int(std::lround(fit.rotation_samples)) % sample_count;
    // compare_at reads the target at j + s, so a delay becomes a shift of sample_count - delay. A
    // rotation of 90 degrees is a delay of 8192 and a centre of 24576. A recovered table has no
    // rotation, and its centre is 0.
    const int shift = compare_near(normalised.data(), fit.wave.data(), (sample_count - delay) % sample_count,
                                   &fit.figures.table_rms, &fit.figures.table_largest);
    fit.target.resize(sample_count);
    for (int j = 0; j < sample_count; ++j)
        fit.target[j] = normalised[(j + shift) % sample_count];

    const std::vector<double> band = band_limited_wave(series);
    // The series was taken from this very target, so no delay lies between them and the search
    // starts at 0.
    compare_near(normalised.data(), band.data(), 0, &fit.figures.band_rms, &fit.figures.band_largest);
}

// Whole numbers 0..16383 within truncation of their orders 1..99: worth
// table recovery, which takes seconds to refuse anything else.
bool is_written_period(const double *samples, int count, const harmonic_series &series)
{
    if (count != sample_count)
        return false;
    double mean = 0.0;
    for (int i = 0; i < count; ++i) {
        if (samples[i] < 0.0 || samples[i] > full_scale || samples[i] != std::floor(samples[i]))
            return false;
        mean += samples[i] / count;
    }
    // The sum without normalisation is needed here: it is in the samples' own units and lacks only
    // their mean, which is added back below.
    const std::vector<double> band = band_limited_sum(series);
    for (int i = 0; i < count; ++i) {
        if (std::abs(band[i] + mean - samples[i]) > 2.0)
            return false;
    }
    return true;
}

std::vector<double> resampled(const double *samples, int count)
{
    if (count == sample_count)
        return std::vector<double>(samples, samples + count);
    std::vector<double> out(sample_count);
    for (int i = 0; i < sample_count; ++i) {
        // The conversion to double comes before the product, which could overflow an int for a
        // long period.
        const double position = double(i) * count / sample_count;
        const int j = int(position);
        const double fraction = position - j;
        // The index wraps because the period repeats: with 4 samples, the last outputs blend
        // samples[3] with samples[0].
        out[i] = samples[j] + fraction * (samples[(j + 1) % count] - samples[j]);
    }
    return out;
}

} // namespace

harmonic_series series_of_period(const double *samples)
{
    const std::vector<complex_value> spectrum = forward_transform(samples);
    harmonic_series series(series_length);
    // A term a·sin(kθ + φ) leaves N·a·e^{iφ}/(2i) in bin k, and multiplying by 2i/N gives back
    // a·e^{iφ}. A plain sine of amplitude 3 thus gives series[1] = 3.
    for (int k = 1; k < series_length; ++k)
        series[k] = complex_value(0.0, 2.0) * spectrum[k] / double(sample_count);
    return series;
}

shape_table rows_of_series(const harmonic_series &series, const fit_options &options)
{
    Q_ASSERT(int(series.size()) == series_length);
    Q_ASSERT(options.highest >= lowest_order && options.highest <= highest_order);
    shape_table fit;
    double largest = 0.0;
    for (int k = 1; k <= options.highest; ++k)
        largest = std::max(largest, std::abs(series[k]) * lanczos_factor(k, options));
    const double fundamental = std::abs(series[1]) * lanczos_factor(1, options);
    // The first test covers an all-zero series, which the second would let through and which would
    // then divide by zero. With a largest harmonic of 1000, a fundamental of 0.5 is below the
    // limit of 1 and is refused with a share of 0.0005.
    if (!(largest > 0.0) || fundamental < smallest_fundamental * largest) {
        fit.problem = fit_problem::tiny_fundamental;
        fit.fundamental_share = largest > 0.0 ? fundamental / largest : 0.0;
        return fit;
    }

    // Delaying the period by the fundamental's phase puts that phase at 0;
    // harmonic k's phase then moves by k times as much.
    const double delay = std::arg(series[1]);
    // arg() gives -180..180 degrees, and adding 360 before fmod brings that to 0..360: -90 becomes
    // 270, which is 24576 samples.
    fit.rotation_degrees = std::fmod(delay * 180.0 / pi + 360.0, 360.0);
    fit.rotation_samples = fit.rotation_degrees / 360.0 * sample_count;
    for (int k = lowest_order; k <= options.highest; ++k) {
        const double share =
            100.0 * std::abs(series[k]) * lanczos_factor(k, options) / fundamental;
        if (share < left_out_below)
            continue;
        // Three decimals are kept, so a third harmonic at one third of the fundamental gives
        // 33.333. Rounding comes before the limits below, so that they test the value the row will
        // hold.
        double proportion = std::round(share * 1000.0) / 1000.0;
        if (proportion < min_proportion)
            proportion = min_proportion;
        if (proportion > max_proportion) {
            proportion = max_proportion;
            fit.clamped.push_back(k);
        }
        // Using the delay before its wrap to 0..360 changes nothing, as whole turns times a whole
        // k vanish in whole_degrees. With the fundamental at 30 degrees, a third harmonic at 100
        // gets 100 - 90 = 10.
        fit.rows.push_back({k, proportion, whole_degrees(std::arg(series[k]) - k * delay)});
    }
    return fit;
}

shape_table fit_series(const harmonic_series &series, const double *target,
                       const fit_options &options)
{
    shape_table fit = rows_of_series(series, options);
    // A refused fit is not measured: its waveforms stay empty and its figures stay 0.
    if (fit.ok())
        measure(fit, series, target, options.preview);
    return fit;
}

shape_table fit_period(const double *samples, int count, const fit_options &options)
{
    shape_table fit;
    if (count < 2) {
        fit.problem = fit_problem::too_few_samples;
        return fit;
    }
    // Must come before the search for the extremes, whose comparisons mean nothing once a NaN is
    // among the samples.
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i])) {
            fit.problem = fit_problem::not_finite;
            fit.problem_sample = i;
            return fit;
        }
    }
    const auto [low, high] = std::minmax_element(samples, samples + count);
    if (*low == *high) {
        fit.problem = fit_problem::constant;
        return fit;
    }

    const std::vector<double> period = resampled(samples, count);
    const harmonic_series series = series_of_period(period.data());
    // recover_table takes no options, so a lower highest order, sigma or preview would be silently
    // ignored if recovery ran with them.
    const bool plain = options.highest == highest_order && !options.sigma && !options.preview;
    // The original count is passed, not the resampled length, so an interpolated period is turned
    // down at once. If recovery then finds no table, the ordinary fit below still runs.
    if (plain && is_written_period(period.data(), count, series)) {
        const recovered_table recovered = recover_table(period.data(), count);
        if (recovered.found) {
            fit.rows = recovered.rows;
            fit.recovered = true;
            measure(fit, series, period.data(), options.preview, true);
            return fit;
        }
    }
    return fit_series(series, period.data(), options);
}

QString problem_text(const shape_table &fit, bool english)
{
    switch (fit.problem) {
    case fit_problem::none:
        return QString();
    case fit_problem::too_few_samples:
        return english ? QStringLiteral("a period needs at least two samples")
                       : QStringLiteral("一个周期至少需要两个采样点");
    case fit_problem::not_finite:
        return (english ? QStringLiteral("sample %1 is not a finite number")
                        : QStringLiteral("第 %1 个采样点不是有限数值"))
            .arg(fit.problem_sample);
    case fit_problem::constant:
        return english ? QStringLiteral("the period is constant: it has no fundamental")
                       : QStringLiteral("该周期为常数：没有基波");
    case fit_problem::tiny_fundamental:
        return (english ? QStringLiteral("the fundamental is zero or too small (%1 % of the largest "
                                         "harmonic): every proportion is a share of it")
                        : QStringLiteral("基波为零或过小（为最大谐波的 %1 %）：谐波比例都以基波为准"))
            .arg(QString::number(100.0 * fit.fundamental_share, 'g', 3));
    }
    return QString();
}

QString table_text(const std::vector<harmonic_value> &rows)
{
    QString text;
    // Each line ends with a newline, the last one included; no rows give an empty text.
    for (const harmonic_value &row : rows)
        text += QStringLiteral("%1:%2:%3\n").arg(row.order).arg(proportion_text(row.proportion)).arg(row.phase);
    return text;
}

void compare_at_best_shift(const double *a, const double *b, double *rms, double *largest, int *shift)
{
    // Σ_j a[j + s]·b[j] for every s at once; the largest gives the least RMS,
    // since shifting changes neither sum of squares.
    const std::vector<complex_value> ta = forward_transform(a);
    const std::vector<complex_value> tb = forward_transform(b);
    std::vector<complex_value> product(sample_count);
    for (int k = 0; k < sample_count; ++k)
        product[k] = ta[k] * std::conj(tb[k]);
    // The transforms leave a common factor on each value, which does not matter because the values
    // are only compared with one another.
    const std::vector<complex_value> correlation = inverse_transform(std::move(product));
    int best = 0;
    for (int s = 1; s < sample_count; ++s) {
        // Strictly greater, so among equal peaks the smallest shift wins.
        if (correlation[s].real() > correlation[best].real())
            best = s;
    }

    // The figures are computed afresh from the samples at that shift, not derived from the
    // correlation.
    compare_at(a, b, best, rms, largest);
    if (shift)
        *shift = best;
}

} // namespace tonara
