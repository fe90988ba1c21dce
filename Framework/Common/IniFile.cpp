#include "Common/IniFile.h"

#include <sys/stat.h>

namespace Common {

namespace {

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

}  // namespace

std::vector<std::pair<std::string, std::string>> iniSectionEntries(std::istream& in, std::string_view section) {
    std::vector<std::pair<std::string, std::string>> entries;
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
            inSection = view.size() >= 2 && view.back() == ']' && trimmed(view.substr(1, view.size() - 2)) == section;
            continue;
        }
        const auto equals = view.find('=');
        if (inSection && equals != std::string_view::npos)
            entries.emplace_back(std::string(trimmed(view.substr(0, equals))),
                                 std::string(trimmed(view.substr(equals + 1))));
    }
    return entries;
}

bool isReadableByOthers(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    return (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

}  // namespace Common
