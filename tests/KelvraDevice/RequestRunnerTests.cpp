/*
 * Checks runClientRequest and the status readers that go through it against a scripted projector
 * on the local machine. The runner calls a request up to three times under one lock shared between
 * devices, stops at the first code 0, and otherwise throws HalvaneKelvraDeviceException with the
 * command, the projector's address and the last cause. The status tests fetch the projector's list
 * (2010) once and read typed values from the cached copy. Failure texts are matched by their
 * ending, because the front holds the place in the source that raised them.
 */
#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraExceptions.h"
#include "DeviceManager/Kelvra/device/RequestRunner.h"
#include "Device/Exceptions.h"
#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace KelvraDeviceTest;
using Halvane::KelvraDevice::HalvaneKelvraDeviceException;
using Halvane::KelvraDevice::runClientRequest;
using Halvane::KelvraDevice::Communication::KelvraCommunicator;
using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;
using PlyraTest::FakePqzProjector;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace Exceptions = D2::Exceptions;

namespace {

// For the runner this is just a label: it is handed to the request as its first argument and comes
// back in the failure text. The expected endings are built from it, so it can be changed here
// alone.
constexpr const char* kCommand = "Halvane::DeviceFramework2::Device::GetModel";

/// A communicator connected to a projector of its own on 127.0.0.1 (port 0), whose status list
/// holds `status`.
struct ConnectedCommunicator {
    explicit ConnectedCommunicator(const std::vector<StatusEntry>& status = TestProjector::defaultStatus())
        : projector(kAddress, 0) {
        FakePqzProjector::Reply list;
        const QString xml = statusListXml(status);
        // The text is captured by value because the reply is filled in later, when the projector
        // is asked, long after this constructor's locals are gone.
        list.fill = [xml](CPqzMessage& m) { m.setXml(0, xml); };
        projector.script(2010, list);
        // Port 0 lets the system pick a free port, so the number has to be asked of the projector.
        // Connecting adds nothing to the projector's requests(): the tests below count 2 and 50
        // requests of their own and no extra one for the list, which is fetched at the first
        // status read.
        communicator.openConnection(kAddress, static_cast<std::uint16_t>(projector.port()), 4000);
        // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(communicator.isConnected());
    }
    static constexpr const char* kAddress = "127.0.0.1";
    // The order of the two members matters: the projector is built first, so that its port is
    // known, and destroyed last, so that it is still there while the communicator closes.
    FakePqzProjector projector;
    KelvraCommunicator communicator;
};

// Runs a request that is expected to fail in the end and gives back the text of the runner's
// exception, for the tests to compare.
std::string runnerFailure(KelvraCommunicator& client, const Halvane::KelvraDevice::ClientRequest& request) {
    return messageOf<HalvaneKelvraDeviceException>([&] { runClientRequest(kCommand, client, request); });
}

// The size is tested first because the subtraction is unsigned: with a shorter text it would wrap
// to a huge position and compare would throw std::out_of_range.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(KelvraRequestRunner, TriesThreeTimesAndNamesTheCommandTheProjectorAndTheLastCause) {
    ConnectedCommunicator link;
    // The context is the command followed by the projector's address in parentheses, without the
    // port.
    const std::string context = kCommand + std::string("(127.0.0.1)");

    int calls = 0;
    runClientRequest(kCommand, link.communicator, [&](const std::string& name, KelvraCommunicator& c) {
        EXPECT_EQ(name, kCommand);
        EXPECT_EQ(&c, &link.communicator);
        // The increment comes before the comparison: calls 1 and 2 return code 5, call 3 returns 0
        // and ends the run without an exception.
        return ++calls < 3 ? CResultCode(5, "busy") : CResultCode(0, "Success");
    });
    EXPECT_EQ(calls, 3) << "twice 5, then success: no error";

    calls = 0;
    std::string text = runnerFailure(link.communicator, [&](const std::string&, KelvraCommunicator&) {
        ++calls;
        return CResultCode(7, "T");
    });
    EXPECT_EQ(calls, 3);
    // A result code is shown as its number and its text, so code 7 with "T" ends in "ResultCode(7)
    // - T" after the context.
    EXPECT_TRUE(endsWith(text, " - " + context + " - ResultCode(7) - T")) << text;
    EXPECT_NE(text.find("RequestRunner.cpp@"), std::string::npos) << "the runner's own place: " << text;

    calls = 0;
    // The return type is written out because a lambda that only throws would be deduced to return
    // void and would not fit the request's signature.
    text = runnerFailure(link.communicator, [&](const std::string&, KelvraCommunicator&) -> CResultCode {
        ++calls;
        throw std::runtime_error("M");
    });
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(endsWith(text, context + " - M")) << text;

    // The last cause counts: a code after an exception, an exception after a code.
    calls = 0;
    text = runnerFailure(link.communicator, [&](const std::string&, KelvraCommunicator&) -> CResultCode {
        // Attempts 1 and 2 return code 9 and attempt 3 throws, so the text must end with the
        // exception's message and not with the code's.
        if (++calls == 3)
            throw Exceptions::CmdResponseParseException("third");
        return CResultCode(9, "first two");
    });
    EXPECT_TRUE(endsWith(text, " - third")) << text;

    calls = 0;
    runClientRequest(kCommand, link.communicator, [&](const std::string&, KelvraCommunicator&) -> CResultCode {
        if (++calls == 1)
            throw std::runtime_error("once");
        return CResultCode(0, "Success");
    });
    EXPECT_EQ(calls, 2) << "a success ends the attempts and drops the earlier error";
}

// Without a connection there is no address, so the parentheses in the context stay empty. The
// request itself comes back with code 1 instead of throwing, and the runner treats that like a
// refusal by the projector.
TEST(KelvraRequestRunner, AClientWithoutASocketGivesAnEmptyContext) {
    KelvraCommunicator unconnected;
    const std::string text =
        runnerFailure(unconnected, [](const std::string&, KelvraCommunicator& c) { return c.request8060(); });
    EXPECT_TRUE(endsWith(text, std::string(kCommand) + "() - ResultCode(1) - No response was received")) << text;
}

TEST(KelvraRequestRunner, OtherExceptionsLeaveAtOnceAndReleaseTheLock) {
    KelvraCommunicator unconnected;
    int calls = 0;
    try {
        runClientRequest(kCommand, unconnected, [&](const std::string&, KelvraCommunicator&) -> CResultCode {
            ++calls;
            // An int is not a std::exception, so the runner neither retries it nor wraps it: one
            // call, and the caller catches the same 42.
            throw 42;
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (int value) {
        EXPECT_EQ(value, 42);
    }
    EXPECT_EQ(calls, 1);
    bool taken = false;
    // The lock has to be tried from another thread. Its owner may take it again, as the nested run
    // in the next test shows, so try_lock on this thread would succeed even if the runner had kept
    // the lock.
    std::thread other([&] {
        taken = Halvane::KelvraDevice::clientRequestLock().try_lock();
        if (taken)
            Halvane::KelvraDevice::clientRequestLock().unlock();
    });
    // Joining first makes it valid to read the plain bool that the other thread wrote.
    other.join();
    EXPECT_TRUE(taken);
}

TEST(KelvraRequestRunner, ARequestMayRunTheRunnerAgainOnItsThread) {
    ConnectedCommunicator link;
    int inner = 0;
    runClientRequest(kCommand, link.communicator, [&](const std::string&, KelvraCommunicator& c) {
        // The inner run starts while the outer one holds the lock on this same thread; a lock that
        // could not be taken twice by its owner would hang here.
        runClientRequest("inner", c, [&](const std::string& name, KelvraCommunicator& again) {
            EXPECT_EQ(name, "inner");
            ++inner;
            return again.request8060();
        });
        return c.request8060();
    });
    EXPECT_EQ(inner, 1);
    // One 8060 from the inner run and one from the outer. A retry of either would raise the count.
    EXPECT_EQ(link.projector.requests().size(), 2u);
}

TEST(KelvraRequestRunner, TheRequestsOfTwoDevicesNeverOverlap) {
    ConnectedCommunicator first;
    ConnectedCommunicator second;
    // Counts the threads that are inside a request at this moment. Both counters are atomic
    // because, if the lock did not hold, two threads would change them at once.
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    const auto run = [&](KelvraCommunicator& client) {
        for (int i = 0; i < 50; ++i)
            runClientRequest(kCommand, client, [&](const std::string&, KelvraCommunicator& c) {
                // Seeing 2 here means the other device's request has entered and not yet left. The
                // count is lowered only after the exchange, so the whole round trip is covered.
                if (++inside > 1)
                    ++overlaps;
                const CResultCode result = c.request8060();
                --inside;
                return result;
            });
    };
    std::thread a([&] { run(first.communicator); });
    std::thread b([&] { run(second.communicator); });
    a.join();
    b.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Exactly 50 for each projector also shows that no request needed a second attempt.
    EXPECT_EQ(first.projector.requests().size(), 50u);
    EXPECT_EQ(second.projector.requests().size(), 50u);
}

TEST(KelvraStatusReads, ReadTheCacheAsTextIntegerAndFlag) {
    // An entry is the item's number, its type and its value as text. The types used here are 0 for
    // an integer, 1 for text and 2 for a flag.
    ConnectedCommunicator link(
        {{11, 1, "KP-4K"}, {701, 0, "1920"}, {360, 2, "1"}, {12, 1, "not a number"}, {13, 0, "17"}, {14, 2, "0"}});
    std::string text;
    Halvane::KelvraDevice::readStatusText(kCommand, text, 11, link.communicator);
    EXPECT_EQ(text, "KP-4K");
    Halvane::KelvraDevice::readStatusText(kCommand, text, 13, link.communicator);
    EXPECT_EQ(text, "17") << "an integer item read as text";
    std::int32_t number = -1;
    Halvane::KelvraDevice::readStatusInteger(kCommand, number, 701, link.communicator);
    EXPECT_EQ(number, 1920);
    Halvane::KelvraDevice::readStatusInteger(kCommand, number, 12, link.communicator);
    // The variable held 1920 from the read before, so 0 shows that the unreadable text overwrites
    // the old value instead of leaving it.
    EXPECT_EQ(number, 0) << "a text that is no number";
    bool flag = false;
    Halvane::KelvraDevice::readStatusBoolean(kCommand, flag, 360, link.communicator);
    EXPECT_TRUE(flag);
    // Item 14 holds "0", and the flag is still true from item 360, so the change to false proves
    // that the reader wrote it.
    Halvane::KelvraDevice::readStatusBoolean(kCommand, flag, 14, link.communicator);
    EXPECT_FALSE(flag);

    // An item the list does not hold: three attempts from the cache, then the general failure.
    const std::string failure = messageOf<HalvaneKelvraDeviceException>(
        [&] { Halvane::KelvraDevice::readStatusText(kCommand, text, 999, link.communicator); });
    EXPECT_TRUE(endsWith(failure, "ResultCode(100) - A general failure has occured.")) << failure;
    EXPECT_EQ(link.projector.requests().size(), 1u) << "the whole list once, then the cache";
}

TEST(KelvraStatusReads, AValueOfNoTypeCannotBeReadAsAnything) {
    ConnectedCommunicator link({{20, 255, "x"}});
    std::string text;
    std::int32_t number = 0;
    bool flag = false;
    // The same item of type 255 goes through all three readers. It is present in the list, so the
    // failure comes from its type and not from a missing item.
    const std::function<void()> reads[] = {
        [&] { Halvane::KelvraDevice::readStatusText(kCommand, text, 20, link.communicator); },
        [&] { Halvane::KelvraDevice::readStatusInteger(kCommand, number, 20, link.communicator); },
        [&] { Halvane::KelvraDevice::readStatusBoolean(kCommand, flag, 20, link.communicator); },
    };
    for (const auto& read : reads) {
        const std::string failure = messageOf<HalvaneKelvraDeviceException>(read);
        EXPECT_TRUE(endsWith(failure, std::string(" - Incorrect command type: ") + kCommand)) << failure;
    }
}

TEST(KelvraStatusReads, TheLampPowerValueBecomesAPowerState) {
    struct Case {
        const char* value;
        D2::EPowerState state;
    };
    const Case cases[] = {{"0", D2::EPowerState::Standby},
                          {"1", D2::EPowerState::On},
                          {"2", D2::EPowerState::CoolingDown},
                          {"3", D2::EPowerState::WarmingUp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A new connection for each value is needed because the list is cached after the first
        // read; a changed value on the same link would not be seen.
        ConnectedCommunicator link({{1000, 0, c.value}});
        D2::EPowerState state = D2::EPowerState::On;
        Halvane::KelvraDevice::readLampPowerState(kCommand, state, 1000, link.communicator);
        EXPECT_EQ(state, c.state);
    }
    // Values on either side of 0 to 3 have no power state. The exception's type differs from the
    // runner's, and its text is the bare command without address or attempts.
    for (const char* value : {"4", "-1", "5"}) {
        SCOPED_TRACE(value);
        ConnectedCommunicator link({{1000, 0, value}});
        D2::EPowerState state = D2::EPowerState::On;
        // Raised after the runner, so not one of its attempts.
        EXPECT_EQ(messageOf<Exceptions::CmdResponseParseException>(
                      [&] { Halvane::KelvraDevice::readLampPowerState(kCommand, state, 1000, link.communicator); }),
                  kCommand);
    }
}
