/*
 * Turns one period of samples into per-harmonic amplitude, level, percentage and sine phase. The
 * wanted order is first limited to what the record can hold, then bins fills the complex spectrum
 * by transform or direct sum, and line_spectrum scales each bin against order 1. Index 0 of the
 * bins stays zero, as the constant part is not used.
 */
#include "core/signal/line_spectrum.h"

#include "core/signal/transform.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace tonara {

namespace {

constexpr double pi = 3.14159265358979323846;

bool power_of_two(int count) { return count > 0 && (count & (count - 1)) == 0; }

int bits_of(int count)
{
    int k = 0;
    while ((1 << k) < count)
        ++k;
    return k;
}

std::vector<complex_value> bins(const double *samples, int count, int highest)
{
    std::vector<complex_value> out(static_cast<std::size_t>(highest) + 1);
    // The power-of-two test comes first, so bits_of gives an exact exponent, such as 10 for 1024.
    if (power_of_two(count) && bits_of(count) <= max_transform_bits) {
        std::vector<complex_value> in(samples, samples + count);
        std::vector<complex_value> all(static_cast<std::size_t>(count));
        fft(in.data(), all.data(), bits_of(count));
        for (int k = 1; k <= highest; ++k)
            out[std::size_t(k)] = all[std::size_t(k)];
        return out;
    }
    for (int k = 1; k <= highest; ++k) {
        complex_value sum;
        long long at = 0; // k·i modulo count, kept exact
        for (int i = 0; i < count; ++i) {
            sum += samples[i] * std::polar(1.0, -2 * pi * double(at) / count);
            at += k;
            // One subtraction is enough, because k is at most count / 2 and the sum stays below 2
            // · count.
            if (at >= count)
                at -= count;
        }
        out[std::size_t(k)] = sum;
    }
    return out;
}

} // namespace

int highest_order(int count) { return count < 2 ? 0 : count / 2; }

std::vector<spectrum_line> line_spectrum(const double *samples, int count, int highest)
{
    highest = std::min(highest, highest_order(count));
    if (highest < 1)
        return {};
    const std::vector<complex_value> x = bins(samples, count, highest);
    std::vector<spectrum_line> lines(static_cast<std::size_t>(highest));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double fundamental = std::abs(x[1]);
    for (int k = 1; k <= highest; ++k) {
        complex_value bin = x[std::size_t(k)];
        if (2 * k == count)
            bin /= 2.0; // a cosine at twice its amplitude, as the figures take it
        spectrum_line &line = lines[std::size_t(k - 1)];
        line.magnitude = std::abs(bin);
        // A silent order beside a sounding fundamental gets minus infinity here and 0 per cent.
        line.level_db = fundamental > 0 ? 20 * std::log10(line.magnitude / fundamental) : nan;
        line.percent = fundamental > 0 ? 100 * line.magnitude / fundamental : nan;
        // A·sin(kθ + φ) puts (A·n/2)·e^{i(φ − 90°)} into bin k.
        double phase = std::arg(bin) * 180 / pi + 90;
        // The angle plus 90 lies in −90..270, so adding 360 first keeps fmod's result from going
        // negative: −45 becomes 315.
        phase = std::fmod(phase + 360, 360);
        // Without this a zero bin, whose angle is 0, would show 90 degrees.
        line.phase = line.magnitude > 0 ? phase : 0.0;
    }
    return lines;
}

} // namespace tonara
