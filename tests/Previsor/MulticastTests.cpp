// Run inside a network namespace that the test's wrapper makes (tests/support/in-network-namespace.sh
// --multicast): only lo, multicast on, 239.0.0.0/8 routed to it.
#include "DeviceManager/Previsor/discovery/Dispatcher.h"
#include "DeviceManager/Previsor/discovery/YodelYoho.h"
#include "DeviceHub/JavaDeviceTemplate.h"
#include "FakePrelumenServer.h"
#include "LocatorSupport.h"
#include "PrelumenResponder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using PlyraTest::PrelumenResponder;

namespace {

const YodelYoho::Address prelumenGroup = YodelYoho::Address::ipv4("239.192.1.68", 8068, true);

// A prober on a dispatcher that the test runs on its own thread; a watchdog ends the loop
// should the expected event never come.
struct Probing {
    Probing() {
        watchdog = dispatcher.postAfter(10s, [this] { dispatcher.stop(); });
    }
    Dispatcher dispatcher;
    YodelYohoLib::Yodel yodel;
    Dispatcher::TaskHandle watchdog;
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<std::string> lost;
};

}  // namespace

TEST(PrevisorMulticast, TheProbeIsTwoBytesToThePrelumenGroupWithTimeToLiveOne) {
    PrelumenResponder responder({std::string("47\0x", 4)});
    Probing probing;
    probing.yodel.setDispatcher(&probing.dispatcher);
    ASSERT_TRUE(probing.yodel.start(
        prelumenGroup, 50ms,
        [&](const std::string& address, const std::string& answer) {
            probing.found.emplace_back(address, answer);
            probing.dispatcher.stop();
        },
        [&](const std::string& address) { probing.lost.push_back(address); }));
    probing.dispatcher.run();
    probing.yodel.stop();

    ASSERT_FALSE(responder.probes().empty());
    const auto probe = responder.probes().front();
    EXPECT_EQ(probe.bytes, std::string("\x3F\x00", 2));
    EXPECT_EQ(probe.ttl, 1);
    EXPECT_EQ(probe.destination, "239.192.1.68");
    ASSERT_EQ(probing.found.size(), 1u);
    EXPECT_EQ(probing.found[0].first, "127.0.0.1:" + std::to_string(responder.answerPort()));
    EXPECT_EQ(probing.found[0].second, "47");  // up to the zero byte
}

TEST(PrevisorMulticast, AResponderIsFoundOnceAndLostAfterThreeSilentCycles) {
    // Two answers to the first probe only.
    PrelumenResponder responder({"4711", "4711"}, 0, 1);
    Probing probing;
    probing.yodel.setDispatcher(&probing.dispatcher);
    ASSERT_TRUE(probing.yodel.start(
        prelumenGroup, 50ms,
        [&](const std::string& address, const std::string& answer) { probing.found.emplace_back(address, answer); },
        [&](const std::string& address) {
            probing.lost.push_back(address);
            probing.dispatcher.stop();
        }));
    probing.dispatcher.run();
    probing.yodel.stop();

    ASSERT_EQ(probing.found.size(), 1u);
    EXPECT_EQ(probing.found[0].second, "4711");
    ASSERT_EQ(probing.lost.size(), 1u);
    EXPECT_EQ(probing.lost[0], probing.found[0].first);
    // Answered in the first cycle; silent in the next three; reported in the fifth, whose
    // probe went out before the report. On a loaded machine the answer can be handled a cycle
    // late, which moves the report on by that cycle, never before the fifth.
    ASSERT_TRUE(responder.waitForProbes(5));
    EXPECT_GE(responder.probes().size(), 5u);
}

TEST(PrevisorMulticast, TheLocatorAsksEachAnsweringServerForItsPortsAndSkipsOnesThatAnswerWronglyOrNotAtAll) {
    PrevisorTest::PipeFolder pipes;  // no local server
    using PlyraTest::PrelumenAnswers;
    using PlyraTest::PrelumenTcpEndpoint;
    PrelumenAnswers server;
    server.results["Prelumen::getProjectorPorts"] = PlyraTest::textList({"5001", "5002"});
    PrelumenTcpEndpoint portServer(server, "127.0.0.1", 4711);
    PrelumenAnswers projector;
    projector.results = {
        {"Device::getId", "7"}, {"Device::getMac", "m"}, {"Device::getModel", "P4"}, {"Device::getDescription", "d"}};
    PrelumenTcpEndpoint first(projector, "127.0.0.1", 5001);
    PrelumenTcpEndpoint second(projector, "127.0.0.1", 5002);
    PrelumenAnswers holding;  // announces a port, then never tells its projectors
    holding.silentTo = {"Prelumen::getProjectorPorts"};
    PrelumenTcpEndpoint silentServer(holding, "127.0.0.1", 4712);
    PrelumenResponder answering({"4711"});
    PrelumenResponder confused({"x"});
    PrelumenResponder silent({"4712"});

    PrevisorTest::FastClock clock;
    PrevisorLocatorSettings settings = clock.settings();
    settings.callTimeout = PrevisorTest::kShortCallLimit;
    PrevisorLocator locator(settings);
    std::list<JavaDeviceTemplate*> found;
    PrevisorTest::endsWithinBound([&] { locator.detectDevices(found, L"", 0, 0, L""); });

    std::vector<std::wstring> locations;
    for (JavaDeviceTemplate* each : found) {
        locations.push_back(each->getTemplate().getLocationDes());
        EXPECT_TRUE(each->getDetails().isValid());
        EXPECT_EQ(each->getDetails().getModel(), L"P4");
        EXPECT_EQ(each->getTypeName(), L"PVS");
        delete each;
    }
    EXPECT_EQ(locations, (std::vector<std::wstring>{L"127.0.0.1:5001", L"127.0.0.1:5002"}));
    EXPECT_EQ(portServer.count("Prelumen::getProjectorPorts"), 1);
    EXPECT_FALSE(confused.probes().empty());  // it was asked, and its answer skipped
    EXPECT_EQ(silentServer.count("Prelumen::getProjectorPorts"), 1);
}
