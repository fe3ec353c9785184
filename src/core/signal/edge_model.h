// Table recovery's integer model: the thousandths to add to each row, found
// on a linear model of the samples near their cells' edges.
#pragma once

#include "core/signal/table_fit.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tonara::analysis {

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
    // Whether the rows with these thousandths added write the samples exactly:
    // a real synthesis, costly beside anything the model does.
    using judge = std::function<bool(const std::vector<int> &steps)>;

    // The model at rows, whose synthesis is wave, for the given samples.
    edge_model(const double *given, const std::vector<harmonic_value> &rows, const double *wave);

    // Searches for thousandths to add that the model predicts exact, asking
    // `exact` of each such set; true once one is.
    bool search(const judge &exact);

    // The rows with the thousandths added.
    std::vector<harmonic_value> rows_with(const std::vector<int> &steps) const;

private:
    bool scale_best();
    void sum_steps();
    bool descend(const judge &exact);
    bool walk(const judge &exact, fit best);

    int lowest_step(std::size_t r) const { return int(std::ceil((0.1 - rows_[r].proportion) * 1000 - 1e-6)); }
    int highest_step(std::size_t r) const { return int(std::floor((100 - rows_[r].proportion) * 1000 + 1e-6)); }
    const double *column(std::size_t r) const { return g_.data() + r * m_; }
    void add_column(std::size_t r, int times);
    // How far sample j lies outside its cell at w.
    double outside(std::size_t j, double w) const { return outside_cell(w, low_[j], high_[j]); }
    fit measure() const;
    void order_samples();
    double outside_with(std::initializer_list<std::pair<std::size_t, int>> moves, double bound) const;
    bool movable(std::size_t r, int direction) const;
    bool step_single(const fit &now);
    bool step_pair(const fit &now);
    std::vector<double> continuous_fit(double margin) const;
    double missed(const std::vector<double> &w, double margin) const;
    bool solve_symmetric(std::vector<double> &h, std::vector<double> &b) const;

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

} // namespace tonara::analysis
