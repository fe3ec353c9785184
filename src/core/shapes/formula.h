// y = f(t) over one period (t from 0 to 1, x the sample index) as samples,
// parsed by muParser; errors say where and why in both languages.
#pragma once

#include "core/shapes/shape_fit.h"

#include <QString>

#include <vector>

namespace tonara {

struct formula_error
{
    int position = 0; // 1-based character of the formula; 0: none
    QString english;
    QString chinese;

    bool none() const { return english.isEmpty(); }
    QString text(bool english_text) const; // "unknown function 'sine' at 5"
};

struct formula_samples
{
    std::vector<double> samples; // empty after an error
    formula_error error;
};

// The formula at count points, sample i at t = i / count and x = i. A value
// that is not finite is an error naming the first t where it happens.
formula_samples evaluate_formula(const QString &text, int count = sample_count);

// The formula's table and its figures; *error is set (and the table empty)
// when the formula cannot be evaluated.
shape_table fit_formula(const QString &text, const fit_options &options, formula_error *error);

} // namespace tonara
