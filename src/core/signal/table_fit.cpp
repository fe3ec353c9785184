/*
 * Scores a waveform against the given samples in one pass, judging each sample before and after
 * truncation.
 */
#include "core/signal/table_fit.h"

namespace tonara::analysis {

fit measure_fit(const double *wave, const double *given)
{
    fit f;
    for (int i = 0; i < sample_count; ++i) {
        const double d = outside_cell(wave[i], cell_low(given[i]), cell_high(given[i]));
        f.outside += d * d;
        // A wave of 6.0 against a given 5 has d = 1e-9, so it still counts.
        f.wrong += d > 0;
        const double written = std::abs(double(truncate_to_int(wave[i])) - given[i]);
        // Strict, so ties keep the earliest sample and a full match leaves worst at -1.
        if (written > f.largest) {
            f.largest = written;
            f.worst = i;
        }
    }
    return f;
}

} // namespace tonara::analysis
