// One period of the output waveform: harmonic components, their sum and the
// rescaling to the device's 14-bit range.
#pragma once

#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace tonara {

constexpr int sample_count = 32768;    // samples in one period
constexpr double full_scale = 16383.0; // largest device value (14 bits)
constexpr double written_pi = 3.141592653; // the device's files were made with this π

// One row of the harmonic table after conversion of its texts.
struct harmonic_value {
    int order = 0;
    double proportion = 0.0; // per cent of full scale
    int phase = 0;           // degrees, already reduced modulo 360
};

// Converts the three cell texts of a row the way the synthesis reads them:
// unconvertible texts count as 0, the phase is reduced modulo 360 (keeping
// its sign) and a proportion that is not a finite number counts as 0.
harmonic_value convert_row(const QString &order, const QString &proportion,
                           const QString &phase);

// Writes one component (not added) into values[0..sample_count).
int gen_harmonic(double *values, int order, double proportion, int phase);

// Rescales values[0..count) so that their range maps onto 0..16383.
// Samples that are all equal become 0.
int normalize_data(double *values, int count);

// Converts a double to int by truncation; NaN and values outside the int
// range count as 0, since converting them is undefined.
int truncate_to_int(double value);

// Sums the fundamental and the rows into wave (sample_count doubles) and
// normalises it. Each component's unit shape, (sin(...) + 1) * 0.5, is kept
// per (order, phase), so an edit only computes the sines of what is new; the
// samples are bit-identical to computing every component afresh.
class wave_synthesizer {
public:
    void synthesize(const std::vector<harmonic_value> &rows, double *wave);

private:
    using key = std::pair<int, int>; // order, phase
    const std::vector<double> &unit_component(const key &k);

    std::map<key, std::vector<double>> components_;
    std::vector<key> used_; // keys of the last synthesis, reused to avoid allocating
};

} // namespace tonara
