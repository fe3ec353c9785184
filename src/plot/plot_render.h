// Paints a plot description into the 510 × 422 plot image.
#pragma once

#include "core/signal/plot_geometry.h"

#include <QImage>

namespace tonara {

// A new plot image: ARGB32, transparent outside what render_plots paints.
// At a device pixel ratio above 1 it holds that many pixels per plot pixel
// (1020 × 844 at 2) and is drawn at the same 510 × 422 size, only sharper.
QImage make_plot_image(qreal device_pixel_ratio = 1.0);

// Redraws both plot areas completely: frames, white interiors, the curve,
// the spectrum axes, bars, ticks and labels, at the image's device pixel
// ratio. Every line covers the plot pixels it covers at ratio 1.
void render_plots(QImage &image, const plot_drawing &drawing);

} // namespace tonara
