// formatWString writes every number of the document and the screen files; the
// reference is the C library's swprintf with the same pattern.
#include "Common/Format.h"

#include <benchmark/benchmark.h>

#include <cwchar>

static void BM_FormatWString(benchmark::State& state) {
    double v = 0.123456789;
    for (auto _ : state) {
        auto text = formatWString(L"%.15e, %.15e, %.15e", v, v * 2, v * 3);
        benchmark::DoNotOptimize(text);
        v += 1e-9;
    }
}
BENCHMARK(BM_FormatWString);

static void BM_Swprintf(benchmark::State& state) {
    double v = 0.123456789;
    wchar_t buffer[1024];
    for (auto _ : state) {
        std::swprintf(buffer, 1024, L"%.15e, %.15e, %.15e", v, v * 2, v * 3);
        benchmark::DoNotOptimize(buffer);
        v += 1e-9;
    }
}
BENCHMARK(BM_Swprintf);
