#pragma once

#include "DeviceManager/Tessaly/Export.h"
#include "Common/Network/IPv4Address.h"
#include <cstdint>
#include <vector>

/// A media server's health packet, sent to 239.0.0.11:8992: "QZ_EN_HEALTH", protocol 1 and the
/// packet's size as big-endian 16-bit numbers, then the announced address, least significant
/// byte (the last octet) first; at least 20 bytes, later bytes ignored.
struct TESSALY_EXPORT TessalyHealthPacket {
    /// Parses the bytes of one datagram: std::length_error when it is short or its size field
    /// differs from its length, std::invalid_argument for another name or protocol.
    explicit TessalyHealthPacket(const std::vector<std::uint8_t>& datagram);

    Halvane::IPv4Address address;
};

/// A media server's presence packet, sent to 239.0.0.30 on the port of
/// tessalyMultiUserPresencePacketPort: its size (big-endian 32 bits), the name length and name
/// "MU_Presence", protocol 3, then firstWord and domain (big-endian 32 bits) and the address as
/// in the health packet; at least 29 bytes, later bytes ignored.
struct TESSALY_EXPORT TessalyMultiUserPresencePacket {
    /// Parses the bytes of one datagram; throws as the health packet does.
    explicit TessalyMultiUserPresencePacket(const std::vector<std::uint8_t>& datagram);

    std::uint32_t firstWord = 0;
    std::uint32_t domain = 0;
    Halvane::IPv4Address address;
};
