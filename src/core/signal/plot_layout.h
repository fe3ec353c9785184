// Where the parts of the 510 × 422 plot image lie, in plot pixels (x to the
// right, y down from the top-left corner). The geometry, the painter and the
// tests take every position from here.
#pragma once

namespace tonara {

constexpr int plot_width = 510;
constexpr int plot_height = 422;

// Two frames, the time domain above the spectrum: a one-pixel light-gray
// border around a white interior. Borders are named by their own row or column.
constexpr int frame_left = 0;
constexpr int frame_interior_left = frame_left + 1;
constexpr int frame_interior_width = 500;
constexpr int frame_interior_height = 200;
constexpr int frame_right = frame_interior_left + frame_interior_width; // 501

constexpr int time_frame_top = 0;
constexpr int time_interior_top = time_frame_top + 1;
constexpr int time_frame_bottom = time_interior_top + frame_interior_height; // 201

constexpr int spectrum_frame_top = 219;
constexpr int spectrum_interior_top = spectrum_frame_top + 1;
constexpr int spectrum_frame_bottom = spectrum_interior_top + frame_interior_height; // 420

// Both frames with their borders fill the top-left frames_width × frames_height.
constexpr int frames_width = frame_right + 1;             // 502
constexpr int frames_height = spectrum_frame_bottom + 1; // 421

// Time domain: sample values 0..16383 run from curve_top + curve_height up to
// curve_top, the curve's columns from curve_left to the right.
constexpr int curve_columns = 488;
constexpr int curve_left = 5;
constexpr int curve_top = 10;
constexpr int curve_height = 178;

// Spectrum: horizontal data 0..spectrum_width from spectrum_left; magnitudes
// 0..16383 from the baseline up to spectrum_top.
constexpr int spectrum_width = 473;
constexpr int spectrum_left = 25;
constexpr int spectrum_right = spectrum_left + spectrum_width; // 498
constexpr int spectrum_top = 225;
constexpr int spectrum_height = 168;
constexpr int spectrum_baseline = spectrum_top + spectrum_height; // 393, the horizontal axis

// Spectrum axes and ticks, dark gray. Value ticks stick out left of the
// vertical axis, slot ticks down from the horizontal one.
constexpr int value_axis_x = 20;
constexpr int horizontal_axis_right = 497;
constexpr int tick_length = 5;
constexpr int value_tick_rows[] = {230, 272, 314, 356};

// Labels "0", shown / 2 and shown under the horizontal axis. The last two are
// moved left by label_shift_per_digit for each of their digits; the last one
// stays at shown_label_fixed_x where it would run past the end of the axis.
constexpr double label_row = 413.0; // baseline of the text
constexpr double zero_label_x = value_axis_x;
constexpr int label_shift_per_digit = 2;
constexpr double shown_label_fixed_x = 483.0;

} // namespace tonara
