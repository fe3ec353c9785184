// One period of the output waveform: harmonic components, their sum and the
// rescaling to the device's 14-bit range.
#pragma once

// The device's sample count and full scale, and truncate_to_int, come with
// it for the code that draws and writes the samples.
#include "core/common/device.h"
#include "core/common/number_text.h"
// The rows it takes, and convert_row, for the code that gathers them.
#include "core/harmonics/harmonic_value.h"
#include "core/signal/sample_buffer_pool.h"

#include <vector>

namespace tonara {

constexpr double written_pi = 3.141592653; // the device's files were made with this π

// Writes one component (not added) into values[0..sample_count).
int gen_harmonic(double *values, int order, double proportion, int phase);

// Rescales values[0..count) so that their range maps onto 0..16383.
// Samples that are all equal become 0.
int normalize_data(double *values, int count);

// Sums the fundamental and the rows into wave (sample_count doubles) and
// normalises it, bit-identical to computing every component afresh and adding
// them in row order. Nothing known is computed again: each component's unit
// shape, (sin(...) + 1) * 0.5, is kept per (order, phase), so only a new row
// costs sines; and the running sum is kept after every few rows, so an edit
// only re-adds the rows from the first one that changed (appending a row adds
// just that one). Its buffers come from one pool: what an edit frees serves
// the next one, and prepare_next_edit() readies fresh memory beforehand.
class wave_synthesizer {
public:
    wave_synthesizer();
    ~wave_synthesizer();
    wave_synthesizer(const wave_synthesizer &) = delete;
    wave_synthesizer &operator=(const wave_synthesizer &) = delete;

    void synthesize(const std::vector<harmonic_value> &rows, double *wave);

    // Touches the memory that the next edit of the table may ask for (a new
    // row, or the partial sums of a delete). Meant for idle time after an
    // edit, so that the edit itself never waits for the system to provide
    // fresh pages.
    void prepare_next_edit();

private:
    using buffer = double *; // sample_count doubles from pool_

    struct component {
        int order;
        int phase;
        buffer unit;
        bool used; // by the table being synthesised
    };

    // What one row adds: its component times its amplitude.
    struct term {
        int order;
        int phase;
        double amplitude;
        const double *unit;
    };

    // The fundamental plus the first `rows` terms, before normalisation.
    struct partial_sum {
        int rows;
        buffer sum;
    };

    const double *unit_component(int order, int phase);
    void add_terms(const double *from, int start, const double *fundamental);

    std::vector<component> components_; // sorted by order, then phase
    std::vector<term> terms_;           // the rows of the last synthesis
    std::vector<term> next_terms_;
    std::vector<partial_sum> sums_;      // ascending; the last one is the whole sum
    std::vector<partial_sum> next_sums_;
    sample_buffer_pool pool_;
};

// The same samples as wave_synthesizer gives for these rows, computed once
// without keeping anything: each sample's sum is formed directly from its
// sines, in row order, split over the processor's cores. For a one-shot
// synthesis (a command-line run), where the kept components would only cost.
void synthesize_once(const std::vector<harmonic_value> &rows, double *wave);

} // namespace tonara
