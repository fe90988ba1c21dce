/*
 * Checks how the projector's pattern files become numbered entries and how a pattern is shown,
 * recognised and refused. Reading the list (1020) fills a table in the device, and both selecting
 * by index and finding the active index depend on that table, so the tests read the list first
 * unless its absence is the point. Showing a pattern sends the display settings (1028), pauses,
 * and then selects the file (1022). The last two tests call the display settings directly, once
 * with a status item missing and once with the request refused.
 */
#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/commands/KelvraCommands.h"
#include "DeviceManager/Kelvra/device/KelvraExceptions.h"
#include "Device/Commands/DeviceCommands.h"
#include <gtest/gtest.h>

using namespace KelvraDeviceTest;
using Halvane::KelvraDevice::GetInternalTestPatternList;
using Halvane::KelvraDevice::HalvaneKelvraDeviceException;
using Halvane::KelvraDevice::SetInternalTestPattern;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;
namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

using Items = std::vector<std::pair<int, std::string>>;

// Turns the entries into pairs that gtest can compare and print as a whole list, so a wrong order
// fails as well as a wrong number or name.
Items itemsOf(const std::vector<D2::IndexedItem>& list) {
    Items items;
    for (const D2::IndexedItem& item : list)
        items.emplace_back(item.index, item.name);
    return items;
}

// Reduces requests to their numbers in the order sent, for checks on the sequence alone.
std::vector<int> oidsOf(const std::vector<CPqzMessage>& requests) {
    std::vector<int> oids;
    for (const CPqzMessage& request : requests)
        oids.push_back(request.oid());
    return oids;
}

}  // namespace

TEST(KelvraTestPatterns, WellKnownPatternsGetTheirNumbersAndTheOthersFollowFrom201) {
    ConnectedDevice connected(kPatternTable);
    struct Case {
        const char* name;
        std::vector<QString> files;
        Items items;
    };
    // A file gets a fixed number when its name contains a known key, compared with case; the first
    // file for a key wins. The rest are numbered from 201 in listed order, and the result is
    // sorted by number. With two grids, "Grid Red 1.itp" takes 1, "Grid Red 2.itp" falls to 201
    // and "zz" to 202. "Framing Red" lacks the rest of the key "Framing Red..itp" and so gets 201.
    // An empty listing gives no entries, not even OFF.
    const Case cases[] = {
        {"the keys in any order",
         {"A Full Screen Black x", "B Grid Red y", "foo"},
         {{0, "OFF"}, {1, "B Grid Red y"}, {5, "A Full Screen Black x"}, {201, "foo"}}},
        {"a second grid",
         {"Grid Red 1.itp", "Grid Red 2.itp", "zz"},
         {{0, "OFF"}, {1, "Grid Red 1.itp"}, {201, "Grid Red 2.itp"}, {202, "zz"}}},
        {"every key",
         {"Safeimage_239", "Safeimage_185", "Framing Green..itp", "Framing Red..itp", "Checkerboard Normal",
          "Full Screen Black", "Grey50", "Full Screen White", "Grid Red", "Framing Red"},
         {{0, "OFF"},
          {1, "Grid Red"},
          {3, "Full Screen White"},
          {4, "Grey50"},
          {5, "Full Screen Black"},
          {6, "Checkerboard Normal"},
          {50, "Framing Red..itp"},
          {51, "Framing Green..itp"},
          {52, "Safeimage_185"},
          {53, "Safeimage_239"},
          {201, "Framing Red"}}},
        {"case counts", {"grid red"}, {{0, "OFF"}, {201, "grid red"}}},
        {"no patterns", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same device serves all cases, so each list must replace the table of the case before
        // and not add to it. The empty case runs last, after a table that held entries.
        connected.projector.setTestPatternFiles(c.files);
        const auto list = D2::execSync(connected.device, D2::GetITPList())->getResult();
        EXPECT_EQ(itemsOf(list), c.items);
        const auto last = connected.projector.requestsOf(1020).back();
        EXPECT_EQ(intAt(last, 0), 8) << "the internal test patterns' file type";
    }
    // The file list is given 15 seconds to be answered; the recorded wait is the one asked for,
    // whatever the test's timing makes of it.
    EXPECT_EQ(connected.timing.waitsOf(1020).at(0).requestedMs, 15000);
}

TEST(KelvraTestPatterns, TheShownPatternIsFoundByItsNameWithoutTheExtension) {
    ConnectedDevice connected(kPatternActive);
    // Asking for the index without a table gives 0 and does not fail, unlike selecting by an
    // index.
    EXPECT_EQ(D2::execSync(connected.device, D2::GetActiveITPIndex())->getResult(), 0) << "no table yet";
    connected.projector.setTestPatternFiles({"A Full Screen Black x.itp", "B Grid Red y.itp", "foo"});
    struct Case {
        const char* shown;
        int index;
    };
    // The extension is cut from the listed name, not from the shown one: "B Grid Red y.itp" in the
    // list matches the shown "B Grid Red y" and gives 1, while a shown name that still has ".itp"
    // matches nothing and gives 0. An empty name also gives 0, the number of OFF.
    const Case cases[] = {{"B Grid Red y", 1},     {"A Full Screen Black x", 5}, {"foo", 201}, {"", 0},
                          {"B Grid Red y.itp", 0}, {"nothing of the kind", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        connected.projector.setStatus({451, 1, c.shown});
        // The device answers from its cached status list, so the changed item is seen only after a
        // new connection.
        ASSERT_TRUE(connected.reconnect());
        D2::execSync(connected.device, D2::GetITPList());
        EXPECT_EQ(D2::execSync(connected.device, D2::GetActiveITPIndex())->getResult(), c.index);
        // The name is reported as the projector gives it, even where no entry matches and the
        // index is 0.
        EXPECT_EQ(D2::execSync(connected.device, Halvane::KelvraDevice::GetInternalTestPattern())->getResult(),
                  c.shown);
    }
}

TEST(KelvraTestPatterns, ShowingAPatternSwitchesToFullScreenPausesAndMakesItsFileActive) {
    ConnectedDevice connected(kPatternShow);
    connected.projector.setTestPatternFiles({"A Full Screen Black x", "B Grid Red y", "foo"});
    D2::execSync(connected.device, D2::GetITPList());
    // Connecting already sends requests and may pause, so both counts are taken here and the
    // checks look at what comes after them.
    const std::size_t sleepsBefore = connected.timing.sleeps().size();
    const std::size_t before = connected.projector.requests().size();

    D2::execSync(connected.device, D2::SetActiveITPIndex(0));
    D2::execSync(connected.device, D2::SetActiveITPIndex(5));
    auto requests = connected.projector.requests();
    // Drops the requests sent before, so that positions 0 and 1 belong to showing index 0 and
    // positions 2 and 3 to showing index 5.
    requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
    // The settings go out before the file is selected, both times, and even for OFF.
    EXPECT_EQ(oidsOf(requests), (std::vector<int>{1028, 1022, 1028, 1022}));
    EXPECT_TRUE(boolAt(requests[0], 0)) << "full screen";
    EXPECT_EQ(intAt(requests[1], 0), 8);
    EXPECT_EQ(textAt(requests[1], 1), QString()) << "OFF shows none";
    EXPECT_EQ(textAt(requests[3], 1), QStringLiteral("A Full Screen Black x"));
    const auto sleeps = connected.timing.sleeps();
    // One pause of 2 seconds for each pattern shown.
    EXPECT_EQ(sleeps.size(), sleepsBefore + 2);
    EXPECT_EQ(sleeps.back(), std::chrono::milliseconds(2000));
    EXPECT_EQ(connected.timing.waitsOf(1022).back().requestedMs, 15000);

    // Its own command with an empty name does the same.
    D2::execSync(connected.device, SetInternalTestPattern(""));
    requests = connected.projector.requests();
    // The settings request is the one before last and the selection is the last, again with an
    // empty name.
    EXPECT_EQ(requests[requests.size() - 2].oid(), 1028);
    EXPECT_EQ(textAt(requests.back(), 1), QString());
}

TEST(KelvraTestPatterns, AnIndexNotInTheTableIsRefused) {
    ConnectedDevice connected(kPatternShowUnknown);
    connected.projector.setTestPatternFiles({"B Grid Red y"});
    // With no table, even index 1, which is valid once the list is read, is unknown. The command
    // does not fetch the list by itself.
    EXPECT_EQ(messageOf<D2::Exceptions::CommandParameterValidationException>(
                  [&] { D2::execSync(connected.device, D2::SetActiveITPIndex(1)); }),
              "Test pattern index 1 not found.")
        << "before any table was read";
    D2::execSync(connected.device, D2::GetITPList());
    // The table holds just 0 and 1 here. 2 is a gap between the fixed numbers, 201 is free because
    // the one file took a fixed number, and -1 is below the range.
    for (int index : {2, 201, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(messageOf<D2::Exceptions::CommandParameterValidationException>(
                      [&] { D2::execSync(connected.device, D2::SetActiveITPIndex(index)); }),
                  "Test pattern index " + std::to_string(index) + " not found.");
    }
    // The index is looked up before anything is sent to select a file.
    EXPECT_TRUE(connected.projector.requestsOf(1022).empty());
}

TEST(KelvraTestPatterns, PatternNamesGoBackAsTheProjectorListedThem) {
    ConnectedDevice connected(kPatternUtf8);
    connected.projector.setTestPatternFiles({QStringLiteral("Grille caf\u00e9")});
    const auto names = D2::execSync(connected.device, GetInternalTestPatternList())->getResult();
    // One character, three forms: U+00E9 in the listing, the bytes C3 A9 in the device's texts,
    // and the single byte E9 when the name is sent back. Sending the UTF-8 bytes would name a file
    // the projector does not have.
    ASSERT_EQ(names, std::vector<std::string>{"Grille caf\xC3\xA9"}) << "UTF-8 in the device's texts";
    const auto list = D2::execSync(connected.device, D2::GetITPList())->getResult();
    ASSERT_EQ(itemsOf(list), (Items{{0, "OFF"}, {201, "Grille caf\xC3\xA9"}}));
    D2::execSync(connected.device, D2::SetActiveITPIndex(201));
    const CPqzMessage select = connected.projector.requestsOf(1022).back();
    EXPECT_EQ(bytesAt(select, 1), "Grille caf\xE9") << "in the projector's own encoding, as it was listed";
}

TEST(KelvraTestPatterns, AListThatCannotBeReadFailsAndLeavesTheTablesEmpty) {
    ConnectedDevice connected(kPatternList);
    connected.projector.setTestPatternFiles({"B Grid Red y"});
    // Fills the table first, so that the check at the end shows old entries being removed and not
    // a table that was empty from the start.
    D2::execSync(connected.device, D2::GetITPList());
    FakePqzProjector::Reply refused;
    refused.resultCode = 300;
    connected.projector->script(1020, refused);
    const std::string failure =
        messageOf<HalvaneKelvraDeviceException>([&] { D2::execSync(connected.device, D2::GetITPList()); });
    // The failure carries the name of the nested command that does the reading, with the
    // projector's address, although GetITPList was the one run.
    EXPECT_NE(failure.find("GetInternalTestPatternList(" + hostAddress(kPatternList) + ") - ResultCode(300)"),
              std::string::npos)
        << failure;
    EXPECT_EQ(connected.projector.requestsOf(1020).size(), 4u) << "one, then three attempts";
    // Index 1 was valid before the refused read. A failed refresh therefore does not leave the
    // former entries to be selected.
    EXPECT_EQ(messageOf<D2::Exceptions::CommandParameterValidationException>(
                  [&] { D2::execSync(connected.device, D2::SetActiveITPIndex(1)); }),
              "Test pattern index 1 not found.")
        << "the table was emptied";
}

TEST(KelvraDisplaySettings, AnItemThatCannotBeReadStopsBeforeAnythingIsSent) {
    ConnectedDevice connected(kDisplaySettingsMissing);
    // Takes one of the items away that the settings need when the caller leaves a value open.
    connected.projector.removeStatus(456);
    ASSERT_FALSE(connected.reconnect()) << "the connection's full-screen step fails";
    // Counted after the reconnect, whose own requests would otherwise be taken for those of the
    // call below.
    const std::size_t before = connected.projector.requests().size();
    // Only the first value is given, so the other four have to be read from the status. The frame
    // rate cannot be, and the call throws before it builds a request.
    EXPECT_EQ(messageOf<D2::Exceptions::DeviceException>([&] {
                  connected.device.applyTestPatternDisplaySettings(true, std::nullopt, std::nullopt, std::nullopt,
                                                                   std::nullopt);
              }),
              "Failed to read status item from device: Status_TestPattern_FrameRate");
    EXPECT_EQ(connected.projector.requests().size(), before) << "no 1028";
    // This way in reports the same trouble as false instead of throwing.
    EXPECT_FALSE(connected.device.saveSetRestoreFullScreenTestPattern(true, true));

    // All five given: nothing is read.
    const auto applied = connected.device.applyTestPatternDisplaySettings(false, false, true, 60, false);
    EXPECT_TRUE(applied.mode3D);
    const CPqzMessage request = connected.projector.requests().back();
    EXPECT_EQ(request.oid(), 1028);
    EXPECT_FALSE(boolAt(request, 0));
    // The third argument is the 3D mode and lands in field 2, but the fourth, the rate of 60,
    // lands in field 4. The order of the arguments is not the numbering of the fields.
    EXPECT_TRUE(boolAt(request, 2));
    EXPECT_EQ(uintAt(request, 4), 60u);
}

TEST(KelvraDisplaySettings, ARefusedRequestIsAFailureWithoutAPause) {
    ConnectedDevice connected(kDisplaySettingsRefused);
    FakePqzProjector::Reply refused;
    refused.resultCode = 4;
    connected.projector->script(1028, refused);
    const std::size_t sleeps = connected.timing.sleeps().size();
    EXPECT_EQ(messageOf<D2::Exceptions::DeviceException>([&] {
                  connected.device.applyTestPatternDisplaySettings(true, std::nullopt, std::nullopt, std::nullopt,
                                                                   std::nullopt);
              }),
              "Failed to set the test pattern display settings on the device.");
    // The pause belongs to a successful change; after a refusal there is nothing to wait for.
    EXPECT_EQ(connected.timing.sleeps().size(), sleeps);
    // Showing a pattern goes on to select its file all the same.
    connected.projector.setTestPatternFiles({"B Grid Red y"});
    D2::execSync(connected.device, D2::GetITPList());
    // The scripted refusal of 1028 is still in force during this command.
    D2::execSync(connected.device, D2::SetActiveITPIndex(1));
    EXPECT_EQ(textAt(connected.projector.requestsOf(1022).back(), 1), QStringLiteral("B Grid Red y"));
}
