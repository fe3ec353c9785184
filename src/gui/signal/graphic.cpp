#include "gui/signal/graphic.h"

#include "core/signal/plot_geometry.h"
#include "plot/plot_render.h"

graphic::graphic(QWidget *parent) : QWidget(parent, Qt::WindowFlags()), image(tonara::make_plot_image())
{
}

int graphic::xca(int x, unsigned long length) { return tonara::xca(x, length); }
int graphic::yca(int y) { return tonara::yca(y); }
int graphic::xcb(int x, unsigned long length) { return tonara::xcb(x, length); }
int graphic::ycb(int y) { return tonara::ycb(y); }

// Kept for the slot table; the axes are drawn with the plots.
void graphic::draw_axis() {}
