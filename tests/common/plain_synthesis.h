// The plain algorithm of the synthesis, shared by the tests and the
// benchmarks: each component's lifted sine computed afresh from its formula,
// added in row order, and the sum rescaled onto 0..16383 from the fixed
// starting bounds ±32768. Spelled out here, apart from the library, so that
// it is a reference for wave_synthesizer and a baseline to time it against.
#pragma once

#include "core/signal/synthesis.h"

#include <vector>

namespace plain {

// The fundamental (order 1, 100 %, 0°) plus the rows, into wave
// (tonara::sample_count doubles). A sum without any range (all samples
// equal) is outside what it serves: no row set a test or benchmark uses.
void synthesize(const std::vector<tonara::harmonic_value> &rows, double *wave);

// The same, as a new vector.
std::vector<double> synthesis(const std::vector<tonara::harmonic_value> &rows);

} // namespace plain
