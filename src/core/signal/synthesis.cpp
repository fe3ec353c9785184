#include "core/signal/synthesis.h"

#include "core/signal/vector_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>

namespace tonara {

namespace {

double phase_radians(int phase) { return phase / 360.0 * 2 * written_pi; }

// The angle of sample i for a component of the given order. 2 × order is
// formed in double so that no order read from a table cell can overflow.
double sample_angle(int i, int order, double phi)
{
    return i / double(sample_count) * (2.0 * order) * written_pi + phi;
}

double amplitude_of(double proportion) { return full_scale * proportion / 100; }

// Rescales values[0..count) into out[0..count) (out may be values itself).
void normalize_into(const double *values, double *out, int count)
{
    double lo = 32768;
    double hi = -32768;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        if (v > hi)
            hi = v;
        if (v < lo)
            lo = v;
    }
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span)) {
        // No range to stretch (all samples equal, or unbounded): a flat line.
        for (int i = 0; i < count; ++i)
            out[i] = 0.0;
        return;
    }
    const double k = full_scale / span;
    for (int i = 0; i < count; ++i)
        out[i] = values[i] * k - lo * k;
}

// A partial sum is kept after every this many rows: an edit re-adds fewer
// than this many rows before the first one that changed.
constexpr int rows_between_sums = 8;

// Buffers the pool reserves: a component for the fundamental and each of the
// 98 orders a table can hold, the partial sums kept and those being made,
// and a few for an edit that replaces components. More come from the heap.
constexpr std::size_t reserved_buffers = 128;

// Buffers that an edit of a full table may newly take: all its partial sums
// and a component.
constexpr std::size_t buffers_for_one_edit = 100 / rows_between_sums + 4;

} // namespace

int gen_harmonic(double *values, int order, double proportion, int phase)
{
    clear_vector_upper_state();
    const double a = amplitude_of(proportion);
    const double phi = phase_radians(phase);
    for (int i = 0; i < sample_count; ++i)
        values[i] = (std::sin(sample_angle(i, order, phi)) + 1) * 0.5 * a;
    return 0;
}

int normalize_data(double *values, int count)
{
    if (count > 0)
        normalize_into(values, values, count);
    return 0;
}

wave_synthesizer::wave_synthesizer() : pool_(reserved_buffers)
{
    // Room for a full table (orders 2..99), so that edits do not reallocate.
    constexpr std::size_t full_table = 100;
    components_.reserve(full_table);
    terms_.reserve(full_table);
    next_terms_.reserve(full_table);
    sums_.reserve(full_table / rows_between_sums + 2);
    next_sums_.reserve(full_table / rows_between_sums + 2);
}

wave_synthesizer::~wave_synthesizer()
{
    for (component &c : components_)
        pool_.give_back(c.unit);
    for (partial_sum &p : sums_)
        pool_.give_back(p.sum);
}

void wave_synthesizer::prepare_next_edit()
{
    pool_.touch_ahead(buffers_for_one_edit);
}

const double *wave_synthesizer::unit_component(int order, int phase)
{
    const auto at = std::lower_bound(
        components_.begin(), components_.end(), std::make_pair(order, phase),
        [](const component &c, const std::pair<int, int> &k) {
            return std::make_pair(c.order, c.phase) < k;
        });
    if (at != components_.end() && at->order == order && at->phase == phase) {
        at->used = true;
        return at->unit;
    }
    buffer unit = pool_.take();
    const double phi = phase_radians(phase);
    for (int i = 0; i < sample_count; ++i)
        unit[i] = (std::sin(sample_angle(i, order, phi)) + 1) * 0.5;
    return components_.insert(at, component{order, phase, unit, true})->unit;
}

namespace {

// The rows one pass over the running sum adds at most; their components
// stream past it together.
constexpr int rows_per_pass = 4;

// Adds the terms t[0..n) to sum, n the length of the index sequence. Each
// sample gets exactly the operations of adding one row at a time, in row
// order: sum + u0 * a0, then + u1 * a1, and so on.
template <typename Term, std::size_t... k>
void add_rows(double *sum, const Term *t, std::index_sequence<k...>)
{
    const double *const unit[] = {t[k].unit...};
    const double amplitude[] = {t[k].amplitude...};
    for (int i = 0; i < sample_count; ++i) {
        double s = sum[i];
        ((s = s + unit[k][i] * amplitude[k]), ...);
        sum[i] = s;
    }
}

} // namespace

// Adds next_terms_[start..] to the sum `from` of the rows before them (the
// fundamental alone when from is null), writing every partial sum that
// next_sums_ asks for, a few rows in each pass.
void wave_synthesizer::add_terms(const double *from, int start, const double *fundamental)
{
    double *sum = next_sums_.back().sum;
    if (from) {
        std::copy(from, from + sample_count, sum);
    } else {
        const double a = amplitude_of(100.0);
        for (int i = 0; i < sample_count; ++i)
            sum[i] = fundamental[i] * a;
    }
    int r = start;
    for (const partial_sum &target : next_sums_) {
        while (r < target.rows) {
            const term *t = next_terms_.data() + r;
            const int rows = std::min(target.rows - r, rows_per_pass);
            switch (rows) {
            case 4:
                add_rows(sum, t, std::make_index_sequence<4>());
                break;
            case 3:
                add_rows(sum, t, std::make_index_sequence<3>());
                break;
            case 2:
                add_rows(sum, t, std::make_index_sequence<2>());
                break;
            default:
                add_rows(sum, t, std::make_index_sequence<1>());
                break;
            }
            r += rows;
        }
        if (target.sum != sum)
            std::copy(sum, sum + sample_count, target.sum);
    }
}

void wave_synthesizer::synthesize(const std::vector<harmonic_value> &rows, double *wave)
{
    clear_vector_upper_state();
    for (component &c : components_)
        c.used = false;
    const double *fundamental = unit_component(1, 0);
    next_terms_.clear();
    for (const harmonic_value &row : rows)
        next_terms_.push_back({row.order, row.phase, amplitude_of(row.proportion),
                               unit_component(row.order, row.phase)});
    const int count = int(next_terms_.size());

    // The leading rows that add exactly what they added last time...
    auto same_term = [](const term &a, const term &b) {
        return a.order == b.order && a.phase == b.phase
               && std::memcmp(&a.amplitude, &b.amplitude, sizeof(double)) == 0;
    };
    int same = 0;
    while (same < count && same < int(terms_.size()) && same_term(terms_[same], next_terms_[same]))
        ++same;
    // ...and the longest kept sum among them to start from.
    const partial_sum *from = nullptr;
    for (const partial_sum &p : sums_)
        if (p.rows <= same)
            from = &p;
    const int start = from ? from->rows : 0;

    next_sums_.clear();
    for (int r = start + 1; r <= count; ++r)
        if (r % rows_between_sums == 0 || r == count)
            next_sums_.push_back({r, pool_.take()});
    if (count > start)
        add_terms(from ? from->sum : nullptr, start, fundamental);

    if (count == 0) {
        const double a = amplitude_of(100.0);
        for (int i = 0; i < sample_count; ++i)
            wave[i] = fundamental[i] * a;
        normalize_data(wave, sample_count);
    } else {
        normalize_into(count == start ? from->sum : next_sums_.back().sum, wave,
                       sample_count);
    }

    // Keep the sums that stay valid at every few rows and the whole one.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sums_.size(); ++i) {
        partial_sum &p = sums_[i];
        if (p.rows <= start && (p.rows % rows_between_sums == 0 || p.rows == count)) {
            sums_[kept++] = p;
        } else {
            pool_.give_back(p.sum);
        }
    }
    sums_.erase(sums_.begin() + kept, sums_.end());
    for (const partial_sum &p : next_sums_)
        sums_.push_back(p);
    next_sums_.clear();
    terms_.swap(next_terms_);

    // Drop the components the table no longer uses, so memory follows the table.
    kept = 0;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        component &c = components_[i];
        if (c.used)
            components_[kept++] = c;
        else
            pool_.give_back(c.unit);
    }
    components_.erase(components_.begin() + kept, components_.end());
}

namespace {

// Samples [begin, end) of the unnormalised sum, each formed exactly as
// wave_synthesizer forms it: the fundamental's unit shape times its amplitude,
// then every row's unit shape times its amplitude, in row order.
void sum_directly(const std::vector<harmonic_value> &rows, double *sum, int begin, int end)
{
    clear_vector_upper_state();
    const double a = amplitude_of(100.0);
    for (int i = begin; i < end; ++i) {
        const double unit = (std::sin(sample_angle(i, 1, phase_radians(0))) + 1) * 0.5;
        sum[i] = unit * a;
    }
    for (const harmonic_value &row : rows) {
        const double phi = phase_radians(row.phase);
        const double amplitude = amplitude_of(row.proportion);
        for (int i = begin; i < end; ++i) {
            const double unit = (std::sin(sample_angle(i, row.order, phi)) + 1) * 0.5;
            sum[i] = sum[i] + unit * amplitude;
        }
    }
}

} // namespace

void synthesize_once(const std::vector<harmonic_value> &rows, double *wave)
{
    // Every sample is independent of the others, so the split cannot change a bit.
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const int parts = rows.size() < 4 ? 1 : int(cores);
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    const int chunk = sample_count / parts;
    for (int p = 1; p < parts; ++p) {
        const int end = p == parts - 1 ? sample_count : (p + 1) * chunk;
        helpers.emplace_back(sum_directly, std::cref(rows), wave, p * chunk, end);
    }
    sum_directly(rows, wave, 0, parts == 1 ? sample_count : chunk);
    for (std::thread &helper : helpers)
        helper.join();
    normalize_data(wave, sample_count);
}

} // namespace tonara
