/*
 * Ranks small edits of a set of harmonic rows, singly or two and three together, by how well the
 * normalised wave they would give fits the given samples. The unnormalised sum and each row's
 * sines and cosines are kept, so a trial only adds its difference and normalises again.
 * single_steps has to run before combinations, because it sets base_, the current normalised wave,
 * from which combined moves are measured. apply changes the rows alone; keep must then receive the
 * rows it returned before anything more is predicted, or the sum and the tables still describe the
 * old ones.
 */
#include "core/signal/step_search.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tonara::analysis {

namespace {

// The scale step's unit, and how far (times the limit) a pair may be predicted
// and still be extended to a triple; the best pairs_extended are.
constexpr double scale_unit = 2.5e-6;
constexpr double triple_base = 4;
constexpr std::size_t pairs_extended = 40;

} // namespace

step_search::step_search(const double *given, std::vector<harmonic_value> &rows)
    : given_(given), rows_(rows), sum_(sample_count), trial_(sample_count),
      sines_(rows.size() * std::size_t(sample_count)), cosines_(sines_.size())
{
    // This fundamental, of order 1 and phase 0, is in the sum but not in rows_, so no step moves
    // it. Because it stays fixed, scaling all the rows together still changes the wave after
    // normalisation.
    const double fundamental = amplitude_of_row(100.0);
    for (int i = 0; i < sample_count; ++i)
        sum_[std::size_t(i)] = (std::sin(row_angle(i, 1, 0)) + 1) * 0.5 * fundamental;
    for (std::size_t r = 0; r < rows.size(); ++r)
        add_row(r, rows[r], 1.0);
}

std::vector<step_search::scored> step_search::single_steps()
{
    // With nothing in trial_, predict yields the wave of the present rows.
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

std::vector<step_search::scored> step_search::scale_steps()
{
    std::vector<scored> all;
    // The row index 0 is only a filler: a scale step acts on every row.
    for (int direction = 1; direction <= 16; ++direction)
        for (int sign : {1, -1})
            consider({0, kind::scale, sign * direction}, all);
    sort(all);
    return all;
}

std::vector<step_search::scored> step_search::combinations(const std::vector<scored> &all_singles, double limit,
                                                           double work)
{
    std::vector<const scored *> singles;
    double reach = 0;
    // Scale steps are left out because the combinations below are kept apart by row, and a scale
    // step belongs to no single one.
    for (const scored &c : all_singles)
        if (c.steps[0].what != kind::scale) {
            singles.push_back(&c);
            reach = std::max(reach, shift_of(c.steps[0]));
        }
    std::vector<int> near;
    // Fits look only at samples that three steps of the largest reach could carry over a cell
    // edge, or that are outside already. With reach 0.1 and a cell from 5 to 6, a wave at 5.2 is
    // kept and one at 5.5 is not.
    for (int i = 0; i < sample_count; ++i) {
        const double w = base_[std::size_t(i)];
        if (w < low_of(i) + 3 * reach || w >= high_of(i) - 3 * reach)
            near.push_back(i);
    }
    const std::size_t m = near.size();
    std::size_t count = singles.size();
    // Cuts from the end, so all_singles must come best first, as single_steps returns it. With m =
    // 1000 and work = 1,000,000, 45 singles cost 1,012,500 and 44 cost 968,000, so 44 stay.
    while (count > 3 && double(count) * double(count) / 2 * double(m) > work)
        --count;
    // Each step's move of the normalised wave, its own rescaling included, m values per step.
    // Adding such moves only approximates taking the steps together, since normalising is not
    // linear.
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
        // Stopping early leaves both outside and wrong incomplete, so a result means something
        // only when outside is below the bound.
        for (std::size_t j = 0; j < m && f.outside < bound; ++j) {
            const int i = near[j];
            double w = base_[std::size_t(i)];
            for (std::size_t c : picked)
                w += effect[c * m + j];
            const double d = outside_cell(w, low_of(i), high_of(i));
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
                // A pair over the limit may still come under it with a third step: at limit 2, a
                // pair at 6 is held for extension but not returned itself.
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
        // c runs over all singles, so one triple can be listed again when it is reached from
        // another of its pairs.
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

std::vector<harmonic_value> step_search::apply(const std::vector<step> &steps)
{
    std::vector<harmonic_value> before = rows_;
    // Steps build on each other's rows; one that would leave them invalid or unchanged is skipped
    // and the rest still apply.
    for (const step &s : steps) {
        std::vector<harmonic_value> next = stepped(s);
        if (!next.empty())
            rows_ = std::move(next);
    }
    return before;
}

void step_search::keep(const std::vector<harmonic_value> &before)
{
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const harmonic_value &old = before[r], &now = rows_[r];
        if (old.phase == now.phase && std::memcmp(&old.proportion, &now.proportion, sizeof(double)) == 0)
            continue;
        // The old row goes out first: add_row also overwrites the row's sines and cosines, so the
        // last call must be the one for the new row.
        add_row(r, old, -1.0);
        add_row(r, now, 1.0);
    }
}

void step_search::sort(std::vector<scored> &all)
{
    std::stable_sort(all.begin(), all.end(),
                     [](const scored &a, const scored &b) { return a.predicted.outside < b.predicted.outside; });
}

// The rows after one step; empty when the step leaves them invalid or unchanged.
std::vector<harmonic_value> step_search::stepped(const step &s) const
{
    std::vector<harmonic_value> rows = rows_;
    if (s.what == kind::phase) {
        harmonic_value &row = rows[s.row];
        // Adding 360 first keeps the remainder from going negative: phase 0 stepped by −1 becomes
        // 359.
        row.phase = (row.phase + s.direction + 360) % 360;
        return rows;
    }
    bool changed = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (s.what == kind::proportion && r != s.row)
            continue;
        const double p = rows[r].proportion;
        // Rounding decides which rows a scale step moves: at direction 4 a proportion of 80 gains
        // 0.0008 and becomes 80.001, while 20 gains 0.0002 and stays. Scaled values are clamped,
        // so only a proportion step can fail the range check below.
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

void step_search::consider(const step &s, std::vector<scored> &all)
{
    if (stepped(s).empty())
        return;
    std::fill(trial_.begin(), trial_.end(), 0.0);
    add_step(s);
    all.push_back({{s}, predict()});
}

void step_search::add_row(std::size_t r, const harmonic_value &row, double sign)
{
    const double a = amplitude_of_row(row.proportion) * sign;
    float *s = sines_.data() + r * std::size_t(sample_count);
    float *c = cosines_.data() + r * std::size_t(sample_count);
    for (int i = 0; i < sample_count; ++i) {
        const double x = row_angle(i, row.order, row.phase);
        const double sine = std::sin(x);
        sum_[std::size_t(i)] += (sine + 1) * 0.5 * a;
        s[i] = float(sine);
        c[i] = float(std::cos(x));
    }
}

// The largest a step of one row moves any sample before normalisation,
// scaled as the current normalisation scales it (with room for its change).
double step_search::shift_of(const step &st) const
{
    const harmonic_value &row = rows_[st.row];
    // A turn by δ changes a sine by at most 2 sin(δ/2), about 0.01745 for one degree, so half the
    // amplitude times that bounds the move.
    const double moved = st.what == kind::phase
        ? amplitude_of_row(row.proportion) * 0.5 * 2 * std::abs(std::sin(radians(1) / 2))
        : amplitude_of_row(0.001) * 1.0;
    return moved * scale_ * 2;
}

// Adds the step's change of the sum before normalisation to trial_.
void step_search::add_step(const step &st)
{
    if (st.what == kind::phase) {
        const harmonic_value &row = rows_[st.row];
        const float *s = sines_.data() + st.row * std::size_t(sample_count);
        const float *c = cosines_.data() + st.row * std::size_t(sample_count);
        // sin(x + δ) − sin x = sin x (cos δ − 1) + cos x sin δ
        const double delta = radians(st.direction);
        // The constant part of (sine + 1) / 2 cancels in the difference, which leaves the sine
        // terms alone.
        const double half = amplitude_of_row(row.proportion) * 0.5;
        const double ks = half * (std::cos(delta) - 1), kc = half * std::sin(delta);
        for (int i = 0; i < sample_count; ++i)
            trial_[std::size_t(i)] += s[i] * ks + c[i] * kc;
        return;
    }
    // The step must be one that stepped accepts, since an empty result would be indexed below;
    // consider checks this before calling.
    const std::vector<harmonic_value> next = stepped(st);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const double half = (amplitude_of_row(next[r].proportion) - amplitude_of_row(rows_[r].proportion)) * 0.5;
        if (half == 0)
            continue;
        const float *s = sines_.data() + r * std::size_t(sample_count);
        for (int i = 0; i < sample_count; ++i)
            trial_[std::size_t(i)] += (s[i] + 1.0) * half;
    }
}

// The fit of the kept sum plus trial_, normalised as a synthesis does;
// trial_ becomes the normalised wave.
fit step_search::predict()
{
    // The synthesis starts its range at (32768, −32768), not at a sample.
    double lo = 32768, hi = -32768;
    for (int i = 0; i < sample_count; ++i) {
        const double v = sum_[std::size_t(i)] + trial_[std::size_t(i)];
        trial_[std::size_t(i)] = v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // When the extremes come from samples, the lowest lands on 0 and the highest on full_scale.
    // One step can thus move every sample, even through a single row.
    const double k = full_scale / (hi - lo);
    scale_ = k;
    for (int i = 0; i < sample_count; ++i)
        trial_[std::size_t(i)] = trial_[std::size_t(i)] * k - lo * k;
    return measure_fit(trial_.data(), given_);
}

} // namespace tonara::analysis
