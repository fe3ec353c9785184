#include "core/signal/real_transform.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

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
// half-size transform, made once per size. Several threads may ask at once;
// a table never changes once made, so only finding or adding it is locked.
const std::vector<complex_value> &split_factors(int n)
{
    static std::mutex guard;
    static std::map<int, std::unique_ptr<std::vector<complex_value>>> tables;
    const std::lock_guard<std::mutex> lock(guard);
    auto &slot = tables[n];
    if (!slot) {
        slot = std::make_unique<std::vector<complex_value>>(std::size_t(n / 2));
        for (int k = 0; k < n / 2; ++k)
            (*slot)[std::size_t(k)] = std::polar(1.0, -two_pi * k / n);
    }
    return *slot;
}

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

// Bins 0..n/2 of n real values, n a power of two ≥ 2: the even and odd
// values as one n/2-point complex transform, then split apart.
void half_size_real_fft(const double *values, int n, int highest, std::vector<complex_value> &bins)
{
    const int half = n / 2;
    const std::vector<complex_value> &turn = split_factors(n);
    std::vector<complex_value> &z = scratch(0, half);
    for (int j = 0; j < half; ++j)
        z[std::size_t(j)] = complex_value(values[2 * j], values[2 * j + 1]);
    std::vector<complex_value> &spectrum = scratch(1, half);
    fft(z.data(), spectrum.data(), bits_of(half));
    bins.resize(std::size_t(highest) + 1);
    // Bin k pairs with bin half − k; both wrap to 0 at the ends. Indexing
    // without a division per bin: the autocorrelation asks for every bin.
    for (int k = 0; k <= highest; ++k) {
        const complex_value a = spectrum[std::size_t(k < half ? k : 0)];
        const complex_value b = std::conj(spectrum[std::size_t(k > 0 ? half - k : 0)]);
        const complex_value even = (a + b) * 0.5;
        const complex_value odd = (a - b) * complex_value(0, -0.5);
        // e^(−2πi k/n) at k = n/2 is −1.
        bins[std::size_t(k)] = even + (k < half ? turn[std::size_t(k)] : complex_value(-1)) * odd;
    }
}

// The n real values whose bins 0..n/2 are given (n a power of two ≥ 2),
// without the 1/n factor: the inverse of the split above.
std::vector<double> half_size_real_inverse(const std::vector<complex_value> &bins, int n)
{
    const int half = n / 2;
    const std::vector<complex_value> &turn = split_factors(n);
    std::vector<complex_value> &z = scratch(0, half);
    for (int k = 0; k < half; ++k) {
        const complex_value a = bins[std::size_t(k)];
        const complex_value b = std::conj(bins[std::size_t(half - k)]);
        const complex_value even = a + b;
        const complex_value odd = (a - b) * std::conj(turn[std::size_t(k)]);
        // Conjugated on the way in and out: the forward transform inverts.
        z[std::size_t(k)] = std::conj(even + complex_value(0, 1) * odd);
    }
    std::vector<complex_value> &out = scratch(1, half);
    fft(z.data(), out.data(), bits_of(half));
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int j = 0; j < half; ++j) {
        values[std::size_t(2 * j)] = out[std::size_t(j)].real();
        values[std::size_t(2 * j + 1)] = -out[std::size_t(j)].imag();
    }
    return values;
}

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

// The chirp and its kernel depend on n only. A thread keeps the last one
// made: figures of one record ask twice, and a record length rarely changes.
const chirp_plan &chirp_plan_for(int n)
{
    thread_local chirp_plan plan;
    if (plan.n == n)
        return plan;
    plan.n = n;
    plan.chirp.resize(std::size_t(n));
    for (long long j = 0; j < n; ++j)
        plan.chirp[std::size_t(j)] = std::polar(1.0, -two_pi / 2 * double((j * j) % (2LL * n)) / n);
    plan.bits = bits_of(2 * n - 1);
    const int size = 1 << plan.bits;
    std::vector<complex_value> b(static_cast<std::size_t>(size));
    b[0] = std::conj(plan.chirp[0]);
    for (int j = 1; j < n; ++j)
        b[std::size_t(j)] = b[std::size_t(size - j)] = std::conj(plan.chirp[std::size_t(j)]);
    plan.kernel.resize(std::size_t(size));
    fft(b.data(), plan.kernel.data(), plan.bits);
    return plan;
}

std::vector<complex_value> chirp_dft_bins(const double *values, int n, int highest)
{
    const chirp_plan &plan = chirp_plan_for(n);
    const std::vector<complex_value> &chirp = plan.chirp;
    const int bits = plan.bits;
    const int size = 1 << bits;
    std::vector<complex_value> &a = scratch(0, size);
    for (int j = 0; j < n; ++j)
        a[std::size_t(j)] = values[j] * chirp[std::size_t(j)];
    std::fill(a.begin() + n, a.end(), complex_value());
    std::vector<complex_value> &fa = scratch(1, size);
    fft(a.data(), fa.data(), bits);
    // Inverse by conjugation around the forward transform.
    for (int i = 0; i < size; ++i)
        fa[std::size_t(i)] = std::conj(fa[std::size_t(i)] * plan.kernel[std::size_t(i)]);
    fft(fa.data(), a.data(), bits);
    std::vector<complex_value> bins(std::size_t(highest) + 1);
    for (int k = 0; k <= highest; ++k)
        bins[std::size_t(k)] = chirp[std::size_t(k)] * std::conj(a[std::size_t(k)]) / double(size);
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
    return chirp_dft_bins(values, n, highest);
}

std::vector<double> autocorrelation(const double *values, int n)
{
    if (n < 1)
        return {};
    // Padded to twice the length, so that the record is not taken as circular.
    const int size = 1 << bits_of(std::max(2 * n, 2));
    // Kept per thread, like the transforms' own room: no fresh pages per call.
    thread_local std::vector<double> padded;
    thread_local std::vector<complex_value> bins;
    padded.assign(std::size_t(size), 0.0);
    std::copy(values, values + n, padded.begin());
    half_size_real_fft(padded.data(), size, size / 2, bins);
    for (complex_value &v : bins)
        v = std::norm(v);
    std::vector<double> lags = half_size_real_inverse(bins, size);
    lags.resize(std::size_t(n));
    const double per_size = 1.0 / size; // exact: size is a power of two
    for (double &v : lags)
        v *= per_size;
    return lags;
}

} // namespace tonara
