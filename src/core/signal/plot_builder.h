// Turns samples into a plot description: their spectrum, then the drawing.
#pragma once

#include "core/signal/plot_geometry.h"
#include "core/signal/transform.h"

#include <array>

namespace tonara {

// Builds plot descriptions, keeping its working buffers between calls.
class plot_builder {
public:
    // The drawing of the samples; valid until the next call.
    const plot_drawing &describe(const double *samples, int count);
    // The drawing of the last call.
    const plot_drawing &last() const { return drawing_; }

    // The normalised magnitudes of the last description and how many there are.
    const std::array<double, spectrum_bins> &magnitudes() const { return magnitudes_; }
    int magnitude_count() const { return magnitude_count_; }

private:
    spectrum_analyzer spectrum_;
    plot_drawing drawing_;
    std::array<double, spectrum_bins> magnitudes_{};
    int magnitude_count_ = 0;
};

} // namespace tonara
