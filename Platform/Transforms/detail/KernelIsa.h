#pragma once

#include "Transforms/Export.h"

namespace Halvane::Transforms::detail {

/// Which build of a multi-versioned kernel runs. The hot loops of the spline and of its
/// solver are compiled once per instruction set and the best one is picked at run time;
/// every build does the same operations in the same order, so all of them give the same
/// bits. Automatic picks the best build the processor has; the others name one build (for
/// the tests that compare them and for the benchmarks).
enum class KernelIsa { Automatic, Baseline, Avx2, Avx512 };

/// True when this processor can run `isa` (Automatic and Baseline always).
TRANSFORMS_API bool kernelIsaSupported(KernelIsa isa);

}  // namespace Halvane::Transforms::detail
