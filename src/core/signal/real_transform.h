// Transforms of real records for the figures: the bins of a record of any
// length, and the autocorrelation, each from a few fast transforms instead of
// one sum per bin.
#pragma once

#include "core/signal/transform.h"

#include <vector>

namespace tonara {

// Bins 0..highest of the unnormalised n-point DFT of n real values (any n ≥ 1,
// highest ≤ n/2). A power-of-two n takes one half-size complex transform;
// any other n a chirp transform of three power-of-two ones of at least
// n + highest points (n up to 2^19).
std::vector<complex_value> real_dft_bins(const double *values, int n, int highest);

// The linear (not circular) autocorrelation of n real values at lags
// 0..n−1: sum over i of v[i]·v[i + lag].
std::vector<double> autocorrelation(const double *values, int n);

// The same, and with it bins 0..highest (≤ n/2) of the n-point DFT of the
// values when n is a power of two: they are the even bins of the padded
// transform the autocorrelation takes anyway. For any other n, or a
// negative highest, bins is left empty.
std::vector<double> autocorrelation(const double *values, int n, int highest, std::vector<complex_value> &bins);

} // namespace tonara
