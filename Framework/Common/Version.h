#pragma once

#include "Common/Export.h"
#include <cstdint>
#include <string>

namespace Halvane {

/// A three-part version number read from a dotted text ("Rev2.10" is 2.10.0) and
/// ordered part by part, numerically: 2.9 is older than 2.10.
class COMMON_LOCAL Version {
public:
    /// Parses the text. Letters are ignored; a part that is not a number raises
    /// std::invalid_argument, one outside the 32-bit range std::out_of_range.
    explicit Version(const std::string& text);
    Version(std::uint64_t major, std::uint64_t minor, std::uint64_t patch)
        : m_major(major), m_minor(minor), m_patch(patch) {}

    std::uint64_t major() const { return m_major; }
    std::uint64_t minor() const { return m_minor; }
    std::uint64_t patch() const { return m_patch; }

    bool operator<(const Version& other) const;
    /// "major.minor.patch".
    std::string toString() const;

private:
    std::uint64_t m_major = 0;
    std::uint64_t m_minor = 0;
    std::uint64_t m_patch = 0;
};

}  // namespace Halvane
