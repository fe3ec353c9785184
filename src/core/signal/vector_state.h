// Painting code of the toolkit can return with the upper halves of the AVX
// registers in use; plain SSE arithmetic after that pays a transition penalty
// on every instruction (measured here: sines 15× slower). The heavy numeric
// loops clear that state first.
#pragma once

// A heavy loop marked with this is built twice, for plain SSE2 and for AVX2,
// and the processor's own is chosen when the program loads: four doubles per
// instruction instead of two, and rounding instructions that need no call.
// Fused multiply-adds stay out on purpose (AVX2 does not imply them): they
// round differently, and these loops must give the same results everywhere.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define TONARA_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define TONARA_WIDE_VECTORS
#endif

namespace tonara {

inline void clear_vector_upper_state()
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    static const bool has_avx = __builtin_cpu_supports("avx");
    if (has_avx)
        __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

} // namespace tonara
