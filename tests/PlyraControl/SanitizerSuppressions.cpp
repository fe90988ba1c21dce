#include "TsanEmbreeSuppressions.h"
#include "TsanTbbSuppressions.h"

#include <array>
#include <cstddef>

#if defined(__SANITIZE_THREAD__)
namespace {

// The two rule texts as one, made at compile time: the sanitizer asks for them before any
// static object of the program exists.
template <std::size_t A, std::size_t B>
constexpr std::array<char, A + B - 1> joined(const char (&a)[A], const char (&b)[B]) {
    std::array<char, A + B - 1> out{};
    for (std::size_t i = 0; i + 1 < A; ++i)
        out[i] = a[i];
    for (std::size_t i = 0; i < B; ++i)
        out[A - 1 + i] = b[i];
    return out;
}

constexpr auto kRules = joined(PlyraTest::kTsanTbbSuppressions, PlyraTest::kTsanEmbreeSuppressions);

} // namespace

// Read by the thread sanitizer at start-up: the blend objects use oneTBB loops and, through
// custom planar layouts, Embree's mesh screens.
extern "C" const char* __tsan_default_suppressions() {
    return kRules.data();
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// Read by the leak checker at exit: the C library keeps the locale folder list it builds when a
// test loads the decimal-comma locale from its own folder (LOCPATH) for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}
#endif
