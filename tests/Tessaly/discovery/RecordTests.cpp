#include "DeviceManager/Tessaly/discovery/TessalyListener.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "DiscoverySupport.h"
#include "LogCapture.h"
#include "TestSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Halvane::IPv4Address;
using TessalyTest::JournalWatch;

namespace {

TessalyManager manager(std::uint8_t last, std::optional<std::int32_t> domain = std::nullopt) {
    return TessalyManager{IPv4Address(10, 0, 0, last), domain};
}

std::vector<std::string> listed(const std::vector<TessalyManager>& managers) {
    std::vector<std::string> texts;
    for (const auto& m : managers)
        texts.push_back(m.address.toString() + (m.domain ? "/" + std::to_string(*m.domain) : ""));
    return texts;
}

}  // namespace

TEST(TessalyRecords, EachAddressOnceAtThePlaceItWasFirstHeardAndTheFirstRecordStays) {
    JournalWatch journal("TSY Discovery");
    PlyraTest::LogCapture log("DeviceManager.Tessaly.TessalyDiscovery");
    TessalyListener listener;
    listener.record(manager(5));
    listener.record(manager(6, 3));
    listener.record(manager(5, 7));  // heard by health first: keeps no domain
    listener.record(manager(6));
    listener.record(manager(7, -2));
    EXPECT_EQ(listed(listener.managers()), (std::vector<std::string>{"10.0.0.5", "10.0.0.6/3", "10.0.0.7/-2"}));
    ASSERT_TRUE(journal.waitFor("TSY Manager for domain -2 found at 10.0.0.7"));
    EXPECT_EQ(journal.messages(),
              (std::vector<std::string>{"TSY found at 10.0.0.5", "TSY Manager for domain 3 found at 10.0.0.6",
                                        "TSY Manager for domain -2 found at 10.0.0.7"}));
    EXPECT_EQ(journal.severities(), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(log.messages(), journal.messages()) << "each also logged";
}

TEST(TessalyRecords, AtMostSixtyFourAreKeptAndTheNextIsLoggedOnce) {
    PlyraTest::LogCapture log("DeviceManager.Tessaly.TessalyDiscovery");
    TessalyListener listener;
    for (int i = 0; i < 64; ++i)
        listener.record(TessalyManager{IPv4Address(10, 0, 1, static_cast<std::uint8_t>(i)), std::nullopt});
    log.clear();
    listener.record(manager(65));
    listener.record(manager(66));
    listener.record(TessalyManager{IPv4Address(10, 0, 1, 3), 4});  // already kept: nothing to say
    const auto managers = listener.managers();
    ASSERT_EQ(managers.size(), 64u);
    EXPECT_EQ(managers.back().address, IPv4Address(10, 0, 1, 63));
    ASSERT_EQ(log.messages().size(), 1u) << testing::PrintToString(log.messages());
    EXPECT_EQ(log.entries()[0].level, "WARN");
    EXPECT_NE(log.messages()[0].find("10.0.0.65"), std::string::npos) << log.messages()[0];
}

// With managers recorded, the list is made at once: no start, no wait.
TEST(TessalyRecords, TheConfiguredAddressComesFirstWithTheDomainOfItsRecord) {
    TessalyTest::TestSettings settings;
    int sleeps = 0;
    TessalyListener::Options options;
    options.sleep = [&](std::chrono::milliseconds) { ++sleeps; };
    TessalyListener listener(options);
    listener.record(manager(5, 3));
    listener.record(manager(6));
    listener.record(manager(7, 9));
    EXPECT_EQ(listed(TessalyDiscovery::getManagers(listener)),
              (std::vector<std::string>{"10.0.0.5/3", "10.0.0.6", "10.0.0.7/9"}));

    struct Case {
        const char* configured;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"10.0.0.7", {"10.0.0.7/9", "10.0.0.5/3", "10.0.0.6"}},
        {"10-0-0-6", {"10.0.0.6", "10.0.0.5/3", "10.0.0.7/9"}},
        {"192.168.4.4", {"192.168.4.4", "10.0.0.5/3", "10.0.0.6", "10.0.0.7/9"}},
        {"10.0.0", {"10.0.0.5/3", "10.0.0.6", "10.0.0.7/9"}},  // not four groups: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        TessalySettings::mediaServerAddress.set(c.configured);
        EXPECT_EQ(listed(TessalyDiscovery::getManagers(listener)), c.expected);
    }
    TessalySettings::mediaServerAddress.set("server.0.0.1");
    EXPECT_THROW(TessalyDiscovery::getManagers(listener), std::invalid_argument);
    EXPECT_EQ(sleeps, 0);
}

// One discovery thread records while searches list (ASan, TSan): every list is a prefix of the
// order in which the managers were heard.
TEST(TessalyRecords, ListsTakenWhileManagersAreRecordedAreEachAPrefixOfTheOrderHeard) {
    TessalyListener listener;
    listener.record(TessalyManager{IPv4Address(10, 1, 0, 0), std::nullopt});
    std::atomic<bool> done{false};
    std::thread discovery([&] {
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 80; ++i)
                listener.record(TessalyManager{IPv4Address(10, 1, 0, static_cast<std::uint8_t>(i)), round});
        done = true;
    });
    std::vector<std::thread> searches;
    std::atomic<int> faults{0};
    for (int t = 0; t < 4; ++t)
        searches.emplace_back([&] {
            do {
                const auto managers = TessalyDiscovery::getManagers(listener);
                for (std::size_t i = 0; i < managers.size(); ++i)
                    if (managers[i].address != IPv4Address(10, 1, 0, static_cast<std::uint8_t>(i)) ||
                        managers[i].domain != (i == 0 ? std::nullopt : std::optional<std::int32_t>(0)))
                        ++faults;
            } while (!done);
        });
    discovery.join();
    for (auto& search : searches)
        search.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(listener.managers().size(), 64u);
}

// The plug-in's own listener exists from the first use on, running and empty, until it is started.
TEST(TessalyRecords, TheProcessWideListenerIsOneObjectThatStartsEmpty) {
    TessalyListener& listener = TessalyListener::instance();
    EXPECT_EQ(&listener, &TessalyListener::instance());
    EXPECT_TRUE(listener.running);
    EXPECT_TRUE(listener.empty());
}
