// The plain algorithm of the spectrum, kept only to measure against: a
// recursive radix-2 transform that allocates four arrays in each call. (The
// plain synthesis beside it is tests/common/plain_synthesis.h.)
#pragma once

#include "core/signal/transform.h"

namespace plain {

// Recursive radix-2 transform of 2^k values.
void fft(const tonara::complex_value *in, tonara::complex_value *out, int k);

// Magnitudes of bins 1..nb of the count samples, repeated to the transform size.
int magnitudes(const double *samples, int count, double *magnitudes);

} // namespace plain
