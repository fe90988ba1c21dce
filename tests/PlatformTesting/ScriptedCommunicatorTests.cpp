/*
 * Checks a scripted link from both ends: reads take queued steps in order, and writes are recorded
 * and may queue answers through a responder. Time in the link is simulated, so a ten second
 * silence costs the test nothing. Failures are either steps of the script or armed for just the
 * next write or connect.
 */
#include "Testing/ScriptedCommunicator.h"

#include "Communicator/Connector.h"
#include "Communicator/DeviceException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Returns only the bytes the link reported. A count of zero or less gives "", so a test that must
// recognise silence passes count and expects -1.
std::string read(ScriptedCommunicator& link, int max, int timeoutMs, int* count = nullptr) {
    std::vector<char> buffer(static_cast<std::size_t>(max) + 1, '#');
    const int n = link.readBytes(buffer.data(), max, 1, timeoutMs);
    if (count)
        *count = n;
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

TEST(ScriptedCommunicator, HandsOutChunksSilenceAndFailuresInOrder) {
    ScriptedCommunicator link(L"here:1");
    EXPECT_EQ(link.getLocationDes(), L"here:1");
    link.addBytes("abcdef");
    link.addSilence();
    // The explicit length keeps the NUL byte and the "h" after it; a plain literal would end at
    // "g".
    link.addBytes(std::string("g\0h", 3));
    link.addNotConnected(L"gone");
    link.addTimedOut();
    link.addThrow([] { throw std::runtime_error("odd"); });

    int count = 0;
    EXPECT_EQ(read(link, 4, 100), "abcd") << "a chunk gives what fits";
    EXPECT_EQ(read(link, 4, 100), "ef") << "and the rest on the next read";
    EXPECT_EQ(read(link, 4, 10000, &count), "");
    EXPECT_EQ(count, -1);
    EXPECT_EQ(link.nowMs(), 10000) << "a silent read moves the clock by its time-out";
    EXPECT_EQ(read(link, 4, 100), std::string("g\0h", 3));
    EXPECT_THROW(read(link, 4, 100), DeviceNotConnectedException);
    EXPECT_FALSE(link.isConnected()) << "a lost link is down until the next exchange";
    EXPECT_THROW(read(link, 4, 100), DeviceTimedOutException);
    EXPECT_THROW(read(link, 4, 100), std::runtime_error);
    EXPECT_EQ(read(link, 4, 250, &count), "") << "an empty script is silent";
    EXPECT_EQ(count, -1);
    // Only the two silent reads move the clock, 10000 + 250; data and exceptions, the timed-out
    // step included, add nothing.
    EXPECT_EQ(link.nowMs(), 10250);
    EXPECT_EQ(link.readTimeouts(), (std::vector<int>{100, 100, 10000, 100, 100, 100, 100, 250}));
}

TEST(ScriptedCommunicator, RecordsWritesAndAnswersThroughTheResponder) {
    ScriptedCommunicator link;
    // An empty answer queues no step, so three writes leave two chunks to read and then none
    // pending.
    link.setResponder([](const std::string& request) { return request == "skip" ? std::string() : "re:" + request; });
    {
        Connector connector(&link);
        connector.writeBytes("one", 3, true, 1);
        connector.writeBytes("skip", 4, true, 1);
        connector.writeBytes("two", 3, true, 1);
    }
    EXPECT_EQ(link.writes(), (std::vector<std::string>{"one", "skip", "two"}));
    EXPECT_EQ(link.written(), "oneskiptwo");
    EXPECT_EQ(read(link, 100, 10), "re:one");
    EXPECT_EQ(read(link, 100, 10), "re:two");
    EXPECT_EQ(link.pendingSteps(), 0u);

    link.failNextWrite();
    EXPECT_THROW(link.writeBytes("lost", 4, true, 1), DeviceNotConnectedException);
    link.writeBytes("again", 5, true, 1);
    EXPECT_EQ(link.writes().back(), "again") << "only the next write fails";

    link.reset();
    link.failNextConnect();
    // The first Connector uses up the armed failure, so the second one can be built on the same
    // link.
    EXPECT_THROW(Connector{&link}, DeviceNotConnectedException);
    EXPECT_NO_THROW(Connector{&link});
    link.clearWrites();
    EXPECT_TRUE(link.writes().empty());
}

}  // namespace
