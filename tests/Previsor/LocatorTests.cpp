/*
 * Runs the device search against fakes on the same machine: local servers behind named pipes in a
 * temporary folder, endpoints on loopback TCP ports, and a UDP socket that swallows the multicast
 * probes. Search settings come from a fast clock that also records the delays asked for, so the
 * tests can check a schedule of seconds without waiting for it. Results are read from an observer,
 * a list or returned details, and the fakes' call records show which questions were put. The
 * template and port parsing tests skip the search and talk to an endpoint directly.
 */
#include "LocatorSupport.h"

#include "DeviceManager/Previsor/locator/PrevisorTemplate.h"
#include "Communicator/ClientFactory.h"
#include "Communicator/CommunicatorTemplate.h"
#include "DeviceHub/JavaDeviceTemplate.h"
#include "FakePrelumenServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <optional>
#include <vector>

using namespace PrevisorTest;
using PlyraTest::FakePrelumenServer;
using PlyraTest::PrelumenAnswers;
using PlyraTest::PrelumenTcpEndpoint;

namespace {

// The probes of a search outside a namespace go to a UDP socket of the test's own on
// 127.0.0.1, never to the network.
struct ProbeSink {
    // The zeroed address asks for port 0, so the kernel picks a free port, and getsockname reads
    // back the number it chose.
    ProbeSink() : fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    // The struct owns the descriptor, so it must not be copied: both copies would close it.
    ~ProbeSink() { ::close(fd); }
    // Replaces the group and port in the settings. The tests call it before they build the locator
    // from those settings.
    void aim(PrevisorLocatorSettings& settings) const {
        settings.group = "127.0.0.1";
        settings.groupPort = port;
    }
    int fd;
    uint16_t port;
};

// A port on 127.0.0.1 where nothing listens.
int refusingPort() {
    // Bound to a port the kernel picks and closed again without ever listening, so a later TCP
    // connection to that number is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // Still valid after the close, since the number was copied into the address before it.
    return ntohs(address.sin_port);
}

}  // namespace

TEST(PrevisorLocator, TheLocalServersPipesComeFirstAndRefusedNamesAreSkipped) {
    PipeFolder pipes;
    FakePrelumenServer local(pipes.path, {"ProjectorA", "../elsewhere", "ProjectorB"});
    // The timer and sleep functions made by settings() point back to this clock, so it is declared
    // before the locator and outlives it.
    FastClock clock;
    ProbeSink sink;
    PrevisorLocatorSettings settings = clock.settings();
    sink.aim(settings);
    PrevisorLocator locator(settings);
    KeepingObserver observer;
    locator.broadcastObserverSearch(&observer, 0);
    locator.stopBroadcastObserverSearch();

    const auto reported = observer.reported();
    // Three names were offered and two are expected: the one with a path in it is dropped, and the
    // others keep their order.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].type, L"NAMEDPIPE");
    EXPECT_EQ(reported[0].location, L"ProjectorA");
    EXPECT_EQ(reported[1].location, L"ProjectorB");
    EXPECT_EQ(local.methods(), std::vector<std::string>{"Prelumen::getProjectorPipes"});
    // The discovery ran its course: probes every 500 ms, ended after 5000 ms.
    const auto timers = clock.askedTimers();
    // The clock records the delay asked for, not the one waited: 5000 here took about 100 ms and
    // 500 about 10 ms.
    EXPECT_NE(std::find(timers.begin(), timers.end(), 5000), timers.end());
    EXPECT_NE(std::find(timers.begin(), timers.end(), 500), timers.end());
}

// A local server that holds its answer costs the search one call limit; the network discovery
// still runs its course.
TEST(PrevisorLocator, ASilentLocalServerIsSkippedAfterTheCallLimit) {
    PipeFolder pipes;
    // The last argument makes the server take the question and hold back its answer.
    FakePrelumenServer local(pipes.path, {"ProjectorA"}, true);
    FastClock clock;
    ProbeSink sink;
    PrevisorLocatorSettings settings = clock.settings();
    sink.aim(settings);
    // The fast clock replaces only timers and sleeps, so the call limit has to be shortened
    // separately.
    settings.callTimeout = kShortCallLimit;
    PrevisorLocator locator(settings);
    KeepingObserver observer;
    endsWithinBound([&] {
        locator.broadcastObserverSearch(&observer, 0);
        locator.stopBroadcastObserverSearch();
    });
    EXPECT_TRUE(observer.reported().empty());
    // Shows that the server was asked, so the empty report comes from its silence and not from a
    // search that never reached it.
    EXPECT_EQ(local.methods(), std::vector<std::string>{"Prelumen::getProjectorPipes"});
    const auto timers = clock.askedTimers();
    EXPECT_NE(std::find(timers.begin(), timers.end(), 5000), timers.end());
}

// The pipe folder holds no server and the sink never answers, so the search has nothing to list.
TEST(PrevisorLocator, ABlockingSearchWithoutServersFindsNothingAfterItsWait) {
    PipeFolder pipes;
    FastClock clock;
    ProbeSink sink;
    PrevisorLocatorSettings settings = clock.settings();
    sink.aim(settings);
    PrevisorLocator locator(settings);
    std::list<JavaDeviceTemplate*> found;
    locator.detectDevices(found, L"", 0, 0, L"");
    EXPECT_TRUE(found.empty());
    // Exactly one sleep of 5000 ms was asked for, which the clock cut to 100 ms.
    EXPECT_EQ(clock.sleeps, std::vector<long long>{5000});
    EXPECT_FALSE(locator.validateProjectorType(nullptr, 0, 0, L""));
}

// Puts one template in front of three endpoints: one that answers, one that refuses the connection
// and one that stays silent.
TEST(PrevisorTemplate, DetailsComeFromTheEndpointOrAreEmptyAndInvalid) {
    PrelumenAnswers answers;
    answers.results = {{"Device::getId", "17"},
                       {"Device::getMac", "00:aa:bb:cc:dd:ee"},
                       {"Device::getModel", "P4"},
                       {"Device::getDescription", "Left"}};
    PrelumenTcpEndpoint endpoint(answers);
    auto live = ClientFactory::createEthernetCommunicator(L"127.0.0.1", endpoint.port());
    PrevisorTemplate found(CommunicatorTemplate(live.get()));
    const DeviceTemplateDetails details = found.getDetails(live.get());
    EXPECT_TRUE(details.isValid());
    EXPECT_EQ(details.getId(), L"17");
    EXPECT_EQ(details.getMac(), L"00:aa:bb:cc:dd:ee");
    EXPECT_EQ(details.getModel(), L"P4");
    EXPECT_EQ(details.getDescription(), L"Left");
    // The order counts as well: the id is asked first, which the silent case below relies on.
    EXPECT_EQ(endpoint.methods(), (std::vector<std::string>{"Device::getId", "Device::getMac", "Device::getModel",
                                                            "Device::getDescription"}));
    EXPECT_EQ(found.clone()->getLocationDes(), found.getLocationDes());

    auto refusing = ClientFactory::createEthernetCommunicator(L"127.0.0.1", refusingPort());
    // The same template is asked again with another communicator. The details follow the
    // communicator passed in, so nothing from the first answer may show up here.
    const DeviceTemplateDetails none = found.getDetails(refusing.get());
    EXPECT_FALSE(none.isValid());
    EXPECT_TRUE(none.getId().empty() && none.getMac().empty() && none.getModel().empty() &&
                none.getDescription().empty());

    // A silent endpoint: one question, unanswered within the template's limit, and no more.
    answers.silentTo = {"Device::getId"};
    PrelumenTcpEndpoint silent(answers);
    auto quiet = ClientFactory::createEthernetCommunicator(L"127.0.0.1", silent.port());
    const PrevisorTemplate waiting(CommunicatorTemplate(quiet.get()), kShortCallLimit);
    // Asks through a clone, so the test also fails if cloning loses the short limit and falls back
    // to the default.
    const DeviceTemplateDetails unanswered = endsWithinBound([&] { return waiting.clone()->getDetails(quiet.get()); });
    EXPECT_FALSE(unanswered.isValid());
    EXPECT_TRUE(unanswered.getId().empty() && unanswered.getModel().empty());
    // The other three questions are not sent once the first goes unanswered; otherwise each could
    // cost a further limit.
    EXPECT_EQ(silent.methods(), std::vector<std::string>{"Device::getId"});
}

TEST(PrevisorLocator, AServerAnnouncesItsPortAndListsItsEndpointsAsDecimalNumbers) {
    struct Case {
        const char* answer;
        int port;  // 0: none
    };
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit, so "47x" gives 47. Text without digits gives no port, and neither does 99999999999,
    // which does not fit an int, while 2147483647, the largest int, still does.
    const Case cases[] = {{"4711", 4711}, {" +47", 47}, {"47x", 47},        {"-3", -3},
                          {"x", 0},       {"", 0},      {"99999999999", 0}, {"2147483647", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::optional<int> port = PrevisorLocator::announcedPort(c.answer);
        ASSERT_EQ(port.has_value(), c.port != 0);
        if (port) {
            EXPECT_EQ(*port, c.port);
        }
    }

    PrelumenAnswers listing;
    listing.results["Prelumen::getProjectorPorts"] = PlyraTest::textList({"5001", " 5002"});
    PrelumenTcpEndpoint server(listing);
    auto link = ClientFactory::createEthernetCommunicator(L"127.0.0.1", server.port());
    EXPECT_EQ(PrevisorLocator::askEndpointPorts(link.get(), kShortCallLimit), (std::vector<int>{5001, 5002}));

    PrelumenAnswers wrong;
    // One unreadable entry voids the whole list: the result is no value at all, not a list with
    // just 5001.
    wrong.results["Prelumen::getProjectorPorts"] = PlyraTest::textList({"5001", "five"});
    PrelumenTcpEndpoint confused(wrong);
    auto confusedLink = ClientFactory::createEthernetCommunicator(L"127.0.0.1", confused.port());
    EXPECT_EQ(PrevisorLocator::askEndpointPorts(confusedLink.get(), kShortCallLimit), std::nullopt);
}
