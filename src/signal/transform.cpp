#include "signal/transform.h"

#include "signal/vector_state.h"

#include <QtGlobal>

#include <cmath>

namespace tonara {

namespace {

constexpr double two_pi = 6.283185307179586;

int log2_of(int size)
{
    int k = 0;
    while ((1 << k) < size)
        ++k;
    return k;
}

// Twiddle factors e^(-2πi j / n) for j < n / 2 and the bit-reversal permutation
// of one power-of-two size.
struct complex_plan {
    explicit complex_plan(int n) : size(n), twiddles(n / 2), reversed(n)
    {
        for (int j = 0; j < n / 2; ++j)
            twiddles[j] = std::polar(1.0, -two_pi * j / n);
        const int bits = log2_of(n);
        for (int i = 0; i < n; ++i) {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((i >> b) & 1) << (bits - 1 - b);
            reversed[i] = r;
        }
    }

    // out may not alias in.
    void run(const complex_value *in, complex_value *out) const
    {
        for (int i = 0; i < size; ++i)
            out[reversed[i]] = in[i];
        for (int span = 1; span < size; span *= 2) {
            const int stride = size / (2 * span);
            for (int start = 0; start < size; start += 2 * span) {
                for (int j = 0; j < span; ++j) {
                    const complex_value p = twiddles[j * stride] * out[start + span + j];
                    const complex_value e = out[start + j];
                    out[start + j] = e + p;
                    out[start + span + j] = e - p;
                }
            }
        }
    }

    int size;
    std::vector<complex_value> twiddles;
    std::vector<int> reversed;
};

const complex_plan &complex_plan_for(int n)
{
    // One plan per size, built on first use; the GUI thread is the only caller
    // of the plotting path, and the plans never change once built.
    static std::map<int, std::unique_ptr<complex_plan>> plans;
    auto &slot = plans[n];
    if (!slot)
        slot = std::make_unique<complex_plan>(n);
    return *slot;
}

} // namespace

void fft(const complex_value *in, complex_value *out, int k)
{
    Q_ASSERT(k >= 0 && k <= max_transform_bits);
    complex_plan_for(1 << k).run(in, out);
}

int transform_size(int count)
{
    if (count <= 2)
        return 2;
    int m = 4;
    while (m < count)
        m *= 2;
    return m;
}

// A real M-point transform done as one M/2-point complex transform of the
// even/odd sample pairs, then split into the bins of the real signal.
struct spectrum_analyzer::plan {
    explicit plan(int m) : half(m / 2), split(m / 2 + 1)
    {
        for (int b = 0; b <= half; ++b)
            split[b] = std::polar(1.0, -two_pi * b / m);
    }
    int half;
    std::vector<complex_value> split; // e^(-2πi b / M), b = 0..M/2
};

spectrum_analyzer::spectrum_analyzer() = default;
spectrum_analyzer::~spectrum_analyzer() = default;

const spectrum_analyzer::plan &spectrum_analyzer::plan_for(int size)
{
    auto &slot = plans_[size];
    if (!slot)
        slot = std::make_unique<plan>(size);
    return *slot;
}

int spectrum_analyzer::magnitudes(const double *samples, int count, double *magnitudes)
{
    if (count < 1)
        return 0;
    clear_vector_upper_state();
    const int m = transform_size(qMin(count, 1 << max_transform_bits));
    const int nb = qMin(m, spectrum_bins);
    const plan &p = plan_for(m);
    const int half = p.half;

    packed_.resize(half);
    spectrum_.resize(half);
    auto sample = [&](int j) { return samples[j < count ? j : j % count]; };
    for (int j = 0; j < half; ++j)
        packed_[j] = complex_value(sample(2 * j), sample(2 * j + 1));
    complex_plan_for(half).run(packed_.data(), spectrum_.data());

    for (int b = 0; b < nb; ++b) {
        const int bin = b + 1;
        if (bin >= m) {
            magnitudes[b] = 0.0;
            continue;
        }
        // A real signal's spectrum is mirrored: |X[M - k]| = |X[k]|.
        const int k = bin <= half ? bin : m - bin;
        const complex_value zk = spectrum_[k % half];
        const complex_value zc = std::conj(spectrum_[(half - k) % half]);
        const complex_value even = (zk + zc) * 0.5;
        const complex_value odd = (zk - zc) * complex_value(0.0, -0.5);
        const complex_value x = even + p.split[k] * odd;
        magnitudes[b] = std::hypot(x.real(), x.imag());
    }
    return nb;
}

} // namespace tonara
