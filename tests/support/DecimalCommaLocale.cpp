#include "DecimalCommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace PlyraTest {
namespace {

std::string compiledLocaleFolder() {
    static std::string folder;
    static std::once_flag once;
    std::call_once(once, [] {
        const auto dir = std::filesystem::temp_directory_path() / "plyra-test-locales";
        std::filesystem::create_directories(dir);
        const std::string target = (dir / "de_DE.UTF-8").string();
        if (!std::filesystem::exists(target)) {
            const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0 && !std::filesystem::exists(target))
                return;
        }
        folder = dir.string();
    });
    return folder;
}

} // namespace

DecimalCommaLocale::DecimalCommaLocale() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    m_previous = previous ? previous : "C";
    const std::string folder = compiledLocaleFolder();
    if (!folder.empty())
        setenv("LOCPATH", folder.c_str(), 1);
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    m_active = set != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

DecimalCommaLocale::~DecimalCommaLocale() {
    std::setlocale(LC_ALL, m_previous.c_str());
}

} // namespace PlyraTest
