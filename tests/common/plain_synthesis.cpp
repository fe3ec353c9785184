/*
 * Builds one period in the caller's array: the fundamental is written first, each row's component
 * is added to it, and the sum is then stretched so that its lowest sample becomes 0 and its
 * highest 16383.
 */
#include "plain_synthesis.h"

#include <cmath>

namespace plain {

namespace {

constexpr int count = 32768;         // samples in one period
constexpr double pi = 3.141592653;   // the π the device's files were made with
constexpr double full_scale = 16383; // largest device value

// One component: (sin(2π · order · i / count + phase) + 1) / 2 of its amplitude.
void component(int order, double proportion, int phase, double *out)
{
    // A proportion of 25 gives a = 4095.75, and the component then runs between 0 and a.
    const double a = full_scale * proportion / 100;
    const double phi = phase / 360.0 * 2 * pi;
    for (int i = 0; i < count; ++i)
        out[i] = (std::sin(i / double(count) * (2.0 * order) * pi + phi) + 1) * 0.5 * a;
}

} // namespace

void synthesize(const std::vector<tonara::harmonic_value> &rows, double *wave)
{
    static_assert(count == tonara::sample_count, "one period of the device");
    // Kept between calls to spare the allocation; component() overwrites all of it, so nothing of
    // an earlier row remains.
    static std::vector<double> scratch(count);
    component(1, 100.0, 0, wave);
    for (const tonara::harmonic_value &row : rows) {
        component(row.order, row.proportion, row.phase, scratch.data());
        for (int i = 0; i < count; ++i)
            wave[i] = wave[i] + scratch[i];
    }
    double lo = 32768, hi = -32768;
    for (int i = 0; i < count; ++i) {
        if (wave[i] > hi)
            hi = wave[i];
        if (wave[i] < lo)
            lo = wave[i];
    }
    // A sum from 0 to 32766 gives k = 0.5.
    const double k = full_scale / (hi - lo);
    for (int i = 0; i < count; ++i)
        wave[i] = wave[i] * k - lo * k;
}

std::vector<double> synthesis(const std::vector<tonara::harmonic_value> &rows)
{
    std::vector<double> wave(count);
    synthesize(rows, wave.data());
    return wave;
}

} // namespace plain
