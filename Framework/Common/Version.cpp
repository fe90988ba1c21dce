/*
 * Strips the ASCII letters from a text, then cuts the rest at its first two dots into up to three
 * numbers; parts that are absent stay 0.
 */
#include "Common/Version.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <stdexcept>
#include <tuple>

namespace Halvane {
namespace {

// std::stoi's reading (white space, sign, digits), widened with its sign: -1 becomes
// the largest unsigned value.
std::uint64_t number(const std::string& text) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::stoi(text)));
}

}  // namespace

Version::Version(const std::string& text) {
    std::string digits;
    digits.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')); });
    // A text without anything but letters, or an empty one, gives 0.0.0 and no exception.
    if (digits.empty())
        return;

    const auto firstDot = digits.find('.');
    if (firstDot == std::string::npos) {
        m_major = number(digits);
        return;
    }
    m_major = number(digits.substr(0, firstDot));
    const std::string rest = digits.substr(firstDot + 1);
    // "2." is read as 2.0.0, whereas an empty part elsewhere, as in ".5" or "1..3", reaches
    // std::stoi and raises std::invalid_argument.
    if (rest.empty())
        return;
    const auto secondDot = rest.find('.');
    if (secondDot == std::string::npos) {
        m_minor = number(rest);
        return;
    }
    m_minor = number(rest.substr(0, secondDot));
    m_patch = number(rest.substr(secondDot + 1));
}

bool Version::operator<(const Version& other) const {
    return std::tie(m_major, m_minor, m_patch) < std::tie(other.m_major, other.m_minor, other.m_patch);
}

std::string Version::toString() const {
    return std::to_string(m_major) + "." + std::to_string(m_minor) + "." + std::to_string(m_patch);
}

}  // namespace Halvane
