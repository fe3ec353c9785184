#include "core/signal/edge_model.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace tonara::analysis {

namespace {

// How many thousandth steps from an edge a kept sample may lie; the margins
// inside the cells the continuous fits aim for (in steps), their rounds and
// damping; the rounds of steps from each start; the walk out of a dead end
// (rounds without a gain, rounds a moved row rests); the common scales tried
// (1 ± a fraction up to scale_reach, in steps of scale_grain).
constexpr double edge_reach = 12;
constexpr double fit_margins[] = {0.5, 1, 2, 0.25, 0};
constexpr int fit_iterations = 30;
constexpr double fit_damping = 1e-6;
constexpr int model_rounds = 200;
constexpr int walk_rounds = 400;
constexpr int tabu_tenure = 12;
constexpr double scale_reach = 8e-5;
constexpr double scale_grain = 5e-7;

void scale_all(std::vector<double> &v, double factor)
{
    for (double &e : v)
        e *= factor;
}

} // namespace

edge_model::edge_model(const double *given, const std::vector<harmonic_value> &rows, const double *wave)
    : rows_(rows), n_(rows.size())
{
    int lowest = 0, highest = 0;
    for (int i = 1; i < sample_count; ++i) {
        if (wave[i] < wave[lowest])
            lowest = i;
        if (wave[i] > wave[highest])
            highest = i;
    }
    auto sum_at = [&](int i) {
        double s = amplitude_of_row(100) * unit_shape(i, 1, 0);
        for (const harmonic_value &row : rows)
            s += amplitude_of_row(row.proportion) * unit_shape(i, row.order, row.phase);
        return s;
    };
    // The synthesis starts its range at 32768, not at a sample: a sum
    // that never comes down to it keeps that as its lower end.
    const double bottom = sum_at(lowest);
    floor_is_fixed_ = bottom >= 32768;
    const double span = sum_at(highest) - std::min(bottom, 32768.0);
    const double k = full_scale / span;
    const double step = amplitude_of_row(0.001);
    // A thousandth moves a sample by at most step·k; further than
    // edge_reach such moves from an edge, no table near this one changes it.
    const double reach = std::min(edge_reach * step * k, 0.5);
    for (int i = 0; i < sample_count; ++i) {
        const double low = cell_low(given[i]);
        const double high = cell_high(given[i]);
        // The extremes are where the normalisation puts them, to within
        // its rounding: only a synthesis tells which side they fall.
        if (i == lowest || i == highest)
            continue;
        if (wave[i] < low + reach || wave[i] >= high - reach) {
            near_.push_back(i);
            low_.push_back(low);
            high_.push_back(high);
            base_.push_back(wave[i]);
        }
    }
    m_ = near_.size();
    g_.resize(n_ * m_);
    for (std::size_t r = 0; r < n_; ++r) {
        const harmonic_value &row = rows[r];
        const double at_low = floor_is_fixed_ ? 0.0 : unit_shape(lowest, row.order, row.phase);
        const double widening = (unit_shape(highest, row.order, row.phase) - at_low) / span;
        for (std::size_t j = 0; j < m_; ++j) {
            const int i = near_[j];
            g_[r * m_ + j] = step * (k * (unit_shape(i, row.order, row.phase) - at_low) - wave[i] * widening);
        }
    }
    step_shift_ = step * k;
    stuck_.outside = std::numeric_limits<double>::infinity();
}

bool edge_model::search(const judge &exact)
{
    // From the rows as they are, from their best common scale, then from
    // continuous fits rounded, each aiming at its own margin inside the
    // cells (the truth lies in every cell, some samples on an edge).
    for (int start = -2; start < int(std::size(fit_margins)); ++start) {
        steps_.assign(n_, 0);
        if (start >= 0) {
            const std::vector<double> fitted = continuous_fit(fit_margins[start] * step_shift_);
            for (std::size_t r = 0; r < n_; ++r)
                steps_[r] = std::clamp(int(std::lround(fitted[r])), lowest_step(r), highest_step(r));
        }
        sum_steps();
        if (start == -1)
            scale_best();
        if (descend(exact))
            return true;
    }
    // The walk goes on from the dead end that fitted best.
    if (stuck_steps_.empty())
        return false;
    steps_ = stuck_steps_;
    sum_steps();
    return walk(exact, measure());
}

std::vector<harmonic_value> edge_model::rows_with(const std::vector<int> &steps) const
{
    std::vector<harmonic_value> rows = rows_;
    for (std::size_t r = 0; r < n_; ++r)
        rows[r].proportion = round_to_thousandths(rows[r].proportion + 0.001 * steps[r]);
    return rows;
}

// Scales every proportion by the factor 1 + e that fits best, e within
// ±scale_reach in steps of scale_grain: noise on the fundamental's bin
// scales all rows alike. Only the rows whose rounding changes from one
// factor to the next are re-added. True when a factor other than 1 fits
// better.
bool edge_model::scale_best()
{
    const std::vector<int> start = steps_;
    auto steps_at = [&](int k, std::size_t r) {
        const double p = rows_[r].proportion + 0.001 * start[r];
        return std::clamp(start[r] + int(std::lround(p * k * scale_grain * 1000)), lowest_step(r),
                          highest_step(r));
    };
    const int most = int(scale_reach / scale_grain);
    auto go_to = [&](int k) {
        for (std::size_t r = 0; r < n_; ++r) {
            const int next = steps_at(k, r);
            add_column(r, next - steps_[r]);
            steps_[r] = next;
        }
    };
    int best_k = 0;
    double best = measure().outside;
    go_to(-most);
    for (int k = -most; k <= most; ++k) {
        go_to(k);
        const double o = measure().outside;
        // Re-adding leaves a trace of rounding: only a clear gain counts.
        if (o < best * (1 - 1e-9)) {
            best = o;
            best_k = k;
        }
    }
    go_to(best_k);
    sum_steps();
    return best_k != 0;
}

// The model's wave for steps_, summed afresh.
void edge_model::sum_steps()
{
    wave_ = base_;
    for (std::size_t r = 0; r < n_; ++r)
        add_column(r, steps_[r]);
}

// Steps of one or two rows, or a common scale, while the model fits
// better, judging each set predicted exact.
bool edge_model::descend(const judge &exact)
{
    for (int round = 0; round < model_rounds; ++round) {
        const fit now = measure();
        if (now.wrong == 0) {
            if (std::find(judged_.begin(), judged_.end(), steps_) != judged_.end())
                return false;
            judged_.push_back(steps_);
            if (exact(steps_))
                return true;
        }
        order_samples();
        if (!step_single(now) && !step_pair(now) && !scale_best()) {
            if (now.outside < stuck_.outside) {
                stuck_ = now;
                stuck_steps_ = steps_;
            }
            return false;
        }
    }
    return false;
}

// Out of a dead end: each round the best single move of a row not moved
// in the last tabu_tenure rounds (or of any row, when it fits better than
// any set met), even one that fits worse; for at most walk_rounds rounds
// after the last set that fitted better than all before.
bool edge_model::walk(const judge &exact, fit best)
{
    std::vector<int> free_from(n_, 0);
    for (int round = 0, since_best = 0; since_best < walk_rounds; ++round, ++since_best) {
        order_samples();
        double chosen = std::numeric_limits<double>::infinity();
        std::size_t row = n_;
        int direction = 0;
        for (std::size_t r = 0; r < n_; ++r)
            for (int d : {1, -1}) {
                if (!movable(r, d))
                    continue;
                const double o = outside_with({{r, d}}, chosen);
                if (o < chosen && (free_from[r] <= round || o < best.outside)) {
                    chosen = o;
                    row = r;
                    direction = d;
                }
            }
        if (row == n_)
            return false;
        steps_[row] += direction;
        add_column(row, direction);
        free_from[row] = round + tabu_tenure;
        const fit now = measure();
        if (now.outside < best.outside) {
            best = now;
            since_best = 0;
        }
        if (now.wrong == 0 && std::find(judged_.begin(), judged_.end(), steps_) == judged_.end()) {
            judged_.push_back(steps_);
            if (exact(steps_))
                return true;
        }
    }
    return false;
}

void edge_model::add_column(std::size_t r, int times)
{
    if (times == 0)
        return;
    const double *g = column(r);
    for (std::size_t j = 0; j < m_; ++j)
        wave_[j] += g[j] * times;
}

fit edge_model::measure() const
{
    fit f;
    for (std::size_t j = 0; j < m_; ++j) {
        const double d = outside(j, wave_[j]);
        f.outside += d * d;
        f.wrong += d > 0;
    }
    return f;
}

// The samples outside their cells first: they hold most of a fit, so a
// move that fits worse passes its bound early.
void edge_model::order_samples()
{
    order_.clear();
    for (std::size_t j = 0; j < m_; ++j)
        if (outside(j, wave_[j]) > 0)
            order_.push_back(j);
    for (std::size_t j = 0; j < m_; ++j)
        if (!(outside(j, wave_[j]) > 0))
            order_.push_back(j);
}

// The fit with the moves (row, ±1) added, up to where it passes `bound`.
double edge_model::outside_with(std::initializer_list<std::pair<std::size_t, int>> moves, double bound) const
{
    double total = 0;
    for (std::size_t k = 0; k < m_ && total < bound; ++k) {
        const std::size_t j = order_[k];
        double w = wave_[j];
        for (const auto &mv : moves)
            w += column(mv.first)[j] * mv.second;
        const double d = outside(j, w);
        total += d * d;
    }
    return total;
}

bool edge_model::movable(std::size_t r, int direction) const
{
    const int next = steps_[r] + direction;
    return next >= lowest_step(r) && next <= highest_step(r);
}

// The best single move that fits better; false when none does.
bool edge_model::step_single(const fit &now)
{
    double best = now.outside;
    std::size_t best_row = n_;
    int best_direction = 0;
    for (std::size_t r = 0; r < n_; ++r)
        for (int direction : {1, -1}) {
            if (!movable(r, direction))
                continue;
            const double o = outside_with({{r, direction}}, best);
            if (o < best) {
                best = o;
                best_row = r;
                best_direction = direction;
            }
        }
    if (best_row == n_)
        return false;
    steps_[best_row] += best_direction;
    add_column(best_row, best_direction);
    return true;
}

// The best move of two rows at once that fits better.
bool edge_model::step_pair(const fit &now)
{
    double best = now.outside;
    std::pair<std::size_t, int> first{n_, 0}, second{n_, 0};
    for (std::size_t a = 0; a < n_; ++a)
        for (std::size_t b = a + 1; b < n_; ++b)
            for (int da : {1, -1})
                for (int db : {1, -1}) {
                    if (!movable(a, da) || !movable(b, db))
                        continue;
                    const double o = outside_with({{a, da}, {b, db}}, best);
                    if (o < best) {
                        best = o;
                        first = {a, da};
                        second = {b, db};
                    }
                }
    if (first.first == n_)
        return false;
    for (const auto &mv : {first, second}) {
        steps_[mv.first] += mv.second;
        add_column(mv.first, mv.second);
    }
    return true;
}

// Real thousandths that put every kept sample margin inside its cell, or
// as near as least squares gets: Gauss–Newton on the samples outside.
std::vector<double> edge_model::continuous_fit(double margin) const
{
    std::vector<double> x(n_, 0.0), w = base_, h(n_ * n_), b(n_);
    for (int iteration = 0; iteration < fit_iterations; ++iteration) {
        std::fill(h.begin(), h.end(), 0.0);
        std::fill(b.begin(), b.end(), 0.0);
        std::vector<std::size_t> active;
        std::vector<double> miss;
        for (std::size_t j = 0; j < m_; ++j) {
            const double below = low_[j] + margin - w[j], above = w[j] - (high_[j] - margin);
            if (below > 0 || above > 0) {
                active.push_back(j);
                miss.push_back(below > 0 ? below : -above);
            }
        }
        if (active.empty())
            break;
        for (std::size_t a = 0; a < active.size(); ++a) {
            const std::size_t j = active[a];
            for (std::size_t r = 0; r < n_; ++r) {
                const double gr = column(r)[j];
                b[r] += gr * miss[a];
                for (std::size_t s = 0; s <= r; ++s)
                    h[r * n_ + s] += gr * column(s)[j];
            }
        }
        double trace = 0;
        for (std::size_t r = 0; r < n_; ++r)
            trace += h[r * n_ + r];
        for (std::size_t r = 0; r < n_; ++r)
            h[r * n_ + r] += fit_damping * trace / double(n_) + 1e-30;
        if (!solve_symmetric(h, b))
            break;
        // Halved until the samples lie nearer their cells.
        const double before = missed(w, margin);
        bool nearer = false;
        for (int halving = 0; halving < 8 && !nearer; ++halving, scale_all(b, 0.5)) {
            std::vector<double> tried = w;
            for (std::size_t r = 0; r < n_; ++r) {
                const double *g = column(r);
                for (std::size_t j = 0; j < m_; ++j)
                    tried[j] += g[j] * b[r];
            }
            if (missed(tried, margin) < before) {
                nearer = true;
                w = std::move(tried);
                for (std::size_t r = 0; r < n_; ++r)
                    x[r] += b[r];
            }
        }
        if (!nearer)
            break;
    }
    return x;
}

// The squared distances of w from its cells shrunk by margin.
double edge_model::missed(const std::vector<double> &w, double margin) const
{
    double total = 0;
    for (std::size_t j = 0; j < m_; ++j) {
        const double below = low_[j] + margin - w[j], above = w[j] - (high_[j] - margin);
        const double d = std::max({below, above, 0.0});
        total += d * d;
    }
    return total;
}

// Solves h·y = b in place of b by Cholesky; h holds its lower triangle.
bool edge_model::solve_symmetric(std::vector<double> &h, std::vector<double> &b) const
{
    const std::size_t n = n_;
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t s = 0; s <= r; ++s) {
            double v = h[r * n + s];
            for (std::size_t t = 0; t < s; ++t)
                v -= h[r * n + t] * h[s * n + t];
            if (r == s) {
                if (!(v > 0))
                    return false;
                h[r * n + r] = std::sqrt(v);
            } else {
                h[r * n + s] = v / h[s * n + s];
            }
        }
    }
    for (std::size_t r = 0; r < n; ++r) {
        double v = b[r];
        for (std::size_t t = 0; t < r; ++t)
            v -= h[r * n + t] * b[t];
        b[r] = v / h[r * n + r];
    }
    for (std::size_t r = n; r-- > 0;) {
        double v = b[r];
        for (std::size_t t = r + 1; t < n; ++t)
            v -= h[t * n + r] * b[t];
        b[r] = v / h[r * n + r];
    }
    return true;
}

} // namespace tonara::analysis
