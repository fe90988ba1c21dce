#include "automation/client/AU_Output.h"

#include "FakeMediaServer.h"
#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// A program that ends while the process-wide output is connected: the output's end stops its
// network thread among the other objects of the process that end with it, which must all still
// be there. The child connects and returns through exit, as a program that never disconnects.
TEST(AutomationProcessExit, AProcessThatEndsWhileConnectedExitsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Lives past exit: the output's end still talks to it.
            static auto* server = new PlyraTest::FakeMediaServer();
            ::setenv("HALVANE_TESSALY_TCP_PORT", std::to_string(server->tcpPort()).c_str(), 1);
            ::setenv("HALVANE_TESSALY_UDP_PORT", std::to_string(server->udpPort()).c_str(), 1);
            AU_Output& output = AU_Output::Instance();
            output.SetPreferredAdapterName("");
            output.SetWaits(TessalyTest::shortWaits());
            if (!output.InitializeTcp("127.0.0.1", 0, false))
                std::_Exit(3);
            if (!output.SendCode(9, true))
                std::_Exit(4);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
