// A period of any shape as the harmonic table that comes closest to it:
// every row one the add dialog would accept, and figures that say how close.
#pragma once

#include "core/signal/synthesis.h"
#include "core/signal/transform.h"

#include <QString>

#include <vector>

namespace tonara {

// series[k] = a·e^{iφ} stands for the term a·sin(kθ + φ), the synthesis' own
// convention; k = 0..99, series[0] unused.
using harmonic_series = std::vector<complex_value>;
constexpr int series_length = 100;
constexpr int lowest_order_of_fit = 2; // what --orders and the dialogs offer
constexpr int highest_order_of_fit = 99;

// The series of one period of sample_count samples (sample i at angle 2πi/N).
harmonic_series series_of_period(const double *samples);

struct fit_options
{
    int highest = 99;   // the highest order the table may hold (2..99)
    bool sigma = false; // Lanczos σ: harmonic k times sinc(k / (highest + 1))
    // The table's waveform by an inverse transform instead of the synthesis'
    // own sines: within a hundredth of a device unit, some thirty times
    // faster; for a live preview, never for a file.
    bool preview = false;
};

enum class fit_problem {
    none,
    too_few_samples,  // fewer than two
    not_finite,       // at problem_sample
    constant,         // nothing but a constant
    tiny_fundamental, // zero or below a thousandth of the largest harmonic
};

// Device units (0..16383) after normalisation, at the best circular shift.
struct fit_figures
{
    double table_rms = 0.0;    // the target against the synthesis of the table
    double table_largest = 0.0;
    double band_rms = 0.0;     // the target against its series of orders 1..99
    double band_largest = 0.0; // (continuous, unrounded: what the band limit costs)
};

struct shape_table
{
    fit_problem problem = fit_problem::none;
    int problem_sample = -1;
    double fundamental_share = 0.0; // |fundamental| / |largest harmonic| when it was too small

    std::vector<harmonic_value> rows; // ascending orders, fundamental left out
    double rotation_degrees = 0.0;    // the target was delayed by this much of the fundamental
    double rotation_samples = 0.0;    // the same in samples of one period (0 .. 32768)
    std::vector<int> clamped;         // orders above 100 %, held as 100 %
    bool recovered = false;           // a synthesised period: analyse's own table

    fit_figures figures;
    std::vector<double> target; // normalised and aligned with wave (for drawing)
    std::vector<double> wave;   // the synthesis of rows (or its preview)

    bool ok() const { return problem == fit_problem::none; }
};

// The rows a series gives under the add dialog's rules (rotation, rounding,
// clamping), without figures. A series without a usable fundamental leaves
// problem set and no rows.
shape_table rows_of_series(const harmonic_series &series, const fit_options &options);

// rows_of_series plus the figures against target (sample_count samples of the
// ideal shape, any scale).
shape_table fit_series(const harmonic_series &series, const double *target,
                       const fit_options &options);

// One period of count ≥ 2 samples, resampled (linear, periodic) to
// sample_count when it has another length. A period of whole numbers
// 0..16383 as synthesis writes it gives the table analyse reads from it,
// unless options differ from the defaults.
shape_table fit_period(const double *samples, int count, const fit_options &options = {});

// Why a fit was refused, in English or Chinese.
QString problem_text(const shape_table &fit, bool english);

// The lines "ORDER:PROPORTION:PHASE" of the rows, as analyse prints them.
QString table_text(const std::vector<harmonic_value> &rows);

// Device units of RMS and largest difference of b against a (both sample_count
// long) at the circular shift of a that fits best; *shift gets that shift.
void compare_at_best_shift(const double *a, const double *b, double *rms, double *largest,
                           int *shift = nullptr);

} // namespace tonara
