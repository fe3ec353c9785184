#include "core/signal/harmonic_analysis.h"

#include "core/signal/transform.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <utility>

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
// The predicted step search: rounds, and how many of its best candidates are
// synthesised for real in each (single steps, then pairs, whose prediction
// may add up at most pair_work sample values).
constexpr int search_rounds = 40;
constexpr std::size_t singles_tried = 4;
constexpr double pair_work = 3e7;
constexpr std::size_t pairs_tried = 6;
constexpr double search_reach = 2;
// The scale step's unit, and how far (times the limit) a pair may be predicted
// and still be extended to a triple; the best pairs_extended are.
constexpr double scale_unit = 2.5e-6;
constexpr double triple_base = 4;
constexpr std::size_t pairs_extended = 40;
constexpr int scale_kicks = 3;
// The integer model: how many thousandth steps from an edge a kept sample may
// lie; the margins inside the cells its continuous fits aim for (in steps),
// their rounds and damping; the rounds of steps from each start, and how often
// the model is built afresh at a table that fits better; the walk out of a
// dead end (rounds without a gain, rounds a moved row rests); the common scales
// tried (1 ± a fraction up to scale_reach, in steps of scale_grain).
constexpr double edge_reach = 12;
constexpr double fit_margins[] = {0.5, 1, 2, 0.25, 0};
constexpr int fit_iterations = 30;
constexpr double fit_damping = 1e-6;
constexpr int model_rounds = 200;
constexpr int model_rebuilds = 4;
constexpr int walk_rounds = 400;
constexpr int tabu_tenure = 12;
constexpr double scale_reach = 8e-5;
constexpr double scale_grain = 5e-7;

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


// The written samples depend on the rows only through truncation, so a
// table a thousandth or a degree off in a row or two writes a few samples one
// unit off. Trying every such step by synthesis costs a full synthesis each;
// instead the sum before normalisation is kept, and each step's effect on it
// (a multiple of that row's shape) is added in a prediction, normalised and
// compared with the truncation cells. Only the steps predicted best are then
// synthesised for real, which alone decides.
class step_search
{
public:
    step_search(const double *given, std::vector<harmonic_value> &rows)
        : given_(given), rows_(rows), sum_(sample_count), trial_(sample_count),
          sines_(rows.size() * std::size_t(sample_count)), cosines_(sines_.size())
    {
        const double fundamental = amplitude_of_row(100.0);
        for (int i = 0; i < sample_count; ++i)
            sum_[std::size_t(i)] = (std::sin(angle(i, 1, 0)) + 1) * 0.5 * fundamental;
        for (std::size_t r = 0; r < rows.size(); ++r)
            add_row(r, rows[r], 1.0);
    }

    enum class kind { proportion, phase, scale };

    // One candidate: a row's proportion moved by a thousandth or its phase by
    // a degree (direction ±1); or every proportion scaled by 1 + direction ×
    // scale_unit, as noise on the fundamental's own bin scales them all alike.
    struct step
    {
        std::size_t row;
        kind what;
        int direction;
    };

    struct scored
    {
        std::vector<step> steps;
        fit predicted;
    };

    // Every single step that keeps the rows valid, best predicted first.
    std::vector<scored> single_steps()
    {
        std::fill(trial_.begin(), trial_.end(), 0.0);
        predict();
        base_ = trial_;
        std::vector<scored> all;
        for (std::size_t r = 0; r < rows_.size(); ++r)
            for (kind what : {kind::proportion, kind::phase})
                for (int direction : {1, -1})
                    consider({r, what, direction}, all);
        for (int direction : {4, -4, 8, -8})
            consider({0, kind::scale, direction}, all);
        sort(all);
        return all;
    }

    // Every proportion scaled by each of a fine range of factors, best
    // predicted first: a way out where no step of one to three rows helps.
    std::vector<scored> scale_steps()
    {
        std::vector<scored> all;
        for (int direction = 1; direction <= 16; ++direction)
            for (int sign : {1, -1})
                consider({0, kind::scale, sign * direction}, all);
        sort(all);
        return all;
    }

    // Pairs and triples of the single steps of one row each, best predicted
    // first, those predicted below `limit` only. A step moves a sample by a
    // small fraction of a unit, so only the samples near or outside a cell's
    // edge can change a combination's fit: each step's effect is taken there
    // alone, and a combination's effect is the sum of its steps'. The singles
    // are the best few, as many as `work` sample sums allow; triples extend
    // the best pairs.
    std::vector<scored> combinations(const std::vector<scored> &all_singles, double limit, double work)
    {
        std::vector<const scored *> singles;
        double reach = 0;
        for (const scored &c : all_singles)
            if (c.steps[0].what != kind::scale) {
                singles.push_back(&c);
                reach = std::max(reach, shift_of(c.steps[0]));
            }
        std::vector<int> near;
        for (int i = 0; i < sample_count; ++i) {
            const double w = base_[std::size_t(i)];
            if (w < low_of(i) + 3 * reach || w >= high_of(i) - 3 * reach)
                near.push_back(i);
        }
        const std::size_t m = near.size();
        std::size_t count = singles.size();
        while (count > 3 && double(count) * double(count) / 2 * double(m) > work)
            --count;
        std::vector<double> effect(count * m);
        for (std::size_t c = 0; c < count; ++c) {
            std::fill(trial_.begin(), trial_.end(), 0.0);
            add_step(singles[c]->steps[0]);
            predict();
            for (std::size_t j = 0; j < m; ++j)
                effect[c * m + j] = trial_[std::size_t(near[j])] - base_[std::size_t(near[j])];
        }
        // The fit of the steps listed, up to where it reaches `bound`.
        auto fit_of = [&](std::initializer_list<std::size_t> picked, double bound) {
            fit f;
            for (std::size_t j = 0; j < m && f.outside < bound; ++j) {
                const int i = near[j];
                double w = base_[std::size_t(i)];
                for (std::size_t c : picked)
                    w += effect[c * m + j];
                const double low = low_of(i), high = high_of(i);
                const double d = w < low ? low - w : w >= high ? w - high + 1e-9 : 0.0;
                f.outside += d * d;
                f.wrong += d > 0;
            }
            return f;
        };
        auto row_of = [&](std::size_t c) { return singles[c]->steps[0].row; };
        struct pair
        {
            std::size_t a, b;
            fit f;
        };
        std::vector<pair> pairs;
        for (std::size_t a = 0; a < count; ++a)
            for (std::size_t b = a + 1; b < count; ++b)
                if (row_of(a) != row_of(b)) {
                    const fit f = fit_of({a, b}, triple_base * limit);
                    if (f.outside < triple_base * limit)
                        pairs.push_back({a, b, f});
                }
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const pair &x, const pair &y) { return x.f.outside < y.f.outside; });
        std::vector<scored> all;
        for (const pair &p : pairs)
            if (p.f.outside < limit)
                all.push_back({{singles[p.a]->steps[0], singles[p.b]->steps[0]}, p.f});
        for (std::size_t k = 0; k < std::min(pairs.size(), pairs_extended); ++k) {
            const pair &p = pairs[k];
            for (std::size_t c = 0; c < count; ++c)
                if (row_of(c) != row_of(p.a) && row_of(c) != row_of(p.b)) {
                    const fit f = fit_of({p.a, p.b, c}, limit);
                    if (f.outside < limit)
                        all.push_back({{singles[p.a]->steps[0], singles[p.b]->steps[0], singles[c]->steps[0]}, f});
                }
        }
        sort(all);
        return all;
    }

    // Applies steps to the rows; returns the rows as they were.
    std::vector<harmonic_value> apply(const std::vector<step> &steps)
    {
        std::vector<harmonic_value> before = rows_;
        for (const step &s : steps) {
            std::vector<harmonic_value> next = stepped(s);
            if (!next.empty())
                rows_ = std::move(next);
        }
        return before;
    }

    // Moves the kept sum from the rows before to the rows as they are now.
    void keep(const std::vector<harmonic_value> &before)
    {
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const harmonic_value &old = before[r], &now = rows_[r];
            if (old.phase == now.phase
                && std::memcmp(&old.proportion, &now.proportion, sizeof(double)) == 0)
                continue;
            add_row(r, old, -1.0);
            add_row(r, now, 1.0);
        }
    }

private:
    static double amplitude_of_row(double proportion) { return full_scale * proportion / 100; }
    static double radians(int phase) { return phase / 360.0 * 2 * written_pi; }
    static double angle(int i, int order, int phase)
    {
        return i / double(sample_count) * (2.0 * order) * written_pi + radians(phase);
    }
    double low_of(int i) const { return given_[i] > 0 ? given_[i] : given_[i] - 1; }
    double high_of(int i) const { return given_[i] < 0 ? given_[i] : given_[i] + 1; }

    static void sort(std::vector<scored> &all)
    {
        std::stable_sort(all.begin(), all.end(), [](const scored &a, const scored &b) {
            return a.predicted.outside < b.predicted.outside;
        });
    }

    // The rows after one step; empty when the step leaves them invalid or unchanged.
    std::vector<harmonic_value> stepped(const step &s) const
    {
        std::vector<harmonic_value> rows = rows_;
        if (s.what == kind::phase) {
            harmonic_value &row = rows[s.row];
            row.phase = (row.phase + s.direction + 360) % 360;
            return rows;
        }
        bool changed = false;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (s.what == kind::proportion && r != s.row)
                continue;
            const double p = rows[r].proportion;
            const double next = s.what == kind::proportion
                                    ? round_to_thousandths(p + 0.001 * s.direction)
                                    : std::clamp(round_to_thousandths(p * (1 + scale_unit * s.direction)), 0.1, 100.0);
            if (next < 0.1 || next > 100)
                return {};
            changed = changed || next != p;
            rows[r].proportion = next;
        }
        return changed ? rows : std::vector<harmonic_value>();
    }

    void consider(const step &s, std::vector<scored> &all)
    {
        if (stepped(s).empty())
            return;
        std::fill(trial_.begin(), trial_.end(), 0.0);
        add_step(s);
        all.push_back({{s}, predict()});
    }

    void add_row(std::size_t r, const harmonic_value &row, double sign)
    {
        const double a = amplitude_of_row(row.proportion) * sign;
        float *s = sines_.data() + r * std::size_t(sample_count);
        float *c = cosines_.data() + r * std::size_t(sample_count);
        for (int i = 0; i < sample_count; ++i) {
            const double x = angle(i, row.order, row.phase);
            const double sine = std::sin(x);
            sum_[std::size_t(i)] += (sine + 1) * 0.5 * a;
            s[i] = float(sine);
            c[i] = float(std::cos(x));
        }
    }

    // The largest a step of one row moves any sample before normalisation,
    // scaled as the current normalisation scales it (with room for its change).
    double shift_of(const step &st) const
    {
        const harmonic_value &row = rows_[st.row];
        const double moved = st.what == kind::phase
            ? amplitude_of_row(row.proportion) * 0.5 * 2 * std::abs(std::sin(radians(1) / 2))
            : amplitude_of_row(0.001) * 1.0;
        return moved * scale_ * 2;
    }

    // Adds the step's change of the sum before normalisation to trial_.
    void add_step(const step &st)
    {
        if (st.what == kind::phase) {
            const harmonic_value &row = rows_[st.row];
            const float *s = sines_.data() + st.row * std::size_t(sample_count);
            const float *c = cosines_.data() + st.row * std::size_t(sample_count);
            // sin(x + δ) − sin x = sin x (cos δ − 1) + cos x sin δ
            const double delta = radians(st.direction);
            const double half = amplitude_of_row(row.proportion) * 0.5;
            const double ks = half * (std::cos(delta) - 1), kc = half * std::sin(delta);
            for (int i = 0; i < sample_count; ++i)
                trial_[std::size_t(i)] += s[i] * ks + c[i] * kc;
            return;
        }
        const std::vector<harmonic_value> next = stepped(st);
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const double half =
                (amplitude_of_row(next[r].proportion) - amplitude_of_row(rows_[r].proportion)) * 0.5;
            if (half == 0)
                continue;
            const float *s = sines_.data() + r * std::size_t(sample_count);
            for (int i = 0; i < sample_count; ++i)
                trial_[std::size_t(i)] += (s[i] + 1.0) * half;
        }
    }

    // The fit of the kept sum plus trial_, normalised as a synthesis does;
    // trial_ becomes the normalised wave.
    fit predict()
    {
        // The synthesis starts its range at (32768, −32768), not at a sample.
        double lo = 32768, hi = -32768;
        for (int i = 0; i < sample_count; ++i) {
            const double v = sum_[std::size_t(i)] + trial_[std::size_t(i)];
            trial_[std::size_t(i)] = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const double k = full_scale / (hi - lo);
        scale_ = k;
        for (int i = 0; i < sample_count; ++i)
            trial_[std::size_t(i)] = trial_[std::size_t(i)] * k - lo * k;
        return measure_fit(trial_.data(), given_);
    }

    const double *given_;
    std::vector<harmonic_value> &rows_;
    std::vector<double> sum_, trial_;
    std::vector<double> base_; // the written wave of the rows as they are
    double scale_ = 1.0;       // of the normalisation last predicted
    std::vector<float> sines_, cosines_; // of each row's angle, sample by sample
};

// Every proportion is a whole number of thousandths, so what is left to find
// is an integer per row: the thousandths to add to it. Linearised at the
// rows' own synthesis, a thousandth more on row r moves written sample i by
// g_r(i): the row's shape, scaled as the normalisation scales it, less the
// change of that scaling. Only samples near their cell's edge can change
// sides, so the model keeps those alone; on it, a whole table costs a pass
// over them instead of a synthesis. A continuous fit inside the cells comes
// first (it moves all rows at once, a common scale included), then rounding
// and integer steps of one or two rows; synthesis judges each table the model
// predicts exact.
class edge_model
{
public:
    edge_model(const double *given, const std::vector<harmonic_value> &rows, const double *wave)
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
            double s = amplitude_of_row(100) * unit(i, 1, 0);
            for (const harmonic_value &row : rows)
                s += amplitude_of_row(row.proportion) * unit(i, row.order, row.phase);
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
            const double low = given[i] > 0 ? given[i] : given[i] - 1;
            const double high = given[i] < 0 ? given[i] : given[i] + 1;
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
            const double at_low = floor_is_fixed_ ? 0.0 : unit(lowest, row.order, row.phase);
            const double widening = (unit(highest, row.order, row.phase) - at_low) / span;
            for (std::size_t j = 0; j < m_; ++j) {
                const int i = near_[j];
                g_[r * m_ + j] = step * (k * (unit(i, row.order, row.phase) - at_low) - wave[i] * widening);
            }
        }
        step_shift_ = step * k;
        stuck_.outside = std::numeric_limits<double>::infinity();
    }

    // Searches for thousandths to add that the model predicts exact, asking
    // `exact` (a real synthesis) of each such set; true once one is.
    template <typename judge>
    bool search(judge exact)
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

    // The rows with the thousandths added.
    std::vector<harmonic_value> rows_with(const std::vector<int> &steps) const
    {
        std::vector<harmonic_value> rows = rows_;
        for (std::size_t r = 0; r < n_; ++r)
            rows[r].proportion = round_to_thousandths(rows[r].proportion + 0.001 * steps[r]);
        return rows;
    }

private:
    static double amplitude_of_row(double proportion) { return full_scale * proportion / 100; }
    static double unit(int i, int order, int phase)
    {
        const double x = i / double(sample_count) * (2.0 * order) * written_pi + phase / 360.0 * 2 * written_pi;
        return (std::sin(x) + 1) * 0.5;
    }

    // Scales every proportion by the factor 1 + e that fits best, e within
    // ±scale_reach in steps of scale_grain: noise on the fundamental's bin
    // scales all rows alike. Only the rows whose rounding changes from one
    // factor to the next are re-added. True when a factor other than 1 fits
    // better.
    bool scale_best()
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
    void sum_steps()
    {
        wave_ = base_;
        for (std::size_t r = 0; r < n_; ++r)
            add_column(r, steps_[r]);
    }

    // Steps of one or two rows, or a common scale, while the model fits
    // better, judging each set predicted exact.
    template <typename judge>
    bool descend(judge exact)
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
    template <typename judge>
    bool walk(judge exact, fit best)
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

    int lowest_step(std::size_t r) const { return int(std::ceil((0.1 - rows_[r].proportion) * 1000 - 1e-6)); }
    int highest_step(std::size_t r) const { return int(std::floor((100 - rows_[r].proportion) * 1000 + 1e-6)); }

    const double *column(std::size_t r) const { return g_.data() + r * m_; }

    void add_column(std::size_t r, int times)
    {
        if (times == 0)
            return;
        const double *g = column(r);
        for (std::size_t j = 0; j < m_; ++j)
            wave_[j] += g[j] * times;
    }

    // How far sample j lies outside its cell at w.
    double outside(std::size_t j, double w) const
    {
        return w < low_[j] ? low_[j] - w : w >= high_[j] ? w - high_[j] + 1e-9 : 0.0;
    }

    fit measure() const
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
    void order_samples()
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
    double outside_with(std::initializer_list<std::pair<std::size_t, int>> moves, double bound) const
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

    bool movable(std::size_t r, int direction) const
    {
        const int next = steps_[r] + direction;
        return next >= lowest_step(r) && next <= highest_step(r);
    }

    // The best single move that fits better; false when none does.
    bool step_single(const fit &now)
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
    bool step_pair(const fit &now)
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
    std::vector<double> continuous_fit(double margin) const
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

    static void scale_all(std::vector<double> &v, double factor)
    {
        for (double &e : v)
            e *= factor;
    }

    // The squared distances of w from its cells shrunk by margin.
    double missed(const std::vector<double> &w, double margin) const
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
    bool solve_symmetric(std::vector<double> &h, std::vector<double> &b) const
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

    std::vector<harmonic_value> rows_;
    std::size_t n_, m_ = 0;
    std::vector<int> near_;
    std::vector<double> low_, high_, base_, g_;
    double step_shift_ = 0; // the most a thousandth moves a sample
    bool floor_is_fixed_ = false;
    std::vector<double> wave_;
    std::vector<int> steps_;
    std::vector<std::size_t> order_; // of the kept samples, for outside_with
    std::vector<std::vector<int>> judged_; // step sets synthesised already
    fit stuck_;                            // the best dead end met
    std::vector<int> stuck_steps_;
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

    // The integer model, rebuilt at each table it led to that fits better.
    for (int rebuild = 0; rebuild < model_rebuilds && best.wrong > 0 && !table.rows.empty()
                          && best.largest <= search_reach; ++rebuild) {
        synthesizer.synthesize(table.rows, wave.data());
        edge_model model(samples, table.rows, wave.data());
        std::vector<harmonic_value> nearer;
        fit nearer_fit = best;
        const bool done = model.search([&](const std::vector<int> &steps) {
            std::vector<harmonic_value> rows = model.rows_with(steps);
            const fit f = try_rows(rows);
            if (f.better_than(nearer_fit)) {
                nearer_fit = f;
                nearer = std::move(rows);
            }
            return f.wrong == 0;
        });
        if (nearer.empty())
            break;
        table.rows = std::move(nearer);
        best = nearer_fit;
        if (done)
            break;
    }

    // Steps predicted from the kept sum, each round taking the first of the
    // best few whose synthesis really lies nearer the cells; pairs of single
    // steps where no single one helps. Only for a table that writes every
    // sample within a few units: one further off is no synthesis of a table
    // near it, and stepping would only cost time.
    auto search_steps = [&](int rounds, int most_kicks) {
        if (best.wrong == 0 || table.rows.empty() || best.largest > search_reach)
            return;
        step_search search(samples, table.rows);
        auto take_first_better = [&](const std::vector<step_search::scored> &candidates, std::size_t count) {
            for (std::size_t c = 0; c < std::min(count, candidates.size()); ++c) {
                const std::vector<harmonic_value> before = search.apply(candidates[c].steps);
                const fit f = try_rows(table.rows);
                if (f.outside < best.outside) {
                    best = f;
                    search.keep(before);
                    return true;
                }
                table.rows = before;
            }
            return false;
        };
        // Where nothing helps, the proportions are scaled to the best factor
        // even if that fits worse, and stepping goes on from there, at most
        // most_kicks times; the best table met is kept.
        std::vector<harmonic_value> best_rows = table.rows;
        fit best_met = best;
        int kicks = 0;
        for (int round = 0; round < rounds && best.wrong > 0; ++round) {
            const std::vector<step_search::scored> singles = search.single_steps();
            if (!take_first_better(singles, singles_tried)
                && !take_first_better(search.combinations(singles, best.outside, pair_work), pairs_tried)) {
                if (kicks++ == most_kicks)
                    break;
                const std::vector<step_search::scored> scales = search.scale_steps();
                if (scales.empty())
                    break;
                const std::vector<harmonic_value> before = search.apply(scales[0].steps);
                best = try_rows(table.rows);
                search.keep(before);
            }
            if (best.outside < best_met.outside) {
                best_met = best;
                best_rows = table.rows;
            }
        }
        if (best_met.outside < best.outside) {
            table.rows = best_rows;
            best = best_met;
        }
    };
    search_steps(search_rounds, 0);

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
    // The last resort, costly where it is needed: scaling out of a dead end.
    search_steps(search_rounds, scale_kicks);
    // The last synthesis tried may not be the best one; measure the table kept.
    best = try_rows(table.rows);
    table.largest_difference = best.largest;
    table.worst_sample = best.worst;
    table.found = best.largest <= 1;
    return table;
}

} // namespace tonara
