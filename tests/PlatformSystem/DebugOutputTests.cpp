/*
 * Checks where debug texts go: to standard error when an environment variable asks for it, or to
 * an installed sink. The default route is observed in a forked child whose standard error is a
 * pipe, which keeps the test process's own output and environment untouched. The sink tests
 * replace the process-wide sink and put the former one back before the locals their sinks refer to
 * go away.
 */
#include "System/DebugOutput.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a forked child writes to its standard error when it writes `text` with
// HALVANE_DEBUG_OUTPUT set to `setting` (null: unset).
std::string standardErrorOfChild(const char* setting, const std::string& text) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 2);
        ::close(pipe[0]);
        // Set in the child only, and before its first debug text, so the setting is in place when
        // the output is decided.
        setting ? ::setenv("HALVANE_DEBUG_OUTPUT", setting, 1) : ::unsetenv("HALVANE_DEBUG_OUTPUT");
        Halvane::outputDebugString(text);
        ::_exit(0);
    }
    ::close(pipe[1]);
    // The parent has closed its own writing end by now. While that stayed open, read() would never
    // report the end and the loop below would hang.
    std::string written;
    char buffer[256];
    ssize_t count = 0;
    while ((count = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        written.append(buffer, static_cast<size_t>(count));
    ::close(pipe[0]);
    // Waiting collects the finished child, so it does not stay behind as a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
    return written;
}

}  // namespace

TEST(DebugOutput, GoesToStandardErrorOnlyWhenAskedFor) {
    const std::string text = "UT_Thread::Stop: first timeout. name: x \r\n";
    EXPECT_EQ(standardErrorOfChild("1", text), text);
    EXPECT_EQ(standardErrorOfChild(nullptr, text), "");
    // Only "1" is shown to switch the output on; "0" and even "yes" leave it off.
    EXPECT_EQ(standardErrorOfChild("0", text), "");
    EXPECT_EQ(standardErrorOfChild("yes", text), "");
}

TEST(DebugOutput, AnInstalledSinkTakesTheTextsAndGivesWayAgain) {
    std::vector<std::string> first;
    std::vector<std::string> second;
    const Halvane::DebugOutputSink previous =
        Halvane::setDebugOutputSink([&](std::string_view text) { first.emplace_back(text); });
    Halvane::outputDebugString("a\r\n");
    Halvane::DebugOutputSink replaced =
        Halvane::setDebugOutputSink([&](std::string_view text) { second.emplace_back(text); });
    Halvane::outputDebugString("b\r\n");
    ASSERT_TRUE(replaced);
    // The setter hands back the sink it replaced, still callable. Calling it directly puts "c"
    // into the first list although the second sink is installed.
    replaced("c\r\n");
    Halvane::setDebugOutputSink(previous);
    // Must reach neither list, since both sinks are out of use by now.
    Halvane::outputDebugString("to the default");
    EXPECT_EQ(first, (std::vector<std::string>{"a\r\n", "c\r\n"}));
    EXPECT_EQ(second, (std::vector<std::string>{"b\r\n"}));
}

// Writers on several threads while the sink changes under them: every text reaches one of the
// sinks, none is lost or torn, and no sink is used after it was replaced and dropped.
TEST(DebugOutput, WritersOnManyThreadsWhileTheSinkChanges) {
    constexpr int kWriters = 4;
    constexpr int kTexts = 5000;
    std::atomic<int> received{0};
    std::atomic<bool> torn{false};
    // Runs on several writer threads at once, so it touches only atomics.
    auto sink = [&](std::string_view text) {
        if (text != "line\r\n")
            torn = true;
        ++received;
    };
    const Halvane::DebugOutputSink previous = Halvane::setDebugOutputSink(sink);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // Installs a fresh copy of the same sink each time. Whichever copy receives a text, it
        // counts in the same place.
        while (!stop.load())
            Halvane::setDebugOutputSink(sink);
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([] {
            for (int i = 0; i < kTexts; ++i)
                Halvane::outputDebugString("line\r\n");
        });
    for (auto& writer : writers)
        writer.join();
    // Set only after the writers are joined, so swapping goes on for as long as anything is
    // written. The total must then be 4 * 5000 = 20000.
    stop = true;
    swapper.join();
    Halvane::setDebugOutputSink(previous);
    EXPECT_EQ(received.load(), kWriters * kTexts);
    EXPECT_FALSE(torn.load());
}
