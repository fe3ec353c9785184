// The algorithm as first written, kept only to measure against: every
// component's sines recomputed on each edit, and a recursive transform that
// allocates four arrays in each call.
#pragma once

#include "core/signal/synthesis.h"
#include "core/signal/transform.h"

#include <vector>

namespace baseline {

// Fundamental plus rows, each component computed afresh into a scratch array.
void synthesize(const std::vector<tonara::harmonic_value> &rows, double *wave);

// Recursive radix-2 transform of 2^k values.
void fft(const tonara::complex_value *in, tonara::complex_value *out, int k);

// Magnitudes of bins 1..nb of the count samples, repeated to the transform size.
int magnitudes(const double *samples, int count, double *magnitudes);

} // namespace baseline
