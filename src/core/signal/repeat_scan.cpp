#include "core/signal/repeat_scan.h"

#include "core/signal/real_transform.h"
#include "core/signal/vector_state.h"
#include "core/signal/waveform_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace tonara {

namespace {

// A thinned scan keeps at least this many block sums, and sums at most
// this many samples in one.
constexpr int least_blocks = 2048;
constexpr int largest_block = 16;
// Blocks of D samples keep a record's shape while its RMS frequency f (in
// cycles per sample) stays below 1/16 of a block's: the energy of the
// changes between samples over the record's own is about (2πf)², so
// D²·that at most (2π/16)².
constexpr double smooth_enough = 0.154;

// The autocorrelation at a lag read from its table.
struct correlation_table
{
    const std::vector<double> &values;
    double operator()(int lag) const { return values[std::size_t(lag)]; }
};

TONARA_WIDE_VECTORS double dot(const double *a, const double *b, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

// The autocorrelation at a lag summed directly, once per lag: the climb
// asks for a lag and its neighbours again.
struct correlation_sums
{
    const double *values;
    int count;
    mutable std::map<int, double> known;
    double operator()(int lag) const
    {
        const auto found = known.find(lag);
        if (found != known.end())
            return found->second;
        return known[lag] = dot(values, values + lag, count - lag);
    }
};

// How well a record matches itself shifted by a lag: the correlation of the
// overlapping parts over the root of their energies.
template <class Correlation>
class lag_matches
{
public:
    lag_matches(const double *values, int count, Correlation correlation)
        : prefix_(std::size_t(count) + 1, 0.0), count_(count), correlation_(std::move(correlation))
    {
        for (int i = 0; i < count; ++i)
            prefix_[std::size_t(i) + 1] = prefix_[std::size_t(i)] + values[i] * values[i];
    }

    double total() const { return prefix_.back(); }

    double operator()(int lag) const
    {
        const double head = prefix_[std::size_t(count_ - lag)];
        const double tail = total() - prefix_[std::size_t(lag)];
        return head > 0 && tail > 0 ? correlation_(lag) / std::sqrt(head * tail) : 0.0;
    }

    // Whether the match at lag is at least threshold (> 0). The scan asks it
    // of most lags, so squares decide it without a root unless they are too
    // close to call.
    bool at_least(int lag, double threshold) const
    {
        const double head = prefix_[std::size_t(count_ - lag)];
        const double tail = total() - prefix_[std::size_t(lag)];
        const double r = correlation_(lag);
        const double energy = head * tail;
        if (r > 0 && energy > 1e-200 && energy < 1e200) {
            const double squared = r * r, bound = threshold * threshold * energy;
            if (squared < bound * (1 - 1e-9))
                return false;
            if (squared > bound * (1 + 1e-9))
                return true;
        }
        return (*this)(lag) >= threshold;
    }

private:
    std::vector<double> prefix_;
    int count_;
    Correlation correlation_;
};

// The last lag a scan may take: a match over a handful of samples says
// nothing, so at least a quarter of the record, and 8 samples, overlap.
int last_lag(int count) { return count - std::max(count / 4, 8); }

// Leave the peak at lag 0 first (down to a clearly weaker match, so that
// noise on its flank does not count as a new peak), then take the first lag
// that matches and climb to the top of its peak. 0 when no lag matches.
template <class Matches>
int first_repeat(const Matches &match, int last)
{
    int lag = 1;
    while (lag <= last && match.at_least(lag, periods_leave))
        ++lag;
    while (lag <= last && !match.at_least(lag, periods_match))
        ++lag;
    if (lag > last || lag < 1)
        return 0;
    int top = lag;
    while (lag < last && match(lag + 1) >= periods_match) {
        ++lag;
        if (match(lag) > match(top))
            top = lag;
    }
    return top;
}

// Where between samples the peak at lag lies: a parabola through it and
// its neighbours.
template <class Matches>
double offset_of_top(const Matches &match, int lag, int last)
{
    const double left = match(lag - 1), top = match(lag), right = match(lag + 1);
    const double bend = left - 2 * top + right;
    return lag < last && bend < 0 ? std::clamp(0.5 * (left - right) / bend, -0.5, 0.5) : 0.0;
}

} // namespace

int scan_block(int count, double energy, double changes)
{
    if (count < 2 * least_blocks || !(energy > 0) || !std::isfinite(changes))
        return 1;
    const double speed = changes / energy;
    int block = 1;
    while (block < largest_block && count / (2 * block) >= least_blocks
           && speed * (2 * block) * (2 * block) <= smooth_enough)
        block *= 2;
    return block;
}

double repeat_period(const double *d, int count, const std::vector<double> &correlation)
{
    const lag_matches<correlation_table> match(d, count, correlation_table{correlation});
    if (!(match.total() > 0))
        return std::numeric_limits<double>::quiet_NaN();
    const int last = last_lag(count);
    const int top = first_repeat(match, last);
    return top > 0 ? top + offset_of_top(match, top, last) : 0.0;
}

double thinned_repeat_period(const double *d, int count, int block)
{
    const int blocks = count / block;
    std::vector<double> sums(static_cast<std::size_t>(blocks));
    for (int j = 0; j < blocks; ++j) {
        double sum = 0.0;
        for (int t = 0; t < block; ++t)
            sum += d[j * block + t];
        sums[std::size_t(j)] = sum;
    }
    const std::vector<double> coarse_correlation = autocorrelation(sums.data(), blocks);
    const lag_matches<correlation_table> coarse(sums.data(), blocks, correlation_table{coarse_correlation});
    if (!(coarse.total() > 0))
        return std::numeric_limits<double>::quiet_NaN();
    const int last = last_lag(count);
    const int coarse_last = last / block;
    const int coarse_top = first_repeat(coarse, coarse_last);
    if (coarse_top == 0)
        return 0.0;

    // The blocks' peak lies within a block of the samples' own: climb from
    // there on the samples' matches to the top.
    const double guess = block * (coarse_top + offset_of_top(coarse, coarse_top, coarse_last));
    int lag = std::clamp(int(std::lround(guess)), 1, last);
    const lag_matches<correlation_sums> match(d, count, correlation_sums{d, count, {}});
    for (;;) {
        const double here = match(lag);
        if (lag > 1 && match(lag - 1) > here)
            --lag;
        else if (lag < last && match(lag + 1) > here)
            ++lag;
        else
            break;
    }
    return lag + offset_of_top(match, lag, last);
}

} // namespace tonara
