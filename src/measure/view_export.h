// The measuring view's data as CSV text: what its plots show, at full
// precision so that a reader gets the same numbers back.
#pragma once

#include "core/signal/line_spectrum.h"

#include <string>
#include <vector>

namespace tonara {

// "time_s,value", then one line per sample: its time within the period of
// the frequency, and its value.
std::string waveform_csv(const std::vector<double> &samples, double frequency);

// "order,frequency_hz,level_db,percent,phase_deg", one line per order.
std::string spectrum_csv(const std::vector<spectrum_line> &lines, double frequency);

} // namespace tonara
