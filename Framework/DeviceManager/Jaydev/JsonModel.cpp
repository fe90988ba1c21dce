#include "DeviceManager/Jaydev/JsonModel.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"

#include <log4cxx/logger.h>

namespace {

// The adapter's logger; its operations log nothing of their own.
[[maybe_unused]] log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonModel"));

const std::string kPrefix = "ModelInterface::";

}  // namespace

namespace Jaydev {

JsonModel::JsonModel(Device* device)
    : ModelInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {}

JsonModel::~JsonModel() = default;

bool JsonModel::updatePositionOrientation(Point<double, 3> position, Point<double, 3> orientation) {
    const JsonParams params = JsonParams().add("Point3D", &position).add("Point3D", &orientation);
    return m_connection->callInternal<bool>(kPrefix + "updatePositionOrientation", params.value(), kAdapterTimeoutMs);
}

bool JsonModel::updatePerspectivePositionOrientation(std::vector<float> perspective, Point<double, 3> position,
                                                     Point<double, 3> orientation) {
    const JsonParams params =
        JsonParams().add("std::vector<float>", &perspective).add("Point3D", &position).add("Point3D", &orientation);
    return m_connection->callInternal<bool>(kPrefix + "updatePerspectivePositionOrientation", params.value(),
                                            kAdapterTimeoutMs);
}

void JsonModel::registerStatusInterfaceTypes() {}

}  // namespace Jaydev
