#include "DecimalCommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include <unistd.h>

namespace PlyraTest {
namespace {

// Test programs run side by side, each compiling the locale on first use: each compiles into a
// folder of its own and renames it into place, so no program ever reads a half-written locale.
std::string compiledLocaleFolder() {
    static std::string folder;
    static std::once_flag once;
    std::call_once(once, [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "plyra-test-locales";
        const fs::path target = dir / "de_DE.UTF-8";
        std::error_code ignored;
        fs::create_directories(dir, ignored);
        if (!fs::exists(target / "LC_NUMERIC")) {
            const fs::path scratch = dir / ("compiling-" + std::to_string(getpid()));
            fs::remove_all(scratch, ignored);
            fs::create_directories(scratch, ignored);
            const fs::path built = scratch / "de_DE.UTF-8";
            const std::string command = "localedef -i de_DE -f UTF-8 '" + built.string() + "' >/dev/null 2>&1";
            // localedef warns (and exits non-zero) about details of the source locale; what counts is
            // that the compiled locale is there.
            (void)std::system(command.c_str());
            if (fs::exists(built / "LC_NUMERIC"))
                fs::rename(built, target, ignored);  // fails harmlessly when another program was first
            fs::remove_all(scratch, ignored);
        }
        if (fs::exists(target / "LC_NUMERIC"))
            folder = dir.string();
    });
    return folder;
}

}  // namespace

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

}  // namespace PlyraTest
