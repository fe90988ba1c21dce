#include "FeatureTestSupport.h"

#include "Common/HalvaneException.h"
#include "DeviceManager/Ombrin/features/OmbrinMenu.h"
#include "Devices/Observers.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

using namespace OmbrinFeatureTest;

namespace {

std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

class MenuRecorder : public MenuObserver {
public:
    void menuChanged(Menu menu) override { log.add("menu " + narrow(menu.title)); }
    void menuItemChanged(MenuItem item) override {
        log.add("item " + narrow(item.code) + " " + narrow(item.props[MenuItemProp2]));
    }
    CallLog log;
};

// What the capture holds at warn.
std::vector<std::string> warnings(const PlyraTest::LogCapture& log) {
    std::vector<std::string> found;
    for (const auto& entry : log.entries())
        if (entry.level == "WARN")
            found.push_back(entry.message);
    return found;
}

// A menu answer with `count` items of type 200 coded <prefix>0, <prefix>1, ...
Json::Value menuOf(const std::string& label, const std::string& prefix, int count) {
    Json::Value menu(Json::objectValue);
    menu["code"] = prefix;
    menu["label"] = label;
    menu["help"] = "";
    menu["items"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        Json::Value item(Json::objectValue);
        item["code"] = prefix + std::to_string(i);
        item["type"] = 200;
        item["label"] = "L" + std::to_string(i);
        item["value"] = i;
        item["enabled"] = true;
        menu["items"].append(item);
    }
    return menu;
}

}  // namespace

TEST(OmbrinMenu, TypesMapByNameInAnyCaseOrByListedNumber) {
    const std::pair<const char*, int> cases[] = {
        {R"("PullDownList")", 400},
        {R"("pulldownlist")", 400},
        {R"("LIST")", 400},
        {R"("true")", 1},
        {R"("Checkbox")", 300},
        {R"("SubMenu")", 600},
        {R"("nothing")", 0},
        {"999", 0},
        {"1", 0},
        {"302", 302},
        {"700", 700},
        {"[1]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const MenuItem item = OmbrinMenu::convertParamToMenuItem(
            json(std::string(R"({"code":"A","label":"a","value":1,"enabled":true,"type":)") + c.first + "}"));
        EXPECT_EQ(item.props.at(MenuItemProp1), std::to_wstring(c.second));
        EXPECT_EQ(item.getInt(MenuItemProp1), c.second);
    }
    EXPECT_EQ(MapMenuItemType::mapToInt(std::wstring(L"Slider")), 201);
    EXPECT_EQ(MapMenuItemType::mapToInt(401), 401);
}

TEST(OmbrinMenu, PropertiesAreStoredAsTextAndMissingOnesReported) {
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinMenu");
    const std::pair<const char*, const wchar_t*> values[] = {
        {"true", L"1"}, {"false", L"0"}, {"12", L"12"}, {"-3", L"-3"}, {R"("Auto")", L"Auto"}, {R"("Grün")", L"Grün"}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.first);
        const MenuItem item = OmbrinMenu::convertParamToMenuItem(
            json(std::string(R"({"code":"V","type":"Number","label":"x","enabled":true,"value":)") + v.first + "}"));
        EXPECT_EQ(item.props.at(MenuItemProp2), v.second);
    }
    EXPECT_TRUE(warnings(log).empty());

    const MenuItem real = OmbrinMenu::convertParamToMenuItem(
        json(R"({"code":"R","type":200,"label":"r","enabled":true,"value":1.5,"min":0,"max":10,"help":"h"})"));
    EXPECT_EQ(real.props.count(MenuItemProp2), 0u);
    EXPECT_EQ(real.props.at(MenuItemProp4), L"0");
    EXPECT_EQ(real.props.at(MenuItemProp5), L"10");
    EXPECT_EQ(real.props.at(MenuItemProp6), L"h");
    EXPECT_EQ(warnings(log), (std::vector<std::string>{"OmbrinMenu::addProperty Unknown Type"}));
    log.clear();

    OmbrinMenu::convertParamToMenuItem(json(R"({"code":"N","type":200,"label":"Brightness","enabled":true})"));
    EXPECT_EQ(warnings(log),
              (std::vector<std::string>{"Required property item missing:\"Brightness\"\n, key='value'"}));
    log.clear();
    OmbrinMenu::convertParamToMenuItem(json(R"({"code":"S","type":600,"label":"Picture"})"));
    EXPECT_TRUE(warnings(log).empty());

    const MenuItem list = OmbrinMenu::convertParamToMenuItem(
        json(R"({"code":"P","type":"List","label":"p","value":0,"enabled":true,"list":[[0,"Off"],[1,"On"]]})"));
    const std::list<std::pair<int, std::wstring>> expected = {{0, L"Off"}, {1, L"On"}};
    EXPECT_EQ(list.options, expected);
    EXPECT_EQ(list.code, L"P");

    for (const char* bad : {R"({"code":5,"type":200,"label":"x"})", R"({"code":"B","type":200,"list":[["x","y"]]})",
                            R"({"code":"B","type":200,"list":3})"}) {
        SCOPED_TRACE(bad);
        try {
            OmbrinMenu::convertParamToMenuItem(json(bad));
            ADD_FAILURE() << "accepted";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(e.getMessage(), L"Erorr Parsing the property item.");
            EXPECT_EQ(e.getLine(), 201);
        }
    }
}

TEST(OmbrinMenu, MenusLeaveOutHiddenItemsAndFollowTheirItems) {
    Wire wire;
    OmbrinMenu menu(nullptr, wire.interpreter());
    MenuRecorder observer;
    menu.registerObserver(&observer);
    EXPECT_TRUE(wire.sent().empty());
    wire->setResult("getMenu", json(R"({"code":"PIC","label":"Picture","help":"Hilfe ü","items":[
        {"code":"BRI","type":"Slider","label":"Brightness","value":5,"enabled":true},
        {"code":"HID","type":302,"label":"Hidden"},
        {"code":"MOD","type":"pulldownlist","label":"Mode","value":1,"enabled":true}]})"));
    const Menu got = menu.getMenu("PIC");
    EXPECT_EQ(got.code, L"PIC");
    EXPECT_EQ(got.title, L"Picture");
    EXPECT_EQ(got.help, L"Hilfe ü");
    ASSERT_EQ(got.items.size(), 2u);
    EXPECT_EQ(got.items[1].code, L"MOD");
    std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "getMenu");
    EXPECT_EQ(sent[0].params, json(R"(["PIC",true])"));

    wire->notify("notify", json(R"({"code":"HID","type":302,"label":"Hidden","value":9})"));
    wire->notify("notify", json(R"({"code":"BRI","type":"Slider","label":"Brightness","value":7,"enabled":true})"));
    wire->notify("notify", json(R"({"code":"MOD","type":400,"label":"Mode","list":3})"));  // unreadable
    wire->notify("notify", json(R"({"code":"MOD","type":400,"label":"Mode","value":2,"enabled":true})"));
    ASSERT_TRUE(observer.log.waitFor(wire, 2));
    EXPECT_EQ(observer.log.calls(), (std::vector<std::string>{"item BRI 7", "item MOD 2"}));

    wire.mark();
    menu.set("BRI", 9);
    menu.set("NAME", std::wstring(L"Saal ü"));
    sent = wire.sentAtLeast(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "set");
    EXPECT_EQ(sent[0].params, json(R"(["BRI",9])"));
    EXPECT_EQ(sent[1].params, json(R"(["NAME","Saal ü"])"));
}

TEST(OmbrinMenu, AnUntitledMenuFallsBackToTheRootMenu) {
    Wire wire;
    OmbrinMenu menu(nullptr, wire.interpreter());
    MenuRecorder observer;
    menu.registerObserver(&observer);
    wire->setAnswers("getMenu", "",
                     {PlyraTest::FakeJsonRpcProjector::Answer::withResult(menuOf("", "SUB", 1)),
                      PlyraTest::FakeJsonRpcProjector::Answer::withResult(menuOf("Main", "ROOT", 2))});
    const Menu got = menu.getMenu("SUB");
    EXPECT_EQ(got.code, L"SUB");  // the answer itself, not the root
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].params, json(R"(["",true])"));
    EXPECT_EQ(observer.log.calls(), (std::vector<std::string>{"menu Main"}));
    wire->notify("notify", json(R"({"code":"ROOT1","type":200,"label":"x","value":4,"enabled":true})"));
    ASSERT_TRUE(observer.log.waitFor(wire, 2));
    EXPECT_EQ(observer.log.calls()[1], "item ROOT1 4");

    // A failed exchange is an empty menu, and so is an untitled root: no handlers.
    wire->setError("getMenu", -1, "no menu");
    const Menu none = menu.getMenu("ANY");
    EXPECT_TRUE(none.code.empty() && none.title.empty() && none.items.empty());
    EXPECT_EQ(observer.log.count(), 2u);
}

TEST(OmbrinMenu, RemovalsWaitInOrderUntilTheyAreAskedFor) {
    Wire wire;
    OmbrinMenu menu(nullptr, wire.interpreter());
    wire->setAnswers("getMenu", "",
                     {PlyraTest::FakeJsonRpcProjector::Answer::withResult(menuOf("A", "A", 3)),
                      PlyraTest::FakeJsonRpcProjector::Answer::withResult(menuOf("B", "B", 150)),
                      PlyraTest::FakeJsonRpcProjector::Answer::withResult(menuOf("C", "C", 1))});
    wire->setResult("removeListener", Json::Value(true));
    menu.getMenu("A");
    menu.getMenu("B");
    menu.getMenu("C");
    ASSERT_EQ(wire.sent().size(), 3u);  // only the menus
    wire.mark();
    menu.deregisterNotifications();
    const std::vector<Sent> sent = wire.sentAtLeast(153);
    ASSERT_EQ(sent.size(), 153u);
    std::vector<std::string> expected = {"A2", "A1", "A0"};
    for (int i = 149; i >= 0; --i)
        expected.push_back("B" + std::to_string(i));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].method, "removeListener");
        Json::Value params(Json::arrayValue);
        params.append(expected[i]);
        EXPECT_EQ(sent[i].params, params);
    }
    wire.mark();
    menu.deregisterNotifications();
    EXPECT_TRUE(wire.sent().empty());
}

TEST(OmbrinMenuStress, MenusChangeWhileItemsNotifyAndRemovalsAreSent) {
    Wire wire;
    wire->setRecording(false);
    wire->setResult("getMenu", menuOf("M", "I", 20));
    wire->setResult("removeListener", Json::Value(true));
    Pump pump(*wire.interpreter());
    auto menu = std::make_unique<OmbrinMenu>(nullptr, wire.interpreter());
    MenuRecorder observer;
    menu->registerObserver(&observer);
    std::string burst;
    for (int i = 0; i < 20; ++i) {
        burst += R"({"jsonrpc":"2.0","method":"notify","params":{"code":"I)" + std::to_string(i) +
                 R"(","type":200,"label":"x","value":1,"enabled":true}})";
        burst.push_back('\0');
    }
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop)
            menu->deregisterNotifications();
    });
    for (int round = 0; round < 60; ++round) {
        menu->getMenu("M");
        wire->push(burst);
        if (round % 20 == 19)
            menu->registerObserver(&observer);  // re-installs the handlers of the current menu
    }
    stop = true;
    sender.join();
    menu->deregisterObserver(&observer);
    menu.reset();
    EXPECT_GT(observer.log.count(), 0u);
}
