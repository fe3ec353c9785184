// Figures of one period of samples that the plots do not show: extremes,
// mean, RMS and crest factor, and the level of each harmonic with the total
// harmonic distortion.
#pragma once

#include <vector>

namespace tonara {

struct sample_figures
{
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    // About the mean: the device plays the samples as an AC signal around
    // the middle of its range, so the DC part would only hide the shape.
    double rms = 0.0;
    double crest_factor = 0.0; // largest distance from the mean / rms; NaN when rms is 0
};

// NaN everywhere for no samples.
sample_figures measure_samples(const double *samples, int count);

// Harmonics 1..highest of the samples taken as one period of the waveform,
// from a discrete Fourier transform of exactly count points (so harmonic k is
// bin k whatever the count). A count of n holds harmonics up to n / 2 only.
struct harmonic_levels
{
    std::vector<double> magnitudes; // index k - 1 for harmonic k
    std::vector<double> level_db;   // 20·log10(|k| / |1|); -inf for an absent harmonic, NaN without a fundamental
    double thd = 0.0;               // sqrt(sum of |k|², k ≥ 2) / |1|; NaN without a fundamental
};

constexpr int max_reported_harmonic = 100;

// Highest harmonic that count samples can hold, at most wanted.
int reported_harmonics(int count, int wanted);

harmonic_levels measure_harmonics(const double *samples, int count, int highest);

} // namespace tonara
