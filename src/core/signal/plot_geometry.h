// Where things go in the 510 × 422 plot image: the four coordinate mappings,
// the pixel table of the time-domain curve and the description of one drawing
// (everything that depends on the samples), ready to be painted.
#pragma once

#include "core/signal/plot_layout.h"

#include <QString>

#include <array>
#include <vector>

namespace tonara {

// Data to pixel mappings. The x mappings are evaluated exactly (the plain
// double formula falls one pixel short for some columns); a zero length maps to 0.
int xca(int x, unsigned long length); // time domain, x: 0..length → 5..493
int yca(int y);                       // time domain, 0..16383 → 188..10
int xcb(int x, unsigned long length); // spectrum,   x: 0..length → 25..498
int ycb(int y);                       // spectrum,   0..16383 → 393..225

// Column c holds sample ⌈(c + 1) × count / 488⌉ − 1, truncated to int.
// Leaves the table untouched when count < 1.
void fill_pixel_table(const double *samples, int count, std::array<int, curve_columns> &table);

struct plot_segment {
    int x1, y1, x2, y2;
    bool operator==(const plot_segment &o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};

struct plot_label {
    double x, y;
    QString text;
};

// Everything of one drawing that follows the samples; frames, interiors,
// axes and value ticks are the same every time and belong to the painter.
struct plot_drawing {
    std::vector<plot_segment> curve; // red, width 1
    int shown = 10;                  // harmonic slots on the spectrum axis
    int slot_offset = -24;           // from a slot's end to its bar, tick and label (axis data)
    int bar_width = 4;
    std::vector<plot_segment> bars;  // red, bar_width
    std::vector<plot_segment> ticks; // dark gray, horizontal axis
    std::vector<plot_label> labels;  // dark gray
};

// Fills out with the drawing of count samples whose raw spectrum magnitudes
// (bins 1..nb) are already known; the magnitudes are normalised in place.
// The vectors of out keep their capacity, so a reused drawing allocates nothing.
void describe_plots(const double *samples, int count, double *magnitudes, int nb,
                    plot_drawing &out);

// Whether raw magnitudes are all equal up to rounding: within
// magnitudes_agreement of the largest. Such a spectrum (an impulse, a flat
// record) is drawn without bars, as exactly equal magnitudes are.
constexpr double magnitudes_agreement = 1e-9;
bool magnitudes_agree(const double *magnitudes, int count);

// Slots shown for a set of normalised magnitudes: 10, 20, … 100.
int shown_slots(const double *magnitudes, int count);

} // namespace tonara
