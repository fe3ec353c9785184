/*
 * Chains the spectrum analyser to describe_plots, which normalises the member magnitudes in place
 * before drawing from them.
 */
#include "core/signal/plot_builder.h"

namespace tonara {

const plot_drawing &plot_builder::describe(const double *samples, int count)
{
    magnitude_count_ = spectrum_.magnitudes(samples, count, magnitudes_.data());
    describe_plots(samples, count, magnitudes_.data(), magnitude_count_, drawing_);
    return drawing_;
}

} // namespace tonara
