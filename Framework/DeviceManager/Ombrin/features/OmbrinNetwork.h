#pragma once

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/Observers.h"
#include <map>
#include <memory>
#include <string>

namespace Jaydev {
class DeviceMessage;
class JsonInterpreter;
}  // namespace Jaydev

/// The projector's wired network settings: address, net mask, gateway and DHCP, read one
/// exchange at a time, changed by "system:setNetworkAddress", and their notifications passed to
/// the current NetworkObserver. It keeps no network state.
///
/// Thread rule: any thread may call it; exchanges are serialised by the shared interpreter.
/// Handlers and setAddress call the observer under the observer lock.
class OmbrinNetwork : public NetworkInterface {
public:
    enum NetworkMethod : int { IpAddress = 0, NetMask = 1, Gateway = 2, Dhcp = 3, SetAddress = 4 };

    explicit OmbrinNetwork(Device* device);
    OmbrinNetwork(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinNetwork(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    /// Removes its notification handlers first, waiting for one in flight.
    ~OmbrinNetwork() override;

    void updateObservers() override;

    /// DHCP sends {"auto":true} only; a static address "ip" and "netmask", and "gateway" when it
    /// is not empty. True when the projector answered neither an error nor nothing; the
    /// observer hears the outcome, then the new address when the answer names one.
    bool setAddress(bool dhcp, std::string ip, std::string mask, std::string gateway) override;
    /// "" when the projector does not answer; a result that is not text raises the JSON
    /// reader's std::runtime_error.
    std::string getIpAddress() override;
    std::string getNetMask() override;
    std::string getGateway() override;
    /// True exactly when the projector answers 1 (or true).
    bool getDHCP() override;

    std::string getMethodString(NetworkMethod method) const;

protected:
    void registerObserver2(Observer* observer) override;
    void onObserverDeregistered(Observer* observer) override;
    void registerListeners();
    void initializeMethodMap();

private:
    std::string getText(NetworkMethod method);
    void onNotification(NetworkMethod method, Jaydev::DeviceMessage message);

    Ombrin::ObserverSlot<NetworkObserver> m_observer;
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    const bool m_constructionFlag = false;
    std::map<NetworkMethod, std::string> m_methods;
    Ombrin::HandlerSet m_handlers;
};
