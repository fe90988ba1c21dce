#include "DeviceManager/Kelvra/device/ServiceAccount.h"

#include "Common/Utf.h"
#include "System/KnownFolders.h"
#include <log4cxx/logger.h>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>

namespace Halvane::KelvraDevice {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.KelvraDevice");

constexpr std::string_view kSection = "ServiceAccount";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The entries of [ServiceAccount]; the first of each name counts.
std::map<std::string, std::string> readSection(std::istream& in) {
    std::map<std::string, std::string> entries;
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view view(line);
        if (first && view.substr(0, 3) == "\xEF\xBB\xBF")
            view.remove_prefix(3);
        first = false;
        view = trimmed(view);
        if (view.empty() || view.front() == ';' || view.front() == '#')
            continue;
        if (view.front() == '[') {
            inSection = view.size() >= 2 && view.back() == ']' && trimmed(view.substr(1, view.size() - 2)) == kSection;
            continue;
        }
        const auto equals = view.find('=');
        if (inSection && equals != std::string_view::npos)
            entries.emplace(std::string(trimmed(view.substr(0, equals))),
                            std::string(trimmed(view.substr(equals + 1))));
    }
    return entries;
}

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

ServiceAccount readServiceAccount() {
    ServiceAccount account{kDefaultServiceUser, std::string()};
    const std::string file = kelvraSettingsFile();
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0)
        return account;
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        LOG4CXX_ERROR(logger, "Service account refused: group or others can read " << file);
        return account;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return account;
    const std::map<std::string, std::string> entries = readSection(in);
    const auto user = entries.find("user");
    if (user != entries.end() && !user->second.empty())
        account.user = user->second;
    const auto password = entries.find("password");
    if (password != entries.end())
        account.password = password->second;
    return account;
}

}  // namespace Halvane::KelvraDevice
