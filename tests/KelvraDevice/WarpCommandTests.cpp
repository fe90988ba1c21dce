// The warp files, the warp slots over them and the white-level warp, against the family's test
// projector.

#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/commands/KelvraCommands.h"
#include "DeviceManager/Kelvra/device/KelvraExceptions.h"
#include "Device/Commands/Geometry.h"
#include <gtest/gtest.h>

using namespace KelvraDeviceTest;
using Halvane::KelvraDevice::HalvaneKelvraDeviceException;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = Halvane::DeviceFramework2::Device::Geometry;
namespace K = Halvane::KelvraDevice;

namespace {

using Items = std::vector<std::pair<int, std::string>>;

// Keeps the order of the list, which the slot tests rely on: slots are expected in the projector's
// order and not sorted.
Items itemsOf(const std::vector<D2::IndexedItem>& list) {
    Items items;
    for (const D2::IndexedItem& item : list)
        items.emplace_back(item.index, item.name);
    return items;
}

// The same conversion for a single entry, used for the active slot.
std::pair<int, std::string> itemOf(const D2::IndexedItem& item) {
    return {item.index, item.name};
}

// For checks on which requests went out and in what order, without their contents.
std::vector<int> oidsOf(const std::vector<CPqzMessage>& requests) {
    std::vector<int> oids;
    for (const CPqzMessage& request : requests)
        oids.push_back(request.oid());
    return oids;
}

// The projector answers 4029 with `setting` from the next connection on.
void answerVariant(ConnectedDevice& connected, std::uint8_t setting) {
    FakePqzProjector::Reply variant;
    // The setting is captured by value because the reply is filled when the projector is asked,
    // after this function has returned.
    variant.fill = [setting](CPqzMessage& m) { m.setUInt8(0, setting); };
    connected.projector->script(4029, variant);
}

// A device of a projector that takes JSON meshes.
void makeJsonMesh(ConnectedDevice& connected) {
    answerVariant(connected, 2);
    // The extension is settled while connecting, so scripting the answer alone would change
    // nothing. A failed ASSERT ends this helper but not the test that called it; the failure stays
    // recorded.
    ASSERT_TRUE(connected.reconnect());
    ASSERT_EQ(connected.device.getWarpFileExtension(), ".json");
}

// The warp file named active from the next connection on.
void activate(ConnectedDevice& connected, const char* file) {
    // Item 3050 names the active warp file. The device reads it from its cached list, hence the
    // new connection.
    connected.projector.setStatus({3050, 1, file});
    ASSERT_TRUE(connected.reconnect());
}

// The activations (1022) sent since `before` requests, as (file type, name).
std::vector<std::pair<int, std::string>> activations(const ConnectedDevice& connected, std::size_t before = 0) {
    // `before` counts within commandRequests(), not within all requests of the projector, so a
    // value taken from the other list would not fit.
    std::vector<std::pair<int, std::string>> sent;
    const auto requests = connected.commandRequests();
    for (std::size_t i = before; i < requests.size(); ++i)
        if (requests[i].oid() == 1022)
            sent.emplace_back(intAt(requests[i], 0), textAt(requests[i], 1).toStdString());
    return sent;
}

// A slot file reads namespace, number, name, with the extension cut off if there is one.
// "Quillon.12.Side.Left.K7VW" gives 12 and "Side.Left", as later dots belong to the name;
// "Quillon.5..K7VW" gives 5 and an empty name; "Quillon.2.A" passes without an extension. Not
// slots: "Other.2.X" has another namespace, "Quillon..K7VW" has no number, "Quillon.x.Y" has a
// letter in its place, and "Quillon.5.K7VW" leaves "Quillon.5" with no name part.
const std::vector<QString> kListedFiles = {
    "Quillon.1.Front.K7VW", "Quillon.12.Side.Left.K7VW", "Other.2.X.K7VW", "Quillon..K7VW", "Quillon.x.Y.K7VW",
    "Bypass.K7VW",          "Quillon.5..K7VW",           "Quillon.5.K7VW", "Quillon.2.A"};

}  // namespace

TEST(KelvraWarpSlots, OnlySlotFilesOfTheNamespaceAreSlots) {
    ConnectedDevice connected(kWarpSlots);
    EXPECT_EQ(connected.device.getWarpFileExtension(), ".K7VW");
    connected.projector.setTestPatternFiles(kListedFiles);
    // Bypass comes first as slot -2, although its file is sixth in the listing. The others keep
    // the listed order, so 12 stands before 5.
    EXPECT_EQ(itemsOf(D2::execSync(connected.device, G::GetSavedWarpSlotsInfo())->getResult()),
              (Items{{-2, "Bypass"}, {1, "Front"}, {12, "Side.Left"}, {5, ""}, {2, "A"}}));
    const auto lists = connected.projector.requestsOf(1020);
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(intAt(lists.back(), 0), 47) << "the warp files' type";
    // The plain file list is not filtered: all nine names come back.
    EXPECT_EQ(D2::execSync(connected.device, K::GetWarpFileList())->getResult().size(), kListedFiles.size());

    // The empty namespace.
    D2::execSync(connected.device, G::SetWarpNamespace(""));
    // With an empty namespace a slot file starts with the dot: ".4.Grid.K7VW" is slot 4, and the
    // Quillon file no longer counts. Bypass is still reported although this listing has no such
    // file.
    connected.projector.setTestPatternFiles({".4.Grid.K7VW", "Quillon.1.Front.K7VW"});
    EXPECT_EQ(itemsOf(D2::execSync(connected.device, G::GetSavedWarpSlotsInfo())->getResult()),
              (Items{{-2, "Bypass"}, {4, "Grid"}}));

    // No file list: the command fails, naming the nested command.
    FakePqzProjector::Reply refused;
    refused.resultCode = 5;
    connected.projector->script(1020, refused);
    // The slots are worked out from a nested file list command, so its name is the one found in
    // the failure.
    EXPECT_NE(messageOf<HalvaneKelvraDeviceException>([&] {
                  D2::execSync(connected.device, G::GetSavedWarpSlotsInfo());
              }).find("Halvane::KelvraDevice::GetWarpFileList"),
              std::string::npos);
}

TEST(KelvraWarpSlots, OnAJsonMeshProjectorTheCodecExtensionIsPartOfTheName) {
    ConnectedDevice connected(kWarpSlotsJsonMesh);
    makeJsonMesh(connected);
    connected.projector.setTestPatternFiles({"Quillon.1.Front.K7VW", "Quillon.2.Back.json"});
    // Just the device's own extension, here ".json", is cut. "Quillon.1.Front.K7VW" is still a
    // slot, but its name becomes "Front.K7VW", while "Quillon.2.Back.json" gives "Back".
    EXPECT_EQ(itemsOf(D2::execSync(connected.device, G::GetSavedWarpSlotsInfo())->getResult()),
              (Items{{-2, "Bypass"}, {1, "Front.K7VW"}, {2, "Back"}}));
}

TEST(KelvraWarpSlots, TheProjectorsSettingChoosesTheWarpEncoding) {
    ConnectedDevice connected(kWarpVariants);
    // One case below leaves 4029 unanswered; the shortened wait keeps the test from sitting
    // through the full time.
    connected.timing.shorten(4029);
    struct Case {
        const char* name;
        std::optional<std::uint8_t> setting;
    };
    // The JSON mesh last: a handler once filed stays.
    const Case cases[] = {{"0", 0}, {"1", 1}, {"3", 3}, {"no answer", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting) {
            answerVariant(connected, *c.setting);
        } else {
            FakePqzProjector::Reply silent;
            // A projector that does not answer must still be connectable, which the ASSERT on the
            // reconnect checks.
            silent.silent = true;
            connected.projector->script(4029, silent);
        }
        ASSERT_TRUE(connected.reconnect());
        EXPECT_FALSE(connected.device.supports(G::GetWithParameterWarpEncodeJsonMesh()));
        EXPECT_TRUE(connected.device.supports(G::GetWithParameterWarpEncodeBinary()));
        EXPECT_EQ(connected.device.getWarpFileExtension(), ".K7VW");
    }
    answerVariant(connected, 2);
    // The binary encoding is not checked again here, because this device took it up in the earlier
    // rounds and keeps it.
    ASSERT_TRUE(connected.reconnect());
    EXPECT_TRUE(connected.device.supports(G::GetWithParameterWarpEncodeJsonMesh()));
    EXPECT_EQ(connected.device.getWarpFileExtension(), ".json");

    // A device whose first connection finds 2 has no codec encoding.
    TestDevice fresh(connected.timing);
    ASSERT_TRUE(fresh.connectTo(kWarpVariants));
    EXPECT_TRUE(fresh.supports(G::GetWithParameterWarpEncodeJsonMesh()));
    EXPECT_FALSE(fresh.supports(G::GetWithParameterWarpEncodeBinary()));
    EXPECT_EQ(fresh.getWarpFileExtension(), ".json");
}

TEST(KelvraWarpFiles, ARefusedActivationIsTriedThriceEachTimeWithItsPause) {
    ConnectedDevice connected(kWarpFileRefused);
    FakePqzProjector::Reply refused;
    refused.resultCode = 7;
    // One scripted reply serves for all later 1022 requests, so each of the three attempts is
    // refused.
    connected.projector->script(1022, refused);
    const std::size_t sleepsBefore = connected.timing.sleeps().size();
    const std::string message = messageOf<HalvaneKelvraDeviceException>(
        [&] { D2::execSync(connected.device, K::SetWarpFile("Quillon.3.Dome.K7VW")); });
    EXPECT_NE(message.find("Halvane::KelvraDevice::SetWarpFile"), std::string::npos) << message;
    EXPECT_NE(message.find("ResultCode(7)"), std::string::npos) << message;
    // The same request three times: file type 47 with the unchanged name.
    EXPECT_EQ(activations(connected), (std::vector<std::pair<int, std::string>>(3, {47, "Quillon.3.Dome.K7VW"})));
    const auto sleeps = connected.timing.sleeps();
    // Compares just the pauses added by this command. Each attempt pauses 2 seconds although it
    // was refused, unlike the display settings, where a refusal skips the pause.
    EXPECT_EQ(std::vector<std::chrono::milliseconds>(sleeps.begin() + static_cast<std::ptrdiff_t>(sleepsBefore),
                                                     sleeps.end()),
              std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(2000)));
}

TEST(KelvraWarpFiles, ActiveFileDeletionAndRevert) {
    ConnectedDevice connected(kWarpFileCommands);
    activate(connected, "Quillon.3.Dome.K7VW");
    EXPECT_EQ(D2::execSync(connected.device, K::GetWarpFile())->getResult(), "Quillon.3.Dome.K7VW");

    D2::execSync(connected.device, K::RunDeleteWarpFile("Quillon.7.Old.K7VW"));
    auto requests = connected.commandRequests();
    // The reconnect in activate() has left nothing in this list: commandRequests() starts with the
    // deletion. Later checks count on that and spell out the whole history.
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{1023}));
    EXPECT_EQ(intAt(requests[0], 0), 47);
    EXPECT_EQ(textAt(requests[0], 1), QStringLiteral("Quillon.7.Old.K7VW"));

    // The revert's own refusal is not looked at; the activation after it counts.
    FakePqzProjector::Reply refused;
    refused.resultCode = 9;
    connected.projector->script(1048, refused);
    // Reverting needs the name of the active file, taken from the status: it goes first into 1048
    // and then into the 1022 that loads the file again.
    D2::execSync(connected.device, G::DoRevertWarpFile());
    requests = connected.commandRequests();
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{1023, 1048, 1022}));
    EXPECT_EQ(textAt(requests[1], 0), QStringLiteral("Quillon.3.Dome.K7VW"));
    EXPECT_EQ(intAt(requests[2], 0), 47);
    EXPECT_EQ(textAt(requests[2], 1), QStringLiteral("Quillon.3.Dome.K7VW"));

    connected.projector->script(1022, refused);
    EXPECT_THROW(D2::execSync(connected.device, G::DoRevertWarpFile()), HalvaneKelvraDeviceException);
    // Every attempt repeats both steps, not just the refused one. After the first three requests
    // come three pairs of 1048 and 1022.
    EXPECT_EQ(oidsOf(connected.commandRequests()),
              (std::vector<int>{1023, 1048, 1022, 1048, 1022, 1048, 1022, 1048, 1022}));
}

TEST(KelvraWhiteLevelWarp, ASlotIsSelectedByItsFile) {
    ConnectedDevice connected(kWhiteLevelSelect);
    connected.projector.setTestPatternFiles({"Bypass.K7VW", "Quillon.3.Dome.K7VW"});
    // The caller gives just the number. The rest of the file name, "Dome", comes from the
    // projector's listing, so a slot has to be listed before it can be selected.
    D2::execSync(connected.device, G::SelectWhiteLevelWarp(3));
    EXPECT_EQ(activations(connected), (std::vector<std::pair<int, std::string>>{{47, "Quillon.3.Dome.K7VW"}}));
    // 7 is a possible slot with no file, and -5 is a negative number other than the -2 of Bypass.
    // Both are refused in the same way.
    for (int slot : {7, -5}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(messageOf<D2::Exceptions::CommandParameterValidationException>(
                      [&] { D2::execSync(connected.device, G::SelectWhiteLevelWarp(slot)); }),
                  "Slot number " + std::to_string(slot) + " not found.");
    }
    EXPECT_EQ(activations(connected).size(), 1u) << "nothing activated for a missing slot";
    // The disabled slot is the disabled file, not a slot file named after it.
    D2::execSync(connected.device, G::SelectWhiteLevelWarp(-2));
    D2::execSync(connected.device, G::DisableWhiteLevelWarp());
    EXPECT_EQ(activations(connected), (std::vector<std::pair<int, std::string>>{
                                          {47, "Quillon.3.Dome.K7VW"}, {47, "Bypass.K7VW"}, {47, "Bypass.K7VW"}}));
}

TEST(KelvraWhiteLevelWarp, OnAJsonMeshProjectorSlotsAreJsonFilesButBypassKeepsItsName) {
    ConnectedDevice connected(kWhiteLevelSelectJsonMesh);
    makeJsonMesh(connected);
    // The two files differ in extension on purpose: the slot follows the device's ".json", while
    // Bypass is sent as "Bypass.K7VW" on this projector too.
    connected.projector.setTestPatternFiles({"Bypass.K7VW", "Quillon.3.Dome.json"});
    D2::execSync(connected.device, G::SelectWhiteLevelWarp(3));
    D2::execSync(connected.device, G::DisableWhiteLevelWarp());
    EXPECT_EQ(activations(connected),
              (std::vector<std::pair<int, std::string>>{{47, "Quillon.3.Dome.json"}, {47, "Bypass.K7VW"}}));
}

TEST(KelvraWhiteLevelWarp, TheActiveSlotIsFoundByNumberAndName) {
    ConnectedDevice connected(kWhiteLevelActive);
    // Two slots share the name "Dome", so a search by name alone would find slot 5 when 3 is
    // active. "Logo.K7VW" is listed but is not a slot file.
    connected.projector.setTestPatternFiles({"Quillon.5.Dome.K7VW", "Quillon.3.Dome.K7VW", "Logo.K7VW"});
    struct Case {
        const char* active;
        std::pair<int, std::string> slot;
    };
    // A file that looks like a slot but is not listed, such as number 9, gives -1 just like a file
    // that is no slot at all. Bypass is known with ".K7VW" and without an extension, though no
    // listing contains it; on this projector "Bypass.json" is not.
    const Case cases[] = {{"Quillon.3.Dome.K7VW", {3, "Dome"}},
                          {"Quillon.5.Dome.K7VW", {5, "Dome"}},
                          {"Quillon.9.Gone.K7VW", {-1, "Invalid Slot Index"}},
                          {"Logo.K7VW", {-1, "Invalid Slot Index"}},
                          {"Bypass.K7VW", {-2, "Bypass"}},
                          {"Bypass", {-2, "Bypass"}},
                          {"Bypass.json", {-1, "Invalid Slot Index"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        activate(connected, c.active);
        EXPECT_EQ(itemOf(D2::execSync(connected.device, G::GetActiveWhiteLevelWarpSlotInfo())->getResult()), c.slot);
    }
}

TEST(KelvraWhiteLevelWarp, OnAJsonMeshProjectorBypassIsTheDisabledSlotWithEitherExtension) {
    ConnectedDevice connected(kWhiteLevelActiveJsonMesh);
    connected.projector.setTestPatternFiles({"Quillon.3.Dome.json", "Quillon.4.Old.K7VW"});
    // No reconnect here, because activate() makes one for each case and the answer 2 takes effect
    // then.
    answerVariant(connected, 2);
    struct Case {
        const char* active;
        std::pair<int, std::string> slot;
    };
    // Slot 4 has the other extension, so ".K7VW" stays part of its name, as in the slot list: {4,
    // "Old.K7VW"}. Bypass is the exception and is recognised with both extensions.
    const Case cases[] = {{"Bypass.K7VW", {-2, "Bypass"}},
                          {"Bypass.json", {-2, "Bypass"}},
                          {"Quillon.3.Dome.json", {3, "Dome"}},
                          {"Quillon.4.Old.K7VW", {4, "Old.K7VW"}},
                          {"Logo.json", {-1, "Invalid Slot Index"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        activate(connected, c.active);
        // Makes sure the case really ran with JSON meshes; with ".K7VW" in force the expected
        // slots would be different ones.
        ASSERT_EQ(connected.device.getWarpFileExtension(), ".json");
        EXPECT_EQ(itemOf(D2::execSync(connected.device, G::GetActiveWhiteLevelWarpSlotInfo())->getResult()), c.slot);
    }
}
