#pragma once

#include "Transforms/detail/KernelIsa.h"

// The hot loops of the warp mathematics are built once per instruction set (KERNEL_CLONES:
// the processor's best build is picked at load time). Each clone takes the vector width it
// is to work with (kernelLanes: 8 doubles for AVX-512, 4 for AVX2, 2 for the baseline) and
// runs its loops on GCC vector types of that many lanes, which the clone of that set maps
// onto its own registers. The operations per element are the same at every width, fixed
// partial sums are kept as kSumLanes lanes whatever the width, and the library is compiled
// without contraction into fused multiply-adds, so every build gives the same bits.
//
// A build is also callable by name (KERNEL_BUILDS declares Name##Avx512, Name##Avx2 and
// Name##Baseline for the clones the compiler emits), and KERNEL_DISPATCH calls the one a
// KernelIsa names, with that set's width. Only for use inside the library's .cpp files.

// The helpers that take and return vectors are always inlined; no vector crosses a call, so
// the note about the calling convention of 64-byte vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#define KERNEL_INLINE inline __attribute__((always_inline))
#define KERNEL_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))

// GCC names a clone "name.isa"; Clang adds the clone's place in the target_clones list.
#if defined(__clang__)
#define KERNEL_CLONE_SYMBOL(name, isa, place) #name "." isa "." #place
#else
#define KERNEL_CLONE_SYMBOL(name, isa, place) #name "." isa
#endif

#define KERNEL_BUILDS(result, name, ...)                                                                               \
    result name##Avx512(__VA_ARGS__) __asm__(KERNEL_CLONE_SYMBOL(name, "avx512f", 0));                                 \
    result name##Avx2(__VA_ARGS__) __asm__(KERNEL_CLONE_SYMBOL(name, "avx2", 1));                                      \
    result name##Baseline(__VA_ARGS__) __asm__(KERNEL_CLONE_SYMBOL(name, "default", 2));

#define KERNEL_DISPATCH(name, isa, ...)                                                                                \
    switch (isa) {                                                                                                     \
    case ::Halvane::Transforms::detail::KernelIsa::Automatic:                                                          \
        return name(__VA_ARGS__, ::Halvane::Transforms::detail::simd::automaticLanes());                               \
    case ::Halvane::Transforms::detail::KernelIsa::Baseline: return name##Baseline(__VA_ARGS__, 2);                    \
    case ::Halvane::Transforms::detail::KernelIsa::Avx2: return name##Avx2(__VA_ARGS__, 4);                            \
    case ::Halvane::Transforms::detail::KernelIsa::Avx512: return name##Avx512(__VA_ARGS__, 8);                        \
    }

// Calls fn<W>(...) for the width `lanes` (8, 4 or 2).
#define KERNEL_WIDTH(lanes, fn, ...)                                                                                   \
    switch (lanes) {                                                                                                   \
    case 8: return fn<8>(__VA_ARGS__);                                                                                 \
    case 4: return fn<4>(__VA_ARGS__);                                                                                 \
    default: return fn<2>(__VA_ARGS__);                                                                                \
    }

namespace Halvane::Transforms::detail::simd {

// Partial sums kept per sum, whatever the width.
constexpr int kSumLanes = 8;

// The width of the build that `isa` names (Automatic: the one the processor's clone has).
inline int kernelLanes(KernelIsa isa) {
    __builtin_cpu_init();  // idempotent; makes the answer safe during static initialisation
    if (isa == KernelIsa::Automatic)
        isa = __builtin_cpu_supports("avx512f") ? KernelIsa::Avx512
              : __builtin_cpu_supports("avx2")  ? KernelIsa::Avx2
                                                : KernelIsa::Baseline;
    return isa == KernelIsa::Avx512 ? 8 : isa == KernelIsa::Avx2 ? 4 : 2;
}

// The width of the clone the loader picked, found once (a call looks it up by a load).
inline int automaticLanes() {
    static const int lanes = kernelLanes(KernelIsa::Automatic);
    return lanes;
}

// W doubles side by side: the vector types of one kernel build (W = 8, 4 or 2).
template <int W>
struct Vec {
    typedef double D __attribute__((vector_size(8 * W)));
    typedef long long I __attribute__((vector_size(8 * W)));
    typedef unsigned long long U __attribute__((vector_size(8 * W)));
    typedef double Unaligned __attribute__((vector_size(8 * W), aligned(8), may_alias));
};

template <int W>
KERNEL_INLINE typename Vec<W>::D load(const double* p) {
    return *reinterpret_cast<const typename Vec<W>::Unaligned*>(p);
}
template <int W>
KERNEL_INLINE void store(double* p, const typename Vec<W>::D& v) {
    *reinterpret_cast<typename Vec<W>::Unaligned*>(p) = v;
}
template <int W>
KERNEL_INLINE typename Vec<W>::D splat(double v) {
    return typename Vec<W>::D{} + v;
}
template <typename D, typename I>
KERNEL_INLINE D select(const I& mask, const D& yes, const D& no) {
    return reinterpret_cast<D>((reinterpret_cast<I>(yes) & mask) | (reinterpret_cast<I>(no) & ~mask));
}

}  // namespace Halvane::Transforms::detail::simd
