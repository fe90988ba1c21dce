#include "DeviceManager/Ombrin/features/OmbrinMenu.h"

#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinMenu");

const char* const kSourceFile = "Framework/DeviceManager/Ombrin/OmbrinMenu";

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isInteger(const Json::Value& value) {
    return value.type() == Json::intValue || value.type() == Json::uintValue;
}

// The member as the JSON library writes it to a stream, ending in a line break.
std::string jsonForm(const Json::Value& object, const char* member) {
    std::ostringstream out;
    out << (object.isObject() ? object[member] : Json::Value());
    std::string text = out.str();
    if (text.empty() || text.back() != '\n')
        text.push_back('\n');
    return text;
}
}  // namespace

// ---- item types -----------------------------------------------------------------------------

const std::map<std::string, int> MapMenuItemType::menuItemMap = MapMenuItemType::initMap();
const std::map<int, int> MapMenuItemType::menuItemIntMap = MapMenuItemType::initIntMap();

std::map<std::string, int> MapMenuItemType::initMap() {
    const std::pair<const char*, int> names[] = {
        {"Default", 0},  {"false", 0},    {"true", 1},     {"Boolean", 100},   {"Number", 200},
        {"Slider", 201}, {"Text", 300},   {"String", 300}, {"Checkbox", 300},  {"StaticText", 301},
        {"Email", 303},  {"Date", 304},   {"Time", 305},   {"IPAddress", 306}, {"PullDownList", 400},
        {"List", 400},   {"Action", 500}, {"SubMenu", 600}};
    std::map<std::string, int> map;
    for (const auto& name : names)
        map[lowerCase(name.first)] = name.second;
    return map;
}

std::map<int, int> MapMenuItemType::initIntMap() {
    std::map<int, int> map;
    for (int number : {100, 200, 201, 300, 301, 302, 303, 304, 305, 306, 400, 401, 500, 600, 700})
        map[number] = number;
    return map;
}

int MapMenuItemType::mapToInt(const std::string& name) {
    const auto found = menuItemMap.find(lowerCase(name));
    return found == menuItemMap.end() ? 0 : found->second;
}

int MapMenuItemType::mapToInt(const std::wstring& name) {
    return mapToInt(Common::wideToUtf8(name));
}

int MapMenuItemType::mapToInt(int number) {
    const auto found = menuItemIntMap.find(number);
    return found == menuItemIntMap.end() ? 0 : found->second;
}

// ---- construction ---------------------------------------------------------------------------

OmbrinMenu::OmbrinMenu(Device* device) : OmbrinMenu(device, Ombrin::makeInterpreterFor(device)) {}

OmbrinMenu::OmbrinMenu(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : MenuInterface(device), m_interpreter(std::move(interpreter)) {
    LOG4CXX_TRACE(logger, "OmbrinMenu::OmbrinMenu");
}

OmbrinMenu::OmbrinMenu(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : MenuInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag) {
    LOG4CXX_TRACE(logger, "OmbrinMenu::OmbrinMenu");
}

OmbrinMenu::~OmbrinMenu() {
    LOG4CXX_TRACE(logger, "OmbrinMenu::~OmbrinMenu.");
    std::lock_guard<std::mutex> lock(m_queueMutex);
    for (const Installed& installed : m_handles)
        m_interpreter->removeCallback(installed.handle);
    m_handles.clear();
    m_queue.clear();
}

// ---- conversion -----------------------------------------------------------------------------

void OmbrinMenu::addProperty(const Json::Value& object, MenuItem& item, MenuItemProp prop, const std::string& key,
                             bool required) {
    if (object.isObject() && object.isMember(key)) {
        if (item.props.count(prop))
            return;
        const Json::Value& value = object[key];
        if (value.isString())
            item.props[prop] = Common::utf8ToWide(value.asString());
        else if (value.type() == Json::intValue)
            item.props[prop] = std::to_wstring(value.asInt64());
        else if (value.type() == Json::uintValue)
            item.props[prop] = std::to_wstring(value.asUInt64());
        else if (value.isBool())
            item.props[prop] = value.asBool() ? L"1" : L"0";
        else
            LOG4CXX_WARN(logger, "OmbrinMenu::addProperty Unknown Type");
    } else if (required) {
        LOG4CXX_WARN(logger, "Required property item missing:" << jsonForm(object, "label") << ", key='" << key << "'");
    }
}

void OmbrinMenu::addTypeProperty(const Json::Value& object, MenuItem& item, bool required) {
    if (object.isObject() && object.isMember("type")) {
        if (item.props.count(MenuItemProp1))
            return;
        const Json::Value& type = object["type"];
        int number = 0;
        if (type.isString())
            number = MapMenuItemType::mapToInt(type.asString());
        else if (isInteger(type) && type.isInt())
            number = MapMenuItemType::mapToInt(type.asInt());
        else if (!isInteger(type))
            LOG4CXX_WARN(logger, "OmbrinMenu::addTypeProperty() : failed to convert type");
        item.props[MenuItemProp1] = std::to_wstring(number);
    } else if (required) {
        LOG4CXX_WARN(logger, "Required property type missing:'" << jsonForm(object, "label") << "'");
    }
}

std::map<MenuItemProp, bool> OmbrinMenu::getTypeRequired(int type) {
    std::map<MenuItemProp, bool> required = {{MenuItemProp0, true},  {MenuItemProp1, true},  {MenuItemProp2, false},
                                             {MenuItemProp3, false}, {MenuItemProp4, false}, {MenuItemProp5, false},
                                             {MenuItemProp6, false}, {MenuItemProp7, false}, {MenuItemProp8, false}};
    if (type != 302 && type != 600) {
        required[MenuItemProp2] = true;
        required[MenuItemProp3] = true;
    }
    return required;
}

MenuItem OmbrinMenu::convertParamToMenuItem(const Json::Value& param) {
    try {
        MenuItem item;
        addTypeProperty(param, item, true);
        addProperty(param, item, MenuItemProp0, "label", true);
        std::map<MenuItemProp, bool> required = getTypeRequired(item.getInt(MenuItemProp1));
        const std::string code =
            param.isMember("code") ? Common::JsonCompat::asStringOrRuntimeError(param["code"]) : std::string();
        item.code = Common::utf8ToWide(code);
        LOG4CXX_TRACE(logger, "OmbrinMenu::ConvertParamToMenuItem new '" << code << "' ");
        addProperty(param, item, MenuItemProp6, "help", required[MenuItemProp6]);
        addProperty(param, item, MenuItemProp7, "confirm", required[MenuItemProp7]);
        addProperty(param, item, MenuItemProp2, "value", required[MenuItemProp2]);
        addProperty(param, item, MenuItemProp3, "enabled", required[MenuItemProp3]);
        addProperty(param, item, MenuItemProp4, "min", false);
        addProperty(param, item, MenuItemProp5, "max", false);
        addProperty(param, item, MenuItemProp8, "default", false);
        if (param.isMember("list")) {
            LOG4CXX_TRACE(logger, "OmbrinMenu::ConvertParamToMenuItem list creation.");
            const Json::Value& list = param["list"];
            if (!list.isArray())
                throw std::runtime_error("list is not an array");
            for (const Json::Value& entry : list) {
                if (!entry.isArray())
                    throw std::runtime_error("list entry is not an array");
                item.options.emplace_back(Ombrin::readInt(entry[0u]), Ombrin::readText(entry[1u]));
            }
        }
        return item;
    } catch (...) {
        throw HalvaneParseException(kSourceFile, 201, L"Erorr Parsing the property item.");
    }
}

Menu OmbrinMenu::convertMsgToMenu(const Jaydev::DeviceMessage& reply) {
    Menu menu;
    const Json::Value result = Ombrin::resultOf(reply);
    if (!result.isObject())
        return menu;
    std::string code, title, help;
    try {
        code = result.isMember("code") ? Common::JsonCompat::asStringOrRuntimeError(result["code"]) : std::string();
        title = result.isMember("label") ? Common::JsonCompat::asStringOrRuntimeError(result["label"]) : std::string();
        help = result.isMember("help") ? Common::JsonCompat::asStringOrRuntimeError(result["help"]) : std::string();
    } catch (const std::exception&) {
        LOG4CXX_WARN(logger, "Failed to retrieve required fields for menu ");
        LOG4CXX_WARN(logger, "Failed Code: " << code);
        LOG4CXX_WARN(logger, "Failed Title: " << title);
        LOG4CXX_WARN(logger, "Failed Help: " << help);
        LOG4CXX_WARN(logger, "Failed to retrieve required fields for menu ");
    }
    menu.code = Common::utf8ToWide(code);
    menu.title = Common::utf8ToWide(title);
    menu.help = Common::utf8ToWide(help);
    if (result.isMember("items") && result["items"].isArray()) {
        for (const Json::Value& element : result["items"]) {
            MenuItem item = convertParamToMenuItem(element);
            if (item.getInt(MenuItemProp1) != 302)
                menu.items.push_back(std::move(item));
        }
    }
    return menu;
}

// ---- menus and their handlers ---------------------------------------------------------------

Menu OmbrinMenu::requestMenu(const std::string& code) {
    Json::Value params(Json::arrayValue);
    params.append(code);
    params.append(true);
    return convertMsgToMenu(m_interpreter->sendMethodMsg("getMenu", params));
}

Menu OmbrinMenu::getMenu(const std::string& code) {
    LOG4CXX_DEBUG(logger, "OmbrinMenu::getMenu");
    const Menu menu = requestMenu(code);
    deregisterCallbacks();
    registerCallbacks(menu);
    return menu;
}

void OmbrinMenu::registerCallbacks(const Menu& menu) {
    m_menu = menu;
    if (m_menu.title.empty()) {
        m_menu = requestMenu(std::string());
        if (m_menu.title.empty())
            return;
        auto lock = m_observer.lock();
        Ombrin::runHandlerStep(logger, "OmbrinMenu menu", [&] {
            if (MenuObserver* observer = m_observer.current())
                observer->menuChanged(m_menu);
        });
    }
    std::lock_guard<std::mutex> lock(m_queueMutex);
    for (const MenuItem& item : m_menu.items) {
        const std::string code = Common::wideToUtf8(item.code);
        const auto handle =
            m_interpreter->addCallback(code, [this](const Jaydev::DeviceMessage& message) { callback(message); });
        m_handles.push_front(Installed{handle, code});
    }
}

void OmbrinMenu::deregisterCallbacks() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    for (const Installed& installed : m_handles) {
        Jaydev::DeviceMessage removal;
        removal.setMethod("removeListener");
        Json::Value params(Json::arrayValue);
        params.append(installed.code);
        removal.setParams(params);
        removal.setCode(installed.code);
        m_queue.push_back(removal);
        m_interpreter->removeCallback(installed.handle);
    }
    m_handles.clear();
}

void OmbrinMenu::deregisterNotifications() {
    std::deque<Jaydev::DeviceMessage> taken;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        taken.swap(m_queue);
    }
    if (taken.empty())
        return;
    std::list<Jaydev::DeviceMessage*> batch;
    for (Jaydev::DeviceMessage& message : taken)
        batch.push_back(&message);
    m_interpreter->sendBatchMessage(batch);
}

void OmbrinMenu::callback(Jaydev::DeviceMessage message) {
    auto lock = m_observer.lock();
    Ombrin::runHandlerStep(logger, "OmbrinMenu item", [&] {
        const MenuItem item = convertParamToMenuItem(message.getParams());
        if (MenuObserver* observer = m_observer.current())
            observer->menuItemChanged(item);
    });
}

void OmbrinMenu::set(const std::string& code, int value) {
    m_interpreter->setValue(code, Json::Value(value));
}

void OmbrinMenu::set(const std::string& code, const std::wstring& value) {
    m_interpreter->setValue(code, Json::Value(Common::wideToUtf8(value)));
}

void OmbrinMenu::registerObserver2(Observer* observer) {
    auto* menu = dynamic_cast<MenuObserver*>(observer);
    if (!menu)
        return;
    m_observer.set(menu);
    MenuInterface::registerObserver2(observer);
    if (!m_observerSeen) {
        m_observerSeen = true;
        return;
    }
    deregisterCallbacks();
    registerCallbacks(Menu(m_menu));
}

void OmbrinMenu::onObserverDeregistered(Observer* observer) {
    m_observer.forget(observer);
}
