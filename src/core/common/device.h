// The function generator the waveforms are made for: one period of samples
// in its 14-bit range, and the output it starts with before a file sets it.
#pragma once

namespace tonara {

constexpr int sample_count = 32768;    // samples in one period
constexpr double full_scale = 16383.0; // largest device value (14 bits)

// An output setting as a freshly started window holds it: the value, and the
// text its field shows.
struct startup_setting
{
    double value;     // Hz or V
    const char *text; // Latin-1
};

constexpr startup_setting startup_frequency{1000.0, "1 KHz"}; // Hz
constexpr startup_setting startup_amplitude{5.0, "5 V"};        // V
constexpr startup_setting startup_offset{0.0, "0 V"};           // V

} // namespace tonara
