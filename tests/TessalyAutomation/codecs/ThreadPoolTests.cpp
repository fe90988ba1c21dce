/*
 * Drives CO_ThreadPool through its life: Init starts ten workers, AssignTasksCompressDxt splits a
 * run of blocks among them, WaitForTasks holds the caller until the output is complete, and Deinit
 * stops them. The output is compared with compressedHere, which compresses the same blocks on the
 * calling thread. What each worker did is read from the debug lines it writes. Two tests replace
 * the thread starter, to make one start fail or one worker begin late.
 */
#include "automation/codecs/CO_ThreadPool.h"

#include "automation/codecs/YCoCgDxt5.h"
#include "Testing/CapturingDebugOutput.h"
#include <gtest/gtest.h>
#include <squish.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <system_error>
#include <vector>

namespace {

// Grid blocks of 64 bytes whose pixels differ from block to block.
std::vector<uint8_t> gridOf(int blocks) {
    // A block is 16 pixels of 4 bytes. Block b starts with the value 205 x b modulo 256, so blocks
    // repeat only after 256, and a worker's run of 200 written in the wrong place would differ.
    std::vector<uint8_t> grid(static_cast<size_t>(blocks) * 64);
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i] = static_cast<uint8_t>((i * 7 + i / 64 * 13) & 0xFF);
    return grid;
}

// What one thread makes of the same blocks.
std::vector<uint8_t> compressedHere(int kind, const std::vector<uint8_t>& grid, int blockSize) {
    // blockSize must suit the kind: 16 bytes for 7 (YCoCg) and 4 (DXT5), 8 for DXT1, which any
    // other kind falls back to here. The mask 0xFFFF marks all 16 pixels as valid.
    const int blocks = static_cast<int>(grid.size() / 64);
    std::vector<uint8_t> out(static_cast<size_t>(blocks) * blockSize);
    for (int b = 0; b < blocks; ++b) {
        uint8_t* cursor = nullptr;
        if (kind == 7)
            CompressYCoCgDxt5Block(cursor, grid.data() + 64 * b, out.data() + blockSize * b);
        else
            squish::CompressMasked(grid.data() + 64 * b, 0xFFFF, out.data() + blockSize * b,
                                   kind == 4 ? squish::kDxt5 : squish::kDxt1);
    }
    return out;
}

// Must match the worker's line to the letter, spaces and line end included, because the tests
// count whole lines.
std::string compressLine(int kind, int count) {
    return "CO_ThreadTask    ->   Compress: format: " + std::to_string(kind) +
           "   blockCount: " + std::to_string(count) + "\r\n";
}

// 2001 blocks over ten workers give 200 each with one left over, so nine workers report 200 and
// the last reports 201. LastThread is an index, hence 9.
TEST(CompressionPool, GivesEachWorkerAnEqualRunAndTheLastOneTheRest) {
    PlatformTesting::CapturingDebugOutput debug;
    const auto grid = gridOf(2001);
    std::vector<uint8_t> out(2001 * 16);
    CO_ThreadPool pool;
    ASSERT_TRUE(pool.Init());
    ASSERT_TRUE(pool.AssignTasksCompressDxt(7, 2001, grid.data(), 64, out.data(), 16));
    // The output and the workers' lines may be read only after this returns.
    pool.WaitForTasks();
    EXPECT_EQ(pool.LastThread(), 9);
    EXPECT_EQ(debug.count(compressLine(7, 200)), 9);
    EXPECT_EQ(debug.count(compressLine(7, 201)), 1);
    EXPECT_EQ(debug.count("CO_ThreadPool::AssignTasksCompressDxt: all checks passed\r\n"), 1);
    EXPECT_EQ(out, compressedHere(7, grid, 16));
    pool.Deinit();
}

TEST(CompressionPool, RunsTheCompressorOfEachKind) {
    struct Case {
        int kind, blockSize;
    };
    // 40 blocks are the smallest run the pool accepts, four for each worker. No Deinit follows, so
    // the pool's destructor has to end the workers, and it runs before grid and out are freed.
    for (const Case c : {Case{7, 16}, Case{4, 16}, Case{1, 8}}) {
        SCOPED_TRACE(c.kind);
        const auto grid = gridOf(40);
        std::vector<uint8_t> out(40 * static_cast<size_t>(c.blockSize));
        CO_ThreadPool pool;
        ASSERT_TRUE(pool.Init());
        ASSERT_TRUE(pool.AssignTasksCompressDxt(c.kind, 40, grid.data(), 64, out.data(), c.blockSize));
        pool.WaitForTasks();
        EXPECT_EQ(out, compressedHere(c.kind, grid, c.blockSize));
    }
}

TEST(CompressionPool, RefusesRunsItCannotSplitAndUnknownKinds) {
    PlatformTesting::CapturingDebugOutput debug;
    auto grid = gridOf(2001);
    std::vector<uint8_t> out(2001 * 16);
    CO_ThreadPool uninitialised;
    // The arguments would do for a running pool; only the missing Init makes this fail.
    EXPECT_FALSE(uninitialised.AssignTasksCompressDxt(1, 2001, grid.data(), 64, out.data(), 8));
    CO_ThreadPool pool;
    ASSERT_TRUE(pool.Init());
    struct Case {
        int kind, count, inputStride, outputStride;
        bool input, output;
    };
    // One argument is wrong in each case: 39 blocks, one too few, an unknown kind 2, no blocks, a
    // zero stride or a null buffer.
    const Case refused[] = {{1, 39, 64, 8, true, true},   {2, 2001, 64, 16, true, true}, {1, 0, 64, 8, true, true},
                            {1, 2001, 0, 8, true, true},  {1, 2001, 64, 0, true, true},  {1, 2001, 64, 8, false, true},
                            {1, 2001, 64, 8, true, false}};
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.count << " " << c.inputStride << " " << c.outputStride);
        EXPECT_FALSE(pool.AssignTasksCompressDxt(c.kind, c.count, c.input ? grid.data() : nullptr, c.inputStride,
                                                 c.output ? out.data() : nullptr, c.outputStride));
    }
    EXPECT_FALSE(debug.containsPrefix("CO_ThreadPool::AssignTasksCompressDxt"));
    // -1 means that no worker has been given a task, so a refusal leaves no part of a run behind.
    EXPECT_EQ(pool.LastThread(), -1);
    // The refusals have not harmed the pool: it takes the smallest run next and gives each worker
    // four blocks.
    EXPECT_TRUE(pool.AssignTasksCompressDxt(1, 40, grid.data(), 64, out.data(), 8));
    pool.WaitForTasks();
    EXPECT_EQ(debug.count(compressLine(1, 4)), 10);
}

// The second Init and the second Deinit do nothing, as the single lines show. The inner scope ends
// before the counting, so the destructor is covered too and must not stop the workers again.
TEST(CompressionPool, StopsEachWorkerOnceAndWritesItsLines) {
    PlatformTesting::CapturingDebugOutput debug;
    {
        CO_ThreadPool pool;
        ASSERT_TRUE(pool.Init());
        ASSERT_TRUE(pool.Init());
        pool.Deinit();
        pool.Deinit();
        EXPECT_FALSE(pool.IsInitialised());
    }
    EXPECT_EQ(debug.count("CO_ThreadPool::Init\r\n"), 1);
    EXPECT_EQ(debug.count("CO_ThreadPool::Deinit\r\n"), 1);
    EXPECT_EQ(debug.count("CO_ThreadPool::DestroyThreads\r\n"), 1);
    EXPECT_EQ(debug.count("CO_ThreadTask    ->   Stop\r\n"), 10);
    // Lines with this prefix report timeouts, and no worker was late here.
    EXPECT_FALSE(debug.containsPrefix("CO_Thread::Stop"));
}

TEST(CompressionPool, InitFailsWhenAWorkerDoesNotStartAndStopsTheOthers) {
    PlatformTesting::CapturingDebugOutput debug;
    std::atomic<int> started{0};
    CO_ThreadPool pool([&started](std::function<void()> procedure) {
        // The counter's old value is compared, so the fourth start throws while three workers
        // exist.
        if (started.fetch_add(1) == 3)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(procedure));
    });
    EXPECT_FALSE(pool.Init());
    EXPECT_FALSE(pool.IsInitialised());
    EXPECT_EQ(started.load(), 4);
    // Init has stopped the three started workers by the time it returns, so their lines can be
    // counted without a Deinit.
    EXPECT_EQ(debug.count("CO_ThreadTask    ->   Stop\r\n"), 3);
    const auto grid = gridOf(2001);
    std::vector<uint8_t> out(2001 * 8);
    EXPECT_FALSE(pool.AssignTasksCompressDxt(1, 2001, grid.data(), 64, out.data(), 8));
}

TEST(CompressionPool, StopWritesBothTimeoutsAndStillWaitsForAWorkerThatIsLate) {
    PlatformTesting::CapturingDebugOutput debug;
    // Each worker's thread gets its own copy of the shared future, but only the first waits on it.
    // Its thread exists from Init on, yet it cannot see the request to stop until the gate opens.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> started{0};
    CO_ThreadPool pool([&started, opened](std::function<void()> procedure) {
        const bool late = started.fetch_add(1) == 0;  // the first worker runs once the gate opens
        return std::thread([late, opened, procedure = std::move(procedure)] {
            if (late)
                opened.wait();
            procedure();
        });
    });
    // Waits long enough for every worker but the late one to stop within them, also under the
    // sanitizers on a busy machine; the late one stays until both have passed.
    pool.SetStopWaits(std::chrono::milliseconds(400), std::chrono::milliseconds(400));
    ASSERT_TRUE(pool.Init());
    // Needs a thread of its own because this one is held in Deinit. Opening the gate only after
    // the second timeout line makes sure that both waits have run out for the late worker.
    std::thread opener([&] {
        debug.waitFor("CO_Thread::Stop: second timeout.\r\n");
        gate.set_value();
    });
    pool.Deinit();  // returns only once the late worker has ended
    opener.join();
    EXPECT_EQ(debug.count("CO_Thread::Stop: first timeout.\r\n"), 1);
    EXPECT_EQ(debug.count("CO_Thread::Stop: second timeout.\r\n"), 1);
    // Ten lines, so the late worker also went through its normal stop and was not abandoned.
    EXPECT_EQ(debug.count("CO_ThreadTask    ->   Stop\r\n"), 10);
}

// The workers write disjoint runs of one output while the caller waits (TSan, ASan).
TEST(CompressionPool, AFullHdTextureThroughThePoolEqualsOneThreadsBytes) {
    // 480 x 270 = 129600 blocks, 12960 for each worker.
    const int blocks = (1920 / 4) * (1080 / 4);
    // Two colours a block keep the block library's search short under the sanitizers.
    std::vector<uint8_t> grid(static_cast<size_t>(blocks) * 64);
    // i / 32 changes once within a 64-byte block, so its first eight pixels share one colour and
    // its last eight another; i % 4 sets the channels apart.
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i] = static_cast<uint8_t>(((i / 32) * 37 + (i % 4) * 50) & 0xFF);
    std::vector<uint8_t> out(static_cast<size_t>(blocks) * 16);
    CO_ThreadPool pool;
    ASSERT_TRUE(pool.Init());
    ASSERT_TRUE(pool.AssignTasksCompressDxt(4, blocks, grid.data(), 64, out.data(), 16));
    pool.WaitForTasks();
    EXPECT_EQ(out, compressedHere(4, grid, 16));
    pool.Deinit();
}

}  // namespace
