#include "core/files/csv_format.h"

#include "core/common/device.h"
#include "core/common/number_text.h"
#include "core/files/csv_text.h"

#include <algorithm>
#include <cmath>

namespace tonara {
namespace {

// From 2^52 on a double has no fraction left, and scaling it by 100000
// would only round it or overflow to infinity.
constexpr double no_fraction = 4503599627370496.0;

// Truncation toward zero to five decimals.
double five_decimals(double value)
{
    if (std::fabs(value) >= no_fraction)
        return value;
    return std::trunc(value * 100000) / 100000;
}

// The bound moved outward by 0.00001 (step +1 or -1).
double widened(double bound, double step)
{
    if (std::fabs(bound) >= no_fraction)
        return bound;
    return (bound * 100000 + step) / 100000;
}

} // namespace

void widen_range(const std::vector<double> &samples, double &range_min, double &range_max)
{
    range_max = -16383.0;
    range_min = 16383.0;
    double largest = range_max;
    double smallest = range_min;
    for (double w : samples) {
        if (w > range_max)
            range_max = five_decimals(w);
        if (w < range_min)
            range_min = five_decimals(w);
        largest = std::max(largest, w);
        smallest = std::min(smallest, w);
    }
    // Where 0.00001 is below the resolution of a double, the rounding of the
    // five-decimal steps can leave a bound just inside the samples; the
    // range must still hold every one of them.
    range_max = std::max(widened(range_max, +1), largest);
    range_min = std::min(widened(range_min, -1), smallest);
}

csv_samples read_csv_text(std::string_view bytes, int column)
{
    csv_samples csv;
    lf_lines lines(bytes);
    std::string_view line;
    lines.next(line); // a heading, never used
    const bool has_second = lines.next(line);
    if (has_second) {
        csv.count_text = std::string(comma_field(line, 6));
        csv.count = std::clamp(read_whole_int(csv.count_text), 2, sample_count);
    }
    csv.samples.assign(std::size_t(csv.count), 0.0);
    if (has_second) {
        csv.samples[0] = read_whole_number(comma_field(line, column));
        csv.present = 1;
        while (csv.present < csv.count && lines.next(line))
            csv.samples[std::size_t(csv.present++)] = read_whole_number(comma_field(line, column));
    }
    widen_range(csv.samples, csv.range_min, csv.range_max);
    return csv;
}

} // namespace tonara
