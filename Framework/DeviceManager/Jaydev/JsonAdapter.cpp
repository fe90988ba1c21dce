#include "DeviceManager/Jaydev/JsonAdapter.h"

#include "DeviceHub/Device.h"

namespace Jaydev {

JsonParams::JsonParams() : m_params(Json::arrayValue) {}

JsonParams& JsonParams::add(const std::string& key, const void* value) {
    m_params.append(MarshalJson::instance().toJson(key, value, JTypeOptions()));
    return *this;
}

JsonParams& JsonParams::addInt(int value) {
    return add("int", &value);
}

JsonParams& JsonParams::addUnsigned(unsigned value) {
    return add("unsigned int", &value);
}

Communicator* communicatorOf(Device* device) {
    return device ? device->getCommunicator() : nullptr;
}

}  // namespace Jaydev
