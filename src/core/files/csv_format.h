// Comma-separated sample files as exported by scopes and spreadsheets: line 1
// is ignored, line 2 holds the first sample in field 1 and the sample count in
// field 6, every further line the next sample in field 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tonara {

struct csv_samples
{
    int count = 2;                  // field 6 of line 2, limited to 2..32768
    std::string count_text;         // field 6 of line 2 exactly as written
    int present = 0;                // samples the file really holds (at most count)
    std::vector<double> samples;    // count values; missing or non-numeric ones are 0
    double range_min = 16383.0;     // widened five-decimal range of the samples
    double range_max = -16383.0;
};

// column: the 1-based field the samples are taken from.
csv_samples read_csv_text(std::string_view bytes, int column = 1);

// The range kept for a CSV file: each new extreme truncated toward zero to
// five decimals, then widened by 0.00001 on each side.
void widen_range(const std::vector<double> &samples, double &range_min, double &range_max);

} // namespace tonara
