#include "DeviceManager/Kelvra/device/KelvraSettings.h"

#include "Common/IniFile.h"
#include "Common/Utf.h"
#include "System/KnownFolders.h"
#include <log4cxx/logger.h>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>

namespace Halvane::KelvraDevice {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.KelvraDevice");

}  // namespace

std::string kelvraSettingsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const std::string home = Common::wideToUtf8(Halvane::KnownFolders::home());
        if (home.empty())
            return {};
        folder = home + "/.config";
    }
    return folder + "/Halvane/KelvraDevice.ini";
}

std::vector<std::pair<std::string, std::string>> readKelvraSettings(std::string_view section, std::string_view what) {
    const std::string file = kelvraSettingsFile();
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0)
        return {};
    if (Common::isReadableByOthers(file)) {
        LOG4CXX_ERROR(logger, std::string(what) << " refused: group or others can read " << file);
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    return Common::iniSectionEntries(in, section);
}

std::optional<std::string> firstEntry(const std::vector<std::pair<std::string, std::string>>& entries,
                                      std::string_view key) {
    for (const auto& [name, value] : entries)
        if (name == key)
            return value;
    return std::nullopt;
}

}  // namespace Halvane::KelvraDevice
