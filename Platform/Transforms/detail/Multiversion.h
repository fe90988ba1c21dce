#pragma once

#include "Transforms/detail/KernelIsa.h"

// The hot loops of the warp mathematics are written on GCC vector types of kVectorLanes
// doubles. Each such function is built once per instruction set (KERNEL_CLONES: the
// processor's best build is picked at load time), and the compiler maps the vector type onto
// what that set has: one 512-bit register, two 256-bit or four 128-bit ones. The operations
// per lane are the same in every build, and the library is compiled without contraction into
// fused multiply-adds, so every build gives the same bits.
//
// A build is also callable by name (KERNEL_BUILDS declares Name##Avx512, Name##Avx2 and
// Name##Baseline for the clones the compiler emits), and KERNEL_DISPATCH calls the one a
// KernelIsa names. Only for use inside the library's .cpp files.

// The helpers that take and return vectors are always inlined; no vector crosses a call, so
// the note about the calling convention of 64-byte vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#define KERNEL_INLINE inline __attribute__((always_inline))
#define KERNEL_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))

#define KERNEL_BUILDS(result, name, ...)                                                                               \
    result name##Avx512(__VA_ARGS__) __asm__(#name ".avx512f");                                                        \
    result name##Avx2(__VA_ARGS__) __asm__(#name ".avx2");                                                             \
    result name##Baseline(__VA_ARGS__) __asm__(#name ".default");

#define KERNEL_DISPATCH(name, isa, ...)                                                                                \
    switch (isa) {                                                                                                     \
    case ::Halvane::Transforms::detail::KernelIsa::Automatic: return name(__VA_ARGS__);                                \
    case ::Halvane::Transforms::detail::KernelIsa::Baseline: return name##Baseline(__VA_ARGS__);                       \
    case ::Halvane::Transforms::detail::KernelIsa::Avx2: return name##Avx2(__VA_ARGS__);                               \
    case ::Halvane::Transforms::detail::KernelIsa::Avx512: return name##Avx512(__VA_ARGS__);                           \
    }

namespace Halvane::Transforms::detail::simd {

constexpr int kVectorLanes = 8;

typedef double Vd __attribute__((vector_size(64)));
typedef long long Vi __attribute__((vector_size(64)));
typedef unsigned long long Vu __attribute__((vector_size(64)));
typedef double VdUnaligned __attribute__((vector_size(64), aligned(8), may_alias));

KERNEL_INLINE Vd load(const double* p) {
    return *reinterpret_cast<const VdUnaligned*>(p);
}
KERNEL_INLINE void store(double* p, const Vd& v) {
    *reinterpret_cast<VdUnaligned*>(p) = v;
}
KERNEL_INLINE Vd splat(double v) {
    return Vd{v, v, v, v, v, v, v, v};
}
KERNEL_INLINE Vd select(const Vi& mask, const Vd& yes, const Vd& no) {
    return reinterpret_cast<Vd>((reinterpret_cast<Vi>(yes) & mask) | (reinterpret_cast<Vi>(no) & ~mask));
}

}  // namespace Halvane::Transforms::detail::simd
