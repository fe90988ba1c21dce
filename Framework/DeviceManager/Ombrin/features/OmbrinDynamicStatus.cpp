#include "DeviceManager/Ombrin/features/OmbrinDynamicStatus.h"

#include "Common/JsonCompat.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinDynamicStatus");

std::string narrowText(const Json::Value& record, const char* name) {
    return Common::JsonCompat::asStringOrRuntimeError(Common::JsonCompat::member(record, name));
}
std::wstring wideText(const Json::Value& record, const char* name) {
    return Ombrin::readText(Common::JsonCompat::member(record, name));
}
int number(const Json::Value& record, const char* name) {
    return Ombrin::readInt(Common::JsonCompat::member(record, name));
}
}  // namespace

OmbrinDynamicStatus::OmbrinDynamicStatus(Device* device)
    : OmbrinDynamicStatus(device, Ombrin::makeInterpreterFor(device)) {}

OmbrinDynamicStatus::OmbrinDynamicStatus(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : DynamicStatusInterface(device), m_interpreter(std::move(interpreter)), m_handlers(m_interpreter) {
    initializeStatusMethodMap();
}

OmbrinDynamicStatus::OmbrinDynamicStatus(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : DynamicStatusInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag),
      m_handlers(m_interpreter) {
    initializeStatusMethodMap();
}

OmbrinDynamicStatus::~OmbrinDynamicStatus() {
    m_handlers.removeAll();
}

void OmbrinDynamicStatus::initializeStatusMethodMap() {
    if (!m_methods.empty())
        return;
    m_methods = {{GetGroups, "status:getGroups"},
                 {AddGroupListener, "status:addGroupListener"},
                 {RemoveGroupListener, "status:removeGroupListener"},
                 {GroupNotify, "status:groupNotify"},
                 {GetItems, "status:getItems"},
                 {GetItem, "status:getItem"},
                 {Notify, "status:notify"},
                 {AddListener, "status:addListener"},
                 {RemoveListener, "status:removeListener"},
                 {AddAlarmListener, "status:addAlarmListener"},
                 {RemoveAlarmListener, "status:removeAlarmListener"},
                 {AlarmNotify, "status:alarmNotify"}};
}

std::string OmbrinDynamicStatus::getStatusMethodString(StatusMethod method) const {
    return Ombrin::lookupCode(m_methods, method);
}

// ---- records --------------------------------------------------------------------------------

void OmbrinDynamicStatus::parseStatusGroups(std::vector<StatusGroup>& groups, const Json::Value& value) {
    if (!value.isArray())
        return;
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        const Json::Value& record = value[i];
        StatusGroup group;
        group.group = narrowText(record, "group");
        group.name = wideText(record, "name");
        group.status = number(record, "status");
        group.items = nullptr;
        groups.push_back(std::move(group));
    }
}

void OmbrinDynamicStatus::parseStatusItems(std::vector<StatusItem>& items, const Json::Value& value) {
    if (!value.isArray())
        return;
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        const Json::Value& record = value[i];
        StatusItem item;
        item.status = number(record, "status");
        item.desc = wideText(record, "desc");
        item.index = number(record, "idx");
        item.value = wideText(record, "value");
        item.group = narrowText(record, "group");
        items.push_back(std::move(item));
    }
}

// ---- reads ----------------------------------------------------------------------------------

std::vector<StatusGroup*>* OmbrinDynamicStatus::getStatusGroups() {
    auto result = std::make_unique<std::vector<StatusGroup*>>();
    const Jaydev::DeviceMessage reply = m_interpreter->sendMethodMsg(getStatusMethodString(GetGroups));
    if (reply.isResultNullOrError())
        return result.release();
    std::vector<StatusGroup> parsed;
    parseStatusGroups(parsed, reply.getParams());
    result->reserve(parsed.size());
    for (const StatusGroup& group : parsed)
        result->push_back(new StatusGroup(group));
    return result.release();
}

std::vector<StatusItem*>* OmbrinDynamicStatus::getStatusItems(const std::string& group) {
    auto result = std::make_unique<std::vector<StatusItem*>>();
    const Jaydev::DeviceMessage reply =
        m_interpreter->sendMethodMsg(getStatusMethodString(GetItems), Json::Value(group));
    if (reply.isResultNullOrError())
        return result.release();
    std::vector<StatusItem> parsed;
    parseStatusItems(parsed, reply.getParams());
    result->reserve(parsed.size());
    for (const StatusItem& item : parsed)
        result->push_back(new StatusItem(item));
    return result.release();
}

StatusItem* OmbrinDynamicStatus::getStatusItem(const std::string& group, int index) {
    const Jaydev::DeviceMessage reply =
        m_interpreter->sendMsg(getStatusMethodString(GetItem), group, Json::Value(index));
    if (reply.isResultNullOrError())
        return nullptr;
    const Json::Value result = reply.getParams();
    if (result.size() == 0)
        return nullptr;
    std::vector<StatusItem> parsed;
    parseStatusItems(parsed, result);
    return parsed.empty() ? nullptr : new StatusItem(parsed.front());
}

StatusSystem* OmbrinDynamicStatus::getStatusSystem() {
    auto system = std::make_unique<StatusSystem>();
    system->groups = getStatusGroups();
    for (StatusGroup* group : *system->groups)
        group->items = getStatusItems(std::string(group->group));
    return system.release();
}

// ---- observers and listeners ----------------------------------------------------------------

void OmbrinDynamicStatus::registerObserver2(Observer* observer) {
    auto* status = dynamic_cast<DynamicStatusObserver*>(observer);
    if (!status)
        return;
    m_observer.set(status);
    DynamicStatusInterface::registerObserver2(observer);
    m_handlers.installOnce({{getStatusMethodString(GroupNotify),
                             [this](const Jaydev::DeviceMessage& message) {
                                 auto lock = m_observer.lock();
                                 Ombrin::runHandlerStep(logger, "OmbrinDynamicStatus groups", [&] {
                                     std::vector<StatusGroup> groups;
                                     parseStatusGroups(groups, message.getParams());
                                     if (DynamicStatusObserver* current = m_observer.current())
                                         current->groupsChanged(groups);
                                 });
                             }},
                            {getStatusMethodString(Notify),
                             [this](const Jaydev::DeviceMessage& message) {
                                 auto lock = m_observer.lock();
                                 Ombrin::runHandlerStep(logger, "OmbrinDynamicStatus items", [&] {
                                     std::vector<StatusItem> items;
                                     parseStatusItems(items, message.getParams());
                                     if (DynamicStatusObserver* current = m_observer.current())
                                         current->itemsChanged(items);
                                 });
                             }},
                            {getStatusMethodString(AlarmNotify), [this](const Jaydev::DeviceMessage& message) {
                                 auto lock = m_observer.lock();
                                 Ombrin::runHandlerStep(logger, "OmbrinDynamicStatus alarms", [&] {
                                     std::vector<StatusItem> items;
                                     parseStatusItems(items, message.getParams());
                                     if (DynamicStatusObserver* current = m_observer.current())
                                         current->alarms(items);
                                 });
                             }}});
    registerListeners();
}

void OmbrinDynamicStatus::onObserverDeregistered(Observer* observer) {
    m_observer.forget(observer);
}

void OmbrinDynamicStatus::sendWithParams(const std::string& method, const Json::Value& params) {
    Jaydev::DeviceMessage message;
    message.setParams(params);
    message.setMethod(method);
    m_interpreter->sendMsgAndCatchExceptions(message);
}

void OmbrinDynamicStatus::registerListeners() {
    LOG4CXX_DEBUG(logger, "OmbrinDynamicStatus::registerListeners()");
    Json::Value on(Json::arrayValue);
    on.append(true);
    sendWithParams(getStatusMethodString(AddGroupListener), on);
    std::unique_ptr<std::vector<StatusGroup*>> groups(getStatusGroups());
    for (StatusGroup*& group : *groups) {
        std::unique_ptr<StatusGroup> owned(group);
        group = nullptr;
        Json::Value params(Json::arrayValue);
        params.append(owned->group);
        params.append(true);
        sendWithParams(getStatusMethodString(AddListener), params);
    }
    sendWithParams(getStatusMethodString(AddAlarmListener), on);
}

void OmbrinDynamicStatus::updateObservers() {
    LOG4CXX_WARN(logger, "OmbrinDynamicStatus::updateObservers() : Should not reach this point.");
    registerListeners();
    for (StatusMethod method : {RemoveGroupListener, RemoveListener, RemoveAlarmListener}) {
        Jaydev::DeviceMessage message;
        message.setMethod(getStatusMethodString(method));
        m_interpreter->sendMsgAndCatchExceptions(message);
    }
}
