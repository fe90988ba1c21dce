#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Halvane {

/// A network address with a text form.
struct NetworkAddress {
    NetworkAddress() = default;
    NetworkAddress(const NetworkAddress&) = default;
    NetworkAddress& operator=(const NetworkAddress&) = default;
    virtual ~NetworkAddress() = default;

    virtual std::string toString() const = 0;
};

/// An IPv4 address as its octets, the first octet of the dotted form first. A valid address holds
/// four; the type does not enforce it. Two addresses are the same when their octets are.
struct IPv4Address : NetworkAddress {
    IPv4Address() = default;
    IPv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) : octets{a, b, c, d} {}

    /// The octets in decimal joined by "." (0, 10, 255, 7 give "0.10.255.7").
    std::string toString() const override;

    /// Four byte groups of `text` separated by any of ":.- " (base 10): the address of them in
    /// order; any other count gives none. The conversion errors of parseByteGroups leave it.
    static std::optional<IPv4Address> parse(std::string_view text);

    bool operator==(const IPv4Address& other) const { return octets == other.octets; }
    bool operator!=(const IPv4Address& other) const { return !(*this == other); }

    std::vector<std::uint8_t> octets;
};

/// One byte per group of `text`: groups are the maximal runs of characters outside
/// `delimiters`, so runs of delimiters and delimiters at either end make no empty group. Each
/// group is read as std::stoi reads it in `base` (leading blanks and a sign accepted, reading
/// stops at the first non-digit) and keeps its low eight bits (256 gives 0). A group that does not
/// begin with a number throws std::invalid_argument "invalid stoi argument", a value outside the
/// 32-bit range std::out_of_range "stoi argument out of range".
std::vector<std::uint8_t> parseByteGroups(std::string_view text, int base, std::string_view delimiters);

}  // namespace Halvane
