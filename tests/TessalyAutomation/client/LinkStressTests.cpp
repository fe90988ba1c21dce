#include "automation/client/AU_Output.h"

#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

using PlyraTest::FakeMediaServer;
using TessalyTest::bytes;
using TessalyTest::eventually;

// The caller's commands, the network thread's answers and the background connection's
// reconnects run at once while the server goes and comes back: every command either succeeds
// with its own answer, or fails with error 1 (no answer) or 7 (only the answer to an earlier
// command without wait came before the link went), and the link ends up again.
TEST(LinkStress, CommandsWhileTheServerGoesAndComesBack) {
    FakeMediaServer server;
    server.setReply(9, FakeMediaServer::echo(9, bytes("00 00 00 09")));
    auto output = TessalyTest::outputFor(server);
    AU_Output::Waits waits = TessalyTest::shortWaits();
    waits.answer = std::chrono::milliseconds(300);
    waits.flush = std::chrono::milliseconds(100);
    waits.backgroundRetry = std::chrono::milliseconds(5);
    output->SetWaits(waits);
    ASSERT_TRUE(output->InitializeTcp("127.0.0.1", 0, true));
    std::atomic<bool> stop{false};
    std::thread restarts([&] {
        for (int round = 0; round < 6; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            server.stopTcp();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            server.startTcp();
        }
        stop = true;
    });
    int succeeded = 0;
    std::vector<std::string> faults;
    while (!stop.load()) {
        if (output->SendCode(9, true)) {
            AU_PacketReader reader = output->AnswerReader();
            if (output->CheckAnswer(9, reader)) {
                if (reader.readInt32() != 9)
                    faults.push_back("another answer's payload");
                ++succeeded;
            } else if (output->LastError() != 7) {
                faults.push_back("answer checked with error " + std::to_string(output->LastError()));
            }
        } else if (output->LastError() != 1) {
            faults.push_back("failed with error " + std::to_string(output->LastError()));
        }
        output->SendCode(10, false);
    }
    restarts.join();
    EXPECT_TRUE(faults.empty()) << faults.front();
    ASSERT_TRUE(eventually([&] { return output->IsConnected(); }));
    ASSERT_TRUE(eventually([&] { return output->SendCode(9, true); }));
    EXPECT_GT(succeeded, 0);
    output->UnInitialize();
    EXPECT_FALSE(output->IsBackgroundRunning());
    EXPECT_EQ(output->LocalNumbersInUse(), 0u);
}

// A thousand awaited commands of alternating codes: each gets the answer to itself.
TEST(LinkStress, EveryAwaitedCommandGetsItsOwnAnswer) {
    FakeMediaServer server;
    server.setRecording(false);
    for (int16_t code = 1; code <= 4; ++code)
        server.setReply(code, FakeMediaServer::echo(code, std::string(3, static_cast<char>('a' + code))));
    auto output = TessalyTest::outputFor(server);
    ASSERT_TRUE(output->InitializeTcp("127.0.0.1", 0, false));
    for (int i = 0; i < 1000; ++i) {
        const auto code = static_cast<int16_t>(1 + i % 4);
        ASSERT_TRUE(output->SendCode(code, true)) << i;
        AU_PacketReader reader = output->AnswerReader();
        ASSERT_TRUE(output->CheckAnswer(code, reader)) << i;
        ASSERT_EQ(reader.remaining(), 3);
        ASSERT_EQ(reader.readByte(), 'a' + code);
    }
    output->UnInitialize();
}
