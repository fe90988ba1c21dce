#include "Devices/DeviceDiagnostics.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"

#include <log4cxx/logger.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Devices.DeviceDiagnostics");

std::mutex g_mutex;  // guards g_instance and g_clock
std::shared_ptr<Halvane::IDiagnostics> g_instance;
std::function<std::chrono::system_clock::time_point()> g_clock;

std::chrono::system_clock::time_point now() {
    std::function<std::chrono::system_clock::time_point()> clock;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        clock = g_clock;
    }
    return clock ? clock() : std::chrono::system_clock::now();
}

void appendNumber(std::string& out, long value, int width) {
    std::string digits = std::to_string(value < 0 ? 0 : value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

// "YYYY-MM-DD_hh-mm-ss-mmm" in local time.
std::string timestamp(std::chrono::system_clock::time_point time) {
    const auto sinceEpoch = time.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const long millis =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count());
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    localtime_r(&whole, &local);
    std::string text;
    appendNumber(text, local.tm_year + 1900L, 4);
    text += '-';
    appendNumber(text, local.tm_mon + 1L, 2);
    text += '-';
    appendNumber(text, local.tm_mday, 2);
    text += '_';
    appendNumber(text, local.tm_hour, 2);
    text += '-';
    appendNumber(text, local.tm_min, 2);
    text += '-';
    appendNumber(text, local.tm_sec, 2);
    text += '-';
    appendNumber(text, millis, 3);
    return text;
}

bool isInside(const fs::path& folder, const fs::path& file) {
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    const fs::path target = fs::weakly_canonical(file, error);
    if (error)
        return false;
    return target.parent_path() == base;
}

// The path for `name` now, or empty (logged) when there is none.
fs::path timestampedPath(const std::wstring& name) {
    const std::wstring clean = Halvane::DeviceDiagnostics::sanitizeDiagnosticsName(name);
    if (clean.empty() || clean == L"." || clean == L"..") {
        LOG4CXX_WARN(logger, "Refused diagnostics file name \"" << Common::wideToUtf8(name) << "\"");
        return {};
    }
    const std::shared_ptr<Halvane::IDiagnostics> instance = Halvane::DeviceDiagnostics::getGlobalDiagnosticsInstance();
    if (!instance) {
        LOG4CXX_WARN(logger, "No diagnostics instance: \"" << Common::wideToUtf8(clean) << "\" is not written");
        return {};
    }
    std::wstring folder;
    try {
        folder = instance->getDataDirectory();
    } catch (const HalvaneExceptionBase& e) {
        LOG4CXX_WARN(logger, "No diagnostics data folder (" << e.fullMessageUtf8() << "): \""
                                                            << Common::wideToUtf8(clean) << "\" is not written");
        return {};
    } catch (const std::exception& e) {
        LOG4CXX_WARN(logger, "No diagnostics data folder (" << e.what() << "): \"" << Common::wideToUtf8(clean)
                                                            << "\" is not written");
        return {};
    }
    if (folder.empty()) {
        LOG4CXX_WARN(logger, "Empty diagnostics data folder: \"" << Common::wideToUtf8(clean) << "\" is not written");
        return {};
    }
    const fs::path base(Common::wideToUtf8(folder));
    const fs::path path = base / (timestamp(now()) + "_" + Common::wideToUtf8(clean));
    if (!isInside(base, path)) {
        LOG4CXX_WARN(logger, "Diagnostics file \"" << path.string() << "\" would leave the data folder");
        return {};
    }
    return path;
}

}  // namespace

namespace Halvane {

IDiagnostics::~IDiagnostics() = default;

namespace DeviceDiagnostics {

void setGlobalDiagnosticsInstance(std::shared_ptr<IDiagnostics> instance) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_instance = std::move(instance);
}

std::shared_ptr<IDiagnostics> getGlobalDiagnosticsInstance() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_instance;
}

std::wstring sanitizeDiagnosticsName(const std::wstring& name) {
    std::wstring result = name;
    for (wchar_t& c : result) {
        const bool keep = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                          c == L'.' || c == L'_' || c == L'-';
        if (!keep)
            c = L'_';
    }
    return result;
}

std::wstring writeTimestampedDiagnosticsDataFile(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    return writeTimestampedDiagnosticsDataFile(name, bytes.data(), bytes.size());
}

std::wstring writeTimestampedDiagnosticsDataFile(const std::wstring& name, const void* bytes, size_t count) {
    try {
        const fs::path path = timestampedPath(name);
        if (path.empty())
            return {};
        if (count > 0 && !bytes) {
            LOG4CXX_WARN(logger, "No bytes given for \"" << path.string() << "\"");
            return {};
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (file && count > 0)
            file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        file.close();
        if (!file) {
            LOG4CXX_WARN(logger, "Could not write diagnostics file \"" << path.string() << "\"");
            std::error_code error;
            fs::remove(path, error);
            return {};
        }
        return Common::utf8ToWide(path.string());
    } catch (const std::exception& e) {
        LOG4CXX_WARN(logger, "Could not write diagnostics file: " << e.what());
        return {};
    }
}

std::wstring createTimestampedDiagnosticsDataFilename(const std::wstring& name) {
    try {
        return Common::utf8ToWide(timestampedPath(name).string());
    } catch (const std::exception& e) {
        LOG4CXX_WARN(logger, "No diagnostics file name: " << e.what());
        return {};
    }
}

void setClockForTesting(std::function<std::chrono::system_clock::time_point()> clock) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_clock = std::move(clock);
}

}  // namespace DeviceDiagnostics
}  // namespace Halvane
