#include "TsanTbbSuppressions.h"

#include <array>
#include <cstddef>

#if defined(__SANITIZE_THREAD__)
namespace {

// oneTBB also reads its task-group context (on the stack of the thread that started a loop)
// from its workers before a body runs; the read sits in an inlined std::atomic load, so the
// shared rules' header match does not catch it.
constexpr char kExtraRules[] = "race:tbb::detail::d1::task_group_context\n";

template <std::size_t A, std::size_t B>
constexpr std::array<char, A + B - 1> joined(const char (&a)[A], const char (&b)[B]) {
    std::array<char, A + B - 1> out{};
    for (std::size_t i = 0; i + 1 < A; ++i)
        out[i] = a[i];
    for (std::size_t i = 0; i < B; ++i)
        out[A - 1 + i] = b[i];
    return out;
}

constexpr auto kRules = joined(PlyraTest::kTsanTbbSuppressions, kExtraRules);

} // namespace

// Read by the thread sanitizer at start-up.
extern "C" const char* __tsan_default_suppressions() { return kRules.data(); }
#endif
