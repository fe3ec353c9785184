#include "core/signal/harmonic_analysis.h"

#include "core/signal/band_limited_fit.h"
#include "core/signal/edge_model.h"
#include "core/signal/step_search.h"
#include "core/signal/table_fit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <utility>

namespace tonara {

using namespace analysis;

namespace {

constexpr double two_pi = 6.283185307179586;
// A bin weaker than this (per cent of the fundamental) holds no row: the
// smallest proportion a row can have is 0.1.
constexpr double smallest_row = 0.05;
constexpr int refine_passes = 8;
// Rounds of the band-limited fit after which the rows are read again.
constexpr int fit_stages[] = {0, 20, 80, 300};
// Syntheses the refinement may try: about a second for a full table.
constexpr int refine_budget = 600;
// How often the integer model is built afresh at a table that fits better.
constexpr int model_rebuilds = 4;
// The predicted step search: rounds, and how many of its best candidates are
// synthesised for real in each (single steps, then pairs, whose prediction
// may add up at most pair_work sample values); how many times it may scale
// out of a dead end in its last run.
constexpr int search_rounds = 40;
constexpr std::size_t singles_tried = 4;
constexpr double pair_work = 3e7;
constexpr std::size_t pairs_tried = 6;
constexpr int scale_kicks = 3;
// The integer model and the step search take only a table that writes every
// sample within this many units.
constexpr double search_reach = 2;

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

recovered_table recover_table(const double *samples, int count, const recovery_watch &watch)
{
    recovered_table table;
    if (count != sample_count)
        return table;

    wave_synthesizer synthesizer;
    std::vector<double> wave(sample_count);
    int tries = 0;
    // Once the watch says stop, every table counts as no better than any
    // other, so each search below winds up at once with what it kept.
    fit unreachable;
    unreachable.wrong = sample_count + 1;
    unreachable.outside = unreachable.largest = std::numeric_limits<double>::infinity();
    auto measure = [&](const std::vector<harmonic_value> &rows) {
        synthesizer.synthesize(rows, wave.data());
        return measure_fit(wave.data(), samples);
    };
    auto try_rows = [&](const std::vector<harmonic_value> &rows) {
        if (table.stopped || (watch && !watch(tries))) {
            table.stopped = true;
            return unreachable;
        }
        ++tries;
        return measure(rows);
    };

    // Rows from the fitted waveform's spectrum, after more and more rounds
    // until they give the samples back (most tables need few).
    band_limited_fit fitted(samples);
    std::vector<double> measured; // the proportion of each row before rounding
    fit best;
    for (int rounds : fit_stages) {
        if (table.stopped)
            break;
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
    for (int rebuild = 0; rebuild < model_rebuilds && !table.stopped && best.wrong > 0 && !table.rows.empty()
                          && best.largest <= search_reach; ++rebuild) {
        synthesizer.synthesize(table.rows, wave.data());
        edge_model model(samples, table.rows, wave.data());
        std::vector<harmonic_value> nearer;
        fit nearer_fit = best;
        const bool done = model.search([&](const std::vector<int> &steps) {
            std::vector<harmonic_value> rows = model.rows_with(steps);
            const fit f = try_rows(rows);
            if (table.stopped)
                return true; // ends the model's own search at once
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
        if (table.stopped || best.wrong == 0 || table.rows.empty() || best.largest > search_reach)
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
        for (int round = 0; round < rounds && best.wrong > 0 && !table.stopped; ++round) {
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
    // Applies the steps in turn until one makes the table fit better, keeping
    // that one; false (the table as the last step left it) when none does.
    // apply(step) may refuse a step by returning false.
    auto first_better_step = [&](const auto &steps, auto apply) {
        for (const auto step : steps) {
            if (!apply(step))
                continue;
            const fit f = try_rows(table.rows);
            if (f.better_than(best)) {
                best = f;
                return true;
            }
        }
        return false;
    };
    auto scale_rows = [&]() {
        bool moved = true;
        while (moved && best.outside > 0 && tries < refine_budget) {
            const std::vector<harmonic_value> kept = table.rows;
            moved = first_better_step(scale_steps, [&](double step) {
                for (std::size_t r = 0; r < kept.size(); ++r)
                    table.rows[r].proportion =
                        std::clamp(round_to_thousandths(kept[r].proportion * (1 + step)), 0.1, 100.0);
                return true;
            });
            if (!moved)
                table.rows = kept;
        }
    };
    for (int pass = 0; pass < refine_passes && !table.stopped && best.outside > 0 && tries < refine_budget;
         ++pass) {
        const fit before = best;
        scale_rows();
        for (int r = int(table.rows.size()) - 1; r >= 0 && best.outside > 0 && tries < refine_budget; --r) {
            harmonic_value &row = table.rows[std::size_t(r)];
            bool moved = true;
            while (moved && best.outside > 0 && tries < refine_budget) {
                const harmonic_value kept = row;
                moved = first_better_step(proportion_steps, [&](double step) {
                    row.proportion = round_to_thousandths(kept.proportion + step);
                    return row.proportion >= 0.1 && row.proportion <= 100;
                });
                if (moved)
                    continue;
                row = kept;
                moved = first_better_step(phase_steps, [&](int step) {
                    row.phase = (kept.phase + step + 360) % 360;
                    return true;
                });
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
    best = measure(table.rows);
    table.differing = best.wrong;
    table.largest_difference = best.largest;
    table.worst_sample = best.worst;
    table.found = best.largest <= 1;
    table.exact = best.wrong == 0;
    return table;
}

} // namespace tonara
