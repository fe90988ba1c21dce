/*
 * Obtains a device type from a shared library in steps: open it, look up the C entry, call it,
 * then pin the library. A failing step logs a warning with the path and returns null, so callers
 * see one result for every cause. mediaServerDeviceType runs this for the default path and keeps
 * the answer.
 */
#include "PlyraMain/shell/MediaServerDeviceType.h"

#include "DeviceHub/DeviceManager.h"
#include "DeviceHub/DeviceType.h"
#include "System/DynamicLibrary.h"

#include <log4cxx/logger.h>

#include <filesystem>

namespace {

const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.MediaServerDeviceType");

// The call the media-server plug-in exports with C linkage, as it declares it.
extern "C" {
// The lookup goes by name alone, so a mismatch between this signature and the plug-in's would go
// unnoticed until the call.
typedef const DeviceType* (*DeviceTypeCall)();
}

}  // namespace

std::string mediaServerLibraryPath() {
    return (std::filesystem::path(DeviceManager::devicePluginFolder()) / "libTessaly.so").string();
}

const DeviceType* loadMediaServerDeviceType(const std::string& path) {
    Halvane::DynamicLibrary library;
    if (!library.open(path)) {
        LOG4CXX_WARN(logger, "The media-server plug-in " << path << " cannot be loaded: " << library.errorText());
        return nullptr;
    }
    const auto call = library.function<DeviceTypeCall>("hvl_tessaly_device_type");
    if (!call) {
        LOG4CXX_WARN(logger, "The library " << path << " lacks the media-server device type: " << library.errorText());
        return nullptr;
    }
    const DeviceType* type = call();
    if (!type) {
        LOG4CXX_WARN(logger, "The media-server plug-in " << path << " answers no device type");
        return nullptr;
    }
    // The type and the devices it builds live as long as the process.
    library.keepLoaded();
    return type;
}

const DeviceType* mediaServerDeviceType() {
    // Initialisation runs once even with concurrent first callers. A null result is kept too, so a
    // failed load is not retried while the process lives.
    static const DeviceType* const type = loadMediaServerDeviceType(mediaServerLibraryPath());
    return type;
}
