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

Json::Value geometryParams(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                           BlendProxy* uniformity) {
    return JsonParams()
        .addInt(location)
        .add("MeshProxy", mesh)
        .add("BlendProxy", mask)
        .add("BlendProxy", screenMask)
        .add("BlendProxy", blend)
        .add("BlendProxy", uniformity)
        .value();
}

Communicator* communicatorOf(Device* device) {
    return device ? device->getCommunicator() : nullptr;
}

}  // namespace Jaydev
