// Table recovery's search of small steps: a thousandth or a degree on one to
// three rows, or a common scale, predicted from a kept sum.
#pragma once

#include "core/signal/table_fit.h"

#include <vector>

namespace tonara::analysis {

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
    step_search(const double *given, std::vector<harmonic_value> &rows);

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
    std::vector<scored> single_steps();

    // Every proportion scaled by each of a fine range of factors, best
    // predicted first: a way out where no step of one to three rows helps.
    std::vector<scored> scale_steps();

    // Pairs and triples of the single steps of one row each, best predicted
    // first, those predicted below `limit` only. A step moves a sample by a
    // small fraction of a unit, so only the samples near or outside a cell's
    // edge can change a combination's fit: each step's effect is taken there
    // alone, and a combination's effect is the sum of its steps'. The singles
    // are the best few, as many as `work` sample sums allow; triples extend
    // the best pairs.
    std::vector<scored> combinations(const std::vector<scored> &all_singles, double limit, double work);

    // Applies steps to the rows; returns the rows as they were.
    std::vector<harmonic_value> apply(const std::vector<step> &steps);

    // Moves the kept sum from the rows before to the rows as they are now.
    void keep(const std::vector<harmonic_value> &before);

private:
    double low_of(int i) const { return cell_low(given_[i]); }
    double high_of(int i) const { return cell_high(given_[i]); }

    static void sort(std::vector<scored> &all);
    std::vector<harmonic_value> stepped(const step &s) const;
    void consider(const step &s, std::vector<scored> &all);
    void add_row(std::size_t r, const harmonic_value &row, double sign);
    double shift_of(const step &st) const;
    void add_step(const step &st);
    fit predict();

    const double *given_;
    std::vector<harmonic_value> &rows_;
    std::vector<double> sum_, trial_;
    std::vector<double> base_; // the written wave of the rows as they are
    double scale_ = 1.0;       // of the normalisation last predicted
    std::vector<float> sines_, cosines_; // of each row's angle, sample by sample
};

} // namespace tonara::analysis
