#include "DeviceManager/Ombrin/device/DaventaProductTables.h"

#include "DeviceManager/Ombrin/device/SettingsFile.h"
#include "DeviceManager/Ombrin/geometry/MeshSigning.h"
#include "Common/Version.h"
#include <log4cxx/logger.h>
#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace Halvane::DeviceFramework2 {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Velkor.ProductTables");

constexpr char kFirmwareSection[] = "FirmwareMinimum";
constexpr char kSubfamilySection[] = "Subfamily";

std::mutex tablesMutex;  // guards installed
std::shared_ptr<const DaventaProductTables> installed;

}  // namespace

DaventaProductTables DaventaProductTables::read(std::istream& in) {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DaventaProductTables tables;
    std::istringstream firmware(text);
    for (const auto& [model, version] : iniSectionEntries(firmware, kFirmwareSection)) {
        try {
            // Letters are no part of a version: a text without a digit is none at all.
            if (std::none_of(version.begin(), version.end(), [](unsigned char c) { return std::isdigit(c); }))
                throw std::invalid_argument(version);
            tables.firmwareMinimum.insert_or_assign(model, Halvane::Version(version).toString());
        } catch (const std::logic_error&) {
            LOG4CXX_WARN(logger, "[" << kFirmwareSection << "] " << model << ": \"" << version
                                     << "\" is no firmware version; the entry is skipped");
        }
    }
    std::istringstream subfamilies(text);
    for (const auto& [model, subfamily] : iniSectionEntries(subfamilies, kSubfamilySection)) {
        if (subfamily.empty()) {
            LOG4CXX_WARN(logger,
                         "[" << kSubfamilySection << "] " << model << " names no subfamily; the entry is skipped");
            continue;
        }
        tables.subfamilies.insert_or_assign(model, subfamily);
    }
    return tables;
}

DaventaProductTables DaventaProductTables::readFile(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        LOG4CXX_DEBUG(logger, "No OEM projector tables: " << path << " cannot be read");
        return {};
    }
    if (isReadableByOthers(path)) {
        LOG4CXX_ERROR(logger, "OEM projector tables refused: group or others can read " << path);
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LOG4CXX_ERROR(logger, "OEM projector tables: " << path << " cannot be opened");
        return {};
    }
    return read(in);
}

std::shared_ptr<const DaventaProductTables> DaventaProductTables::current() {
    std::lock_guard<std::mutex> lock(tablesMutex);
    if (!installed)
        installed = std::make_shared<const DaventaProductTables>(readFile(meshSigningSettingsFile()));
    return installed;
}

std::shared_ptr<const DaventaProductTables> DaventaProductTables::install(
    std::shared_ptr<const DaventaProductTables> tables) {
    std::lock_guard<std::mutex> lock(tablesMutex);
    std::shared_ptr<const DaventaProductTables> previous = std::move(installed);
    installed = std::move(tables);
    return previous;
}

}  // namespace Halvane::DeviceFramework2
