/*
 * Checks which requests the projector templates send when asked for their details, and what they
 * make of the answers. A detailed template starts from what discovery found, fetches a pending id
 * and an empty model or MAC, keeps them, and asks for the power again on each call that has a
 * working link. The plain template keeps nothing between calls. Tests on the fake projector look
 * at the order and number of requests; those on a ScriptedCommunicator look at raw bytes,
 * time-outs and refused connections.
 */
#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "DeviceManager/Ombrin/locator/DaventasDetailedDeviceTemplate.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceTemplate.h"

#include "Communicator/EthernetCommunicator.h"
#include "FakeJsonRpcProjector.h"
#include "LogCapture.h"
#include "Testing/ScriptedCommunicator.h"
#include <json/json.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using PlyraTest::FakeJsonRpcProjector;

namespace {

// Built by count, because the literal "\0" would turn into an empty string. It ends each raw
// message on the link.
const std::string NUL(1, '\0');

// What discovery knows of a projector found by the address check: only a placeholder id.
DeviceTemplateDetails placeholder() {
    // The empty MAC and model are what make a template ask for them. "ID" and "DESCRIPTION" are
    // unlike any answer of the projector, so a test can tell kept details from fetched ones.
    return DeviceTemplateDetails(L"ID", L"", L"", L"DESCRIPTION", true);
}

// Keeps the order of arrival, so a comparison checks the sequence as well as the set of requests.
std::vector<std::pair<std::string, std::string>> asked(const FakeJsonRpcProjector& projector) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& request : projector.requests())
        result.push_back(FakeJsonRpcProjector::methodAndItem(request.text));
    return result;
}

// A projector that answers every item the templates ask for.
void answerEverything(FakeJsonRpcProjector& projector) {
    projector.setResult("get", "NET+HOST", "proj7");
    projector.setResult("get", "NET+MAC0", "00:04:a3:00:00:07");
    projector.setResult("get", "PWR", 1);
    // MODEL and CONF get different answers, so the model in the result shows which of the two
    // items a template asked for.
    projector.setResult("get", "MODEL", "Velkor 9");
    Json::Value conf(Json::objectValue);
    conf["value"] = "Q6M-W";
    projector.setResult("status:getItem", "CONF", conf);
}

}  // namespace

TEST(DeviceTemplates, AQueryIsOneRawRequestWithItsTerminatingZero) {
    ScriptedCommunicator link;
    // Answers are queued before the call and used in order: the first serves the host name, the
    // second the power.
    link.addBytes(R"({"id":null,"jsonrpc":"2.0","result":"proj4"})" + NUL);
    link.addBytes(R"({"id":null,"jsonrpc":"2.0","result":1})" + NUL);
    // MAC and model are given and the identity is pending, so only the id is missing; that is why
    // two requests are enough.
    OmbrinDetailedDeviceTemplate found(getOmbrinDeviceType(), CommunicatorTemplate(&link),
                                       DeviceTemplateDetails(L"ID", L"mac", L"model", L"DESCRIPTION", true), true);
    const DeviceTemplateDetails details = found.getDetails(&link);
    // Compared byte for byte, so the blanks, the order of the keys and the closing zero all count.
    const std::vector<std::string> expected = {
        R"({"id":null, "jsonrpc":"2.0", "method":"get", "params":["NET+HOST"]})" + NUL,
        R"({"id":null, "jsonrpc":"2.0", "method":"get", "params":["PWR"]})" + NUL,
    };
    EXPECT_EQ(link.writes(), expected);
    EXPECT_EQ(details.getId(), L"proj4");
    EXPECT_TRUE(details.getPower());
    // One read for each answer, each with a limit of 4000 ms.
    EXPECT_EQ(link.readTimeouts(), (std::vector<int>{4000, 4000}));
}

TEST(DeviceTemplates, AProbeMadeTemplateAsksForWhatIsMissingOnceAndThenOnlyForPower) {
    FakeJsonRpcProjector projector;
    answerEverything(projector);
    EthernetCommunicator link(L"127.0.0.1", projector.port());
    OmbrinDetailedDeviceTemplate found(getOmbrinDeviceType(), CommunicatorTemplate(&link), placeholder(), true);
    EXPECT_TRUE(found.isIdentityPending());

    // Nothing is asked at construction; the first call sends all four requests, with the power
    // last.
    const DeviceTemplateDetails first = found.getDetails(&link);
    using Asked = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(asked(projector),
              (Asked{{"get", "NET+HOST"}, {"status:getItem", "CONF"}, {"get", "NET+MAC0"}, {"get", "PWR"}}));
    EXPECT_EQ(first.getId(), L"proj7");
    EXPECT_EQ(first.getModel(), L"Q6M-W");
    EXPECT_EQ(first.getMac(), L"00:04:a3:00:00:07");
    EXPECT_EQ(first.getDescription(), L"DESCRIPTION");
    EXPECT_TRUE(first.getPower());
    EXPECT_FALSE(found.isIdentityPending());

    // The power changes between the calls, so an answer kept from the first call would show up in
    // the second.
    projector.setResult("get", "PWR", 0);
    const DeviceTemplateDetails second = found.getDetails(&link);
    // Four requests from the first call and one for the power.
    EXPECT_EQ(asked(projector).size(), 5u);
    EXPECT_EQ(asked(projector).back(), (std::pair<std::string, std::string>{"get", "PWR"}));
    EXPECT_EQ(second.getId(), L"proj7");
    EXPECT_FALSE(second.getPower());
    // Without a link the stored details are returned and nothing is sent, so the count below stays
    // at five.
    EXPECT_EQ(found.getDetails(nullptr).getModel(), L"Q6M-W") << "kept without asking";
    EXPECT_EQ(asked(projector).size(), 5u);
}

TEST(DeviceTemplates, ATemplateWithDiscoveredDetailsAsksOnlyForPower) {
    FakeJsonRpcProjector projector;
    answerEverything(projector);
    EthernetCommunicator link(L"127.0.0.1", projector.port());
    // The last argument says that the identity is not pending. With id, MAC and model all filled
    // in, only the power is left to ask for.
    OmbrinDetailedDeviceTemplate found(
        getOmbrinDeviceType(), CommunicatorTemplate(&link),
        DeviceTemplateDetails(L"proj4", L"00:11:22:33:44:55", L"Q6M", L"00:11:22:33:44:55 / 2.1 / 3840x2160", true),
        false);
    const DeviceTemplateDetails details = found.getDetails(&link);
    EXPECT_EQ(asked(projector), (std::vector<std::pair<std::string, std::string>>{{"get", "PWR"}}));
    EXPECT_EQ(details.getId(), L"proj4");
    EXPECT_EQ(details.getDescription(), L"00:11:22:33:44:55 / 2.1 / 3840x2160");
}

TEST(DeviceTemplates, PowerIsOnOnlyForTheAnswerOne) {
    struct Case {
        const char* name;
        FakeJsonRpcProjector::Answer answer;
        bool power;
    };
    using Answer = FakeJsonRpcProjector::Answer;
    // The number 1 and the text "1" both mean on. Other values, an error and an answer without a
    // result mean off, so a failed query does not count as a running projector.
    const Case cases[] = {
        {"1", Answer::withResult(1), true},
        {"text 1", Answer::withResult("1"), true},
        {"0", Answer::withResult(0), false},
        {"2", Answer::withResult(2), false},
        {"text", Answer::withResult("on"), false},
        {"empty text", Answer::withResult(""), false},
        {"error", Answer::withError(-32000, "busy"), false},
        {"no key", Answer::raw({R"({"id":null,"jsonrpc":"2.0","value":1})" + NUL}), false},
    };
    FakeJsonRpcProjector projector;
    EthernetCommunicator link(L"127.0.0.1", projector.port());
    // One template serves every case. Its identity is complete, so each round sends just the power
    // request, and it starts with the power on, so the first off has to come from an answer.
    OmbrinDetailedDeviceTemplate found(getOmbrinDeviceType(), CommunicatorTemplate(&link),
                                       DeviceTemplateDetails(L"p", L"m", L"q", L"d", true), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        projector.setAnswer("get", "PWR", c.answer);
        EXPECT_EQ(found.getDetails(&link).getPower(), c.power);
    }
    // Silence: the read gives up after its time-out, which a scripted link does not spend.
    ScriptedCommunicator silent;
    silent.addSilence();
    EXPECT_FALSE(found.getDetails(&silent).getPower());
    // A single entry shows that the silent read is not tried again.
    EXPECT_EQ(silent.readTimeouts(), std::vector<int>{4000});
}

TEST(DeviceTemplates, APlainTemplateAsksEverythingAndAlwaysSaysDescrption) {
    FakeJsonRpcProjector projector;
    answerEverything(projector);
    EthernetCommunicator link(L"127.0.0.1", projector.port());
    OmbrinDeviceTemplate plain(getOmbrinDeviceType(), &link);
    const DeviceTemplateDetails details = plain.getDetails(&link);
    using Asked = std::vector<std::pair<std::string, std::string>>;
    // The MAC is asked for before the configuration here, while the detailed template asks for
    // them the other way round.
    EXPECT_EQ(asked(projector),
              (Asked{{"get", "NET+HOST"}, {"get", "NET+MAC0"}, {"status:getItem", "CONF"}, {"get", "PWR"}}));
    EXPECT_EQ(details.getId(), L"proj7");
    EXPECT_EQ(details.getMac(), L"00:04:a3:00:00:07");
    EXPECT_EQ(details.getModel(), L"Q6M-W");
    // The spelling is compared letter by letter. It differs from the placeholder's "DESCRIPTION",
    // so it also shows that the text comes from the plain template itself.
    EXPECT_EQ(details.getDescription(), L"DESCRPTION");
    EXPECT_TRUE(details.getPower());

    for (Communicator* none : {static_cast<Communicator*>(nullptr)}) {
        // Without a link the id found a moment ago is gone again, and the power counts as on by
        // default.
        const DeviceTemplateDetails defaults = plain.getDetails(none);
        EXPECT_EQ(defaults.getId(), L"");
        EXPECT_EQ(defaults.getDescription(), L"DESCRPTION");
        EXPECT_TRUE(defaults.getPower());
    }
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceTemplate");
    ScriptedCommunicator refusing;
    // A refused connection gives the same defaults as no link at all. The exception ends inside
    // getDetails() and shows only in the log.
    refusing.failNextConnect(L"Connection refused");
    const DeviceTemplateDetails refused = plain.getDetails(&refusing);
    EXPECT_EQ(refused.getId(), L"");
    EXPECT_EQ(refused.getDescription(), L"DESCRPTION");
    EXPECT_TRUE(refused.getPower());
    EXPECT_TRUE(log.contains("DeviceException caught in OmbrinDeviceTemplate::getDetails(): Connection refused"));

    // The clone has to be of the plain class; the second cast rules out that it became a detailed
    // template.
    const auto copy = plain.clone();
    ASSERT_NE(dynamic_cast<OmbrinDeviceTemplate*>(copy.get()), nullptr);
    EXPECT_EQ(dynamic_cast<OmbrinDetailedDeviceTemplate*>(copy.get()), nullptr);
}

TEST(DeviceTemplates, AModelThatIsNoTextIsEmptyAndAskedAgain) {
    FakeJsonRpcProjector projector;
    answerEverything(projector);
    Json::Value nested(Json::objectValue);
    // Puts an object where the model's text is expected, so value is present but cannot be used as
    // a name.
    nested["value"]["name"] = "Q6M";
    struct Case {
        const char* name;
        FakeJsonRpcProjector::Answer answer;
    };
    using Answer = FakeJsonRpcProjector::Answer;
    const Case cases[] = {
        {"object", Answer::withResult(nested)},
        {"number", Answer::raw({R"({"id":null,"jsonrpc":"2.0","result":{"value":5}})" + NUL})},
        {"error", Answer::withError(-32000, "no such item")},
        {"cut short", Answer::raw({R"({"id":null)" + NUL})},
    };
    EthernetCommunicator link(L"127.0.0.1", projector.port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        projector.setAnswer("status:getItem", "CONF", c.answer);
        // A new template for each case, with only the model empty, so a model from an earlier
        // round cannot hide a failure.
        OmbrinDetailedDeviceTemplate found(getOmbrinDeviceType(), CommunicatorTemplate(&link),
                                           DeviceTemplateDetails(L"p", L"m", L"", L"d", true), false);
        EXPECT_EQ(found.getDetails(&link).getModel(), L"");
        // Counted after the first call, so the difference of one belongs to the second call alone.
        const std::size_t before = projector.count("status:getItem", "CONF");
        found.getDetails(&link);
        EXPECT_EQ(projector.count("status:getItem", "CONF"), before + 1) << "an empty model is asked again";
    }
}

TEST(DeviceTemplates, ClonesKeepTheirClassDetailsAndModelIdButAskNothing) {
    FakeJsonRpcProjector projector;
    answerEverything(projector);
    EthernetCommunicator link(L"127.0.0.1", projector.port());

    OmbrinDetailedDeviceTemplate pending(getOmbrinDeviceType(), CommunicatorTemplate(&link), placeholder(), true);
    // Set after construction, so the clone can have this value only if clone() copies it.
    pending.modelId = static_cast<DeviceTemplate::ModelID>(64);
    const auto copy = pending.clone();
    auto* detailed = dynamic_cast<OmbrinDetailedDeviceTemplate*>(copy.get());
    ASSERT_NE(detailed, nullptr);
    EXPECT_EQ(dynamic_cast<DaventasDetailedDeviceTemplate*>(copy.get()), nullptr);
    // The clone is not pending although its source is. Its getDetails() therefore leaves the id at
    // "ID" and sends no host name request.
    EXPECT_FALSE(detailed->isIdentityPending());
    EXPECT_EQ(copy->modelId, 64);
    // Compares addresses: the clone refers to the same device type object, not to an equal one.
    EXPECT_EQ(&copy->getType(), &getOmbrinDeviceType());
    EXPECT_EQ(copy->getDetails(&link).getId(), L"ID") << "the placeholder stays: the clone does not ask";
    EXPECT_EQ(projector.count("get", "NET+HOST"), 0u);
    EXPECT_TRUE(pending.isIdentityPending()) << "the original is unchanged";

    DaventasDetailedDeviceTemplate oem(getDaventasDeviceType(), CommunicatorTemplate(&link), placeholder(), true);
    oem.modelId = static_cast<DeviceTemplate::ModelID>(67);
    const auto oemCopy = oem.clone();
    ASSERT_NE(dynamic_cast<DaventasDetailedDeviceTemplate*>(oemCopy.get()), nullptr);
    EXPECT_EQ(oemCopy->modelId, 67);
    // The clone still names the same link location, so it can be used to reach the same projector.
    EXPECT_EQ(oemCopy->getCommunicatorTemplate().getLocationDes(), link.getLocationDes());
}

TEST(DeviceTemplates, TheOemTemplateAsksForItsModelWithModel) {
    FakeJsonRpcProjector projector;
    answerEverything(projector);
    EthernetCommunicator link(L"127.0.0.1", projector.port());
    DaventasDetailedDeviceTemplate oem(getDaventasDeviceType(), CommunicatorTemplate(&link), placeholder(), true);
    const DeviceTemplateDetails details = oem.getDetails(&link);
    using Asked = std::vector<std::pair<std::string, std::string>>;
    // The same order as for the other detailed template, with MODEL in the place of the
    // configuration item.
    EXPECT_EQ(asked(projector), (Asked{{"get", "NET+HOST"}, {"get", "MODEL"}, {"get", "NET+MAC0"}, {"get", "PWR"}}));
    EXPECT_EQ(details.getModel(), L"Velkor 9");
    EXPECT_EQ(details.getId(), L"proj7");
}

TEST(DeviceTemplates, ALinkThatCannotBeMadeKeepsTheDetailsWithAWarning) {
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceTemplate");
    ScriptedCommunicator refusing;
    // Has to be set before getDetails(), since it applies to the next attempt to connect.
    refusing.failNextConnect(L"Connection refused");
    OmbrinDetailedDeviceTemplate found(getOmbrinDeviceType(), CommunicatorTemplate(&refusing), placeholder(), true);
    const DeviceTemplateDetails details = found.getDetails(&refusing);
    EXPECT_EQ(details.getId(), L"ID");
    EXPECT_EQ(details.getDescription(), L"DESCRIPTION");
    // A failed attempt does not use up the pending state, so a later call can still fetch the real
    // id.
    EXPECT_TRUE(found.isIdentityPending()) << "asked again next time";
    // The connection fails before the first request, so nothing has been written.
    EXPECT_TRUE(refusing.writes().empty());
    // Stops the test here when the log is empty, because back() on an empty list is undefined.
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back().level, "WARN");
    EXPECT_EQ(log.entries().back().message,
              "DeviceException caught in OmbrinDetailedDeviceTemplate::getDetails(): Connection refused");
}
