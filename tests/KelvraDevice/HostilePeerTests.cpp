#include "DeviceFixtures.h"

#include "Device/Commands/DeviceCommands.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace KelvraDeviceTest;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;
namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

FakePqzProjector::Reply silentReply() {
    FakePqzProjector::Reply reply;
    reply.silent = true;
    return reply;
}

// The answer the projector would give to `request`.
std::string answerFrame(const CPqzMessage& request) {
    CPqzMessage answer;
    answer.setOid(request.oid());
    answer.setMessageType(2);
    answer.setSequenceNumber(request.sequenceNumber());
    answer.setVersionOctet(request.versionOctet());
    return FakePqzProjector::frame(answer, request.version());
}

// A frame's header that announces a block of 1 MiB which never comes.
std::string falseSync() {
    CPqzMessage empty;
    return FakePqzProjector::frame(empty).substr(0, 18) + std::string("\x83\x10\x00\x00", 4);
}

// Waits until the projector has `count` requests of `oid`; the last of them.
CPqzMessage awaitRequest(TestProjector& projector, int oid, std::size_t count) {
    for (;;) {
        const auto requests = projector.requestsOf(oid);
        if (requests.size() >= count)
            return requests.back();
        projector->waitForRequests(projector.requests().size() + 1, std::chrono::milliseconds(50));
    }
}

}  // namespace

TEST(KelvraHostileProjector, ADrippedAnswerArrivesAndAnEndlessDripEndsByTheTimeOut) {
    ConnectedDevice connected(kHostileDripping);
    connected.projector->script(8060, silentReply());
    std::thread dripper([&] {
        const CPqzMessage request = awaitRequest(connected.projector, 8060, 1);
        for (const char octet : answerFrame(request)) {
            connected.projector->tcp().send(std::string(1, octet));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_TRUE(D2::execSync(connected.device, D2::GetAlive())->getResult()) << "an answer one octet at a time";
    dripper.join();

    // An answer that never ends: a header announcing 1 MiB, then an octet now and then.
    connected.timing.shorten(8060);
    std::atomic<bool> stop{false};
    std::thread endless([&] {
        awaitRequest(connected.projector, 8060, 2);
        connected.projector->tcp().send(falseSync());
        while (!stop) {
            connected.projector->tcp().send(std::string(1, '\x01'));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    EXPECT_FALSE(D2::execSync(connected.device, D2::GetAlive())->getResult());
    stop = true;
    endless.join();
    EXPECT_EQ(connected.timing.waitsOf(8060).size(), 4u) << "one answered, three attempts that ended by their time";
}

TEST(KelvraHostileProjector, AFalseLengthDoesNotStopTheAnswersThatFollowIt) {
    ConnectedDevice connected(kHostileLyingLength);
    connected.projector->script(8060, silentReply());
    // The answer comes right behind a header that lies about its length.
    std::thread liar([&] {
        const CPqzMessage request = awaitRequest(connected.projector, 8060, 1);
        connected.projector->tcp().send(falseSync() + answerFrame(request));
    });
    connected.timing.shorten(8060);
    EXPECT_TRUE(D2::execSync(connected.device, D2::GetAlive())->getResult());
    liar.join();
    connected.projector->script(8060, FakePqzProjector::Reply());
    EXPECT_TRUE(D2::execSync(connected.device, D2::GetAlive())->getResult()) << "the stream goes on";
}

TEST(KelvraHostileProjector, AFloodOfUpdatesBeforeAnAnswerDoesNotLoseIt) {
    ConnectedDevice connected(kHostileFlood);
    CPqzMessage update;
    update.setOid(9999);
    update.setMessageType(7);
    update.setLatin1(0, QString(200, QLatin1Char('u')));
    std::string burst;
    const std::string one = FakePqzProjector::frame(update);
    while (burst.size() < 4u * 1024 * 1024)
        burst += one;
    connected.projector->script(8060, silentReply());
    std::thread flooder([&] {
        const CPqzMessage request = awaitRequest(connected.projector, 8060, 1);
        connected.projector->tcp().send(burst + answerFrame(request));
    });
    EXPECT_TRUE(D2::execSync(connected.device, D2::GetAlive())->getResult());
    flooder.join();
    EXPECT_EQ(connected.timing.waitsOf(8060).size(), 1u);
}

TEST(KelvraHostileProjector, AClosedConnectionEndsEveryRequestAtOnce) {
    ConnectedDevice connected(kHostileClosing);
    connected.projector->tcp().closeLatest();
    // Not shortened: the requests end because the socket is closed, not by their time.
    EXPECT_FALSE(D2::execSync(connected.device, D2::GetAlive())->getResult());
    EXPECT_TRUE(D2::execSync(connected.device, D2::IsOffline())->getResult());
    EXPECT_EQ(D2::execSync(connected.device, D2::GetModel())->getResult(), "KP-4K") << "the status list stays";
    EXPECT_EQ(connected.projector.requestsOf(8060).size(), 0u);
}
