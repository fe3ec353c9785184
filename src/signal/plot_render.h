// Paints a plot description into the 510 × 422 plot image.
#pragma once

#include "signal/plot_geometry.h"

#include <QImage>

namespace tonara {

// A new plot image: ARGB32, transparent outside what render_plots paints.
QImage make_plot_image();

// Redraws both plot areas completely: frames, white interiors, the curve,
// the spectrum axes, bars, ticks and labels.
void render_plots(QImage &image, const plot_drawing &drawing);

} // namespace tonara
