#include "core/signal/band_limited_fit.h"

#include "core/signal/table_fit.h"

#include <algorithm>
#include <complex>

namespace tonara::analysis {

namespace {

constexpr int period_bits = 15; // 2^15 = sample_count
// How far inside its cell a sample is pulled, so that rounding keeps it there.
constexpr double cell_margin = 0.02;

} // namespace

band_limited_fit::band_limited_fit(const double *given)
    : given_(given), wave_(sample_count), spectrum_(sample_count)
{
    for (int i = 0; i < sample_count; ++i)
        wave_[std::size_t(i)] = given[i] + 0.5;
}

const std::vector<complex_value> &band_limited_fit::advance_to(int rounds)
{
    for (; done_ < rounds; ++done_) {
        keep_orders();
        for (int i = 0; i < sample_count; ++i)
            wave_[std::size_t(i)] = std::clamp(wave_[std::size_t(i)].real(), cell_low(given_[i]) + cell_margin,
                                               cell_high(given_[i]) - cell_margin);
    }
    fft(wave_.data(), spectrum_.data(), period_bits);
    return spectrum_;
}

void band_limited_fit::keep_orders()
{
    fft(wave_.data(), spectrum_.data(), period_bits);
    for (int k = highest_table_order + 1; k < sample_count - highest_table_order; ++k)
        spectrum_[std::size_t(k)] = 0;
    // The inverse through the forward transform of the conjugate.
    for (auto &v : spectrum_)
        v = std::conj(v);
    fft(spectrum_.data(), wave_.data(), period_bits);
    for (auto &v : wave_)
        v = std::conj(v) / double(sample_count);
}

} // namespace tonara::analysis
