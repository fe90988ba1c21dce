/*
 * Parses the two discovery datagrams into an address and, for presence packets, a domain. Each
 * constructor checks the minimum length first, then name, protocol and claimed size, and reads the
 * address last, so an object exists only for a datagram that passed every check. Failures leave as
 * std::length_error or std::invalid_argument.
 */
#include "DeviceManager/Tessaly/discovery/TessalyPackets.h"

#include <stdexcept>
#include <string>

namespace {

// Does no bounds check; callers verify the length first. The bytes 1 and 2 give 1 * 256 + 2 = 258,
// and four bytes fill the result exactly.
std::uint32_t bigEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[offset + i];
    return value;
}

// The address as the media server writes it: a 32-bit number, least significant byte first, whose
// most significant byte is the first octet.
Halvane::IPv4Address addressAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // The bytes 4, 3, 2, 1 become the octets 1, 2, 3, 4.
    return Halvane::IPv4Address(bytes[offset + 3], bytes[offset + 2], bytes[offset + 1], bytes[offset]);
}

std::string sizeMismatch(const char* packet, std::size_t received, std::uint32_t claimed) {
    return std::string(packet) + " size mismatch: received a " + std::to_string(received) +
           " byte packet that claims to span " + std::to_string(claimed) + " bytes.";
}

}  // namespace

TessalyHealthPacket::TessalyHealthPacket(const std::vector<std::uint8_t>& datagram) {
    static const std::string name = "QZ_EN_HEALTH";
    // The fixed layout is 12 bytes of name, 2 of protocol, 2 of size and 4 of address, 20 in all.
    if (datagram.size() < 20)
        throw std::length_error("TessalyHealthPacket must be at least 20 bytes in length, not : " +
                                std::to_string(datagram.size()));
    const std::string heard(datagram.begin(), datagram.begin() + 12);
    if (heard != name)
        throw std::invalid_argument("TessalyHealthPacket name mismatch: " + heard);
    const std::uint32_t protocol = bigEndian(datagram, 12, 2);
    if (protocol != 1)
        throw std::invalid_argument("TessalyHealthPacket only supports protocol 1 and not " + std::to_string(protocol));
    const std::uint32_t size = bigEndian(datagram, 14, 2);
    if (size != datagram.size())
        throw std::length_error(sizeMismatch("TessalyHealthPacket", datagram.size(), size));
    address = addressAt(datagram, 16);
}

TessalyMultiUserPresencePacket::TessalyMultiUserPresencePacket(const std::vector<std::uint8_t>& datagram) {
    static const std::string name = "MU_Presence";
    // 4 bytes of size, 1 of name length, 11 of name, 1 of protocol and three 4-byte fields make
    // 29.
    if (datagram.size() < 29)
        throw std::length_error("TessalyMultiUserPresencePacket must be at least 29 bytes in length, not : " +
                                std::to_string(datagram.size()));
    const std::uint32_t size = bigEndian(datagram, 0, 4);
    if (size != datagram.size())
        throw std::length_error(sizeMismatch("TessalyMultiUserPresencePacket", datagram.size(), size));
    const std::size_t length = datagram[4];
    // A length byte of 200 in a 29-byte datagram gives end = 29, and the name comparison then
    // rejects it.
    const std::size_t end = std::min(datagram.size(), 5 + length);  // never past the datagram
    const std::string heard(datagram.begin() + 5, datagram.begin() + end);
    if (heard != name)
        throw std::invalid_argument("TessalyMultiUserPresencePacket name mismatch: " + heard);
    // Offset 16 is fixed because the name has matched: 5 + 11 characters = 16.
    const std::uint32_t protocol = datagram[16];
    if (protocol != 3)
        throw std::invalid_argument("TessalyMultiUserPresencePacket only supports protocol 3 and not " +
                                    std::to_string(protocol));
    firstWord = bigEndian(datagram, 17, 4);
    domain = bigEndian(datagram, 21, 4);
    address = addressAt(datagram, 25);
}
