/*
 * Checks that a scoped capture gathers debug texts from several threads, answers queries about
 * them, and hands output back to the earlier sink when it goes out of scope.
 */
#include "Testing/CapturingDebugOutput.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(CapturingDebugOutput, CollectsTextsOfEveryThreadAndPutsThePreviousSinkBack) {
    std::vector<std::string> before;
    const Halvane::DebugOutputSink previous =
        Halvane::setDebugOutputSink([&](std::string_view text) { before.emplace_back(text); });
    {
        PlatformTesting::CapturingDebugOutput capture;
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w)
            writers.emplace_back([] {
                for (int i = 0; i < 100; ++i)
                    Halvane::outputDebugString("x\r\n");
            });
        std::thread late([] { Halvane::outputDebugString("last\r\n"); });
        // Waits for the late writer only; the other four may still be writing, so the counts are
        // read after the joins: 4 * 100 texts plus this one make 401.
        EXPECT_TRUE(capture.waitFor("last\r\n"));
        for (auto& writer : writers)
            writer.join();
        late.join();
        EXPECT_EQ(capture.count("x\r\n"), 400);
        EXPECT_TRUE(capture.containsPrefix("la"));
        EXPECT_FALSE(capture.containsPrefix("y"));
        EXPECT_EQ(capture.texts().size(), 401u);
        capture.clear();
        EXPECT_TRUE(capture.texts().empty());
        EXPECT_FALSE(capture.waitFor("never", 1, std::chrono::milliseconds(1)));
    }
    Halvane::outputDebugString("after\r\n");
    Halvane::setDebugOutputSink(previous);
    // One text only: nothing written during the capture reached the outer sink.
    EXPECT_EQ(before, (std::vector<std::string>{"after\r\n"}));
}
