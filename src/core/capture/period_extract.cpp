#include "core/capture/period_extract.h"

#include "core/common/device.h"
#include "core/files/csv_format.h"
#include "core/signal/waveform_figures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <memory>

namespace tonara {

namespace {

using complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// In-place radix-2 transforms of one power-of-two size (the record's
// correlation and the chirp transforms need up to 2^17 points).
class radix2
{
public:
    explicit radix2(std::size_t n) : n_(n), stages_(n > 1 ? n - 1 : 0), reversed_(n)
    {
        if (n > 1) {
            const std::size_t top = n / 2;
            complex *last = stages_.data() + (top - 1);
            for (std::size_t k = 0; k < top; ++k)
                last[k] = std::polar(1.0, -pi * double(k) / double(top));
            for (std::size_t half = 1; half < top; half <<= 1)
                for (std::size_t k = 0; k < half; ++k)
                    stages_[half - 1 + k] = last[k * (top / half)];
        }
        for (std::size_t i = 1, j = 0; i < n; ++i) {
            std::size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            reversed_[i] = j;
        }
    }

    std::size_t size() const { return n_; }

    void run(std::vector<complex> &a, bool inverse) const
    {
        for (std::size_t i = 1; i < n_; ++i)
            if (i < reversed_[i])
                std::swap(a[i], a[reversed_[i]]);
        // Real arithmetic (the complex product's checks for infinities cost
        // more than the butterfly), each stage's turns side by side.
        double *d = reinterpret_cast<double *>(a.data());
        const double sign = inverse ? -1.0 : 1.0;
        for (std::size_t len = 2; len <= n_; len <<= 1) {
            const std::size_t half = len / 2;
            const complex *turns = stages_.data() + (half - 1);
            for (std::size_t start = 0; start < n_; start += len) {
                double *u = d + 2 * start, *v = d + 2 * (start + half);
                for (std::size_t k = 0; k < half; ++k, u += 2, v += 2) {
                    const double tr = turns[k].real(), ti = sign * turns[k].imag();
                    const double vr = v[0] * tr - v[1] * ti, vi = v[0] * ti + v[1] * tr;
                    v[0] = u[0] - vr;
                    v[1] = u[1] - vi;
                    u[0] += vr;
                    u[1] += vi;
                }
            }
        }
    }

private:
    std::size_t n_;
    std::vector<complex> stages_; // stage of half-length h: e^{-iπk/h} from h - 1 on
    std::vector<std::size_t> reversed_;
};

// Each size's tables are made once a thread.
const radix2 &radix2_of(std::size_t n)
{
    thread_local std::map<std::size_t, std::unique_ptr<radix2>> made;
    std::unique_ptr<radix2> &plan = made[n];
    if (!plan)
        plan = std::make_unique<radix2>(n);
    return *plan;
}

void transform(std::vector<complex> &a, bool inverse)
{
    radix2_of(a.size()).run(a, inverse);
}

std::size_t power_of_two_from(std::size_t n)
{
    std::size_t size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

// The record against itself `lag` samples later, normalised by the energies
// of the two overlapping parts (1 for a perfect repeat), for every lag.
class self_match
{
public:
    explicit self_match(const std::vector<double> &d) : count_(int(d.size()))
    {
        std::vector<complex> a(power_of_two_from(2 * d.size()));
        std::copy(d.begin(), d.end(), a.begin());
        transform(a, false);
        for (complex &v : a)
            v = std::norm(v);
        transform(a, true);
        sums_.resize(d.size());
        for (std::size_t i = 0; i < d.size(); ++i)
            sums_[i] = a[i].real() / double(a.size());
        prefix_.assign(d.size() + 1, 0.0);
        for (std::size_t i = 0; i < d.size(); ++i)
            prefix_[i + 1] = prefix_[i] + d[i] * d[i];
    }

    double operator()(int lag) const
    {
        if (lag < 0 || lag >= count_)
            return -1.0;
        const double head = prefix_[std::size_t(count_ - lag)];
        const double tail = prefix_[std::size_t(count_)] - prefix_[std::size_t(lag)];
        return head > 0 && tail > 0 ? sums_[std::size_t(lag)] / std::sqrt(head * tail) : 0.0;
    }

private:
    int count_;
    std::vector<double> sums_;
    std::vector<double> prefix_;
};

// The match between whole lags, band-limited: a Lanczos-windowed sinc over
// the 16 lags on each side.
double match_between(const self_match &match, double lag)
{
    constexpr int side = 16;
    const int base = int(std::floor(lag));
    double sum = 0.0;
    for (int j = base - side + 1; j <= base + side; ++j) {
        const double x = lag - j;
        double weight = 1.0;
        if (x != 0.0) {
            const double px = pi * x;
            weight = side * std::sin(px) * std::sin(px / side) / (px * px);
        }
        sum += weight * match(j);
    }
    return sum;
}

// The top of the match's peak near `near` (within `reach` lags), between
// samples; NaN when the peak lies outside the lags the record has.
double peak_near(const self_match &match, double near, double period, int reach, int count, double *height)
{
    const int centre = int(std::lround(near));
    int best = -1;
    for (int lag = std::max(1, centre - reach); lag <= std::min(count - 2, centre + reach); ++lag) {
        if (best < 0 || match(lag) > match(best))
            best = lag;
    }
    if (best < 1)
        return std::nan("");
    *height = match(best);
    // A broad peak (a period of many samples) is a parabola over three lags
    // to rounding; a sharp one is not, and is searched for between them.
    if (period >= 64) {
        const double left = match(best - 1), top = match(best), right = match(best + 1);
        const double bend = left - 2 * top + right;
        return bend < 0 ? best + std::clamp(0.5 * (left - right) / bend, -0.5, 0.5) : best;
    }
    // Golden-section search for the top between the neighbouring lags.
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double low = best - 1.0, high = best + 1.0;
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    double fa = match_between(match, a), fb = match_between(match, b);
    while (high - low > 1e-7) {
        if (fa < fb) {
            low = a;
            a = b;
            fa = fb;
            b = low + ratio * (high - low);
            fb = match_between(match, b);
        } else {
            high = b;
            b = a;
            fb = fa;
            a = high - ratio * (high - low);
            fa = match_between(match, a);
        }
    }
    return 0.5 * (low + high);
}

// The period from a first estimate: the peak of the match one period later,
// then at 2, 4, 8 … periods, each step dividing the error of the last by
// the multiple, up to two thirds of the record's whole periods.
double refine_period(const self_match &match, double period, int count, double reach_share, double *height)
{
    int reach = std::max(3, int(std::ceil(reach_share * period)));
    int multiple = 1;
    for (;;) {
        const double lag = peak_near(match, multiple * period, period, reach, count, height);
        if (!std::isfinite(lag))
            return multiple == 1 ? lag : period;
        period = lag / multiple;
        const int whole = int(std::floor(count / period));
        const int last = std::max(1, 2 * whole / 3);
        if (multiple >= last)
            return period;
        multiple = std::min(2 * multiple, last);
        reach = 3;
    }
}

// e^{iπ n²/T} with n² reduced first, so that large n keep full precision.
complex chirp(long long n, double period)
{
    const double square = double(n * n);
    return std::polar(1.0, pi * std::fmod(square, 2 * period) / period);
}

// Sums at the frequencies k/T of `used` samples, and back, by chirp
// transforms (Bluestein): k·i = (k² + i² − (k − i)²) / 2 turns each into a
// convolution, done by transforms of one power-of-two size.
class chirp_plan
{
public:
    chirp_plan(double period, int used, int highest)
        : used_(used), highest_(highest), fft_(radix2_of(power_of_two_from(std::size_t(used + highest + 1)))),
          size_(fft_.size()), chirps_(std::size_t(std::max(used, highest + 1))), analysis_(size_),
          synthesis_(size_)
    {
        for (std::size_t q = 0; q < chirps_.size(); ++q)
            chirps_[q] = chirp(static_cast<long long>(q), period);
        for (int q = 0; q <= highest; ++q)
            analysis_[std::size_t(q)] = chirps_[std::size_t(q)];
        for (int q = 1; q < used; ++q)
            analysis_[size_ - std::size_t(q)] = chirps_[std::size_t(q)];
        for (int q = 0; q < used; ++q)
            synthesis_[std::size_t(q)] = std::conj(chirps_[std::size_t(q)]);
        for (int q = 1; q <= highest; ++q)
            synthesis_[size_ - std::size_t(q)] = std::conj(chirps_[std::size_t(q)]);
        fft_.run(analysis_, false);
        fft_.run(synthesis_, false);
    }

    // X_k = Σ_i y_i e^{−2πiki/T}, k = 0..highest.
    std::vector<complex> analyse(const std::vector<double> &y) const
    {
        std::vector<complex> a(size_);
        for (int i = 0; i < used_; ++i)
            a[std::size_t(i)] = y[std::size_t(i)] * std::conj(chirps_[std::size_t(i)]);
        convolve(a, analysis_);
        std::vector<complex> out(std::size_t(highest_) + 1);
        for (int k = 0; k <= highest_; ++k)
            out[std::size_t(k)] = std::conj(chirps_[std::size_t(k)]) * a[std::size_t(k)];
        return out;
    }

    // The real series c_0 + 2 Re Σ_{k≥1} c_k e^{2πiki/T} at i = 0..used-1.
    std::vector<double> synthesise(const std::vector<complex> &c) const
    {
        std::vector<complex> a(size_);
        for (int k = 1; k <= highest_; ++k)
            a[std::size_t(k)] = c[std::size_t(k)] * chirps_[std::size_t(k)];
        convolve(a, synthesis_);
        std::vector<double> out(static_cast<std::size_t>(used_));
        for (int i = 0; i < used_; ++i)
            out[std::size_t(i)] = c[0].real() + 2 * (chirps_[std::size_t(i)] * a[std::size_t(i)]).real();
        return out;
    }

private:
    void convolve(std::vector<complex> &a, const std::vector<complex> &kernel) const
    {
        fft_.run(a, false);
        for (std::size_t i = 0; i < size_; ++i)
            a[i] *= kernel[i] / double(size_);
        fft_.run(a, true);
    }

    int used_, highest_;
    const radix2 &fft_;
    std::size_t size_;
    std::vector<complex> chirps_; // e^{iπq²/T}
    std::vector<complex> analysis_, synthesis_;
};

// The series c_0..c_highest of the average of the m whole periods from the
// record's start: the least-squares fit of one period, repeated, to the
// samples of those periods (for a band-limited record, the average itself).
// The sums over a span that is not a whole number of samples are taken by
// the trapezoid rule, closed over the last part-interval by the record's
// periodicity; the little that leaks between orders through that part is
// taken back by fitting the residual again. residual gets the samples minus
// the repeated average.
std::vector<complex> average_series(const double *x, int count, double period, int whole, int highest,
                                    std::vector<double> &residual)
{
    const double span = whole * period;
    int last = int(std::floor(span));
    if (last > count - 1)
        last = count - 1;
    const double rest = span - last;
    const int used = last + 1;
    const chirp_plan plan(period, used, highest);

    std::vector<double> weighted(static_cast<std::size_t>(used));
    residual.assign(x, x + used);
    std::vector<complex> series(std::size_t(highest) + 1);
    // Each pass takes back most of what leaked in the last; few periods leak
    // most and take the most passes.
    for (int pass = 0; pass < 12; ++pass) {
        for (int i = 0; i < used; ++i)
            weighted[std::size_t(i)] = residual[std::size_t(i)] * ((i == 0 || i == last) ? 0.5 + 0.5 * rest : 1.0);
        const std::vector<complex> step = plan.analyse(weighted);
        double moved = 0.0, held = 0.0;
        for (int k = 0; k <= highest; ++k) {
            series[std::size_t(k)] += step[std::size_t(k)] / span;
            moved += std::norm(step[std::size_t(k)] / span);
            held += std::norm(series[std::size_t(k)]);
        }
        const bool settled = moved <= 1e-12 * held; // a millionth of the amplitude
        const std::vector<double> model = plan.synthesise(series);
        for (int i = 0; i < used; ++i)
            residual[std::size_t(i)] = x[i] - model[std::size_t(i)];
        if (settled)
            break;
    }
    return series;
}

std::vector<double> period_of_series(const std::vector<complex> &series)
{
    std::vector<complex> s(sample_count);
    s[0] = series[0];
    for (std::size_t k = 1; k < series.size(); ++k) {
        s[k] = series[k];
        s[sample_count - k] = std::conj(series[k]);
    }
    transform(s, true);
    std::vector<double> out(sample_count);
    for (int i = 0; i < sample_count; ++i)
        out[std::size_t(i)] = s[std::size_t(i)].real();
    return out;
}

} // namespace

extracted_period extract_period(const double *samples, int count, const period_options &options)
{
    extracted_period out;
    if (count < 8) {
        out.problem = period_problem::too_short;
        return out;
    }
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i])) {
            out.problem = period_problem::not_finite;
            out.problem_sample = i;
            return out;
        }
    }
    const auto [low, high] = std::minmax_element(samples, samples + count);
    if (*low == *high) {
        out.problem = period_problem::constant;
        return out;
    }

    double first = 0.0;
    if (options.periods > 0) {
        if (!(options.periods >= least_periods) || count / options.periods < 2) {
            out.problem = period_problem::bad_stated;
            return out;
        }
        first = count / options.periods;
    } else {
        const double estimate = estimate_periods(samples, count, 0);
        if (!std::isfinite(estimate) || estimate <= 1.0) {
            out.problem = period_problem::no_repeat;
            return out;
        }
        first = count / estimate;
    }

    double mean = 0.0;
    for (int i = 0; i < count; ++i)
        mean += samples[i];
    mean /= count;
    std::vector<double> d(samples, samples + count);
    for (double &v : d)
        v -= mean;
    const self_match match(d);
    // A stated count is "about P": its first peak is looked for within 10 %
    // (a half period, the peak it must avoid, lies 50 % away).
    const double period = refine_period(match, first, count, options.periods > 0 ? 0.1 : 0.03, &out.match);
    if (!std::isfinite(period)) {
        out.problem = options.periods > 0 ? period_problem::bad_stated : period_problem::no_repeat;
        return out;
    }
    out.period_samples = period;
    out.periods = count / period;
    if (out.periods < least_periods) {
        out.problem = period_problem::too_few_periods;
        return out;
    }
    if (period < least_samples_per_period) {
        out.problem = period_problem::too_fast;
        return out;
    }
    out.whole_periods = int(std::floor(out.periods + 1e-9));

    const int highest = std::min(int(std::ceil(period / 2)) - 1, sample_count / 2 - 1);
    std::vector<double> residual;
    const std::vector<complex> series =
        average_series(samples, count, out.period_samples, out.whole_periods, highest, residual);
    out.samples = period_of_series(series);

    // How far each sample of the whole periods lies from the average.
    const double mean_level = series[0].real();
    double squares = 0.0, variance = 0.0;
    for (std::size_t i = 0; i < residual.size(); ++i) {
        squares += residual[i] * residual[i];
        variance += (samples[i] - mean_level) * (samples[i] - mean_level);
    }
    const double used = double(residual.size());
    const auto [pl, ph] = std::minmax_element(out.samples.begin(), out.samples.end());
    const double range = *ph - *pl;
    out.spread_percent = range > 0 ? 100.0 * std::sqrt(squares / used) / range : 0.0;
    out.confidence = variance > 0 ? std::clamp(1.0 - squares / variance, 0.0, 1.0) : 0.0;
    if (out.confidence < least_confidence) {
        out.problem = period_problem::unstable;
        return out;
    }
    widen_range(out.samples, out.range_min, out.range_max);
    return out;
}

QString period_problem_text(const extracted_period &period, bool english)
{
    const QString periods = QString::number(period.periods, 'f', 2);
    switch (period.problem) {
    case period_problem::none:
        return QString();
    case period_problem::too_short:
        return english ? QStringLiteral("the record is too short to find a period in")
                       : QStringLiteral("记录太短，无法找出周期");
    case period_problem::not_finite:
        return english ? QStringLiteral("sample %1 is not a finite number").arg(period.problem_sample + 1)
                       : QStringLiteral("第 %1 个采样值不是有限数").arg(period.problem_sample + 1);
    case period_problem::constant:
        return english ? QStringLiteral("the record is constant: it has no period")
                       : QStringLiteral("记录为常数，没有周期");
    case period_problem::no_repeat:
        return english ? QStringLiteral("nothing in the record repeats (noise, or a single event?)")
                       : QStringLiteral("记录中没有重复的部分（噪声或单次事件？）");
    case period_problem::too_few_periods:
        return english ? QStringLiteral("the record holds %1 periods; at least 1.5 are needed").arg(periods)
                       : QStringLiteral("记录只有 %1 个周期，至少需要 1.5 个").arg(periods);
    case period_problem::too_fast:
        return english ? QStringLiteral("a period is only %1 samples long; at least 16 are needed")
                             .arg(QString::number(period.period_samples, 'f', 1))
                       : QStringLiteral("一个周期只有 %1 个采样点，至少需要 16 个")
                             .arg(QString::number(period.period_samples, 'f', 1));
    case period_problem::unstable:
        return english ? QStringLiteral("the periods differ by %1 % RMS of the range: the record does not "
                                        "repeat (a sweep, or a drifting signal?)")
                             .arg(QString::number(period.spread_percent, 'f', 1))
                       : QStringLiteral("各周期之间相差 %1 %（均方根，相对于幅度范围）：记录并不重复（扫频或漂移的信号？）")
                             .arg(QString::number(period.spread_percent, 'f', 1));
    case period_problem::bad_stated:
        return english ? QStringLiteral("the stated count of periods does not fit the record")
                       : QStringLiteral("给定的周期数与记录不符");
    }
    return QString();
}

} // namespace tonara
