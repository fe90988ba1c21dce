/*
 * Records begin and end events and compares the dumped file with exact text. A dump starts with
 * the counter frequency in hexadecimal, then one line per distinct name, an empty line, and one
 * line per event with the name's number, the caller's 16-bit number, 1 for begin or 2 for end, and
 * the time as 16 hexadecimal digits. A dump that succeeds also empties the recorder, so the tests
 * can dump repeatedly and add up the results.
 */
#include "Common/EventRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

class EventRecorderTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in different
        // processes from sharing a file.
        m_file = std::filesystem::temp_directory_path() /
                 ("Events-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    }
    void TearDown() override { std::filesystem::remove(m_file); }

    std::string dumped(EventRecorderLib::EventRecorder& recorder) {
        recorder.dump(m_file.wstring());
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_file;
};

}  // namespace

TEST_F(EventRecorderTest, AnEmptyDumpHoldsTheFrequencyAndTheEmptyLine) {
    EventRecorderLib::EventRecorder recorder;
    // 0x3B9ACA00 is 1,000,000,000, so one tick of the counter is a nanosecond.
    EXPECT_EQ(dumped(recorder), "000000003B9ACA00\n\n");
}

TEST_F(EventRecorderTest, NamesAreNumberedByTextInOrderOfFirstAppearance) {
    EventRecorderLib::EventRecorder recorder;
    recorder.enabled = true;
    // Two buffers with the same text: one name line, not two.
    char first[] = "getBlendImage";
    // Arrays rather than two literals, which the compiler may merge into one address. Only a
    // comparison by text gives both the number 2.
    char second[] = "getBlendImage";
    recorder.begin("renderBlendImage", 0, 0x10);
    recorder.begin(first, 7, 0x11);
    recorder.end(second, 7, 0xABCDEF0123);
    // The largest 16-bit and 64-bit values show that neither field is cut short.
    recorder.end("renderBlendImage", 65535, 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_EQ(dumped(recorder),
              "000000003B9ACA00\n"
              "1,0,renderBlendImage\n"
              "2,0,getBlendImage\n"
              "\n"
              "1,0,1,0000000000000010\n"
              "2,7,1,0000000000000011\n"
              "2,7,2,000000ABCDEF0123\n"
              "1,65535,2,FFFFFFFFFFFFFFFF\n");
    // The events are gone after a dump; a second one is empty.
    EXPECT_EQ(dumped(recorder), "000000003B9ACA00\n\n");
    EXPECT_TRUE(recorder.enabled);
}

TEST_F(EventRecorderTest, NothingIsKeptWhileSwitchedOff) {
    EventRecorderLib::EventRecorder recorder;
    recorder.begin("lost", 0, 1);
    recorder.enabled = true;
    recorder.end("kept", 0, 2);
    recorder.enabled = false;
    recorder.end("lost", 0, 3);
    // An event refused while switched off leaves no name behind either, so "kept" gets number 1.
    EXPECT_EQ(dumped(recorder), "000000003B9ACA00\n1,0,kept\n\n1,0,2,0000000000000002\n");
}

TEST_F(EventRecorderTest, AFileThatCannotBeOpenedKeepsTheEvents) {
    EventRecorderLib::EventRecorder recorder;
    recorder.enabled = true;
    recorder.begin("step", 0, 1);
    // The failed dump raises nothing and leaves the event in place for the next one.
    recorder.dump(L"/nonexistent-folder/Events.txt");
    EXPECT_EQ(recorder.eventCount(), 1u);
    EXPECT_EQ(dumped(recorder), "000000003B9ACA00\n1,0,step\n\n1,0,1,0000000000000001\n");
}

TEST_F(EventRecorderTest, MoreEventsThanReservedAreAllWritten) {
    EventRecorderLib::EventRecorder recorder;
    recorder.enabled = true;
    const std::size_t count = EventRecorderLib::EventRecorder::kReservedEvents + 5;
    for (std::size_t i = 0; i < count; ++i)
        recorder.begin("step", 0, i);
    const std::string text = dumped(recorder);
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    // With 20000 events reserved, count is 20005 and the file has 20008 lines. The times run from
    // 0, so the last is 20004, or 0x4E24.
    EXPECT_EQ(lines, count + 3);                                          // frequency, one name, the empty line
    EXPECT_NE(text.find("1,0,1,0000000000004E24\n"), std::string::npos);  // the last one, 20004
}

TEST_F(EventRecorderTest, ThreadsRecordAndDumpTogether) {
    EventRecorderLib::EventRecorder recorder;
    recorder.enabled = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&recorder, t] {
            for (int i = 0; i < 2000; ++i) {
                recorder.begin("work", static_cast<std::uint16_t>(t), EventRecorderLib::queryPerformanceCounter());
                recorder.end("work", static_cast<std::uint16_t>(t), EventRecorderLib::queryPerformanceCounter());
            }
        });
    std::size_t lines = 0;
    // These dumps run while the threads still record, so each takes whatever events have arrived
    // by then, possibly none. Names are numbered anew in each dump, so the name line is subtracted
    // only where it occurs.
    for (int d = 0; d < 3; ++d) {
        const std::string text = dumped(recorder);
        for (char c : text)
            lines += c == '\n';
        lines -= 2;  // frequency and empty line
        if (text.find("1,0,work\n") != std::string::npos)
            lines -= 1;
    }
    for (std::thread& t : threads)
        t.join();
    // Taken after the joins, this dump holds all the events the earlier ones did not.
    const std::string rest = dumped(recorder);
    for (char c : rest)
        lines += c == '\n';
    lines -= 2;
    if (rest.find("1,0,work\n") != std::string::npos)
        lines -= 1;
    EXPECT_EQ(lines, 4u * 2000u * 2u);  // no event lost or written twice
}

TEST(EventRecorderInstance, IsOneObjectPerLibrary) {
    EXPECT_EQ(EventRecorderLib::EventRecorder::instance(), EventRecorderLib::EventRecorder::instance());
    EXPECT_FALSE(EventRecorderLib::EventRecorder::instance()->enabled);
    const std::uint64_t a = EventRecorderLib::queryPerformanceCounter();
    const std::uint64_t b = EventRecorderLib::queryPerformanceCounter();
    // Two readings close together may fall on the same tick, so equality is allowed.
    EXPECT_LE(a, b);
}
