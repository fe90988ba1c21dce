#include "DeviceManager/Kelvra/geometry/CodecConstraints.h"

#include "DeviceManager/Kelvra/device/KelvraSettings.h"
#include <map>

namespace Halvane::KelvraDevice {

namespace {

constexpr std::int32_t kFallbackMinimumVerticalStep = 244;
constexpr float kFallbackMaximumTiltDegrees = 3.1f;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

const Vento4CodecLib::Constraints& getConstraintsForModel(const std::string& model) {
    static const Vento4CodecLib::Constraints modelConstraints;
    static const Vento4CodecLib::Constraints fallback = [] {
        Vento4CodecLib::Constraints c;
        c.minimumVerticalStep = kFallbackMinimumVerticalStep;
        c.maximumTiltDegrees = kFallbackMaximumTiltDegrees;
        return c;
    }();
    const auto names = firstEntry(readKelvraSettings("CodecModels", "Codec models"), "names");
    if (!names)
        return fallback;
    std::map<std::string, const Vento4CodecLib::Constraints*> table;
    std::size_t start = 0;
    while (start <= names->size()) {
        const auto comma = names->find(',', start);
        const std::string name =
            trimmed(names->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!name.empty())
            table.emplace(name, &modelConstraints);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    const auto found = table.find(model);
    return found == table.end() ? fallback : *found->second;
}

}  // namespace Halvane::KelvraDevice
