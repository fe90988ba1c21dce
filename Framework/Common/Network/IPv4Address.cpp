/*
 * Converts between IPv4 octets and text. Parsing rests on a general splitter that turns delimited
 * groups into bytes; the address parser then only checks that there are four.
 */
#include "Common/Network/IPv4Address.h"

#include <stdexcept>

namespace Halvane {

std::string IPv4Address::toString() const {
    std::string text;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i)
            text += '.';
        text += std::to_string(static_cast<unsigned>(octets[i]));
    }
    return text;
}

std::optional<IPv4Address> IPv4Address::parse(std::string_view text) {
    const std::vector<std::uint8_t> bytes = parseByteGroups(text, 10, ":.- ");
    if (bytes.size() != 4)
        return std::nullopt;
    return IPv4Address(bytes[0], bytes[1], bytes[2], bytes[3]);
}

std::vector<std::uint8_t> parseByteGroups(std::string_view text, int base, std::string_view delimiters) {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = text.find_first_not_of(delimiters, position);
        if (start == std::string_view::npos)
            break;
        std::size_t end = text.find_first_of(delimiters, start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string group(text.substr(start, end - start));
        int value = 0;
        try {
            value = std::stoi(group, nullptr, base);
        } catch (const std::invalid_argument&) {
            // Rethrown with a fixed text, so the message does not depend on the standard library's
            // wording.
            throw std::invalid_argument("invalid stoi argument");
        } catch (const std::out_of_range&) {
            throw std::out_of_range("stoi argument out of range");
        }
        // Masking wraps instead of failing: 300 gives 44, and -1 gives 255 when "-" is no
        // delimiter.
        bytes.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu));
        // Stays on the delimiter; the next search skips the whole run, so "10..7" gives two bytes.
        position = end;
    }
    return bytes;
}

}  // namespace Halvane
