#include "core/signal/real_transform.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace tonara {

namespace {

constexpr double two_pi = 6.283185307179586;

int bits_of(int size)
{
    int k = 0;
    while ((1 << k) < size)
        ++k;
    return k;
}

// e^(−2πi k / n) for k < n/2, n a power of two: the factors that split a
// half-size transform into all the bins of the real one.
const std::vector<complex_value> &split_factors(int n) { return half_circle_roots(n); }

// Working room for the transforms, kept per thread between calls: records of
// tens of thousands of samples would otherwise take fresh pages from the
// system on every call, which costs about as much as a transform.
std::vector<complex_value> &scratch(int which, int size)
{
    thread_local std::vector<complex_value> rooms[2];
    std::vector<complex_value> &room = rooms[which];
    room.resize(std::size_t(size));
    return room;
}

// The same for the real and imaginary parts a transform takes.
split_parts split_scratch(int size)
{
    thread_local std::vector<double> room;
    return split_room(room, size);
}

// The n/2-point complex transform of n real values, n a power of two ≥ 2,
// the even ones as real parts and the odd ones as imaginary parts; only
// the first `given` values are read, the rest are zero (a padded record
// without a padded copy).
const std::vector<complex_value> &packed_fft(const double *values, int given, int n)
{
    const int half = n / 2;
    const split_parts z = split_scratch(half);
    const int pairs = std::min(given / 2, half);
    for (int j = 0; j < pairs; ++j) {
        z.re[j] = values[2 * j];
        z.im[j] = values[2 * j + 1];
    }
    for (int j = pairs; j < half; ++j) {
        z.re[j] = 2 * j < given ? values[2 * j] : 0.0;
        z.im[j] = 0.0;
    }
    std::vector<complex_value> &spectrum = scratch(1, half);
    fft_split(z.re, z.im, spectrum.data(), bits_of(half));
    return spectrum;
}

// a × b as the compiler's complex product computes it when nothing is NaN
// (the values here never are): the same result, in a loop it can keep tight.
inline complex_value times(complex_value a, complex_value b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Bin k of n real values from bin k (a) and the conjugate of bin −k (b) of
// their packing as n/2 complex values, turn being e^(−2πi k/n).
inline complex_value split_pair(complex_value a, complex_value b, complex_value turn)
{
    const complex_value even = (a + b) * 0.5;
    const complex_value odd = times(a - b, complex_value(0, -0.5));
    return even + times(turn, odd);
}

// Bin k (0 ≤ k ≤ n/2) of the n real values whose packed transform is given,
// turn being e^(−2πi k/n) for k < n/2. Bin k pairs with bin half − k; both
// wrap to 0 at the ends. Indexing without a division per bin: the
// autocorrelation asks for every bin.
inline complex_value split_bin(const std::vector<complex_value> &spectrum, complex_value turn, int half, int k)
{
    const complex_value a = spectrum[std::size_t(k < half ? k : 0)];
    const complex_value b = std::conj(spectrum[std::size_t(k > 0 ? half - k : 0)]);
    // e^(−2πi k/n) at k = n/2 is −1.
    return split_pair(a, b, k < half ? turn : complex_value(-1));
}

// Bins 0..highest (≤ n/2) of n real values, n a power of two ≥ 2: the even
// and odd values as one n/2-point complex transform, then split apart. The
// few bins a report asks for take their factors one by one, not a table.
void half_size_real_fft(const double *values, int n, int highest, std::vector<complex_value> &bins)
{
    const int half = n / 2;
    const std::vector<complex_value> &spectrum = packed_fft(values, n, n);
    bins.resize(std::size_t(highest) + 1);
    for (int k = 0; k <= highest; ++k)
        bins[std::size_t(k)] = split_bin(spectrum, k < half ? unit_root(n, k) : complex_value(-1), half, k);
}

// The first `count` (≤ n) of the n real values whose bins 0..n/2 are given
// (n a power of two ≥ 2), each times `factor`: the inverse of the split
// above without its 1/n, which the factor may supply.
void half_size_real_inverse(const std::vector<complex_value> &bins, int n, int count, double factor, double *values)
{
    const int half = n / 2;
    const std::vector<complex_value> &turn = split_factors(n);
    const split_parts z = split_scratch(half);
    for (int k = 0; k < half; ++k) {
        const complex_value a = bins[std::size_t(k)];
        const complex_value b = std::conj(bins[std::size_t(half - k)]);
        const complex_value even = a + b;
        const complex_value odd = times(a - b, std::conj(turn[std::size_t(k)]));
        // Conjugated on the way in and out: the forward transform inverts.
        const complex_value packed = std::conj(even + times(complex_value(0, 1), odd));
        z.re[k] = packed.real();
        z.im[k] = packed.imag();
    }
    std::vector<complex_value> &out = scratch(0, half);
    fft_split(z.re, z.im, out.data(), bits_of(half));
    for (int i = 0; i < count; ++i) {
        const complex_value v = out[std::size_t(i / 2)];
        values[i] = (i % 2 == 0 ? v.real() : -v.imag()) * factor;
    }
}

// e^(−iπ v²/m) for any whole v, from the 2m-th roots of unity: v² is
// reduced modulo 2m in integers, so the angles stay exact however far.
class chirp_roots
{
public:
    explicit chirp_roots(int m)
        : m_(m), roots_(unit_roots(2 * m, 2 * m))
    {
    }
    complex_value operator()(long long v) const { return roots_[std::size_t((v * v) % (2LL * m_))]; }

private:
    int m_;
    std::vector<complex_value> roots_;
};

// Bins of any length through the chirp z-transform: X[k] = w[k] · (a ⊛ b)[k]
// with w[j] = e^(−iπ j²/n), a = x·w and b = conj(w), the convolution done
// by power-of-two transforms. j² is reduced modulo 2n in integers so that
// the angles stay exact however long the record.
struct chirp_plan
{
    int n = 0;
    int bits = 0;
    std::vector<complex_value> chirp; // w
    std::vector<complex_value> kernel; // the transform of b
};

// The chirp and its kernel depend on n and the transform size only. A thread
// keeps the last one made: a record length rarely changes.
//
// Only bins 0..highest are wanted, so the circular convolution need not hold
// all 2n − 1 terms of the linear one: it is exact at those bins as soon as
// the kernel's ends (lags −(n − 1)..−1 and 0..highest) do not overlap, that
// is from size n + highest on. The few harmonics of a record of n samples
// then take transforms of about n points rather than 2n.
const chirp_plan &chirp_plan_for(int n, int highest)
{
    thread_local chirp_plan plan;
    const int bits = bits_of(n + highest);
    if (plan.n == n && plan.bits == bits)
        return plan;
    plan.n = n;
    const chirp_roots chirp_at(n);
    plan.chirp.resize(std::size_t(n));
    for (long long j = 0; j < n; ++j)
        plan.chirp[std::size_t(j)] = chirp_at(j);
    plan.bits = bits;
    const int size = 1 << plan.bits;
    std::vector<complex_value> b(static_cast<std::size_t>(size));
    b[0] = std::conj(plan.chirp[0]);
    for (int j = 1; j < n; ++j)
        b[std::size_t(size - j)] = std::conj(plan.chirp[std::size_t(j)]);
    // Every lag the size leaves room for, not only up to this highest: the
    // plan serves any later call that gets the same size.
    for (int j = 1; j <= std::min(size - n, n - 1); ++j)
        b[std::size_t(j)] = std::conj(plan.chirp[std::size_t(j)]);
    plan.kernel.resize(std::size_t(size));
    fft(b.data(), plan.kernel.data(), plan.bits);
    return plan;
}

// The chirp transforms' shared middle: the `count` chirped values in a
// (the rest of its 2^bits zeroed here) convolved with the kernel whose
// transform is given, the inverse by conjugation around the forward
// transform of which only the first `wanted` bins are taken. They come
// conjugated and times 2^bits.
const std::vector<complex_value> &convolve_chirped(const split_parts &a, int count, int bits,
                                                   const std::vector<complex_value> &kernel, int wanted)
{
    const int size = 1 << bits;
    std::fill(a.re + count, a.re + size, 0.0);
    std::fill(a.im + count, a.im + size, 0.0);
    std::vector<complex_value> &fa = scratch(1, size);
    fft_split(a.re, a.im, fa.data(), bits);
    for (int i = 0; i < size; ++i) {
        const complex_value v = std::conj(times(fa[std::size_t(i)], kernel[std::size_t(i)]));
        a.re[i] = v.real();
        a.im[i] = v.imag();
    }
    std::vector<complex_value> &convolved = scratch(0, wanted);
    fft_first_bins(a.re, a.im, bits, wanted, convolved.data());
    return convolved;
}

std::vector<complex_value> chirp_dft_bins(const double *values, int n, int highest)
{
    const chirp_plan &plan = chirp_plan_for(n, highest);
    const std::vector<complex_value> &chirp = plan.chirp;
    const int bits = plan.bits;
    const int size = 1 << bits;
    const split_parts a = split_scratch(size);
    for (int j = 0; j < n; ++j) {
        const complex_value v = values[j] * chirp[std::size_t(j)];
        a.re[j] = v.real();
        a.im[j] = v.imag();
    }
    const std::vector<complex_value> &convolved = convolve_chirped(a, n, bits, plan.kernel, highest + 1);
    std::vector<complex_value> bins(std::size_t(highest) + 1);
    for (int k = 0; k <= highest; ++k)
        bins[std::size_t(k)] = chirp[std::size_t(k)] * std::conj(convolved[std::size_t(k)]) / double(size);
    return bins;
}

// Bins first..first + wanted − 1 (first may be negative: bin −k is bin
// m − k) of the m-point DFT of m complex values, by the same chirp
// transform with the kernel shifted to start at the first bin: exact as
// soon as the size holds m + wanted − 1 terms.
struct shifted_chirp_plan
{
    int m = 0;
    int first = 0;
    int wanted = 0;
    int bits = 0;
    std::vector<complex_value> chirp;  // e^(−iπ j²/m), j < m
    std::vector<complex_value> kernel; // the transform of the shifted kernel
};

const shifted_chirp_plan &shifted_chirp_plan_for(int m, int first, int wanted)
{
    thread_local shifted_chirp_plan plan;
    if (plan.m == m && plan.first == first && plan.wanted == wanted)
        return plan;
    plan.m = m;
    plan.first = first;
    plan.wanted = wanted;
    const chirp_roots chirp_at(m);
    plan.chirp.resize(std::size_t(m));
    for (int j = 0; j < m; ++j)
        plan.chirp[std::size_t(j)] = chirp_at(j);
    plan.bits = bits_of(m + wanted - 1);
    const int size = 1 << plan.bits;
    std::vector<complex_value> b(static_cast<std::size_t>(size));
    for (int s = -(m - 1); s < wanted; ++s)
        b[std::size_t(s < 0 ? s + size : s)] = std::conj(chirp_at(first + s));
    plan.kernel.resize(std::size_t(size));
    fft(b.data(), plan.kernel.data(), plan.bits);
    return plan;
}

// Bins 0..highest of n real values, n even: the even and odd values as the
// real and imaginary parts of n/2 complex ones, whose bins −highest..highest
// a chirp transform of about n/2 + 2·highest points gives, then split apart.
std::vector<complex_value> packed_chirp_dft_bins(const double *values, int n, int highest)
{
    const int m = n / 2;
    const int wanted = 2 * highest + 1;
    const shifted_chirp_plan &plan = shifted_chirp_plan_for(m, -highest, wanted);
    const int size = 1 << plan.bits;
    const split_parts a = split_scratch(size);
    for (int j = 0; j < m; ++j) {
        const complex_value v = times(complex_value(values[2 * j], values[2 * j + 1]), plan.chirp[std::size_t(j)]);
        a.re[j] = v.real();
        a.im[j] = v.imag();
    }
    const std::vector<complex_value> &convolved = convolve_chirped(a, m, plan.bits, plan.kernel, wanted);
    // z[k] for k = −highest..highest sits at index k + highest; the chirp
    // is even in k.
    const auto z = [&](int k) {
        return plan.chirp[std::size_t(std::abs(k))] * std::conj(convolved[std::size_t(k + highest)]) / double(size);
    };
    std::vector<complex_value> bins(std::size_t(highest) + 1);
    for (int k = 0; k <= highest; ++k)
        bins[std::size_t(k)] = split_pair(z(k), std::conj(z(-k)), std::polar(1.0, -two_pi * k / n));
    return bins;
}

} // namespace

std::vector<complex_value> real_dft_bins(const double *values, int n, int highest)
{
    Q_ASSERT(n >= 1 && highest >= 0 && highest <= n / 2);
    if (n == 1)
        return {complex_value(values[0])};
    if ((n & (n - 1)) == 0) {
        std::vector<complex_value> bins;
        half_size_real_fft(values, n, highest, bins);
        return bins;
    }
    // Two values a point halve the transform when the bins wanted are few.
    if (n % 2 == 0 && highest < n / 2 && bits_of(n / 2 + 2 * highest) < bits_of(n + highest))
        return packed_chirp_dft_bins(values, n, highest);
    return chirp_dft_bins(values, n, highest);
}

std::vector<double> autocorrelation(const double *values, int n)
{
    std::vector<complex_value> unused;
    return autocorrelation(values, n, -1, unused);
}

std::vector<double> autocorrelation(const double *values, int n, int highest, std::vector<complex_value> &bins)
{
    bins.clear();
    if (n < 1)
        return {};
    // Padded to twice the length, so that the record is not taken as circular.
    const int size = 1 << bits_of(std::max(2 * n, 2));
    const int half = size / 2;
    const std::vector<complex_value> &turn = split_factors(size);
    const std::vector<complex_value> &spectrum = packed_fft(values, n, size);
    // A power-of-two n is padded to exactly 2n: bin k of the n-point
    // transform is bin 2k of this one.
    if (highest >= 0 && size == 2 * n) {
        Q_ASSERT(highest <= n / 2);
        bins.resize(std::size_t(highest) + 1);
        for (int k = 0; k <= highest; ++k)
            bins[std::size_t(k)] = split_bin(spectrum, 2 * k < half ? turn[std::size_t(2 * k)] : complex_value(-1), half, 2 * k);
    }
    // Kept per thread, like the transforms' own room: no fresh pages per call.
    thread_local std::vector<complex_value> power;
    power.resize(std::size_t(half) + 1);
    for (int k = 0; k <= half; ++k)
        power[std::size_t(k)] = std::norm(split_bin(spectrum, k < half ? turn[std::size_t(k)] : complex_value(-1), half, k));
    std::vector<double> lags(static_cast<std::size_t>(n));
    // 1/size is exact: size is a power of two.
    half_size_real_inverse(power, size, n, 1.0 / size, lags.data());
    return lags;
}

} // namespace tonara
