// The discrete Fourier transform behind the spectrum plot: iterative radix-4
// transforms with precomputed twiddle factors, kept per size.
#pragma once

#include <complex>
#include <map>
#include <memory>
#include <vector>

namespace tonara {

using complex_value = std::complex<double>;

constexpr int max_transform_bits = 15; // 32768 points: the spectrum plot's largest
constexpr int max_fft_bits = 20;       // what fft() takes: figures of longer records
constexpr int spectrum_bins = 100;     // magnitudes of bins 1..100 are plotted

// e^(−2πi m/n) for any m ≥ 0: the library's cosine and sine over the first
// eighth of the circle and, when n is a multiple of 8, the rest from the
// circle's symmetries, which are exact; each root as close as its octant's.
complex_value unit_root(int n, long long m);

// unit_root(n, m) for m = 0..count−1, from an eighth of the calls.
std::vector<complex_value> unit_roots(int n, int count);

// unit_root(n, k) for k < n/2, n a power of two ≥ 2, made once per n and
// kept: the factors that split the transform of n real values.
const std::vector<complex_value> &half_circle_roots(int n);

// Unnormalised forward transform of 2^k complex values (0 ≤ k ≤ max_fft_bits).
void fft(const complex_value *in, complex_value *out, int k);

// The same transform of values given as separate real and imaginary parts,
// which it overwrites: saves a copy where the caller builds its input anyway.
void fft_split(double *re, double *im, complex_value *out, int k);

// Bins 0..count−1 of the same transform: for a few bins of a large one, the
// steps stop at blocks of 64 points and each bin sums its block directly.
void fft_first_bins(double *re, double *im, int k, int count, complex_value *out);

// Room for the n real and n imaginary parts fft_split takes, in `room`
// (kept by the caller, so that calls of one size take no fresh pages), laid
// out so that the two parts do not contend for the same cache lines.
struct split_parts
{
    double *re;
    double *im;
};
split_parts split_room(std::vector<double> &room, int n);

// Transform size for a sample count: the smallest power of two ≥ count, at least 4;
// 2 for a count of 2 or less.
int transform_size(int count);

// Magnitudes of the bins of a real signal, reused across calls of one size.
class spectrum_analyzer {
public:
    spectrum_analyzer();
    ~spectrum_analyzer();

    // Fills magnitudes[b] with |X[b + 1]| for b < nb = min(M, 100), where X is
    // the M-point transform of the samples repeated from the start to fill M
    // points (M = transform_size(count)). Bins that an M-point transform does not
    // have count as 0. Returns nb; 0 when count < 1.
    int magnitudes(const double *samples, int count, double *magnitudes);

private:
    struct plan;
    const plan &plan_for(int size);

    std::map<int, std::unique_ptr<plan>> plans_;
    std::vector<double> re_; // the packed samples, transformed in place
    std::vector<double> im_;
};

} // namespace tonara
