#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/MarshalJson.h"
#include "Common/Point.h"

#include <json/json.h>

#include <string>
#include <vector>

class BlendProxy;
class Communicator;
class Device;
class MeshProxy;

namespace Jaydev {

/// How long every adapter call waits for its reply.
constexpr unsigned kAdapterTimeoutMs = 10000;

/// The parameter array of one adapter request: each argument converted, in order, by the
/// registry converter of its key with no options. With no argument it is an empty array.
/// A key without a converter raises std::bad_function_call before anything is sent.
class JAYDEV_EXPORT JsonParams {
public:
    JsonParams();
    /// Appends the JSON form of the value `value` points to (a proxy pointer is passed as it
    /// is: null becomes JSON null).
    JsonParams& add(const std::string& key, const void* value);
    JsonParams& addInt(int value);
    JsonParams& addUnsigned(unsigned value);
    const Json::Value& value() const { return m_params; }

private:
    Json::Value m_params;
};

/// The parameters of the blending and masking saves and previews: the location, the mesh and the
/// mask, screen-mask, blend and uniformity layers, each null where not sent.
JAYDEV_EXPORT Json::Value geometryParams(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                         BlendProxy* blend, BlendProxy* uniformity);

/// The parameters of a box-pattern request (both test-pattern interfaces draw boxes and lines
/// alike): the centres, the box size and the colour.
JAYDEV_EXPORT Json::Value boxParams(const std::vector<Point<int, 2>>& centres, int width, int height, int red,
                                    int green, int blue);

/// The parameters of a line-pattern request: both ends and the colour.
JAYDEV_EXPORT Json::Value lineParams(int x1, int y1, int x2, int y2, int red, int green, int blue);

/// The communicator of `device` at this moment (null for no device).
JAYDEV_EXPORT Communicator* communicatorOf(Device* device);

}  // namespace Jaydev
