#include "Common/PipeSignalScope.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace {

bool pending(int signal) {
    sigset_t set;
    sigemptyset(&set);
    ::sigpending(&set);
    return sigismember(&set, signal) == 1;
}

bool blocked(int signal) {
    sigset_t set;
    sigemptyset(&set);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &set);
    return sigismember(&set, signal) == 1;
}

// A write to a pipe whose reading end is closed: what write() answers, with errno.
int writeToALeftPipe(int& error) {
    int ends[2];
    if (::pipe(ends) != 0)
        return -2;
    ::close(ends[0]);
    const int written = static_cast<int>(::write(ends[1], "x", 1));
    error = errno;
    ::close(ends[1]);
    return written;
}

}  // namespace

TEST(PipeSignalScope, AWriteToAPipeNobodyReadsFailsAndLeavesNoSignalBehind) {
    // In a child: without the scope the signal would end the test program.
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto run = [] {
        int error = 0;
        int written = 0;
        {
            const Common::PipeSignalScope scope;
            written = writeToALeftPipe(error);
            if (!blocked(SIGPIPE))
                return 2;
        }
        if (written != -1 || error != EPIPE)
            return 3;
        return pending(SIGPIPE) || blocked(SIGPIPE) ? 4 : 0;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

TEST(PipeSignalScope, WhereTheThreadBlocksTheSignalItselfTheScopeLeavesItAlone) {
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &pipe, &before), 0);
    ASSERT_FALSE(sigismember(&before, SIGPIPE));  // so that it is given back below
    int error = 0;
    {
        const Common::PipeSignalScope scope;
        EXPECT_EQ(writeToALeftPipe(error), -1);
        EXPECT_EQ(error, EPIPE);
    }
    // The signal is the thread's to take, and it still blocks it.
    EXPECT_TRUE(blocked(SIGPIPE));
    EXPECT_TRUE(pending(SIGPIPE));
    const timespec now{0, 0};
    EXPECT_EQ(::sigtimedwait(&pipe, nullptr, &now), SIGPIPE);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}
