/*
 * Builds the positional parameter arrays that the adapters send with their requests. An adapter
 * chains calls on a temporary JsonParams, which converts each argument at once through the shared
 * registry, and then takes the finished array. The free functions fix the argument order for
 * requests that several operations share.
 */
#include "DeviceManager/Jaydev/JsonAdapter.h"

#include "DeviceHub/Device.h"

namespace Jaydev {

// A default Json::Value is null, so the array type is given here; otherwise a call without
// arguments would carry null instead of [].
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
    // Four layers share one key, so position alone tells them apart; a null layer still takes its
    // slot.
    return JsonParams()
        .addInt(location)
        .add("MeshProxy", mesh)
        .add("BlendProxy", mask)
        .add("BlendProxy", screenMask)
        .add("BlendProxy", blend)
        .add("BlendProxy", uniformity)
        .value();
}

Json::Value boxParams(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green, int blue) {
    return JsonParams()
        .add("std::vector<Point2I>", &centres)
        .addInt(width)
        .addInt(height)
        .addInt(red)
        .addInt(green)
        .addInt(blue)
        .value();
}

Json::Value lineParams(int x1, int y1, int x2, int y2, int red, int green, int blue) {
    return JsonParams().addInt(x1).addInt(y1).addInt(x2).addInt(y2).addInt(red).addInt(green).addInt(blue).value();
}

Communicator* communicatorOf(Device* device) {
    return device ? device->getCommunicator() : nullptr;
}

}  // namespace Jaydev
