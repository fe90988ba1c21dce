/*
 * Checks how the local address for sockets is chosen from a list of adapters. The adapters and the
 * host address come in as callbacks, so a test can fix them; GatherInfos calls for them, reads the
 * preferred name from the hardware file and fills the table of names and addresses.
 * SelectedAddress then answers from that state, and SetPreferredName changes the choice later. The
 * last test does all this while other threads read.
 */
#include "automation/network/UT_NetworkHardwareAnalyzer.h"

#include "TessalyTestSupport.h"
#include "Testing/CapturingDebugOutput.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

using Halvane::NetworkAdapters::Adapter;
using TessalyTest::bytes;

namespace {

uint32_t address(const char* dotted) {
    // Starts at zero, and the result stays in network byte order, as s_addr holds it.
    in_addr value{};
    inet_pton(AF_INET, dotted, &value);
    return value.s_addr;
}

Adapter adapter(const char* name, const char* dotted) {
    Adapter a;
    a.name = name;
    a.address = dotted;
    return a;
}

// A network-hardware file of the test's own, removed afterwards.
struct HardwareFile {
    std::string path;
    explicit HardwareFile(const std::string& content) {
        // The process id and test name keep parallel runs apart. Within one test the path is the
        // same each time, so a second HardwareFile may only be made once the first is gone.
        path = testing::TempDir() + "site_nw_hardware-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".hw";
        // The temporary stream is closed at the end of this statement, so the content is written
        // out before an analyzer opens the file.
        std::ofstream(path, std::ios::binary) << content;
    }
    ~HardwareFile() { std::remove(path.c_str()); }
};

const std::vector<Adapter> kAdapters = {adapter("lo", "127.0.0.1"), adapter("eth0", "10.0.0.5")};
const uint32_t kHostAddress = address("127.0.0.9");

// The lambda holds its own copy of the list, because the analyzer calls it after this function has
// returned.
UT_NetworkHardwareAnalyzer analyzerOf(const std::string& file, std::vector<Adapter> adapters = kAdapters) {
    return UT_NetworkHardwareAnalyzer(
        file, [adapters] { return adapters; }, [] { return kHostAddress; });
}

}  // namespace

TEST(NetworkHardware, TheFileNamesTheAdapterWhoseAddressSocketsBindTo) {
    struct Case {
        const char* name;
        std::string content;
        uint32_t selected;
        std::u16string preferred;
    };
    // The file is a 32-bit little-endian count of UTF-16 units, then the units: 02 00 00 00, 6C
    // 00, 6F 00 is "lo". Bytes past the count are ignored. A count that is zero, negative or
    // larger than the data leaves no name, whereas a readable name without an adapter is kept; all
    // of these fall back to the host address.
    const Case cases[] = {
        {"\"lo\"", bytes("02 00 00 00 6C 00 6F 00"), address("127.0.0.1"), u"lo"},
        {"\"eth0\" and more bytes", bytes("04 00 00 00 65 00 74 00 68 00 30 00 FF FF"), address("10.0.0.5"), u"eth0"},
        {"5 units declared, 3 given", bytes("05 00 00 00 6C 00 6F 00 6F 00"), kHostAddress, u""},
        {"a count of 0", bytes("00 00 00 00"), kHostAddress, u""},
        {"a negative count", bytes("FF FF FF FF 6C 00"), kHostAddress, u""},
        {"shorter than the count", bytes("02 00 00"), kHostAddress, u""},
        {"an adapter that is not there", bytes("01 00 00 00 78 00"), kHostAddress, u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HardwareFile file(c.content);
        auto analyzer = analyzerOf(file.path);
        analyzer.GatherInfos();
        EXPECT_EQ(analyzer.SelectedAddress(), c.selected);
        EXPECT_EQ(analyzer.PreferredName(), c.preferred);
    }
    auto missing = analyzerOf(testing::TempDir() + "no-such-folder/site_nw_hardware.hw");
    missing.GatherInfos();
    EXPECT_EQ(missing.SelectedAddress(), kHostAddress);
}

TEST(NetworkHardware, TheFileSelectsLoopbackAmongThisMachinesAdapters) {
    HardwareFile file(bytes("02 00 00 00 6C 00 6F 00"));
    // Uses the machine's real adapters. The host address is 0 here, so a fallback cannot pass for
    // loopback.
    UT_NetworkHardwareAnalyzer analyzer(
        file.path, [] { return Halvane::NetworkAdapters::adapters(); }, [] { return uint32_t(0); });
    analyzer.GatherInfos();
    EXPECT_EQ(analyzer.SelectedAddress(), address("127.0.0.1"));
    EXPECT_EQ(analyzer.Table().count(UT_NetworkHardwareAnalyzer::kAnyName), 1u);
    // The expected ending is 32 characters long. A path shorter than that would make the unsigned
    // subtraction wrap and substr throw.
    EXPECT_EQ(
        UT_NetworkHardwareAnalyzer::DefaultFilePath().substr(UT_NetworkHardwareAnalyzer::DefaultFilePath().size() - 32),
        "/data/config/site_nw_hardware.hw");
}

TEST(NetworkHardware, APreferredNameChoosesItsAdapterOrAnyAddress) {
    auto analyzer = analyzerOf("");
    analyzer.GatherInfos();
    EXPECT_EQ(analyzer.SelectedAddress(), kHostAddress);
    // An unknown name set by the caller selects 0, any address, unlike an unknown name from the
    // file, which gave the host address. "lo" comes last to show that a real name still works
    // after those.
    const std::pair<const char*, uint32_t> cases[] = {{"eth0", address("10.0.0.5")},
                                                      {"", 0},
                                                      {"Any (System Selects)", 0},
                                                      {"wlan9", 0},
                                                      {"lo", address("127.0.0.1")}};
    for (const auto& [name, selected] : cases) {
        SCOPED_TRACE(name);
        analyzer.SetPreferredName(name);
        EXPECT_EQ(analyzer.SelectedAddress(), selected);
    }
    const auto table = analyzer.Table();
    // The two adapters and the entry for any address. A capital A sorts before the small letters.
    ASSERT_EQ(table.size(), 3u);
    // Ordered by the names' units.
    EXPECT_EQ(table.begin()->first, u"Any (System Selects)");
    EXPECT_EQ(std::next(table.begin())->first, u"eth0");
}

TEST(NetworkHardware, ANameTwiceIsAddedOnce) {
    PlatformTesting::CapturingDebugOutput output;
    // Of the two eth0 entries the first keeps its address, and the nameless adapter gets no entry,
    // which leaves eth0 and the entry for any address.
    auto analyzer = analyzerOf("", {adapter("eth0", "10.0.0.5"), adapter("eth0", "10.0.0.6"), adapter("", "10.0.0.7")});
    analyzer.GatherInfos();
    EXPECT_EQ(output.count("UT_NetworkHardwareAnalyzer::GatherInfos: could not add descrip.\r\n"), 1);
    EXPECT_EQ(analyzer.Table().size(), 2u);
    EXPECT_EQ(analyzer.Table().at(u"eth0"), address("10.0.0.5"));
    EXPECT_FALSE(analyzer.AddDescrip(u"eth0", 1));
    // Still one after the direct call, so the duplicate met in GatherInfos was reported by that
    // method's message alone.
    EXPECT_EQ(output.count("UT_NetworkHardwareAnalyzer::AddDescrip: could not insert descrip.\r\n"), 1);
    EXPECT_TRUE(analyzer.AddDescrip(u"eth1", 1));
}

// The background connection binds to the selected address while the caller changes the preferred
// adapter and the table is gathered again: every reader sees a whole table and an address of it.
TEST(NetworkHardware, ReadersOnOtherThreadsSeeAWholeTable) {
    HardwareFile file(bytes("02 00 00 00 6C 00 6F 00"));
    auto analyzer = analyzerOf(file.path);
    analyzer.GatherInfos();
    // 0 belongs here because "" and "wlan9" select any address.
    const std::set<uint32_t> addresses = {0, address("127.0.0.1"), address("10.0.0.5"), kHostAddress};
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (!addresses.count(analyzer.SelectedAddress()))
                    ++faults;
                // A table cleared and refilled in view of the readers would show fewer than three
                // entries at times.
                if (analyzer.Table().size() != 3u)
                    ++faults;
                // The result is unused; the call just adds another concurrent read of the name.
                analyzer.PreferredName();
            }
        });
    }
    const char* names[] = {"eth0", "lo", "", "wlan9"};
    for (int round = 0; round < 2000; ++round) {
        analyzer.SetPreferredName(names[round % 4]);
        if (round % 10 == 0)
            analyzer.GatherInfos();
    }
    // The readers use the analyzer and both atomics by reference, so they have to be stopped and
    // joined before these go out of scope.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(faults.load(), 0);
}
