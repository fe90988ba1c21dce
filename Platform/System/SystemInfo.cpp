/*
 * Answers machine queries by reading small text files and links under a root folder. queryProperty
 * picks the source by class and property name; the helpers then read a file, find a line and clean
 * its value. Two kinds of missing answer are kept apart throughout: failedQueryText for an
 * unreadable source and an empty text for an absent value. residentMemoryBytes stands alone and
 * reads the running process, whatever the root.
 */
#include "System/SystemInfo.h"

#include "Common/Utf.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An empty optional means the file could not be opened, which callers must tell apart from a file
// that is merely empty.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string trim(std::string text) {
    // The unsigned char parameter matters: isspace is undefined for negative values, which UTF-8
    // bytes become where char is signed.
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

// The value of "Key: value" or "KEY=value" lines.
std::optional<std::string> lineValue(const std::string& text, const std::string& key, char separator) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first separator splits the line, so a value may contain further ones. The first
        // line with the key wins.
        const std::size_t at = line.find(separator);
        if (at == std::string::npos || trim(line.substr(0, at)) != key)
            continue;
        return trim(line.substr(at + 1));
    }
    return std::nullopt;
}

// An os-release value: quotes removed, backslash escapes resolved.
std::string unquote(const std::string& value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front())
        return value;
    std::string result;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // The bound keeps a backslash just before the closing quote as a plain character.
        // Otherwise the escape is skipped and the next character taken: "a\"b" in quotes becomes
        // a"b.
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        result += value[i];
    }
    return result;
}

std::wstring totalMemory(const fs::path& root) {
    const auto text = readFile(root / "proc/meminfo");
    if (!text)
        return Halvane::SystemInfo::failedQueryText;
    const auto value = lineValue(*text, "MemTotal", ':');
    if (!value)
        return {};
    unsigned long long kilobytes = 0;
    std::size_t digits = 0;
    for (char c : *value) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        // Checked before each digit so that neither the next step nor the final multiplication by
        // 1024 can overflow 64 bits.
        if (kilobytes > (~0ULL >> 11) / 10)
            return Halvane::SystemInfo::failedQueryText;
        kilobytes = kilobytes * 10 + static_cast<unsigned>(c - '0');
        ++digits;
    }
    // A value that does not start with a digit counts as a failed query, not as zero memory. The
    // loop stops at the unit, so "16384 kB" yields 16384 and the result is 16777216.
    if (digits == 0)
        return Halvane::SystemInfo::failedQueryText;
    return std::to_wstring(kilobytes * 1024ULL);
}

std::wstring osProperty(const fs::path& root, const std::string& key) {
    auto text = readFile(root / "etc/os-release");
    // The second file is tried only when the first cannot be read; a key missing from a readable
    // first file gives an empty text.
    if (!text)
        text = readFile(root / "usr/lib/os-release");
    if (!text)
        return Halvane::SystemInfo::failedQueryText;
    const auto value = lineValue(*text, key, '=');
    return value ? Common::utf8ToWide(unquote(*value)) : std::wstring();
}

// The video cards, "card0", "card1", ... in number order (connectors such as "card0-HDMI-A-1"
// are not cards).
std::optional<std::vector<fs::path>> videoCards(const fs::path& root) {
    std::error_code error;
    fs::directory_iterator it(root / "sys/class/drm", error);
    if (error)
        return std::nullopt;
    std::vector<std::pair<unsigned long, fs::path>> cards;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        // The length test comes first because the digit scan starts at the fifth character. At
        // most 8 digits pass, so std::stoul below cannot overflow.
        if (name.size() <= 4 || name.compare(0, 4, "card") != 0 ||
            !std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c); }) ||
            name.size() > 12)
            continue;
        cards.emplace_back(std::stoul(name.substr(4)), entry.path());
    }
    // Sorting by number puts card2 before card10, which directory order or a sort by name would
    // not ensure.
    std::sort(cards.begin(), cards.end());
    std::vector<fs::path> result;
    for (auto& card : cards)
        result.push_back(card.second);
    return result;
}

// Turns a file holding "0x8086" and a line end into "8086"; an unreadable file gives an empty
// text.
std::string pciNumber(const fs::path& file) {
    std::string value = trim(readFile(file).value_or(""));
    if (value.compare(0, 2, "0x") == 0)
        value = value.substr(2);
    return value;
}

std::wstring videoProperty(const fs::path& root, bool driverVersion) {
    const auto cards = videoCards(root);
    if (!cards)
        return Halvane::SystemInfo::failedQueryText;
    if (cards->empty())
        return {};
    const fs::path device = cards->front() / "device";
    std::error_code error;
    // The link's target ends in the driver's name, so its last component is enough. A missing link
    // sets `error` and leaves the name empty instead of throwing.
    const std::string driver = fs::read_symlink(device / "driver", error).filename().string();
    if (driverVersion) {
        if (driver.empty())
            return {};
        // A driver without a version file gives an empty text, not a failed query.
        return Common::utf8ToWide(trim(readFile(root / "sys/module" / driver / "version").value_or("")));
    }
    const std::string vendor = pciNumber(device / "vendor");
    const std::string model = pciNumber(device / "device");
    // A card without a driver link is still named by its numbers, for example "unknown
    // (8086:3e92)"; the brackets are dropped only when both numbers are missing.
    std::string name = driver.empty() ? std::string("unknown") : driver;
    if (!vendor.empty() || !model.empty())
        name += " (" + vendor + ":" + model + ")";
    return Common::utf8ToWide(name);
}

}  // namespace

namespace Halvane::SystemInfo {

const std::wstring failedQueryText = L"Failed query";

std::wstring queryProperty(const std::wstring& className, const std::wstring& property, const std::string& root) {
    // An empty root would make the paths relative to the working directory, so it is taken as "/".
    const fs::path base(root.empty() ? std::string("/") : root);
    if (className == L"Win32_ComputerSystem" && property == L"TotalPhysicalMemory")
        return totalMemory(base);
    if (className == L"Win32_OperatingSystem" && property == L"Caption")
        return osProperty(base, "PRETTY_NAME");
    if (className == L"Win32_OperatingSystem" && property == L"Version")
        return osProperty(base, "VERSION_ID");
    if (className == L"Win32_VideoController" && property == L"Name")
        return videoProperty(base, false);
    if (className == L"Win32_VideoController" && property == L"DriverVersion")
        return videoProperty(base, true);
    // Names are compared exactly, including case, so a differently spelled class or property ends
    // here.
    return failedQueryText;
}

bool isConflictingBackupUtilityInstalled() {
    return false;
}

std::size_t residentMemoryBytes() {
    std::ifstream file("/proc/self/statm");
    // The first two fields of statm count pages: 2500 resident pages of 4096 bytes give 10240000.
    unsigned long long size = 0, resident = 0;
    if (!(file >> size >> resident))
        return 0;
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(resident * static_cast<unsigned long long>(page)) : 0;
}

}  // namespace Halvane::SystemInfo
