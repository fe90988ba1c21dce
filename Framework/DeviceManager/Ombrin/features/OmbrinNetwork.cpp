#include "DeviceManager/Ombrin/features/OmbrinNetwork.h"

#include "Common/JsonCompat.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <vector>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinNetwork");

std::string textOf(const Json::Value& value) {
    return Common::JsonCompat::asStringOrRuntimeError(value);
}
}  // namespace

OmbrinNetwork::OmbrinNetwork(Device* device) : OmbrinNetwork(device, Ombrin::makeInterpreterFor(device)) {}

OmbrinNetwork::OmbrinNetwork(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : NetworkInterface(device), m_interpreter(std::move(interpreter)), m_handlers(m_interpreter) {
    initializeMethodMap();
}

OmbrinNetwork::OmbrinNetwork(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : NetworkInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag),
      m_handlers(m_interpreter) {
    initializeMethodMap();
}

OmbrinNetwork::~OmbrinNetwork() {
    LOG4CXX_DEBUG(logger, "OmbrinNetwork::~OmbrinNetwork()");
    m_handlers.removeAll();
}

void OmbrinNetwork::initializeMethodMap() {
    if (!m_methods.empty())
        return;
    m_methods = {{IpAddress, "NET+ETH0"},
                 {NetMask, "NET+SUB0"},
                 {Gateway, "NET+GATE"},
                 {Dhcp, "NET+DHCP"},
                 {SetAddress, "system:setNetworkAddress"}};
}

std::string OmbrinNetwork::getMethodString(NetworkMethod method) const {
    return Ombrin::lookupCode(m_methods, method);
}

std::string OmbrinNetwork::getText(NetworkMethod method) {
    return textOf(Ombrin::getResult(*m_interpreter, getMethodString(method)));
}

std::string OmbrinNetwork::getIpAddress() {
    return getText(IpAddress);
}

std::string OmbrinNetwork::getNetMask() {
    return getText(NetMask);
}

std::string OmbrinNetwork::getGateway() {
    return getText(Gateway);
}

bool OmbrinNetwork::getDHCP() {
    return Ombrin::readInt(Ombrin::getResult(*m_interpreter, getMethodString(Dhcp))) == 1;
}

bool OmbrinNetwork::setAddress(bool dhcp, std::string ip, std::string mask, std::string gateway) {
    Json::Value params(Json::objectValue);
    if (dhcp) {
        params["auto"] = true;
    } else {
        params["ip"] = ip;
        params["netmask"] = mask;
        if (!gateway.empty())
            params["gateway"] = gateway;
    }
    const Jaydev::DeviceMessage reply = m_interpreter->sendMethodMsg(getMethodString(SetAddress), params);
    const Json::Value result = Ombrin::resultOf(reply);
    const bool success = !reply.isResultNullOrError() && !result.isNull();
    auto lock = m_observer.lock();
    Ombrin::runHandlerStep(logger, "OmbrinNetwork address change", [&] {
        if (NetworkObserver* observer = m_observer.current())
            observer->addressChangeDone(success);
        if (success && result.isObject() && result.isMember("ip")) {
            const std::string address = textOf(result["ip"]);
            if (NetworkObserver* observer = m_observer.current())
                observer->ipAddressChanged(address);
        }
    });
    return success;
}

void OmbrinNetwork::registerObserver2(Observer* observer) {
    auto* network = dynamic_cast<NetworkObserver*>(observer);
    if (!network)
        return;
    m_observer.set(network);
    NetworkInterface::registerObserver2(observer);
    std::vector<std::pair<std::string, Ombrin::HandlerSet::Handler>> handlers;
    for (NetworkMethod method : {IpAddress, NetMask, Gateway, Dhcp})
        handlers.emplace_back(getMethodString(method),
                              [this, method](const Jaydev::DeviceMessage& m) { onNotification(method, m); });
    m_handlers.installOnce(handlers);
    registerListeners();
}

void OmbrinNetwork::onObserverDeregistered(Observer* observer) {
    m_observer.forget(observer);
}

void OmbrinNetwork::registerListeners() {
    LOG4CXX_DEBUG(logger, "OmbrinNetwork::registerListeners()");
    Ombrin::sendListenerMessages(*m_interpreter, {"NET+DHCP", "NET+ETH0", "NET+SUB0", "NET+GATE"}, "addListener");
}

void OmbrinNetwork::updateObservers() {
    LOG4CXX_WARN(logger, "OmbrinNetwork::updateObservers() : Should not reach this point.");
    registerListeners();
    Ombrin::sendListenerMessages(*m_interpreter, {"NET+ETH0", "NET+SUB0", "NET+GATE", "NET+DHCP"}, "removeListener");
}

void OmbrinNetwork::onNotification(NetworkMethod method, Jaydev::DeviceMessage message) {
    auto lock = m_observer.lock();
    Ombrin::runHandlerStep(logger, "OmbrinNetwork value", [&] {
        if (!message.getValue().isObject())
            return;
        const Json::Value value = message.paramExists("value") ? message["value"] : Json::Value();
        NetworkObserver* observer = m_observer.current();
        if (!observer)
            return;
        switch (method) {
        case IpAddress: observer->ipAddressChanged(textOf(value)); break;
        case NetMask: observer->netMaskChanged(textOf(value)); break;
        case Gateway: observer->gatewayChanged(textOf(value)); break;
        default: observer->dhcpChanged(Ombrin::readInt(value) == 1); break;
        }
    });
}
