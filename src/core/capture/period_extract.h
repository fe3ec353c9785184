// One clean period out of a captured record of many: the period found to a
// fraction of a sample, the average of every whole period in the record, and
// how much the periods differ from each other.
#pragma once

#include <QString>

#include <vector>

namespace tonara {

enum class period_problem {
    none,
    too_short,       // fewer samples than any period finding needs
    not_finite,      // at problem_sample
    constant,        // nothing but a constant
    no_repeat,       // nothing in the record repeats: noise or a single event
    too_few_periods, // it repeats, but fewer than 1.5 times
    too_fast,        // fewer samples a period than a shape can be read from
    unstable,        // the periods differ too much: a sweep, a drift
    bad_stated,      // the stated count of periods does not fit the record
};

struct period_options
{
    double periods = 0.0; // the periods the record holds, as stated; 0 = find them
};

struct extracted_period
{
    period_problem problem = period_problem::none;
    int problem_sample = -1;

    double period_samples = 0.0; // record samples in one period
    double periods = 0.0;        // record length / period_samples
    int whole_periods = 0;       // the periods averaged
    double match = 0.0;          // correlation of the record with itself one period (or many) later
    double confidence = 0.0;     // share of the record's variance the repeated period explains, 0..1
    double spread_percent = 0.0; // RMS difference of the periods from their average, % of its range

    // sample_count values in the record's units, from the record's first
    // sample on: band-limited, so the last value runs into the first.
    std::vector<double> samples;
    double range_min = 0.0; // the range a CSV-sourced save writes of them
    double range_max = 0.0;

    bool ok() const { return problem == period_problem::none; }
};

constexpr double least_periods = 1.5;
constexpr double least_samples_per_period = 16.0;
constexpr double least_confidence = 0.8; // noise up to about 6 dB below the signal

extracted_period extract_period(const double *samples, int count, const period_options &options = {});

// Why a record was refused, in English or Chinese, as one line.
QString period_problem_text(const extracted_period &period, bool english);

} // namespace tonara
