#include "Common/Diagnostics/FileSystem.h"

#include "Common/Utf.h"
#include <filesystem>

namespace fs = std::filesystem;

bool FileSystem::createDirectory(const std::wstring& path) {
    return fs::create_directory(fs::u8path(Common::wideToUtf8(path)));
}

bool FileSystem::exists(const std::wstring& path) {
    return fs::exists(fs::u8path(Common::wideToUtf8(path)));
}

FileSystem& FileSystem::instance() {
    static FileSystem fileSystem;
    return fileSystem;
}
