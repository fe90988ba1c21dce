#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "FakePqzProjector.h"
#include "Common/SanitizerHandoff.h"
#include <gtest/gtest.h>
#include <QThread>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace KelvraDeviceTest;
using Halvane::KelvraDevice::Communication::KelvraCommunicator;
using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using PlyraTest::FakePqzProjector;

namespace {

// The names of this process's threads.
std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return names;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    ::closedir(tasks);
    return names;
}

int threadsNamed(const std::string& name) {
    int count = 0;
    for (const std::string& n : threadNames())
        count += n == name ? 1 : 0;
    return count;
}

// Qt's threads are detached: one that was waited for may still be leaving the process for a
// moment. Whether the count comes down to `count` (within 10 s).
bool threadsNamedComeTo(const std::string& name, int count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (threadsNamed(name) != count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

FakePqzProjector::Reply answering(std::function<void(CPqzMessage&)> fill) {
    FakePqzProjector::Reply reply;
    reply.fill = std::move(fill);
    return reply;
}

}  // namespace

TEST(KelvraCommunicator, ConnectsOnItsOwnThreadAndCarriesRequestsOfOtherThreads) {
    FakePqzProjector projector;
    const int before = threadsNamed("KelvraCommunica");  // the kernel keeps 15 characters
    {
        KelvraCommunicator communicator;
        EXPECT_NE(communicator.thread(), QThread::currentThread());
        EXPECT_FALSE(communicator.isConnected());
        EXPECT_EQ(communicator.getPeerAddress(), QString());
        EXPECT_NE(qobject_cast<Halvane::DeviceFramework2::Communication::IDeviceCommunicator*>(&communicator), nullptr);

        communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(projector.port()), 4000);
        EXPECT_EQ(threadsNamed("KelvraCommunica"), before + 1) << "the connection was made on the thread";
        EXPECT_TRUE(communicator.isConnected());
        EXPECT_EQ(communicator.getPeerAddress(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(communicator.request8060().toInt(), 0);
        ASSERT_EQ(projector.requests().size(), 1u);
        EXPECT_EQ(projector.requests()[0].oid(), 8060);
    }
    EXPECT_TRUE(threadsNamedComeTo("KelvraCommunica", before)) << "the thread has ended";
}

TEST(KelvraCommunicator, ANameOrAnAddressWhereNothingListensNeverConnects) {
    FakePqzProjector projector;
    struct Case {
        const char* name;
        std::string address;
        int port;
    };
    const Case cases[] = {{"a host name", "localhost", projector.port()},
                          {"nothing listening", hostAddress(kCommunicatorNoListener), 5001},
                          {"not an address", "127.0.0", projector.port()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelvraCommunicator communicator;
        communicator.openConnection(c.address, static_cast<std::uint16_t>(c.port), 4000);
        EXPECT_FALSE(communicator.isConnected());
        EXPECT_EQ(communicator.getPeerAddress(), QString());
        // The socket stays attached, unconnected: a request ends at once with no response.
        const CResultCode result = communicator.request8060();
        EXPECT_EQ(result.toInt(), 1);
        EXPECT_STREQ(result.message(), "No response was received");
    }
    EXPECT_EQ(projector.tcp().connections(), 0) << "no name is looked up";
    EXPECT_TRUE(projector.requests().empty());
}

TEST(KelvraCommunicator, ASecondConnectionDeletesTheFirstSocketAndDecidesAlone) {
    FakePqzProjector first;
    FakePqzProjector second;
    KelvraCommunicator communicator;
    communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(first.port()), 4000);
    ASSERT_TRUE(communicator.isConnected());
    communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(second.port()), 4000);
    EXPECT_TRUE(communicator.isConnected());
    EXPECT_TRUE(first.tcp().waitForClosed(0)) << "the first socket was closed and deleted";
    EXPECT_EQ(communicator.request8060().toInt(), 0);
    EXPECT_TRUE(first.requests().empty());
    EXPECT_EQ(second.requests().size(), 1u);

    communicator.openConnection(hostAddress(kCommunicatorReplaced), 5001, 4000);
    EXPECT_FALSE(communicator.isConnected()) << "the latest attempt alone counts";
    EXPECT_TRUE(second.tcp().waitForClosed(0));
}

TEST(KelvraCommunicator, DestroyingOneThatNeverConnectedEndsItsThread) {
    const int before = threadsNamed("KelvraCommunica");
    for (int i = 0; i < 3; ++i) {
        KelvraCommunicator communicator;
    }
    EXPECT_TRUE(threadsNamedComeTo("KelvraCommunica", before));
}

TEST(KelvraCommunicator, ASendIsWrittenWithItsWaitInOneHandOver) {
    FakePqzProjector projector;
    KelvraCommunicator communicator;
    communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(projector.port()), 4000);
    ASSERT_TRUE(communicator.isConnected());
    projector.script(10, answering([](CPqzMessage& m) { m.setInt32(0, 77); }));
    // From another thread, many times over: with the frame written in a hand-over of its own,
    // the thread's event loop could take the answer before the wait is there, and the request
    // would time out.
    std::thread caller([&] {
        for (int i = 0; i < 300; ++i) {
            CPqzMessage request;
            request.setOid(10);
            request.setMessageType(2);
            request.setInt32(0, i);
            CPqzMessage answer;
            communicator.send(request, CPqzMessage::VERSION_2, false);
            const CResultCode result = communicator.sendAndWait(request, answer, 5000);
            ASSERT_EQ(result.toInt(), 0) << "request " << i;
            EXPECT_EQ(answer.sequenceNumber(), request.sequenceNumber());
            EXPECT_EQ(intAt(answer, 0), 77);
        }
    });
    caller.join();
    EXPECT_EQ(projector.requests().size(), 300u);
}

TEST(KelvraCommunicator, ASendThatNoWaitFollowsGoesOutBeforeTheNextRequest) {
    FakePqzProjector projector;
    KelvraCommunicator communicator;
    communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(projector.port()), 4000);
    ASSERT_TRUE(communicator.isConnected());
    {
        CPqzMessage message;
        message.setOid(1080);
        message.setMessageType(1);
        communicator.send(message, CPqzMessage::VERSION_2, false);
    }  // the message is gone; what goes out is the communicator's copy
    EXPECT_EQ(communicator.request8060().toInt(), 0);
    const auto requests = projector.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].oid(), 1080);
    EXPECT_EQ(requests[1].oid(), 8060);
}

// A handler of a pushed update runs on the communicator's thread; a request it makes runs there
// at once instead of waiting for the thread it blocks.
TEST(KelvraCommunicator, ARequestOnItsOwnThreadRunsThereWithoutAHandOver) {
    FakePqzProjector projector;
    KelvraCommunicator communicator;
    communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(projector.port()), 4000);
    ASSERT_TRUE(communicator.isConnected());
    std::atomic<int> result{-1};
    std::atomic<bool> onItsThread{false};
    QObject::connect(
        &communicator, &LibClientApi::CClientApi::update, &communicator,
        [&](const CPqzMessage&) {
            onItsThread = QThread::currentThread() == communicator.thread();
            result = communicator.request8060().toInt();
        },
        Qt::DirectConnection);
    Common::handOffRelease(&communicator);  // the handler was made here; the thread takes it up
    CPqzMessage pushed;
    pushed.setOid(9012);
    pushed.setMessageType(7);
    projector.push(pushed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (result.load() == -1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(onItsThread.load());
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(projector.requests().size(), 1u);
}

TEST(KelvraCommunicator, AnswerWaitsAreAskedOfTheGivenFunction) {
    FakePqzProjector projector;
    FakePqzProjector::Reply silent;
    silent.silent = true;
    projector.script(8060, silent);
    RecordingTiming timing;
    timing.shorten(8060);
    KelvraCommunicator communicator(timing.answerWait());
    communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(projector.port()), 4000);
    EXPECT_EQ(communicator.request8060().toInt(), 1);
    EXPECT_EQ(communicator.getFileList(8, nullptr).toInt(), 0);
    const auto waits = timing.waits();
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].oid, 8060);
    EXPECT_EQ(waits[0].requestedMs, 5000);
    EXPECT_EQ(waits[1].oid, 1020);
    EXPECT_EQ(waits[1].requestedMs, 15000);
}

// Thread rule: requests from several threads each get their own answer, and the peer-address
// copy is read while another thread replaces the connection.
TEST(KelvraCommunicatorStress, RequestsOfEightThreadsAndReadersDuringReconnections) {
    FakePqzProjector projector;
    for (int oid = 1; oid <= 8; ++oid)
        projector.script(static_cast<std::uint16_t>(oid), answering([oid](CPqzMessage& m) { m.setInt32(0, oid); }));
    KelvraCommunicator communicator;
    communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(projector.port()), 4000);
    ASSERT_TRUE(communicator.isConnected());
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int oid = 1; oid <= 8; ++oid)
        callers.emplace_back([&, oid] {
            for (int i = 0; i < 40; ++i) {
                CPqzMessage request;
                request.setOid(static_cast<std::uint16_t>(oid));
                CPqzMessage answer;
                communicator.send(request, CPqzMessage::VERSION_2, false);
                std::int32_t value = 0;
                if (communicator.sendAndWait(request, answer, 5000).toInt() != 0 || !answer.getInt32(0, value) ||
                    value != oid)
                    ++wrong;
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);

    std::atomic<bool> stop{false};
    std::atomic<int> odd{0};
    std::thread reader([&] {
        while (!stop) {
            const QString peer = communicator.getPeerAddress();
            if (!peer.isEmpty() && peer != QStringLiteral("127.0.0.1"))
                ++odd;
        }
    });
    for (int i = 0; i < 30; ++i)
        communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(projector.port()), 4000);
    stop = true;
    reader.join();
    EXPECT_EQ(odd.load(), 0);
}
