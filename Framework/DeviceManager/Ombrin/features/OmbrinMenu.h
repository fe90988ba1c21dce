#pragma once

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/Observers.h"
#include "Devices/Values.h"
#include <json/json.h>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

/// The projector's item types by name (any letter case) or number; whatever neither table
/// lists is 0.
class MapMenuItemType {
public:
    static int mapToInt(const std::string& name);
    static int mapToInt(const std::wstring& name);
    static int mapToInt(int number);

private:
    static std::map<std::string, int> initMap();
    static std::map<int, int> initIntMap();
    static const std::map<std::string, int> menuItemMap;
    static const std::map<int, int> menuItemIntMap;
};

/// The projector's own menu tree as data: one menu at a time by its code, its items' change
/// notifications passed to the current MenuObserver, item values set, and the removals of the
/// previous menu's item listeners queued (without limit, in order) until
/// deregisterNotifications sends them.
///
/// Thread rule: any thread may call it, one at a time for getMenu and observer registration
/// (they replace the current menu and its handlers); deregisterNotifications and the handlers
/// may run on other threads meanwhile. The queue lock guards the queue and the handle list and
/// is taken before the interpreter's callback lock; handlers call the observer under the
/// observer lock.
class OmbrinMenu : public MenuInterface {
public:
    explicit OmbrinMenu(Device* device);
    OmbrinMenu(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinMenu(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    /// Removes the item handlers, waiting for one in flight; queued removals are dropped unsent.
    ~OmbrinMenu() override;

    /// Asks "getMenu" [code, true]; an item that cannot be read raises HalvaneParseException.
    Menu getMenu(const std::string& code) override;
    void set(const std::string& code, int value) override;
    void set(const std::string& code, const std::wstring& value) override;
    /// Sends the queued "removeListener" messages as one batch, in queue order.
    void deregisterNotifications() override;

    static Menu convertMsgToMenu(const Jaydev::DeviceMessage& reply);
    /// Raises HalvaneParseException "Erorr Parsing the property item." for an unreadable item.
    static MenuItem convertParamToMenuItem(const Json::Value& param);
    static void addProperty(const Json::Value& object, MenuItem& item, MenuItemProp prop, const std::string& key,
                            bool required);
    static void addTypeProperty(const Json::Value& object, MenuItem& item, bool required);
    static std::map<MenuItemProp, bool> getTypeRequired(int type);

protected:
    void registerObserver2(Observer* observer) override;
    void onObserverDeregistered(Observer* observer) override;
    Menu requestMenu(const std::string& code);
    void registerCallbacks(const Menu& menu);
    void deregisterCallbacks();
    void callback(Jaydev::DeviceMessage message);

private:
    struct Installed {
        Jaydev::JsonInterpreter::CallbackHandle handle;
        std::string code;
    };

    Ombrin::ObserverSlot<MenuObserver> m_observer;
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    const bool m_constructionFlag = false;
    bool m_observerSeen = false;
    Menu m_menu;
    std::mutex m_queueMutex;         // guards the two members below
    std::list<Installed> m_handles;  // newest first
    std::deque<Jaydev::DeviceMessage> m_queue;
};
