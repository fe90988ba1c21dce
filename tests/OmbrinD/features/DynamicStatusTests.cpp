#include "FeatureTestSupport.h"

#include "DeviceManager/Ombrin/features/OmbrinDynamicStatus.h"
#include "Common/Utf.h"
#include "Devices/Observers.h"
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace OmbrinFeatureTest;

namespace {

class StatusObserver : public DynamicStatusObserver {
public:
    void groupsChanged(const std::vector<StatusGroup>& groups) override {
        std::string text = "groups";
        for (const StatusGroup& g : groups)
            text += " " + g.group + "=" + Common::wideToUtf8(g.name);
        log.add(text);
    }
    void itemsChanged(const std::vector<StatusItem>& items) override {
        std::string text = "items";
        for (const StatusItem& i : items)
            text += " " + i.group + "/" + std::to_string(i.index) + "=" + Common::wideToUtf8(i.value);
        log.add(text);
    }
    void alarms(const std::vector<StatusItem>& items) override { log.add("alarms " + std::to_string(items.size())); }
    CallLog log;
};

void freeSystem(StatusSystem* system) {
    for (StatusGroup* group : *system->groups) {
        if (group->items) {
            for (StatusItem* item : *group->items)
                delete item;
            delete group->items;
        }
        delete group;
    }
    delete system->groups;
    delete system;
}

const char* const kThreeGroups =
    R"([{"group":"LAMP","name":"Lamp","status":0},{"group":"TEMP","name":"Temp\u00e9rature","status":1},)"
    R"({"group":"SIG","name":"Signal","status":2}])";

}  // namespace

TEST(OmbrinDynamicStatus, ReadsTheTreeGroupByGroup) {
    Wire wire;
    OmbrinDynamicStatus status(nullptr, wire.interpreter());
    wire->setResult("status:getGroups", json("[]"));
    StatusSystem* empty = status.getStatusSystem();
    EXPECT_TRUE(empty->groups->empty());
    freeSystem(empty);
    ASSERT_EQ(wire.sent().size(), 1u) << "one exchange";
    EXPECT_EQ(wire.sent()[0].params, json(R"([""])"));

    wire->setResult("status:getGroups", json(kThreeGroups));
    using Answer = PlyraTest::FakeJsonRpcProjector::Answer;
    wire->setAnswers("status:getItems", "",
                     {Answer::withResult(json(R"([{"status":0,"desc":"Hours","idx":1,"value":"120","group":"LAMP"}])")),
                      Answer::withError(-1, "no"), Answer::withResult(json("[]"))});
    wire.mark();
    StatusSystem* system = status.getStatusSystem();
    ASSERT_EQ(system->groups->size(), 3u);
    EXPECT_EQ((*system->groups)[1]->name, L"Temp\u00e9rature");
    EXPECT_EQ((*system->groups)[2]->status, 2);
    ASSERT_NE((*system->groups)[0]->items, nullptr);
    ASSERT_EQ((*system->groups)[0]->items->size(), 1u);
    EXPECT_EQ((*(*system->groups)[0]->items)[0]->desc, L"Hours");
    ASSERT_NE((*system->groups)[1]->items, nullptr) << "a failed item request gives an empty list";
    EXPECT_TRUE((*system->groups)[1]->items->empty());
    freeSystem(system);
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1].method, "status:getItems");
    EXPECT_EQ(sent[1].params, json(R"(["","LAMP"])"));
    EXPECT_EQ(sent[3].params, json(R"(["","SIG"])"));
}

TEST(OmbrinDynamicStatus, ItemsAndTheirConversionErrors) {
    Wire wire;
    OmbrinDynamicStatus status(wire.interpreter(), false);
    wire->setResult("status:getItem", json("[]"));
    EXPECT_EQ(status.getStatusItem("CONF", 4), nullptr);
    EXPECT_EQ(wire.sent()[0].params, json(R"(["CONF",4])"));
    wire->setResult("status:getItem", json(R"([{"idx":4,"value":"on","group":"CONF","status":3}])"));
    std::unique_ptr<StatusItem> item(status.getStatusItem("CONF", 4));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->value, L"on");
    EXPECT_EQ(item->status, 3);
    wire->setError("status:getItem", -1, "no");
    EXPECT_EQ(status.getStatusItem("CONF", 4), nullptr);

    wire->setResult("status:getItems", json(R"([{"idx":1,"value":42}])"));
    try {
        delete status.getStatusItems("LAMP");
        ADD_FAILURE() << "a number was read as text";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Type is not convertible to string");
    }
    EXPECT_EQ(status.getStatusMethodString(OmbrinDynamicStatus::AlarmNotify), "status:alarmNotify");
    EXPECT_EQ(status.getStatusMethodString(static_cast<OmbrinDynamicStatus::StatusMethod>(12)), "");
}

TEST(OmbrinDynamicStatus, ListenersFollowTheGroupsAndNotificationsReachTheObserver) {
    Wire wire;
    OmbrinDynamicStatus status(nullptr, wire.interpreter());
    for (const char* method : {"status:addGroupListener", "status:addListener", "status:addAlarmListener",
                               "status:removeGroupListener", "status:removeListener", "status:removeAlarmListener"})
        wire->setResult(method, Json::Value(true));
    wire->setResult("status:getGroups", json(kThreeGroups));
    StatusObserver observer;
    status.registerObserver(&observer);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"status:addGroupListener", "[true]"},      {"status:getGroups", R"([""])"},
        {"status:addListener", R"(["LAMP",true])"}, {"status:addListener", R"(["TEMP",true])"},
        {"status:addListener", R"(["SIG",true])"},  {"status:addAlarmListener", "[true]"}};
    std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].method, expected[i].first);
        EXPECT_EQ(sent[i].params, json(expected[i].second));
    }

    wire->notify("status:groupNotify", json(R"([{"group":"LAMP","name":"Lamp"}])"));
    wire->notify("status:notify", json(R"([{"group":"LAMP","idx":2,"value":"off"}])"));
    wire->notify("status:notify", json(R"([{"group":"LAMP","idx":2,"value":7}])"));  // skipped
    wire->notify("status:alarmNotify", json("[]"));
    ASSERT_TRUE(observer.log.waitFor(wire, 3));
    EXPECT_EQ(observer.log.calls(), (std::vector<std::string>{"groups LAMP=Lamp", "items LAMP/2=off", "alarms 0"}));

    wire.mark();
    wire->setResult("status:getGroups", json("[]"));
    status.updateObservers();
    sent = wire.sent();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].method, "status:addGroupListener");
    EXPECT_EQ(sent[2].method, "status:addAlarmListener") << "no groups: no item listeners";
    const char* removes[] = {"status:removeGroupListener", "status:removeListener", "status:removeAlarmListener"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[3 + i].method, removes[i]);
        EXPECT_TRUE(sent[3 + i].params.isNull());
    }
    status.deregisterObserver(&observer);
}
