#pragma once

#include "Common/JsonCompat.h"
#include "DeviceHub/Device.h"
#include "Testing/FakeDeviceType.h"
#include "Testing/ScriptedCommunicator.h"

#include <json/json.h>

#include <map>
#include <string>

namespace JaydevTest {

/// A device over a link it does not own, for adapters that are made only for a device.
class LinkDevice : public Device {
public:
    explicit LinkDevice(Communicator* link) : m_link(link) {}
    const DeviceType& getType() const override { return PlatformTesting::FakeDeviceType::named(L"FakeDevice"); }
    Communicator* getCommunicator() const override { return m_link; }

private:
    Communicator* m_link;  // borrowed
};

/// Answers each request by its method: {"id", "result": results[method]}; a method without an
/// entry gets an error reply.
inline void answerByMethod(ScriptedCommunicator& communicator, std::map<std::string, std::string> results) {
    communicator.setResponder([results](const std::string& request) {
        Json::Value value;
        Common::JsonCompat::parse(request.substr(0, request.find('\n')), value, nullptr);
        const std::string id = std::to_string(value["id"].asInt64());
        const auto found = results.find(value["method"].asString());
        if (found == results.end())
            return R"({"id":)" + id + R"(,"error":{"code":-32601,"message":"no such method"}})" + std::string(1, '\0');
        return R"({"id":)" + id + R"(,"result":)" + found->second + "}" + std::string(1, '\0');
    });
}

}  // namespace JaydevTest
