/*
 * Covers the language, on-screen menu and colour features against the fake projector of the
 * feature tests. The tests script answers, call the feature, and compare the requests sent with
 * literal JSON or the observer's log with expected lines. Much of the interest lies in what must
 * not happen: several operations only log or return fixed values, and the tests prove that by
 * checking that no request went out.
 */
#include "FeatureTestSupport.h"

#include "DeviceManager/Ombrin/features/OmbrinColor.h"
#include "DeviceManager/Ombrin/features/OmbrinLanguage.h"
#include "DeviceManager/Ombrin/features/OmbrinOSD.h"
#include "Devices/Observers.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <stdexcept>

using namespace OmbrinFeatureTest;

namespace {

// Opens the protected operations of the language interface.
class OpenLanguage : public OmbrinLanguage {
public:
    using OmbrinLanguage::getLanguage;
    using OmbrinLanguage::OmbrinLanguage;
    using OmbrinLanguage::setLanguage;
};

class LanguageRecorder : public LanguageObserver {
public:
    // Records the enum's number and not a name, so the log also shows values that came from an
    // unknown projector number.
    void languageChanged(LanguageInterface::Language language) override {
        log.add("language " + std::to_string(static_cast<int>(language)));
    }
    CallLog log;
};

}  // namespace

TEST(OmbrinLanguage, ProjectorNumbersMapToLanguages) {
    // Each pair is the projector's number and the expected enum value. Numbers 0 to 7 map to
    // themselves except 3, which shares the value 2. Everything outside that range, here 8, -1 and
    // 99, becomes 99, the value of NoLanguage.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2},  {3, 2},   {4, 4},  {5, 5},
                                         {6, 6}, {7, 7}, {8, 99}, {-1, 99}, {99, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(static_cast<int>(OmbrinLanguage::languageFromInt(c.first)), c.second);
    }
    Wire wire;
    SkippingClock clock;
    OpenLanguage language(nullptr, wire.interpreter());
    wire->setResult("get", "LOC+LANG", Json::Value(3));
    EXPECT_EQ(language.getLanguage(), LanguageInterface::Language2);
    wire->setResult("set", Json::Value(true));
    language.setLanguage(LanguageInterface::NoLanguage);
    std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].params, json(R"(["LOC+LANG"])"));
    EXPECT_EQ(sent[1].method, "set");
    // Setting sends the enum's own number without a reverse mapping, so NoLanguage goes out as 99.
    EXPECT_EQ(sent[1].params, json(R"(["LOC+LANG",99])"));
    wire->setSilent("get", "LOC+LANG");
    // An unanswered read yields Language0, not NoLanguage, so the caller cannot tell silence from
    // a projector that answered 0.
    EXPECT_EQ(clock.skipping([&] { return language.getLanguage(); }), LanguageInterface::Language0);
    // The projector may read the unanswered request only after the exchange gave up on it.
    ASSERT_EQ(wire.sentAtLeast(3).size(), 3u);

    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinLanguage");
    wire.mark();
    language.setFactoryDefault(5);
    // The factory default stays local: the call leaves a log line with its argument and sends no
    // request.
    EXPECT_TRUE(wire.sent().empty());
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"setFactoryDefault() : 5 "}));
}

TEST(OmbrinLanguage, NotificationsAndListeners) {
    Wire wire;
    OpenLanguage language(nullptr, wire.interpreter());
    LanguageRecorder observer;
    language.registerObserver(&observer);
    ASSERT_EQ(wire.sent().size(), 1u);
    EXPECT_EQ(wire.sent()[0].method, "addListener");
    EXPECT_EQ(wire.sent()[0].params, json(R"(["LOC+LANG",true])"));
    wire->notify("notify", json(R"({"code":"LOC+LANG","value":3})"));
    wire->notify("notify", json(R"({"code":"LOC+LANG","value":"en"})"));  // skipped
    wire->notify("notify", json(R"({"code":"LOC+LANG","value":8})"));
    // Three notifications give two calls. The text value is dropped, while the unknown number 8 is
    // still passed on as 99. The 3 arrives as 2, so notifications use the same mapping as reads.
    ASSERT_TRUE(observer.log.waitFor(wire, 2));
    EXPECT_EQ(observer.log.calls(), (std::vector<std::string>{"language 2", "language 99"}));
    wire.mark();
    language.updateObservers();
    const std::vector<Sent> sent = wire.sent();
    // One request adds the listener and the next removes it, for the single code this feature
    // watches.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].method, "removeListener");
    EXPECT_EQ(sent[1].params, json(R"(["LOC+LANG",true])"));
}

TEST(OmbrinOSD, SwitchesTheMenuAndReportsErrorsInTheLog) {
    Wire wire;
    OmbrinOSD osd(nullptr, wire.interpreter());
    // This logger's name has "OmbrinD" in the middle, where the other features tested here have
    // "Ombrin". The capture has to use exactly this name to see the messages.
    PlyraTest::LogCapture log("DeviceManager.OmbrinD.OmbrinOSD");
    wire->setResult("set", "OSD", Json::Value(true));
    osd.enableMenu(true);
    // Still false right after the menu was enabled successfully. The query sends no request
    // either, as the count of two set requests below shows.
    EXPECT_FALSE(osd.isMenuDisplayed());
    EXPECT_TRUE(log.messages().empty());
    wire->setError("set", "OSD", -1, "refused");
    // A refused switch does not throw. The caller gets no sign of it, and only the log tells.
    osd.enableMenu(false);
    EXPECT_TRUE(log.contains("enableMenu(): Json response error"));
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "set");
    EXPECT_EQ(sent[0].params, json(R"(["OSD",true])"));
    EXPECT_EQ(sent[1].params, json(R"(["OSD",false])"));
}

TEST(OmbrinColor, OnlyTheColourEnableGoesToTheProjector) {
    Wire wire;
    OmbrinColor color(nullptr, wire.interpreter());
    wire->setResult("get", "CLE", Json::Value(1));
    wire->setResult("set", Json::Value(true));
    EXPECT_EQ(color.getColorEnable(), 1u);
    color.setColorEnable(0);
    // getColorEnable returns an unsigned number, so a negative answer cannot be represented. The
    // reader raises an error where a silent wrap to a huge value would be possible.
    wire->setResult("get", "CLE", Json::Value(-1));
    try {
        color.getColorEnable();
        ADD_FAILURE() << "-1 was read as unsigned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Negative integer can not be converted to unsigned integer");
    }
    std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].params, json(R"(["CLE"])"));
    EXPECT_EQ(sent[1].params, json(R"(["CLE",0])"));

    // From here on no request may be sent. The remaining calls return zeros, false or empty lists,
    // and the setters have no visible effect: setRedOfRed(5) is followed by a read of 0.
    wire.mark();
    const Gamut gamut = color.getGamut(L"any");
    for (const Gamut::P* p : {&gamut.red, &gamut.green, &gamut.blue, &gamut.white}) {
        EXPECT_EQ(p->x, 0.0);
        EXPECT_EQ(p->y, 0.0);
        EXPECT_EQ(p->z, 0.0);
    }
    color.setRedOfRed(5);
    color.setGamut(L"any", gamut);
    EXPECT_EQ(color.getRedOfRed(), 0);
    EXPECT_EQ(color.getBlueOfBlueMax(), 0);
    EXPECT_FALSE(color.isColorMatcherEnabled());
    std::vector<int> values = {1, 2};
    EXPECT_FALSE(color.getSaturationValues(values));
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    // 7 and 8 are markers. The call must leave its output arguments untouched, so callers have to
    // initialise them beforehand.
    unsigned min = 7, max = 8;
    color.getColorTemperatureRange(min, max);
    EXPECT_EQ(min, 7u);
    EXPECT_EQ(max, 8u);
    EXPECT_TRUE(color.getColorAdjustmentList().empty());
    EXPECT_TRUE(color.getColorAdjustmentTypes().empty());
    EXPECT_TRUE(wire.sent().empty());
}
