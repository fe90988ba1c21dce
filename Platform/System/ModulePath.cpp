#include "System/ModulePath.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace Halvane {

std::string programPath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);  // the path may be longer than PATH_MAX: never cut it
    }
}

std::string programDirectory() {
    const std::string path = programPath();
    if (path.empty())
        return {};
    return std::filesystem::path(path).parent_path().string();
}

std::string modulePath(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    std::error_code error;
    const auto absolute = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::string(info.dli_fname) : absolute.string();
}

}  // namespace Halvane
