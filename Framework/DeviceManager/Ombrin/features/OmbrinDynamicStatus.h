#pragma once

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/Observers.h"
#include <json/json.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Jaydev {
class DeviceMessage;
class JsonInterpreter;
}  // namespace Jaydev

/// The projector's status tree: groups of numbered items, read on demand through the
/// "status:" methods; group, item and alarm notifications reach the current
/// DynamicStatusObserver. Everything a read returns is new and belongs to the caller.
///
/// Thread rule: any thread may call it; each read is one exchange (a tree one per group more),
/// serialised by the shared interpreter. The handlers run on the thread that read the
/// notification and hold the observer lock while they call the observer.
class OmbrinDynamicStatus : public DynamicStatusInterface {
public:
    enum StatusMethod : int {
        GetGroups = 0,
        AddGroupListener = 1,
        RemoveGroupListener = 2,
        GroupNotify = 3,
        GetItems = 4,
        GetItem = 5,
        Notify = 6,
        AddListener = 7,
        RemoveListener = 8,
        AddAlarmListener = 9,
        RemoveAlarmListener = 10,
        AlarmNotify = 11
    };

    explicit OmbrinDynamicStatus(Device* device);
    OmbrinDynamicStatus(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinDynamicStatus(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    /// Removes its notification handlers first, waiting for one in flight.
    ~OmbrinDynamicStatus() override;

    void updateObservers() override;

    /// Empty after a failed exchange.
    std::vector<StatusGroup*>* getStatusGroups() override;
    /// Empty after a failed exchange.
    std::vector<StatusItem*>* getStatusItems(const std::string& group) override;
    /// Null after a failed exchange or for an empty answer.
    StatusItem* getStatusItem(const std::string& group, int index) override;
    /// One groups exchange, then one items exchange per group.
    StatusSystem* getStatusSystem() override;

    /// The method name, or "" for a value not in the table.
    std::string getStatusMethodString(StatusMethod method) const;

protected:
    void registerObserver2(Observer* observer) override;
    void onObserverDeregistered(Observer* observer) override;
    void initializeStatusMethodMap();
    /// The group listener, one item listener per group the projector has now, the alarm listener.
    void registerListeners();

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    const bool m_constructionFlag = false;

private:
    /// Append one record per element of the array `value` (nothing for null). A member of the
    /// wrong type raises the JSON library's conversion error.
    static void parseStatusGroups(std::vector<StatusGroup>& groups, const Json::Value& value);
    static void parseStatusItems(std::vector<StatusItem>& items, const Json::Value& value);
    void sendWithParams(const std::string& method, const Json::Value& params);

    std::map<StatusMethod, std::string> m_methods;
    Ombrin::ObserverSlot<DynamicStatusObserver> m_observer;
    Ombrin::HandlerSet m_handlers;
};
