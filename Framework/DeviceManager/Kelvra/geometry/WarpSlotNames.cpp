#include "DeviceManager/Kelvra/geometry/WarpSlotNames.h"

#include <locale>
#include <sstream>

namespace Halvane::KelvraDevice {

std::optional<WarpSlotName> parseWarpSlotFileName(std::string_view baseName, std::string_view warpNamespace) {
    if (baseName.substr(0, warpNamespace.size()) != warpNamespace)
        return std::nullopt;
    const std::string_view rest = baseName.substr(warpNamespace.size());
    if (rest.size() <= 1 || rest.front() != '.')
        return std::nullopt;
    const auto second = rest.find('.', 1);
    if (second == std::string_view::npos || second == 1)
        return std::nullopt;
    // A stream of the C locale, so that no locale's grouping or digits count.
    std::istringstream number{std::string(rest.substr(1, second - 1))};
    number.imbue(std::locale::classic());
    std::int32_t value = 0;
    number >> value;
    if (number.fail() || !number.eof())
        return std::nullopt;
    return WarpSlotName{value, std::string(rest.substr(second + 1))};
}

std::string makeWarpSlotFileName(std::string_view warpNamespace, std::int32_t number, std::string_view slotName) {
    std::string name(warpNamespace);
    name += '.';
    name += std::to_string(number);
    name += '.';
    name += slotName;
    return name;
}

std::string warpFileBaseName(std::string_view fileName, std::string_view extension) {
    if (extension.empty())
        return std::string(fileName);
    const auto at = fileName.rfind(extension);
    return std::string(at == std::string_view::npos ? fileName : fileName.substr(0, at));
}

}  // namespace Halvane::KelvraDevice
