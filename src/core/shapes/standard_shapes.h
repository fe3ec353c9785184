// The standard waveforms with their parameters: each one's ideal period and
// its harmonic series, exact where a closed form exists.
#pragma once

#include "core/common/text_pair.h"
#include "core/shapes/shape_fit.h"

#include <QString>

#include <vector>

namespace tonara {

struct shape_parameter
{
    const char *name;  // the option's name (--duty) and the Python keyword
    text_pair label;   // in the dialog
    double lowest;
    double highest;
    double start;      // the default
    bool whole;        // a whole number
    bool flag;         // on or off (0 or 1), an option without a value
};

struct standard_shape
{
    const char *name; // square, pulse, ...
    text_pair title;
    std::vector<shape_parameter> parameters;
};

// Every shape, in the order offered.
const std::vector<standard_shape> &standard_shapes();
const standard_shape *find_shape(const QString &name);

// A shape with a value for each of its parameters (in their order).
struct shape_settings
{
    const standard_shape *shape = nullptr;
    std::vector<double> values;
};

shape_settings default_settings(const standard_shape &shape);

// Empty when the values suit the shape; else why not, in English or Chinese.
QString settings_problem(const shape_settings &settings, bool english);

// The ideal period at count points, sample i at t = i / count (a jump gives
// the middle of its two sides, as the series does).
std::vector<double> shape_samples(const shape_settings &settings, int count);

// Orders 0..99 of the shape.
harmonic_series shape_series(const shape_settings &settings);

// The shape's table and its figures against the ideal period.
shape_table fit_shape(const shape_settings &settings, const fit_options &options);

} // namespace tonara
