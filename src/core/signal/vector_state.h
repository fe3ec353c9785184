// Painting code of the toolkit can return with the upper halves of the AVX
// registers in use; plain SSE arithmetic after that pays a transition penalty
// on every instruction (measured here: sines 15× slower). The heavy numeric
// loops clear that state first.
#pragma once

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
