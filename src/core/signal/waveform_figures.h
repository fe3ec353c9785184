// Figures of a record of samples that the plots do not show: extremes,
// mean, RMS and crest factor, the level of each harmonic with the total
// harmonic distortion, the noise floor of the values and how many periods
// the record holds.
#pragma once

#include <vector>

namespace tonara {

struct sample_figures
{
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double rms_total = 0.0; // the RMS a meter shows: of the samples themselves
    // About the mean (AC RMS): the device plays the samples as an AC signal
    // around the middle of its range, so the DC part would only hide the shape.
    double rms = 0.0;
    double crest_factor = 0.0; // largest distance from the mean / rms; NaN when rms is 0
};

// NaN everywhere for no samples. Finite samples give finite figures, however
// large: the sums are taken on samples scaled by a power of two.
sample_figures measure_samples(const double *samples, int count);

// The step in which the values were written: the coarsest of 1, 0.1, 0.01,
// … 1e-12 that every sample is a whole multiple of, but never finer than a
// millionth of a millionth of the largest magnitude (beyond that the digits
// are rounding, not data). 1 for no samples.
double value_step(const double *samples, int count);

// The resolution the values really have, which may be coarser than the
// digits they were written with (an 8-bit capture written with 9 decimals):
// the smallest change d between neighbouring samples, or d/2 …
// d/resolution_divisors, the first of which every value less the smallest is
// a whole multiple of within 1.5 written steps. Taken only when the values
// span at least resolution_levels such steps (a square wave's two levels say
// nothing of its resolution) and when it is more than resolution_margin
// written steps (finer ones any values would fit by chance); else the
// written step.
double resolution_step(const double *samples, int count);
constexpr int resolution_divisors = 16;
constexpr int resolution_levels = 16;
constexpr double resolution_margin = 10;

// Harmonics of a record holding `periods` periods of the waveform: harmonic k
// is bin k·periods of a discrete Fourier transform of exactly count points.
// A count of n holds harmonics up to n / (2·periods) only. The bin n/2 holds
// a cosine at twice its amplitude and no sine at all (a sine at that
// frequency is zero at every sample), so it is halved like a two-sided pair.
struct harmonic_levels
{
    std::vector<double> magnitudes; // index k - 1 for harmonic k: |X| of its bin (amplitude · count / 2)
    std::vector<double> level_db;   // 20·log10(|k| / |1|); NaN without a fundamental
    std::vector<bool> below_noise;  // |k| at or below the noise floor: its level means nothing
    // sqrt(sum of |k|², 2 ≤ k ≤ thd_highest) / |1|, over every harmonic the
    // record holds (at most order 99), however many levels were asked for,
    // each by its value: so the figure does not change with the signal's
    // scale. NaN without a fundamental (above the floor) or without any
    // harmonic beside it.
    double thd = 0.0;
    // The part of thd from the harmonics at or below the noise floor: what
    // the values cannot tell from their own rounding.
    double thd_below_floor = 0.0;
    // Every harmonic counted lies at or below the noise floor.
    bool thd_below_noise = false;
    int thd_highest = 0;
    // Quantisation noise of values in steps of `step` (their resolution):
    // rounding errors of RMS step/√12 give |X| of step·√(count/12) in a bin on
    // average. Truncating a smooth waveform is not white noise, though: it
    // puts up to 3.4 times that into single harmonics of synthesised files
    // (measured over 60 random tables), so the floor lies noise_floor_factor
    // above the average, 20 dB.
    double step = 1.0;
    double noise_floor = 0.0;    // in |X| units
    double noise_floor_db = 0.0; // relative to the fundamental; NaN without one
};

constexpr double noise_floor_factor = 10.0;
constexpr int max_reported_harmonic = 100;
constexpr int max_thd_harmonic = 99; // the highest order a table can hold

// Highest harmonic that count samples of `periods` periods can hold, at most wanted.
int reported_harmonics(int count, int wanted, int periods = 1);

harmonic_levels measure_harmonics(const double *samples, int count, int highest, int periods = 1);

// How many periods of one waveform the record holds, from the first lag at
// which the record matches itself shifted (normalised autocorrelation of the
// overlapping parts at least periods_match), its best match refined between
// samples. A record without such a lag that leaves a quarter of the record (and 8 samples) overlapping counts
// as one period (so fewer than 4/3 periods read as one). When the estimate is
// a whole multiple of the stated count, the stated count wins if the stated
// fundamental holds at least fundamental_weight of the largest harmonic's
// magnitude: the record then only nearly repeats within a period. NaN for
// fewer than 4 samples or no variation. A long record that changes little
// from sample to sample is scanned on block sums first, its peak then
// climbed on the samples (repeat_scan.h): the same period at a fraction of
// the cost of every lag.
double estimate_periods(const double *samples, int count, int stated = 1);
constexpr double periods_match = 0.8;
constexpr double periods_leave = 0.5;
constexpr double fundamental_weight = 0.1;

// measure_samples, measure_harmonics and estimate_periods of one record at
// once, as a report of it asks for them: the deviations from the mean are
// taken once, and where the period is sought on every lag of a power-of-two
// count, the harmonics' bins come from the transform the autocorrelation
// takes anyway (the same values to within rounding).
struct record_measures
{
    sample_figures figures;
    harmonic_levels levels;
    double periods_estimate = 0.0;
};
record_measures measure_record(const double *samples, int count, int highest, int periods = 1);

// Whether an estimate names the stated whole number of periods, within the
// tolerance that separates the clean records measured from the others.
bool periods_agree(double estimate, int stated);
constexpr double periods_tolerance = 0.02; // relative

} // namespace tonara
