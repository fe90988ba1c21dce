#include "System/KnownFolders.h"

#include "Common/Utf.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeUtf8() {
    std::string value = environment("HOME");
    if (!value.empty())
        return value;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string commonAppDataUtf8() {
    std::string value = environment("HALVANE_DATA_DIR");
    if (!value.empty())
        return value;
    value = environment("XDG_DATA_HOME");
    if (!value.empty() && value.front() == '/')
        return value;
    const std::string home = homeUtf8();
    if (home.empty())
        return {};
    return (fs::path(home) / ".local" / "share").string();
}

// XDG_DESKTOP_DIR="$HOME/Desktop" from the user-dirs file, with $HOME expanded.
std::string desktopFromUserDirs(const std::string& home) {
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/')
        config = (fs::path(home) / ".config").string();
    std::ifstream file(fs::path(config) / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return {};
}

}  // namespace

namespace Halvane::KnownFolders {

std::wstring commonAppData() {
    return Common::utf8ToWide(commonAppDataUtf8());
}

std::wstring localAppData() {
    return commonAppData();
}

std::wstring halvaneDataFolder() {
    const std::string base = commonAppDataUtf8();
    if (base.empty())
        return {};
    return Common::utf8ToWide((fs::path(base) / "Halvane").string());
}

std::wstring home() {
    return Common::utf8ToWide(homeUtf8());
}

std::wstring desktop() {
    const std::string homeFolder = homeUtf8();
    if (homeFolder.empty())
        return {};
    std::error_code error;
    for (const std::string& candidate : {desktopFromUserDirs(homeFolder), (fs::path(homeFolder) / "Desktop").string()})
        if (!candidate.empty() && fs::is_directory(candidate, error))
            return Common::utf8ToWide(candidate);
    return Common::utf8ToWide(homeFolder);
}

}  // namespace Halvane::KnownFolders
