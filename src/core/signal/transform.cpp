#include "core/signal/transform.h"

#include "core/signal/vector_state.h"

#include <QtGlobal>

#include <cmath>
#include <cstddef>
#include <mutex>
#include <utility>

namespace tonara {

namespace {

constexpr double two_pi = 6.283185307179586;

// Below this many points per half transform the spectrum runs every stage;
// from it on the last stages are left out (see dif_plan).
constexpr int pruned_from = 8192;
constexpr int pruned_block = 64;

int log2_of(int size)
{
    int k = 0;
    while ((1 << k) < size)
        ++k;
    return k;
}

int reverse_bits(int value, int bits)
{
    int r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((value >> b) & 1) << (bits - 1 - b);
    return r;
}

// The butterflies of one block of a radix-4 step: the two radix-2 steps of
// spans 2q and q over the quarters 0..3 of the block, in one pass. Separate
// pointers that the compiler may take as independent let it vectorise.
inline __attribute__((always_inline)) void radix4_block(double *__restrict r0, double *__restrict r1, double *__restrict r2,
                                                        double *__restrict r3, double *__restrict i0, double *__restrict i1,
                                                        double *__restrict i2, double *__restrict i3, const double *__restrict tw,
                                                        int q)
{
    const double *w1r = tw, *w1i = tw + q;
    const double *w2r = tw + 2 * q, *w2i = tw + 3 * q;
    const double *w3r = tw + 4 * q, *w3i = tw + 5 * q;
    for (int j = 0; j < q; ++j) {
        const double a0r = r0[j], a0i = i0[j], a1r = r1[j], a1i = i1[j];
        const double a2r = r2[j], a2i = i2[j], a3r = r3[j], a3i = i3[j];
        const double t0r = a0r + a2r, t0i = a0i + a2i;
        const double t1r = a0r - a2r, t1i = a0i - a2i;
        const double t2r = a1r + a3r, t2i = a1i + a3i;
        const double t3r = a1i - a3i, t3i = a3r - a1r; // (a1 − a3) × (−i)
        const double y2r = t0r - t2r, y2i = t0i - t2i;
        const double y1r = t1r + t3r, y1i = t1i + t3i;
        const double y3r = t1r - t3r, y3i = t1i - t3i;
        r0[j] = t0r + t2r;
        i0[j] = t0i + t2i;
        r1[j] = y2r * w2r[j] - y2i * w2i[j];
        i1[j] = y2r * w2i[j] + y2i * w2r[j];
        r2[j] = y1r * w1r[j] - y1i * w1i[j];
        i2[j] = y1r * w1i[j] + y1i * w1r[j];
        r3[j] = y3r * w3r[j] - y3i * w3i[j];
        i3[j] = y3r * w3i[j] + y3i * w3r[j];
    }
}

// Built also for 256-bit vectors where the processor has them (see
// vector_state.h): the same operations on each value, so the same results.
// One decimation-in-frequency radix-4 step over blocks of 4q points.
TONARA_WIDE_VECTORS void radix4_stage(double *re, double *im, int n, int q, const double *tw)
{
    for (int s = 0; s < n; s += 4 * q)
        radix4_block(re + s, re + s + q, re + s + 2 * q, re + s + 3 * q, im + s, im + s + q,
                     im + s + 2 * q, im + s + 3 * q, tw, q);
}

inline __attribute__((always_inline)) void radix2_block(double *__restrict r0, double *__restrict r1, double *__restrict i0,
                                                        double *__restrict i1, const double *__restrict tw, int h)
{
    const double *wr = tw, *wi = tw + h;
    for (int j = 0; j < h; ++j) {
        const double dr = r0[j] - r1[j], di = i0[j] - i1[j];
        r0[j] = r0[j] + r1[j];
        i0[j] = i0[j] + i1[j];
        r1[j] = dr * wr[j] - di * wi[j];
        i1[j] = dr * wi[j] + di * wr[j];
    }
}

// One decimation-in-frequency radix-2 step over blocks of 2h points.
TONARA_WIDE_VECTORS void radix2_stage(double *re, double *im, int n, int h, const double *tw)
{
    // The last step of an odd number of bits: pairs of neighbours, in one
    // loop rather than a loop of one turn per pair.
    if (h == 1) {
        const double wr = tw[0], wi = tw[1];
        for (int s = 0; s < n; s += 2) {
            const double dr = re[s] - re[s + 1], di = im[s] - im[s + 1];
            re[s] = re[s] + re[s + 1];
            im[s] = im[s] + im[s + 1];
            re[s + 1] = dr * wr - di * wi;
            im[s + 1] = dr * wi + di * wr;
        }
        return;
    }
    for (int s = 0; s < n; s += 2 * h)
        radix2_block(re + s, re + s + h, im + s, im + s + h, tw, h);
}

// A complex transform of one power-of-two size, in place on separate real and
// imaginary arrays, by decimation in frequency, so its bins come out in
// bit-reversed order. When only a few bins are wanted the stages stop at
// blocks of `block` points: each block is then an independent block-point
// transform not yet done, and bin_at sums the one output it needs directly,
// which is far cheaper than the stages it replaces.
// The roots of unity of one size from its first octant (see unit_root),
// for a table of many of them.
class octant_roots
{
public:
    explicit octant_roots(int n)
        : n_(n)
    {
        if (n % 8 != 0)
            return;
        const int quarter = n / 4, eighth = n / 8;
        quarter_.resize(std::size_t(quarter));
        for (int m = 0; m <= eighth; ++m)
            quarter_[std::size_t(m)] = complex_value(std::cos(two_pi * m / n), -std::sin(two_pi * m / n));
        for (int m = eighth + 1; m < quarter; ++m)
            quarter_[std::size_t(m)] = mirrored(quarter_[std::size_t(quarter - m)]);
        // A power of two finds its quarter turn without a division.
        if ((n & (n - 1)) == 0)
            while ((1LL << quarter_bits_) < quarter)
                ++quarter_bits_;
    }

    complex_value operator()(long long m) const
    {
        m %= n_;
        if (n_ % 8 != 0)
            return std::polar(1.0, -two_pi * double(m) / n_);
        const long long quarter = n_ / 4;
        const bool shifts = quarter_bits_ > 0;
        const long long turns = shifts ? m >> quarter_bits_ : m / quarter;
        const long long within = shifts ? m & (quarter - 1) : m % quarter;
        return turned(quarter_[std::size_t(within)], turns);
    }

    // The root of the second eighth of a quarter turn from the one of the
    // first that mirrors it: the cosine of one is the sine of the other.
    static complex_value mirrored(complex_value first) { return complex_value(-first.imag(), -first.real()); }

    // A root turned on by quarter turns, each a product with −i.
    static complex_value turned(complex_value root, long long turns)
    {
        switch (turns & 3) {
        case 0: return root;
        case 1: return complex_value(root.imag(), -root.real());
        case 2: return complex_value(-root.real(), -root.imag());
        default: return complex_value(-root.imag(), root.real());
        }
    }

private:
    int n_;
    int quarter_bits_ = 0;
    std::vector<complex_value> quarter_; // e^(−2πi m/n), m < n/4
};

class dif_plan {
public:
    dif_plan(int n, int block)
        : size_(n), bits_(log2_of(n)), block_(block), block_bits_(log2_of(block))
    {
        Q_ASSERT(block >= 1 && block <= n);
        const octant_roots roots(n);
        twiddles_.reserve(std::size_t(2) * std::size_t(n)); // at most 1.5 n/4^s a step
        int length = n;
        while (length > block) {
            stage s;
            s.radix = length / block >= 4 ? 4 : 2;
            s.span = length / s.radix;
            s.twiddles = twiddles_.size();
            const long long stride = n / length;
            for (int power = 1; power < s.radix; power += (s.radix == 4 ? 1 : 2)) {
                // e^(−2πi · power · j / length)
                for (int j = 0; j < s.span; ++j)
                    twiddles_.push_back(roots(power * j * stride).real());
                for (int j = 0; j < s.span; ++j)
                    twiddles_.push_back(roots(power * j * stride).imag());
            }
            stages_.push_back(s);
            length = s.span;
        }
        for (int t = 0; t < block; ++t) {
            const complex_value root = roots(static_cast<long long>(t) * (n / block));
            block_re_.push_back(root.real());
            block_im_.push_back(root.imag());
        }
    }

    void run(double *re, double *im) const { run_from(0, re, im, size_); }

    // Bin k (0 ≤ k < size) of the arrays that run has transformed.
    complex_value bin_at(const double *re, const double *im, int k) const
    {
        const int position = reverse_bits(k, bits_);
        if (block_ == 1)
            return {re[position], im[position]};
        const int mask = block_ - 1;
        const int start = position & ~mask;
        const int bin = reverse_bits(position & mask, block_bits_);
        double sr = 0.0, si = 0.0;
        for (int m = 0; m < block_; ++m) {
            const int t = (m * bin) & mask;
            const double xr = re[start + m], xi = im[start + m];
            sr += xr * block_re_[t] - xi * block_im_[t];
            si += xr * block_im_[t] + xi * block_re_[t];
        }
        return {sr, si};
    }

private:
    struct stage {
        int radix;
        int span; // q of a radix-4 step, h of a radix-2 step
        std::size_t twiddles; // offset of the step's factors in twiddles_
    };

    // Steps first..last over `length` points (one block of step first).
    // After a step each of its radix parts is a transform of its own, so a
    // part that does not fit the cache is finished before the next one is
    // begun: every point then goes through the cache a few times rather
    // than once per step. Each point meets the same operations in the same
    // order either way, so the results do not change.
    void run_from(std::size_t first, double *re, double *im, int length) const
    {
        constexpr int cached_points = 2048; // 32 KiB of real and imaginary parts
        if (length <= cached_points) {
            for (std::size_t i = first; i < stages_.size(); ++i)
                run_stage(stages_[i], re, im, length);
            return;
        }
        if (first == stages_.size())
            return;
        const stage &s = stages_[first];
        run_stage(s, re, im, length);
        for (int part = 0; part < s.radix; ++part)
            run_from(first + 1, re + part * s.span, im + part * s.span, s.span);
    }

    void run_stage(const stage &s, double *re, double *im, int length) const
    {
        const double *tw = twiddles_.data() + s.twiddles;
        if (s.radix == 4)
            radix4_stage(re, im, length, s.span, tw);
        else
            radix2_stage(re, im, length, s.span, tw);
    }

    int size_;
    int bits_;
    int block_;
    int block_bits_;
    std::vector<stage> stages_;
    // Per step: for each power (1, 2, 3 for radix 4; 1 for radix 2) the real
    // parts of its span factors, then their imaginary parts, so that the
    // inner loops read them in order.
    std::vector<double> twiddles_;
    std::vector<double> block_re_; // e^(−2πi t / block)
    std::vector<double> block_im_;
};

// out[i] = (re[j], im[j]) with j the bits of i reversed: the bins of a
// decimation-in-frequency transform in order. Gathering them one by one
// reads a cache line for every value of large transforms; here the index is
// cut into a top, a middle and a bottom part of tile, k − 2·tile and tile
// bits, and for each middle part the tile × tile values whose top and bottom
// parts vary are moved together: they read and write whole cache lines.
void bit_reversed_to_order(const double *re, const double *im, complex_value *out, int k)
{
    constexpr int tile = 3;
    constexpr int side = 1 << tile;
    const int n = 1 << k;
    if (k < 2 * tile + 1) {
        for (int i = 0; i < n; ++i) {
            const int j = reverse_bits(i, k);
            out[i] = {re[j], im[j]};
        }
        return;
    }
    int reversed_side[side];
    for (int a = 0; a < side; ++a)
        reversed_side[a] = reverse_bits(a, tile);
    const int middle_bits = k - 2 * tile;
    const int middle_count = 1 << middle_bits;
    const int high = k - tile; // where the top part starts
    // The middle part's reverse counted along, as bit-reversed counters do.
    for (int m = 0, rm = 0; m < middle_count; ++m) {
        for (int a = 0; a < side; ++a) {
            complex_value *row = out + ((a << high) | (m << tile));
            const double *from_re = re + ((rm << tile) | reversed_side[a]);
            const double *from_im = im + ((rm << tile) | reversed_side[a]);
            for (int b = 0; b < side; ++b) {
                const int offset = reversed_side[b] << high;
                row[b] = {from_re[offset], from_im[offset]};
            }
        }
        int bit = middle_count >> 1;
        for (; bit > 0 && (rm & bit); bit >>= 1)
            rm ^= bit;
        rm |= bit;
    }
}

// One plan per size and block, built on first use. Scripts transform from
// several threads at once; a plan never changes once built, so only finding
// or adding it needs the lock.
const dif_plan &plan_for(int n, int block)
{
    static std::mutex guard;
    static std::map<std::pair<int, int>, std::unique_ptr<dif_plan>> plans;
    const std::lock_guard<std::mutex> lock(guard);
    auto &slot = plans[{n, block}];
    if (!slot)
        slot = std::make_unique<dif_plan>(n, block);
    return *slot;
}

const dif_plan &full_plan_for(int n)
{
    return plan_for(n, 1);
}

} // namespace

complex_value unit_root(int n, long long m)
{
    m %= n;
    if (n % 8 != 0)
        return std::polar(1.0, -two_pi * double(m) / n);
    const long long quarter = n / 4, within = m % quarter;
    const auto first = [n](long long w) {
        return complex_value(std::cos(two_pi * double(w) / n), -std::sin(two_pi * double(w) / n));
    };
    const complex_value root = within <= n / 8 ? first(within) : octant_roots::mirrored(first(quarter - within));
    return octant_roots::turned(root, m / quarter);
}

std::vector<complex_value> unit_roots(int n, int count)
{
    const octant_roots roots(n);
    std::vector<complex_value> table(static_cast<std::size_t>(count));
    for (int m = 0; m < count; ++m)
        table[std::size_t(m)] = roots(m);
    return table;
}

const std::vector<complex_value> &half_circle_roots(int n)
{
    static std::mutex guard;
    static std::map<int, std::unique_ptr<const std::vector<complex_value>>> tables;
    const std::lock_guard<std::mutex> lock(guard);
    auto &slot = tables[n];
    if (!slot)
        slot = std::make_unique<const std::vector<complex_value>>(unit_roots(n, n / 2));
    return *slot;
}

void fft(const complex_value *in, complex_value *out, int k)
{
    Q_ASSERT(k >= 0 && k <= max_fft_bits);
    clear_vector_upper_state();
    const int n = 1 << k;
    thread_local std::vector<double> room;
    const split_parts parts = split_room(room, n);
    for (int i = 0; i < n; ++i) {
        parts.re[i] = in[i].real();
        parts.im[i] = in[i].imag();
    }
    fft_split(parts.re, parts.im, out, k);
}

split_parts split_room(std::vector<double> &room, int n)
{
    // A power-of-two distance between the two parts would put them, and
    // every quarter a step reads, in the same cache sets: a large transform
    // then runs at a third of its speed. An odd number of cache lines apart
    // they share none.
    constexpr int apart = 9 * 8;
    room.resize(2 * std::size_t(n) + apart);
    return {room.data(), room.data() + n + apart};
}

void fft_split(double *re, double *im, complex_value *out, int k)
{
    Q_ASSERT(k >= 0 && k <= max_fft_bits);
    clear_vector_upper_state();
    full_plan_for(1 << k).run(re, im);
    bit_reversed_to_order(re, im, out, k);
}

void fft_first_bins(double *re, double *im, int k, int count, complex_value *out)
{
    Q_ASSERT(k >= 0 && k <= max_fft_bits && count >= 0 && count <= (1 << k));
    clear_vector_upper_state();
    const int n = 1 << k;
    const dif_plan &plan = plan_for(n, n >= pruned_from ? pruned_block : 1);
    plan.run(re, im);
    for (int b = 0; b < count; ++b)
        out[b] = plan.bin_at(re, im, b);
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
// even/odd sample pairs, then split into the bins of the real signal. Only
// the bins next to both ends of the half transform feed the plotted ones.
struct spectrum_analyzer::plan {
    explicit plan(int m)
        : half(m / 2), transform(m / 2, m / 2 >= pruned_from ? pruned_block : 1)
    {
        const int highest = qMin(half, spectrum_bins);
        for (int b = 0; b <= highest; ++b)
            split.push_back(std::polar(1.0, -two_pi * b / m));
    }
    int half;
    dif_plan transform;
    std::vector<complex_value> split; // e^(−2πi b / M) for the bins used
};

spectrum_analyzer::spectrum_analyzer()
{
    re_.reserve(std::size_t(1) << (max_transform_bits - 1));
    im_.reserve(std::size_t(1) << (max_transform_bits - 1));
}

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

    re_.resize(half);
    im_.resize(half);
    double *re = re_.data();
    double *im = im_.data();
    if (count >= m) {
        for (int j = 0; j < half; ++j) {
            re[j] = samples[2 * j];
            im[j] = samples[2 * j + 1];
        }
    } else {
        // The samples repeat from the start to fill the transform.
        int next = 0;
        auto take = [&] {
            const double v = samples[next];
            if (++next == count)
                next = 0;
            return v;
        };
        for (int j = 0; j < half; ++j) {
            re[j] = take();
            im[j] = take();
        }
    }
    p.transform.run(re, im);

    for (int b = 0; b < nb; ++b) {
        const int bin = b + 1;
        if (bin >= m) {
            magnitudes[b] = 0.0;
            continue;
        }
        // A real signal's spectrum is mirrored: |X[M - k]| = |X[k]|.
        const int k = bin <= half ? bin : m - bin;
        const complex_value zk = p.transform.bin_at(re, im, k % half);
        const complex_value zc = std::conj(p.transform.bin_at(re, im, (half - k) % half));
        const complex_value even = (zk + zc) * 0.5;
        const complex_value odd = (zk - zc) * complex_value(0.0, -0.5);
        const complex_value x = even + p.split[k] * odd;
        magnitudes[b] = std::hypot(x.real(), x.imag());
    }
    return nb;
}

} // namespace tonara
