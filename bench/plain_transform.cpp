/*
 * Takes the spectrum the direct way: magnitudes() lays the samples out as complex values, runs
 * fft() over them and keeps the sizes of the low bins. fft() sorts its input into even and odd
 * places, calls itself on both and joins the two results.
 */
#include "plain_transform.h"

#include <cmath>
#include <cstdlib>

namespace plain {

void fft(const tonara::complex_value *in, tonara::complex_value *out, int k)
{
    using tonara::complex_value;
    if (k == 0) {
        out[0] = in[0];
        return;
    }
    const int n = 1 << k;
    const int half = n / 2;
    const double theta = 6.283185307179586 / n;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    auto *even = static_cast<complex_value *>(std::calloc(half, sizeof(complex_value)));
    auto *odd = static_cast<complex_value *>(std::calloc(half, sizeof(complex_value)));
    auto *even_out = static_cast<complex_value *>(std::calloc(half, sizeof(complex_value)));
    auto *odd_out = static_cast<complex_value *>(std::calloc(half, sizeof(complex_value)));
    for (int j = 0; j < half; ++j) {
        even[j] = in[2 * j];
        odd[j] = in[2 * j + 1];
    }
    fft(even, even_out, k - 1);
    fft(odd, odd_out, k - 1);
    // w runs through the powers of one n-th of a turn; half a turn further on it is -w, so one
    // product serves both out[j] and out[j + half].
    complex_value w(1, 0);
    for (int j = 0; j < half; ++j) {
        const complex_value p = w * odd_out[j];
        out[j] = even_out[j] + p;
        out[j + half] = even_out[j] - p;
        w = w * complex_value(c, s);
    }
    std::free(even);
    std::free(odd);
    std::free(even_out);
    std::free(odd_out);
}

int magnitudes(const double *samples, int count, double *magnitudes)
{
    using tonara::complex_value;
    const int m = tonara::transform_size(count);
    int k = 0;
    while ((1 << k) < m)
        ++k;
    auto *in = new complex_value[m];
    auto *out = new complex_value[m];
    // Past the end the samples start again from the first; one wrap is enough only while m is at
    // most twice count.
    for (int j = 0; j < m; ++j)
        in[j] = complex_value(samples[j < count ? j : j - count], 0);
    fft(in, out, k);
    // Bin 0 is skipped, so with m = 8 entries 0 to 6 hold bins 1 to 7 and entry 7 is 0.
    const int nb = m < 100 ? m : 100;
    for (int b = 0; b < nb; ++b)
        magnitudes[b] = b + 1 < m ? std::hypot(out[b + 1].real(), out[b + 1].imag()) : 0.0;
    delete[] in;
    delete[] out;
    return nb;
}

} // namespace plain
