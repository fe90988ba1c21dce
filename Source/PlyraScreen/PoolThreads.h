#pragma once

#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <algorithm>
#include <cstddef>

namespace PlyraScreen {

/// How many of oneTBB's threads the current work may have: the arena's, within the limit the
/// process has set on the whole pool.
inline int poolThreads() {
    const auto limit = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    return std::max(1, static_cast<int>(std::min<std::size_t>(
                           limit, static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()))));
}

}  // namespace PlyraScreen
